// The show clock: the play position of audio pulled by a device in buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/demo_app.h"
#include "app/options.h"
#include "platform/audio/playback_clock.h"
#include "platform/audio/soundtrack.h"

namespace {

constexpr int kRate = 44100;
constexpr int kBuffer = audio::kDeviceBufferFrames;
constexpr int kLatency = audio::kAssumedLatencyBuffers * kBuffer;
constexpr int64_t kNsPerSecond = 1000000000;

// A fake sink that pulls one buffer whenever the previous one has been played, at exactly the sample
// rate; the frame heard at time T is therefore (frames pulled by T) - latency.
struct FakeSink {
  audio::PlaybackClock clock{kRate, kBuffer, kLatency, 0};
  int64_t nextCallbackNs = 0;
  int64_t pulled = 0;
  void AdvanceTo(int64_t nowNs) {
    while (nextCallbackNs <= nowNs) {
      clock.OnDeviceCallback(kBuffer, nextCallbackNs);
      pulled += kBuffer;
      nextCallbackNs = pulled * kNsPerSecond / kRate;
    }
  }
  // Audio actually heard at nowNs, in ms.
  double HeardMs(int64_t nowNs) const {
    const double deliveredMs = static_cast<double>(nowNs) / 1e6;
    return std::max(0.0, deliveredMs - kLatency * 1000.0 / kRate);
  }
};

}  // namespace

TEST(ShowClock, FollowsDeliveredAudioOverAMinuteWithoutJitter) {
  FakeSink sink;
  double previous = -1;
  double worstError = 0, worstJitter = 0;
  const int64_t frameNs = kNsPerSecond / 60;
  for (int64_t now = 0; now <= 60 * kNsPerSecond; now += frameNs) {
    sink.AdvanceTo(now);
    const double pos = sink.clock.PositionMs(now);
    ASSERT_GE(pos, previous) << "the clock went back at " << now;
    if (now > kNsPerSecond) {  // past the first buffers
      worstError = std::max(worstError, std::fabs(pos - sink.HeardMs(now)));
      worstJitter = std::max(worstJitter, std::fabs((pos - previous) - 1000.0 / 60));
    }
    previous = pos;
  }
  EXPECT_LT(worstError, 5.0);
  EXPECT_LT(worstJitter, 2.0);
}

TEST(ShowClock, StartsAtTheStartAndHoldsWhileTheDeviceFillsUp) {
  audio::PlaybackClock clock(kRate, kBuffer, kLatency, 0);
  EXPECT_EQ(clock.PositionMs(0), 0.0);
  clock.OnDeviceCallback(kBuffer, 0);
  EXPECT_EQ(clock.PositionMs(10000000), 0.0);  // still inside the latency
  audio::PlaybackClock late(kRate, kBuffer, kLatency, kRate * 200);
  EXPECT_DOUBLE_EQ(late.PositionMs(0), 200000.0);
}

TEST(ShowClock, StalledDeviceStopsTheClockWithinTwoBuffers) {
  audio::PlaybackClock clock(kRate, kBuffer, kLatency, 0);
  for (int i = 0; i < 10; ++i) clock.OnDeviceCallback(kBuffer, static_cast<int64_t>(i) * kBuffer * kNsPerSecond / kRate);
  const double a = clock.PositionMs(5 * kNsPerSecond);
  const double b = clock.PositionMs(9 * kNsPerSecond);
  EXPECT_EQ(a, b);
  EXPECT_LT(a, 10.0 * kBuffer * 1000 / kRate);
}

TEST(ShowClock, WithoutSoundTheClockIsRealTimeFromTheStart) {
  auto device = gpu::CreateNullDevice();
  ShowEnvironment env;
  env.dataDir = "/nonexistent-brindle-data";
  env.startMs = 5000;
  DemoApp app(*device, env);
  EXPECT_EQ(app.GetShowTime(), 5000);  // before the start the clock is not running
  app.StartSoundtrack("Data\\ZIC\\TSV_Kovalo.mp3");
  const int32_t a = app.GetShowTime();
  EXPECT_GE(a, 5000);
  EXPECT_LT(a, 5100);
  app.StopSoundtrack();
  app.StopSoundtrack();  // safe twice, and when nothing was started
}

TEST(Options, ParsesAndRejects) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
  } cases[] = {
      {{"brindle"}, true},
      {{"brindle", "--window", "--start", "202900"}, true},
      {{"brindle", "--shots", "0,1000", "--out", "/tmp/x"}, true},
      {{"brindle", "--shots", "0,,1000", "--out", "/tmp/x"}, false},
      {{"brindle", "--shots", "5"}, false},
      {{"brindle", "--start", "-3"}, false},
      {{"brindle", "--start"}, false},
      {{"brindle", "--fps", "0"}, false},
      {{"brindle", "--bogus"}, false},
      // --option=value is the same as --option value
      {{"brindle", "--start=5000"}, true},
      {{"brindle", "--start="}, false},
      {{"brindle", "--window=yes"}, false},
      {{"brindle", "--shots=1000,6000", "--out=/tmp/x"}, true},
      // requested output that could not be written is refused up front
      {{"brindle", "--start", "5000", "--shots", "1000,6000", "--out", "/tmp/x"}, false},
      {{"brindle", "--start", "5000", "--shots", "5000,6000", "--out", "/tmp/x"}, true},
      {{"brindle", "--start", "203070"}, true},
      {{"brindle", "--start", "203071"}, false},
  };
  for (const auto& c : cases) {
    Options o;
    std::string error;
    EXPECT_EQ(ParseOptions(static_cast<int>(c.args.size()), c.args.data(), &o, &error), c.ok) << c.args.back();
    if (!c.ok) EXPECT_FALSE(error.empty());
  }
  {
    Options o;
    std::string error;
    const char* argv[] = {"brindle", "--start=202000", "--data=/x/y"};
    ASSERT_TRUE(ParseOptions(3, argv, &o, &error));
    EXPECT_EQ(o.startMs, 202000);
    EXPECT_EQ(o.dataDir, "/x/y");
    EXPECT_TRUE(o.dataDirGiven);
  }
  {
    // The errors for output that would be lost name the show's length or the start.
    Options o;
    std::string error;
    const char* past[] = {"brindle", "--start", "300000"};
    EXPECT_FALSE(ParseOptions(3, past, &o, &error));
    EXPECT_NE(error.find("203070"), std::string::npos) << error;
    const char* early[] = {"brindle", "--start", "5000", "--shots", "1000", "--out", "d"};
    Options o2;
    EXPECT_FALSE(ParseOptions(7, early, &o2, &error));
    EXPECT_NE(error.find("1000"), std::string::npos) << error;
  }
  Options o;
  std::string error;
  const char* argv[] = {"brindle", "--shots", "1000,0", "--out", "d", "--fps", "30"};
  ASSERT_TRUE(ParseOptions(7, argv, &o, &error));
  EXPECT_EQ(o.shots, (std::vector<int32_t>{1000, 0}));
  EXPECT_EQ(o.fps, 30);
}
