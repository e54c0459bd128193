// The video writer end to end: clips read back with libavformat (frames, size, rate, pictures, sound
// in step), the names it refuses before writing anything, and nothing left behind when a capture
// stops early.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "clip_reader.h"
#include "platform/video/video_writer.h"
#include "video_fixtures.h"

namespace fs = std::filesystem;
using videotest::BurstSoundtrack;
using videotest::ScratchFolder;
using videotest::TestFrame;

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

video::VideoSettings Settings(int width, int height, int fromMs, int toMs) {
  video::VideoSettings s;
  s.width = width;
  s.height = height;
  s.fps = 60;
  s.soundtrack = BurstSoundtrack();
  s.fromMs = fromMs;
  s.toMs = toMs;
  return s;
}

// Encodes frames [0, count) of the test pattern; the writer must open and close cleanly.
void WriteClip(const fs::path& path, const video::VideoSettings& settings, int count) {
  std::string error;
  auto writer = video::VideoWriter::Open(path.string(), settings, &error);
  ASSERT_TRUE(writer) << error;
  for (int i = 0; i < count; ++i) {
    std::vector<uint8_t> frame = writer->TakeBuffer();
    const std::vector<uint8_t> picture = TestFrame(i, settings.width, settings.height);
    std::copy(picture.begin(), picture.end(), frame.begin());
    ASSERT_TRUE(writer->Push(std::move(frame), &error)) << error;
  }
  ASSERT_TRUE(writer->Close(&error)) << error;
}

// How far (seconds) each burst is heard from where the picture says it should be: burst at show time
// T is expected at (T - from) after the first frame.
std::vector<double> BurstOffsets(const DecodedClip& clip, int fromMs, int toMs) {
  const std::vector<double> heard = videotest::Onsets(clip.audio, clip.audioRate);
  const std::vector<int> expected = videotest::BurstStarts(fromMs, toMs);
  EXPECT_EQ(heard.size(), expected.size());
  std::vector<double> offsets;
  for (size_t i = 0; i < std::min(heard.size(), expected.size()); ++i) {
    const double heardAt = clip.audioStartSeconds + heard[i] - clip.frameSeconds.front();
    offsets.push_back(heardAt - (expected[i] - fromMs) / 1000.0);
  }
  return offsets;
}

class VideoWriterTest : public ScratchFolder {};

bool IsMatroska(const fs::path& path) { return path.extension() == ".mkv"; }

// Where the sound starts against the first frame. MP4 carries an edit list: both start at 0. Matroska
// has no way to hide the MP3 preroll, so the muxer moves both streams on by it: the picture starts a
// little after 0 and the preroll sound (the MP3 frame before the one sounding the first frame's show
// time, and at most one more for the bit reservoir) comes before it. A player that starts the sound
// with the picture (mpv's default) cuts those; the music itself stays in step either way.
void ExpectSoundStartsWithPicture(const DecodedClip& clip, bool matroska) {
  const double lead = clip.frameSeconds.front() - clip.audioStartSeconds;
  if (!matroska) {
    EXPECT_NEAR(clip.frameSeconds.front(), 0.0, 1e-3);
    EXPECT_NEAR(lead, 0.0, kFrameSeconds);
    return;
  }
  constexpr double kMp3FrameSamples = 1152;
  EXPECT_GE(lead, 0.0);
  EXPECT_LT(lead, 3 * kMp3FrameSamples / clip.audioRate);
}

struct ContainerCase {
  const char* extension;
  const char* demuxer;  // what libavformat calls the container it finds
  friend void PrintTo(const ContainerCase& c, std::ostream* os) { *os << c.extension; }
};

class ClipTest : public ScratchFolder, public ::testing::WithParamInterface<ContainerCase> {};

// 120 frames of 800x600 at 60 fps from show time 1100 to 3100 ms, read back in full.
TEST_P(ClipTest, ReadsBackFrameForFrameWithTheSoundInStep) {
  constexpr int kFrames = 120, kFromMs = 1100, kToMs = 3100;
  const fs::path path = dir_ / (std::string("clip") + GetParam().extension);
  WriteClip(path, Settings(800, 600, kFromMs, kToMs), kFrames);
  EXPECT_EQ(Names(), std::vector<std::string>{path.filename().string()});  // no temporary file left

  DecodedClip clip;
  std::string error;
  ASSERT_TRUE(DecodeClip(path.string(), &clip, &error)) << error;
  EXPECT_NE(clip.container.find(GetParam().demuxer), std::string::npos) << clip.container;
  EXPECT_EQ(clip.videoCodec, "h264");
  EXPECT_EQ(clip.pixelFormat, "yuv420p");
  EXPECT_EQ(clip.width, 800);
  EXPECT_EQ(clip.height, 600);
  EXPECT_NEAR(clip.fps, 60.0, 0.01);
  ASSERT_NEAR(static_cast<double>(clip.frames.size()), kFrames, 1.0);

  // Frame i is shown at i/60 s and looks like input frame i (closer to it than to its neighbours).
  for (size_t i = 0; i < clip.frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_NEAR(clip.frameSeconds[i] - clip.frameSeconds.front(), i * kFrameSeconds, 1e-3);
    const double own = videotest::MeanAbsDiff(clip.frames[i], TestFrame(static_cast<int>(i), 800, 600));
    EXPECT_LT(own, 2.0);
    if (i + 1 < clip.frames.size()) {
      EXPECT_LT(own, videotest::MeanAbsDiff(clip.frames[i], TestFrame(static_cast<int>(i + 1), 800, 600)) / 2);
    }
  }

  ASSERT_TRUE(clip.hasAudio);
  EXPECT_EQ(clip.audioCodec, "mp3");
  EXPECT_EQ(clip.audioRate, videotest::kRate);
  // The sound starts with the first frame, and every burst is heard where the pictures put it.
  ExpectSoundStartsWithPicture(clip, IsMatroska(path));
  for (double offset : BurstOffsets(clip, kFromMs, kToMs)) EXPECT_NEAR(offset, 0.0, kFrameSeconds);
  // It lasts to the end of the range, in whole MP3 frames.
  const double soundEnd = clip.audioStartSeconds + static_cast<double>(clip.audio.size()) / clip.audioRate -
                          clip.frameSeconds.front();
  EXPECT_GE(soundEnd, (kToMs - kFromMs) / 1000.0);
  EXPECT_LE(soundEnd, (kToMs - kFromMs) / 1000.0 + 1152.0 / clip.audioRate);
}

INSTANTIATE_TEST_SUITE_P(Containers, ClipTest,
                         ::testing::Values(ContainerCase{".mp4", "mp4"}, ContainerCase{".mkv", "matroska"}),
                         [](const auto& info) { return std::string(info.param.extension + 1); });

// The sound lines up wherever the clip starts: at show time 0 (the encoder delay is all that is cut),
// between two MP3 frames, and at a time that is no whole number of video frames.
TEST_F(VideoWriterTest, SoundIsInStepFromAnyStartTime) {
  struct Case {
    const char* name;
    int fromMs;
    int toMs;
  };
  const Case cases[] = {
      {"0.mp4", 0, 1400},  {"1100.mp4", 1100, 2400}, {"1137.mp4", 1137, 2300},
      {"0.mkv", 0, 1400},  {"1137.mkv", 1137, 2300}, {"2650.mkv", 2650, 4000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir_ / c.name;
    const int frames = (c.toMs - c.fromMs) * 60 / 1000;
    WriteClip(path, Settings(160, 120, c.fromMs, c.toMs), frames);
    DecodedClip clip;
    std::string error;
    ASSERT_TRUE(DecodeClip(path.string(), &clip, &error)) << error;
    ASSERT_FALSE(clip.frames.empty());
    ExpectSoundStartsWithPicture(clip, IsMatroska(path));
    const std::vector<double> offsets = BurstOffsets(clip, c.fromMs, c.toMs);
    EXPECT_FALSE(offsets.empty());
    for (double offset : offsets) EXPECT_NEAR(offset, 0.0, kFrameSeconds);
    std::printf("[ sync     ] %-9s sound starts %+.2f ms from the first frame, bursts heard %+.2f ms late\n",
                c.name, 1000 * (clip.audioStartSeconds - clip.frameSeconds.front()),
                offsets.empty() ? 0.0 : 1000 * offsets.front());
  }
}

// Everything Open refuses, it refuses before a byte is written.
TEST_F(VideoWriterTest, RefusesBadRequestsBeforeWritingAnything) {
  fs::create_directories(dir_ / "folder.mp4");
  std::ofstream(dir_ / "file") << "not a folder";
  const std::vector<uint8_t> notMp3(5000, 0x42);
  struct Case {
    const char* name;
    fs::path path;
    video::VideoSettings settings;
  };
  auto with = [](auto change) {
    video::VideoSettings s = Settings(160, 120, 0, 1000);
    change(s);
    return s;
  };
  const video::VideoSettings good = Settings(160, 120, 0, 1000);
  const Case cases[] = {
      {"unknown extension", dir_ / "clip.avi", good},
      {"no extension", dir_ / "clip", good},
      {"missing folder", dir_ / "missing" / "clip.mp4", good},
      {"parent is a file", dir_ / "file" / "clip.mkv", good},
      {"name is a folder", dir_ / "folder.mp4", good},
      {"odd width", dir_ / "clip.mp4", with([](auto& s) { s.width = 161; })},
      {"no frame rate", dir_ / "clip.mp4", with([](auto& s) { s.fps = 0; })},
      {"empty range", dir_ / "clip.mp4", with([](auto& s) { s.toMs = s.fromMs; })},
      {"range after the music", dir_ / "clip.mp4", with([](auto& s) { s.fromMs = 5000, s.toMs = 6000; })},
      {"negative start", dir_ / "clip.mp4", with([](auto& s) { s.fromMs = -100; })},
      {"soundtrack not MP3", dir_ / "clip.mp4", with([&](auto& s) { s.soundtrack = notMp3; })},
  };
  const std::vector<std::string> before = Names();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(video::VideoWriter::Open(c.path.string(), c.settings, &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(Names(), before);
  }
}

// Until Close succeeds the file exists only under its temporary name; stopping early removes that,
// and a file already under the name stays as it was.
TEST_F(VideoWriterTest, StoppingEarlyLeavesNothingUnderTheName) {
  enum class Stop { kAbort, kDestroy, kCloseAfterAbort };
  const Stop stops[] = {Stop::kAbort, Stop::kDestroy, Stop::kCloseAfterAbort};
  const fs::path kept = dir_ / "kept.mkv";
  std::ofstream(kept) << "an earlier video";
  for (Stop stop : stops) {
    SCOPED_TRACE(static_cast<int>(stop));
    for (const fs::path& path : {dir_ / "new.mp4", kept}) {
      std::string error;
      auto writer = video::VideoWriter::Open(path.string(), Settings(160, 120, 0, 1000), &error);
      ASSERT_TRUE(writer) << error;
      for (int i = 0; i < 20; ++i) ASSERT_TRUE(writer->Push(TestFrame(i, 160, 120), &error)) << error;
      EXPECT_TRUE(fs::exists(writer->TemporaryPath()));
      EXPECT_EQ(Names(), (std::vector<std::string>{"kept.mkv", fs::path(writer->TemporaryPath()).filename()}));
      if (stop == Stop::kDestroy) {
        writer.reset();
      } else {
        writer->Abort();
      }
      if (stop == Stop::kCloseAfterAbort) {
        EXPECT_FALSE(writer->Close(&error));
        EXPECT_FALSE(writer->Push(TestFrame(0, 160, 120), &error));
      }
      EXPECT_EQ(Names(), std::vector<std::string>{"kept.mkv"});
    }
    std::ifstream in(kept);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "an earlier video");
  }
}

// A frame of the wrong size is refused without spoiling the clip; frames may come bottom row first
// with a fourth byte per pixel, as an OpenGL read-back gives them.
TEST_F(VideoWriterTest, TakesReadBackFramesAndRefusesWrongSizes) {
  video::VideoSettings settings = Settings(160, 120, 0, 1000);
  settings.layout = video::PixelLayout::kRgbx;
  settings.bottomRowFirst = true;
  settings.soundtrack = {};  // a silent clip
  const fs::path path = dir_ / "readback.mp4";
  std::string error;
  auto writer = video::VideoWriter::Open(path.string(), settings, &error);
  ASSERT_TRUE(writer) << error;
  EXPECT_EQ(writer->FrameBytes(), 160u * 120u * 4u);
  EXPECT_FALSE(writer->Push(std::vector<uint8_t>(160 * 120 * 3), &error));
  EXPECT_NE(error.find("expected"), std::string::npos) << error;
  for (int i = 0; i < 30; ++i) {
    const std::vector<uint8_t> rgb = TestFrame(i, 160, 120);
    std::vector<uint8_t> frame = writer->TakeBuffer();
    for (int y = 0; y < 120; ++y) {
      for (int x = 0; x < 160; ++x) {
        const uint8_t* from = &rgb[(static_cast<size_t>(119 - y) * 160 + x) * 3];
        uint8_t* to = &frame[(static_cast<size_t>(y) * 160 + x) * 4];
        to[0] = from[0], to[1] = from[1], to[2] = from[2], to[3] = 0x5A;
      }
    }
    ASSERT_TRUE(writer->Push(std::move(frame), &error)) << error;
  }
  ASSERT_TRUE(writer->Close(&error)) << error;
  EXPECT_EQ(writer->Stats().framesEncoded, 30);

  DecodedClip clip;
  ASSERT_TRUE(DecodeClip(path.string(), &clip, &error)) << error;
  EXPECT_FALSE(clip.hasAudio);
  ASSERT_EQ(clip.frames.size(), 30u);
  // Small frames are mostly edges, where 4:2:0 colour costs most: a looser bound than at 800x600,
  // still far below what a flipped frame or the next one gives.
  for (int i = 0; i < 30; ++i) {
    const double own = videotest::MeanAbsDiff(clip.frames[i], TestFrame(i, 160, 120));
    EXPECT_LT(own, 6.0) << i;
    EXPECT_LT(own * 2, videotest::MeanAbsDiff(clip.frames[i], TestFrame(i + 1, 160, 120))) << i;
  }
}

}  // namespace
