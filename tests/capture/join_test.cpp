// Captures in parts joined without re-encoding (app/join_run.h): the joined file against one capture
// of the whole stretch (the same frames at the same times, the same sound packet for packet, pictures
// within the encoder's tolerance), joined in process and by scripts/capture-parallel.sh; which
// stretches follow on from which, as a table of records; the capture record read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/capture_run.h"
#include "app/join_run.h"
#include "clip_reader.h"
#include "platform/video/capture_record.h"
#include "support/data_dirs.h"
#include "video_fixtures.h"

namespace fs = std::filesystem;

namespace {

// Half a second of Scene 4 at 20 fps: ten frames, five in each half.
constexpr int kFps = 20;
constexpr int32_t kFromMs = 31000;
constexpr int32_t kSplitMs = 31250;
constexpr int32_t kToMs = 31500;
constexpr int64_t kFrames = 10;
// Mean difference per byte between a joined frame and the whole capture's: both encode the same
// rendered frame, but x264 spends its bits by what follows in its own clip (a half is its own encode of
// five frames, and starts with a key frame), so they differ by what CRF 18 leaves: measured 1.3 to 1.9
// here, against 0.1 to 0.5 between two whole captures. Neighbouring frames differ by 3.3 to 4.8.
constexpr double kEncodingTolerance = 2.5;

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A capture of [from, to) with the show started at `startMs` (kFromMs), as the whole capture starts it.
void CaptureInto(const std::string& path, int32_t fromMs, int32_t toMs, int fps = kFps, int32_t startMs = kFromMs) {
  ShowEnvironment env;
  env.dataDir = testdirs::PackDir();
  env.startMs = startMs;
  CaptureRequest request;
  request.path = path;
  request.fps = fps;
  request.fromMs = fromMs;
  request.toMs = toMs;
  CaptureReport report;
  std::string error;
  ASSERT_EQ(Capture(env, request, nullptr, nullptr, &report, &error), CaptureOutcome::kWritten) << error;
}

std::vector<int64_t> SortedPts(const std::vector<StoredPacket>& packets) {
  std::vector<int64_t> pts;
  for (const StoredPacket& p : packets) pts.push_back(p.pts);
  std::sort(pts.begin(), pts.end());
  return pts;
}

// The joined file holds what the whole capture holds: its record, the same picture times (and decoding
// times where the container stores them), the same sound packets, and pictures that match frame for
// frame within the encoder's tolerance.
void ExpectSameAsWhole(const std::string& whole, const std::string& joined,
                       const video::CaptureRecord& record = {kFromMs, kToMs, kFps, 800, 600},
                       int64_t frames = kFrames) {
  std::string error;
  ClipPackets a, b;
  ASSERT_TRUE(ReadClipPackets(whole, &a, &error)) << error;
  ASSERT_TRUE(ReadClipPackets(joined, &b, &error)) << error;
  EXPECT_EQ(b.tags[video::kCaptureRecordKey], video::FormatCaptureRecord(record));
  EXPECT_EQ(a.tags[video::kCaptureRecordKey], b.tags[video::kCaptureRecordKey]);

  ASSERT_EQ(a.video.size(), static_cast<size_t>(frames));
  ASSERT_EQ(b.video.size(), a.video.size());
  EXPECT_EQ(b.videoTimeBase, a.videoTimeBase);
  EXPECT_EQ(SortedPts(b.video), SortedPts(a.video));
  for (size_t i = 0; i < a.video.size(); ++i) {
    SCOPED_TRACE("picture packet " + std::to_string(i));
    EXPECT_EQ(b.video[i].dts, a.video[i].dts);
    EXPECT_EQ(b.video[i].duration, a.video[i].duration);
  }
  EXPECT_TRUE(b.video.front().key);

  EXPECT_EQ(b.audioTimeBase, a.audioTimeBase);
  ASSERT_FALSE(a.audio.empty());
  ASSERT_EQ(b.audio.size(), a.audio.size());
  for (size_t i = 0; i < a.audio.size(); ++i) {
    SCOPED_TRACE("sound packet " + std::to_string(i));
    EXPECT_EQ(b.audio[i].pts, a.audio[i].pts);
    EXPECT_EQ(b.audio[i].dts, a.audio[i].dts);
    EXPECT_EQ(b.audio[i].duration, a.audio[i].duration);
    EXPECT_TRUE(b.audio[i].data == a.audio[i].data);
  }

  DecodedClip wholeClip, joinedClip;
  ASSERT_TRUE(DecodeClip(whole, &wholeClip, &error)) << error;
  ASSERT_TRUE(DecodeClip(joined, &joinedClip, &error)) << error;
  ASSERT_EQ(joinedClip.frames.size(), static_cast<size_t>(frames));
  ASSERT_EQ(wholeClip.frames.size(), joinedClip.frames.size());
  EXPECT_EQ(joinedClip.frameSeconds, wholeClip.frameSeconds);
  for (size_t i = 0; i < joinedClip.frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const double own = videotest::MeanAbsDiff(joinedClip.frames[i], wholeClip.frames[i]);
    EXPECT_LT(own, kEncodingTolerance);
    // And closer to its own frame than to either neighbour that can be told from it: no frame is out
    // of place (a nearly still stretch, as the faint title of Scene 3, has neighbours within the
    // encoder's tolerance of each other).
    for (const size_t n : {i - 1, i + 1}) {
      if (n >= wholeClip.frames.size()) continue;  // i - 1 wraps for the first
      if (videotest::MeanAbsDiff(wholeClip.frames[i], wholeClip.frames[n]) < kEncodingTolerance) continue;
      EXPECT_LT(own, videotest::MeanAbsDiff(joinedClip.frames[i], wholeClip.frames[n])) << "neighbour " << n;
    }
  }
  EXPECT_EQ(joinedClip.audioStartSeconds, wholeClip.audioStartSeconds);
  EXPECT_TRUE(joinedClip.audio == wholeClip.audio);
}

TEST(CaptureRecord, ReadsBackExactlyWhatItWrites) {
  const video::CaptureRecord record{31000, 31500, 20, 800, 600};
  EXPECT_EQ(video::FormatCaptureRecord(record), "v1 from=31000 to=31500 fps=20 size=800x600");
  video::CaptureRecord back;
  ASSERT_TRUE(video::ParseCaptureRecord(video::FormatCaptureRecord(record), &back));
  EXPECT_EQ(back, record);
  // Pictures that went through the reduce-flashing filter say so at the end.
  const video::CaptureRecord filtered{31000, 31500, 20, 800, 600, true};
  EXPECT_EQ(video::FormatCaptureRecord(filtered), "v1 from=31000 to=31500 fps=20 size=800x600 filter=reduce-flashing");
  ASSERT_TRUE(video::ParseCaptureRecord(video::FormatCaptureRecord(filtered), &back));
  EXPECT_EQ(back, filtered);
  const char* refused[] = {
      "",
      "v2 from=31000 to=31500 fps=20 size=800x600",   // another format
      "v1 from=31000 to=31500 fps=20",                // a field missing
      "v1 to=31500 from=31000 fps=20 size=800x600",   // out of order
      "v1 from=31000 to=31500 fps=20 size=800x600 ",  // more after it
      "v1 from=31500 to=31500 fps=20 size=800x600",   // an empty stretch
      "v1 from=-5 to=31500 fps=20 size=800x600",
      "v1 from=31000 to=31500 fps=0 size=800x600",
      "v1 from=31000 to=31500 fps=20 size=800x",
      "v1 from=31000 to=31500 fps=20 size=800x600 filter=other",
      "v1 from=31000 to=31500 fps=20 size=800x600 filter=reduce-flashing ",
  };
  for (const char* text : refused) EXPECT_FALSE(video::ParseCaptureRecord(text, &back)) << text;
}

video::CaptureRecord Stretch(int64_t fromMs, int64_t toMs, int fps) { return {fromMs, toMs, fps, 800, 600}; }

// Stretches join when each starts where the one before ends, on the frame grid of the whole stretch.
TEST(PlanJoin, StretchesFollowOnOnTheWholeFrameGrid) {
  struct Case {
    const char* name;
    std::vector<video::CaptureRecord> records;  // of captures named a, b, c
    std::vector<int64_t> frames;                // empty: refused
    const char* reason;                         // how the refusal starts
  } cases[] = {
      {"halves", {Stretch(31000, 31250, 20), Stretch(31250, 31500, 20)}, {5, 5}, ""},
      // At 60 fps every third frame falls on a whole millisecond: 0, 50, 100 ms.
      {"thirds at 60 fps", {Stretch(0, 50, 60), Stretch(50, 100, 60), Stretch(100, 110, 60)}, {3, 3, 1}, ""},
      {"one", {Stretch(5000, 5001, 60)}, {1}, ""},
      {"gap", {Stretch(31000, 31250, 20), Stretch(31300, 31500, 20)}, {},
       "b starts at 31300 ms, a ends at 31250 ms: a gap of 50 ms"},
      {"overlap", {Stretch(31000, 31250, 20), Stretch(31200, 31500, 20)}, {},
       "b starts at 31200 ms, a ends at 31250 ms: they overlap by 50 ms"},
      {"same twice", {Stretch(31000, 31250, 20), Stretch(31000, 31250, 20)}, {}, "b starts at 31000 ms"},
      // Frame 1 of 0..100 ms at 60 fps is at 16.7 ms: a capture from 16 ms would draw its frames at
      // 16, 32, 49 ms where the whole one draws them at 16, 33, 50 ms.
      {"off the grid", {Stretch(0, 16, 60), Stretch(16, 100, 60)}, {},
       "b starts at 16 ms, off the joined capture's frame grid: at 60 fps from 0 ms the nearest starts are 0 and 50 ms"},
      {"off the grid, later", {Stretch(31000, 31260, 20), Stretch(31260, 31500, 20)}, {},
       "b starts at 31260 ms, off the joined capture's frame grid: at 20 fps from 31000 ms the nearest starts are "
       "31250 and 31300 ms"},
      {"third at fault", {Stretch(0, 50, 60), Stretch(50, 100, 60), Stretch(110, 200, 60)}, {},
       "c starts at 110 ms, b ends at 100 ms"},
      {"past the show", {Stretch(203000, 203100, 60)}, {}, "a holds 203000 to 203100 ms, which is no stretch of the show"},
  };
  const std::vector<std::string> names = {"a", "b", "c"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> paths(names.begin(), names.begin() + static_cast<long>(c.records.size()));
    JoinPlan plan;
    std::string error;
    const bool planned = PlanJoin(paths, c.records, &plan, &error);
    ASSERT_EQ(planned, !c.frames.empty()) << error;
    if (!planned) {
      EXPECT_EQ(error.rfind(c.reason, 0), 0u) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos);
      continue;
    }
    EXPECT_EQ(plan.frames, c.frames);
    EXPECT_EQ(plan.whole.fromMs, c.records.front().fromMs);
    EXPECT_EQ(plan.whole.toMs, c.records.back().toMs);
    int64_t total = 0;
    for (int64_t n : plan.frames) total += n;
    EXPECT_EQ(total, CaptureFrameCount(static_cast<int32_t>(plan.whole.fromMs), static_cast<int32_t>(plan.whole.toMs),
                                       plan.whole.fps));
  }
}

// Halves captured apart and joined in process give the whole capture, whatever container the halves and
// the joined file are in (a Matroska half keeps its times in milliseconds, an MP4 one in its own units).
TEST(Join, HalvesJoinIntoTheWholeCapture) {
  SKIP_WITHOUT_PACK();
  struct Case {
    const char* extension;       // of the whole capture and the joined file
    const char* halfExtension;
  } cases[] = {{".mp4", ".mkv"}, {".mkv", ".mp4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extension);
    testdirs::TempDir dir;
    const std::string ext = c.extension, halfExt = c.halfExtension;
    const std::string whole = dir.Path() + "/whole" + ext, joined = dir.Path() + "/joined" + ext;
    const std::string first = dir.Path() + "/1" + halfExt, second = dir.Path() + "/2" + halfExt;
    CaptureInto(whole, kFromMs, kToMs);
    CaptureInto(first, kFromMs, kSplitMs);
    CaptureInto(second, kSplitMs, kToMs);
    if (HasFatalFailure()) return;

    ShowEnvironment env;
    env.dataDir = testdirs::PackDir();
    JoinReport report;
    std::string error;
    ASSERT_EQ(Join(env, JoinRequest{joined, {first, second}}, nullptr, &report, &error), JoinOutcome::kWritten)
        << error;
    EXPECT_EQ(report.plan.frames, (std::vector<int64_t>{5, 5}));
    EXPECT_FALSE(report.silent);
    ExpectSameAsWhole(whole, joined);
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"1" + halfExt, "2" + halfExt, "joined" + ext, "whole" + ext}));
  }
}

// Parts whose pictures do not start at the file's 0: Matroska stores no time before 0, so where the
// sound (cut at the MP3 frame before the stretch) starts first, every stream moves on and the first
// picture lies some milliseconds after 0 (10 ms at 133000); at 60 fps such a part was refused as
// damaged. Starts that broke, parts in both containers.
TEST(Join, PartsWhosePicturesStartAfterZeroJoin) {
  SKIP_WITHOUT_PACK();
  constexpr int kPartFps = 60;
  struct Case {
    int32_t from;
    const char* extension;      // of the whole capture and the joined file
    const char* partExtension;
  } cases[] = {{133000, ".mp4", ".mkv"}, {41000, ".mkv", ".mkv"}, {25350, ".mkv", ".mp4"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + c.partExtension);
    testdirs::TempDir dir;
    const int32_t split = c.from + 250, to = c.from + 500;  // 15 frames each
    const std::string ext = c.extension, partExt = c.partExtension;
    const std::string whole = dir.Path() + "/whole" + ext, joined = dir.Path() + "/joined" + ext;
    const std::string first = dir.Path() + "/1" + partExt, second = dir.Path() + "/2" + partExt;
    CaptureInto(whole, c.from, to, kPartFps, c.from);
    CaptureInto(first, c.from, split, kPartFps, c.from);
    CaptureInto(second, split, to, kPartFps, c.from);
    if (HasFatalFailure()) return;
    ShowEnvironment env;
    env.dataDir = testdirs::PackDir();
    JoinReport report;
    std::string error;
    ASSERT_EQ(Join(env, JoinRequest{joined, {first, second}}, nullptr, &report, &error), JoinOutcome::kWritten)
        << error;
    ExpectSameAsWhole(whole, joined, video::CaptureRecord{c.from, to, kPartFps, 800, 600}, 30);
  }
}

// The script splits the stretch on the frame grid, renders the parts with GNU parallel and joins them:
// the file is the whole capture's, and only it is left.
TEST(Join, ScriptSplitsRendersAndJoins) {
  SKIP_WITHOUT_PACK();
  if (std::system("command -v parallel >/dev/null 2>&1") != 0) GTEST_SKIP() << "GNU parallel is not installed";
  testdirs::TempDir dir;
  const std::string whole = dir.Path() + "/whole.mkv";
  const std::string joined = dir.Path() + "/joined.mkv";
  CaptureInto(whole, kFromMs, kToMs);
  if (HasFatalFailure()) return;
  const std::string log = dir.Path() + "/script.log";
  const std::string command = "BRINDLE='" BRINDLE_BINARY "' '" BRINDLE_SOURCE_DIR "/scripts/capture-parallel.sh' 2 '" +
                              joined + "' --from " + std::to_string(kFromMs) + " --to=" + std::to_string(kToMs) +
                              " --fps " + std::to_string(kFps) + " --data '" + testdirs::PackDir() + "' 2>'" + log + "'";
  const int status = std::system(command.c_str());
  std::stringstream logText;
  logText << std::ifstream(log).rdbuf();
  const std::string said = logText.str();
  ASSERT_EQ(status, 0) << said;
  EXPECT_NE(said.find("10 frames from 31000 to 31500 ms at 20 fps in 2 part(s)"), std::string::npos) << said;
  EXPECT_NE(said.find("joined 2 captures into " + joined + ": 10 frames"), std::string::npos) << said;
  ExpectSameAsWhole(whole, joined);
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"joined.mkv", "script.log", "whole.mkv"}));
}

}  // namespace
