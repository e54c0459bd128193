// The show clocks: the play position of audio pulled by a device in buffers, the real-time clock that
// stands in without sound, and the virtual clock of headless runs.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "assets/show_clock.h"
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
  RealTimeClock realTime(5000);
  AudioClock noFile(5000, 0);  // without a soundtrack file the audio clock runs on real time
  for (ShowClock* clock : {static_cast<ShowClock*>(&realTime), static_cast<ShowClock*>(&noFile)}) {
    clock->Stop();  // safe when nothing was started
    EXPECT_EQ(clock->GetShowTime(), 5000);  // before the start the clock is not running
    clock->Start({});
    const int32_t a = clock->GetShowTime();
    EXPECT_GE(a, 5000);
    EXPECT_LT(a, 5100);
    clock->Stop();
    clock->Stop();  // safe twice
  }
  EXPECT_FALSE(realTime.PlaysSoundtrack());
  EXPECT_TRUE(noFile.PlaysSoundtrack());
}

TEST(ShowClock, VirtualClockReadsWhatWasSetWhetherStartedOrNot) {
  VirtualClock clock;
  EXPECT_EQ(clock.GetShowTime(), 0);
  clock.Set(-40);
  EXPECT_EQ(clock.GetShowTime(), -40);
  clock.Start({1, 2, 3});
  clock.Set(203070);
  EXPECT_EQ(clock.GetShowTime(), 203070);
  EXPECT_FALSE(clock.PlaysSoundtrack());
}

