// The flash check as a user runs it on a video file: a strobe fails with its seconds named, a slow
// blink passes, the same strobe through the reduce-flashing filter passes; the report's table has a row
// per frame and per failing second, and the verdict groups seconds and names scenes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/capture_run.h"
#include "app/flash_check.h"
#include "app/join_run.h"
#include "clip_reader.h"
#include "support/data_dirs.h"
#include "platform/video/video_writer.h"
#include "video_fixtures.h"

namespace fs = std::filesystem;

namespace {

// Synthetic clips go to disk, the check runs on them, and its exit code, CSV rows and picture file
// are read back. The fixture keeps clips and reports in one scratch folder, so cases in a test can
// share a clip while their reports take the same path. The report test needs no file: it builds
// findings by hand, collects the failing seconds and then asks for the verdict, in that order. The
// last test makes two real captures and compares their tags before trying to join them.
constexpr int kW = 160, kH = 120, kFps = 60;

// A clip of `seconds` seconds at 60 fps whose whole picture turns black and white `hz` times a second
// (a square wave: hz white and hz black spells a second), mid-grey before `fromSecond`.
void WriteFlicker(const std::string& path, double hz, int seconds, int fromSecond = 0) {
  video::VideoSettings settings;
  settings.width = kW;
  settings.height = kH;
  settings.fps = kFps;
  std::string error;
  std::unique_ptr<video::VideoWriter> writer = video::VideoWriter::Open(path, settings, &error);
  ASSERT_TRUE(writer) << error;
  for (int i = 0; i < seconds * kFps; ++i) {
    const bool flickering = i >= fromSecond * kFps;
    const int spell = static_cast<int>(i * 2 * hz / kFps);
    const uint8_t v = !flickering ? 128 : (spell % 2 == 0 ? 255 : 0);
    ASSERT_TRUE(writer->Push(std::vector<uint8_t>(static_cast<size_t>(kW) * kH * 3, v), &error)) << error;
  }
  ASSERT_TRUE(writer->Close(&error)) << error;
}

// A file that cannot be opened gives an empty vector, not an error, so callers check for that
// before taking the first line.
std::vector<std::string> Lines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class FlashCheckFile : public videotest::ScratchFolder {
 protected:
  // Returns the exit code the tests compare: 0 for a pass, 1 for failing seconds, 2 for input that
  // cannot be read. The report is named without an extension; the tests then look for report.csv
  // and report.png beside the clip.
  int Check(const std::string& clip, bool reduceFlashing) {
    FlashCheckRequest request;
    request.report = (dir_ / "report").string();
    request.input = clip;
    request.reduceFlashing = reduceFlashing;
    return RunFlashCheck(ShowEnvironment{}, request);
  }
};

TEST_F(FlashCheckFile, StrobesFailSlowBlinksPassAndTheFilterBringsAStrobeWithinTheLimits) {
  struct Case {
    const char* name;
    double hz;
    int fromSecond;
    bool reduceFlashing;
    int exitCode;
    std::vector<std::string> failingSeconds;  // the "second" rows' times
  } cases[] = {
      {"strobe.mkv", 5, 1, false, 1, {"1000", "2000"}},
      {"blink.mp4", 1, 0, false, 0, {}},
      {"strobe.mkv", 5, 1, true, 0, {}},
  };
  // Order matters here: the third case reuses the strobe.mkv written by the first, so the filter
  // is judged on the very same clip.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.reduceFlashing ? " filtered" : ""));
    const std::string clip = (dir_ / c.name).string();
    if (!fs::exists(clip)) WriteFlicker(clip, c.hz, 3, c.fromSecond);
    EXPECT_EQ(Check(clip, c.reduceFlashing), c.exitCode);
    const std::vector<std::string> lines = Lines(dir_ / "report.csv");
    ASSERT_FALSE(lines.empty());
    // `rfind` with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(lines[0].rfind("kind,time_ms,", 0), 0u);
    int frames = 0;
    std::vector<std::string> seconds;
    for (const std::string& line : lines) {
      if (line.rfind("frame,", 0) == 0) ++frames;
      // "second," is 7 characters long, so the time runs from index 7 to the next comma: in
      // "second,1000,..." that comma is at 11 and 4 characters are taken.
      if (line.rfind("second,", 0) == 0) seconds.push_back(line.substr(7, line.find(',', 7) - 7));
    }
    // An exact count, 180 for three seconds, also shows that a report replaces the previous case's
    // rows instead of adding to them.
    EXPECT_EQ(frames, 3 * kFps);
    EXPECT_EQ(seconds, c.failingSeconds);
    EXPECT_GT(fs::file_size(dir_ / "report.png"), 0u);
  }
}

TEST_F(FlashCheckFile, RefusesWhatItCannotReadBeforeWritingAnything) {
  const fs::path text = dir_ / "notes.mp4";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // check opens it.
  std::ofstream(text) << "not a video";
  EXPECT_EQ(Check(text.string(), false), 2);
  EXPECT_EQ(Check((dir_ / "missing.mkv").string(), false), 2);
  EXPECT_FALSE(fs::exists(dir_ / "report.csv"));
}

TEST(FlashReport, BaseNameAndVerdictGroupSecondsAndNameScenes) {
  EXPECT_EQ(ReportBase("out/flash"), "out/flash");
  EXPECT_EQ(ReportBase("out/flash.csv"), "out/flash");
  EXPECT_EQ(ReportBase("out/flash.PNG"), "out/flash");

  FlashFindings findings;
  findings.showTime = true;
  auto frame = [](int64_t ms, bool general, bool red, bool extended) {
    CheckedFrame f;
    f.timeMs = ms;
    f.measure.generalFail = general;
    f.measure.redFail = red;
    f.measure.extendedFail = extended;
    return f;
  };
  // Seconds 14, 15, 16 (general), 20 (red) and 22 (sustained): scene boundaries are in the show's table.
  for (int64_t ms : {14000, 14500, 15000, 16999}) findings.frames.push_back(frame(ms, true, false, false));
  findings.frames.push_back(frame(17000, false, false, false));
  findings.frames.push_back(frame(20100, false, true, false));
  findings.frames.push_back(frame(22000, false, false, true));
  // Fills `failing` from the frames and has to run before the verdict is asked for. 14000 and
  // 14500 ms share one entry, and 16999 ms counts as second 16, not 17; the clean frame at 17000
  // ms adds none, which leaves five.
  CollectFailingSeconds(&findings);
  ASSERT_EQ(findings.failing.size(), 5u);
  EXPECT_EQ(findings.failing[0].second, 14);
  // Entries are in time order: 14, 15, 16, 20, 22, so index 3 is the red one at 20 s.
  EXPECT_TRUE(findings.failing[3].red);
  const std::string verdict = FlashVerdict(findings);
  EXPECT_NE(verdict.find("FAILS: 5 seconds"), std::string::npos) << verdict;
  // Neighbouring seconds fold into a range, while 20 and 22 stay apart because 21 did not fail.
  EXPECT_NE(verdict.find("at 14-16, 20, 22 s"), std::string::npos) << verdict;
  EXPECT_NE(verdict.find("red flashes a second at 20 s"), std::string::npos) << verdict;
  EXPECT_NE(verdict.find("sustained flashing at 22 s"), std::string::npos) << verdict;
  EXPECT_NE(verdict.find("(scene"), std::string::npos) << verdict;

  // Keeps the first five of the seven frames and wipes their measures. Collecting again must drop
  // the five seconds found earlier, or the verdict could not turn into a pass.
  findings.frames.resize(5);
  for (CheckedFrame& f : findings.frames) f.measure = flash::FrameMeasure{};
  CollectFailingSeconds(&findings);
  EXPECT_EQ(FlashVerdict(findings).rfind("passes", 0), 0u);
}

// A capture through the filter says so in its record and where players show a comment, and joins only
// with parts made the same way.
TEST_F(FlashCheckFile, AFilteredCaptureSaysSoAndJoinsOnlyWithFilteredParts) {
  ShowEnvironment env;
  env.dataDir = testdirs::PackDir();
  env.startMs = 31000;
  auto capture = [&](const std::string& path, int32_t fromMs, int32_t toMs, bool filtered) {
    CaptureRequest request;
    request.path = path;
    request.fps = kFps;
    request.fromMs = fromMs;
    request.toMs = toMs;
    request.frame = gpu::FrameDesc{320, 240, 1};
    request.reduceFlashing = filtered;
    CaptureReport report;
    std::string error;
    EXPECT_EQ(Capture(env, request, nullptr, nullptr, &report, &error), CaptureOutcome::kWritten) << error;
  };
  const std::string filtered = (dir_ / "filtered.mkv").string(), plain = (dir_ / "plain.mkv").string();
  // The second capture starts where the first ends, and 100 ms is exactly 6 frames at 60 fps, so
  // neither a gap nor the frame grid can be why the join is refused: only the filter differs.
  capture(filtered, 31000, 31100, true);
  capture(plain, 31100, 31200, false);
  ClipPackets packets;
  std::string error;
  ASSERT_TRUE(ReadClipPackets(filtered, &packets, &error)) << error;
  EXPECT_EQ(packets.tags["brindle_capture"], "v1 from=31000 to=31100 fps=60 size=320x240 filter=reduce-flashing");
  EXPECT_NE(packets.tags["comment"].find("reduce-flashing"), std::string::npos);
  ASSERT_TRUE(ReadClipPackets(plain, &packets, &error)) << error;
  EXPECT_EQ(packets.tags["brindle_capture"], "v1 from=31100 to=31200 fps=60 size=320x240");
  // `count` is used because indexing the map would insert the missing key. The same `packets` held
  // a comment from the filtered clip, so this also relies on the second read clearing old tags.
  EXPECT_EQ(packets.tags.count("comment"), 0u);

  JoinReport report;
  EXPECT_EQ(Join(env, JoinRequest{(dir_ / "joined.mkv").string(), {filtered, plain}}, nullptr, &report, &error),
            JoinOutcome::kRefused);
  // The refusal has to name the option, so that the user learns what sets the parts apart.
  EXPECT_NE(error.find("--reduce-flashing"), std::string::npos) << error;
}

}  // namespace
