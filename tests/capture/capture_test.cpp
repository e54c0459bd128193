// A capture of the show read back with libavformat: the frames, their size and rate, the sound lined up
// with the first frame, and pictures that match headless shots of the same times; a stopped capture
// and a refused one leave nothing behind.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/capture_run.h"
#include "app/headless_run.h"
#include "clip_reader.h"
#include "support/data_dirs.h"
#include "video_fixtures.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFps = 60;
constexpr int32_t kFromMs = 31000;
constexpr int32_t kToMs = 33000;

ShowEnvironment EnvFrom(int32_t startMs) {
  ShowEnvironment env;
  env.dataDir = testdirs::PackDir();
  env.startMs = startMs;
  return env;
}

CaptureRequest Request(const std::string& path) {
  CaptureRequest r;
  r.path = path;
  r.fps = kFps;
  r.fromMs = kFromMs;
  r.toMs = kToMs;
  return r;
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

TEST(CaptureFrames, CountAndTimesCoverTheRange) {
  struct Case {
    int32_t from, to;
    int fps;
    int64_t frames;
  } cases[] = {{31000, 33000, 60, 120}, {0, 203070, 60, 12185}, {0, 1000, 30, 30}, {5, 6, 60, 1}, {100, 100, 60, 0}};
  for (const Case& c : cases) {
    const int64_t n = CaptureFrameCount(c.from, c.to, c.fps);
    EXPECT_EQ(n, c.frames) << c.from << ".." << c.to;
    if (n > 0) {
      EXPECT_EQ(CaptureFrameTime(c.from, 0, c.fps), c.from);
      EXPECT_LT(CaptureFrameTime(c.from, n - 1, c.fps), c.to);
      EXPECT_GE(CaptureFrameTime(c.from, n, c.fps), c.to);
    }
  }
}

// The capture of 31000..33000 ms opens back as 120 frames of 800x600 at 60 fps with the music starting
// with the first frame, and its pictures are the shots of the same times up to the compression.
TEST(Capture, ShortCaptureReadsBackAsTheShots) {
  SKIP_WITHOUT_PACK();
  testdirs::TempDir dir;
  const std::string path = dir.Path() + "/clip.mp4";
  CaptureReport report;
  std::string error;
  ASSERT_EQ(Capture(EnvFrom(kFromMs), Request(path), nullptr, nullptr, &report, &error), CaptureOutcome::kWritten)
      << error;
  EXPECT_EQ(report.frames, 120);
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"clip.mp4"});

  DecodedClip clip;
  ASSERT_TRUE(DecodeClip(path, &clip, &error)) << error;
  EXPECT_EQ(clip.videoCodec, "h264");
  EXPECT_EQ(clip.pixelFormat, "yuv420p");
  EXPECT_EQ(clip.width, 800);
  EXPECT_EQ(clip.height, 600);
  EXPECT_NEAR(clip.fps, 60.0, 0.01);
  ASSERT_NEAR(static_cast<double>(clip.frames.size()), 120.0, 1.0);
  ASSERT_TRUE(clip.hasAudio);
  EXPECT_EQ(clip.audioCodec, "mp3");
  EXPECT_NEAR(clip.audioStartSeconds, clip.frameSeconds.front(), 1.0 / kFps);
  const double soundSeconds = static_cast<double>(clip.audio.size()) / clip.audioRate;
  EXPECT_NEAR(soundSeconds, (kToMs - kFromMs) / 1000.0, 0.03);  // to the MP3 frame

  // The whole show's frames at the same times, reached by seeking.
  HeadlessShow show;
  ASSERT_TRUE(show.Open(EnvFrom(0), kFps, &error)) << error;
  for (int index : {0, 1, 45, 90, 119}) {
    SCOPED_TRACE("frame " + std::to_string(index));
    ASSERT_TRUE(show.SeekTo(CaptureFrameTime(kFromMs, index, kFps)));
    const std::vector<uint8_t> shot = show.Frame();
    const double diff = videotest::MeanAbsDiff(clip.frames[static_cast<size_t>(index)], shot);
    EXPECT_LT(diff, 3.0);
    if (index + 30 < static_cast<int>(clip.frames.size())) {
      // Closer to its own shot than to the frame half a second later.
      EXPECT_LT(diff, videotest::MeanAbsDiff(clip.frames[static_cast<size_t>(index + 30)], shot));
    }
  }
}

// Stopped halfway (the flag Ctrl-C sets) or refused up front, a capture leaves no file at all.
TEST(Capture, StoppedOrRefusedLeavesNothing) {
  SKIP_WITHOUT_PACK();
  testdirs::TempDir dir;
  fs::create_directories(dir.Path() + "/folder.mp4");
  struct Case {
    const char* name;
    std::string path;
    bool stopAfterTenFrames;
    CaptureOutcome outcome;
  };
  const Case cases[] = {
      {"stopped", dir.Path() + "/stopped.mkv", true, CaptureOutcome::kStopped},
      {"missing folder", dir.Path() + "/missing/clip.mp4", false, CaptureOutcome::kRefused},
      {"unknown extension", dir.Path() + "/clip.avi", false, CaptureOutcome::kRefused},
      {"name is a folder", dir.Path() + "/folder.mp4", false, CaptureOutcome::kRefused},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<bool> stop{false};
    int64_t framesDrawn = 0;
    auto progress = [&](int64_t done, int64_t, bool) {
      framesDrawn = done;
      if (c.stopAfterTenFrames && done == 10) stop = true;
    };
    CaptureReport report;
    std::string error;
    EXPECT_EQ(Capture(EnvFrom(kFromMs), Request(c.path), &stop, progress, &report, &error), c.outcome);
    if (c.outcome == CaptureOutcome::kRefused) {
      EXPECT_EQ(framesDrawn, 0);  // refused before anything was drawn
      EXPECT_FALSE(error.empty());
      EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    } else {
      EXPECT_EQ(framesDrawn, 10);
    }
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"folder.mp4"});
  }
}

}  // namespace
