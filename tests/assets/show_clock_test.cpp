// The show clocks: the play position of audio pulled by a device in buffers, the real-time clock that
// stands in without sound, and the virtual clock of headless runs.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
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


TEST(ShowClock, ADeviceThatStopsCallingBackIsStalledAfterASecond) {
  struct Case {
    const char* what;
    int callbacks;        // regular callbacks from t = 0
    int64_t askedAtNs;    // when Stalled is asked (after a first question at 0)
    bool stalled;
  };
  const int64_t bufferNs = static_cast<int64_t>(kBuffer) * kNsPerSecond / kRate;
  const Case cases[] = {
      {"playing", 100, 100 * bufferNs, false},
      {"stopped for half a second", 100, 99 * bufferNs + kNsPerSecond / 2, false},
      {"stopped for a second and a half", 100, 99 * bufferNs + 3 * kNsPerSecond / 2, true},
      {"never called back, after half a second", 0, kNsPerSecond / 2, false},
      {"never called back, after two seconds", 0, 2 * kNsPerSecond, true},
  };
  for (const Case& c : cases) {
    audio::PlaybackClock clock(kRate, kBuffer, kLatency, 0);
    EXPECT_FALSE(clock.Stalled(0)) << c.what;
    for (int i = 0; i < c.callbacks; ++i) clock.OnDeviceCallback(kBuffer, i * bufferNs);
    EXPECT_EQ(clock.Stalled(c.askedAtNs), c.stalled) << c.what;
  }
}

namespace {

// A soundtrack whose position and loss the test sets.
struct FakeTrackState {
  int32_t positionMs = 0;
  bool lost = false;
};
class FakeTrack final : public audio::Soundtrack {
 public:
  explicit FakeTrack(FakeTrackState* state) : state_(state) {}
  int32_t PositionMs() override { return state_->positionMs; }
  bool Lost() override { return state_->lost; }

 private:
  FakeTrackState* state_;
};

}  // namespace

TEST(ShowClock, WhenTheDeviceGoesAwayTheShowGoesOnSilentFromWhereTheMusicStopped) {
  FakeTrackState state;
  AudioClock clock(0, 0, [&state](const std::vector<uint8_t>&, const audio::SoundtrackOptions&, std::string*) {
    return std::make_unique<FakeTrack>(&state);
  });
  clock.Start({1, 2, 3});
  state.positionMs = 61000;
  EXPECT_EQ(clock.GetShowTime(), 61000);

  state.positionMs = 61500;
  state.lost = true;
  testing::internal::CaptureStderr();
  const int32_t atLoss = clock.GetShowTime();
  int32_t later = atLoss;
  for (int i = 0; i < 100 && later < atLoss + 20; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    later = clock.GetShowTime();
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_GE(atLoss, 61500);
  EXPECT_LT(atLoss, 61600);
  EXPECT_GE(later, atLoss + 20) << "the clock goes on in real time";
  EXPECT_EQ(said, "brindle: the sound device stopped at 61500 ms; the show goes on silent\n") << "said once";
  clock.Stop();
}

TEST(ShowClock, WithoutAnAudioDeviceTheShowRunsSilentOnRealTime) {
  AudioClock clock(2000, 0, [](const std::vector<uint8_t>&, const audio::SoundtrackOptions&, std::string* error) {
    *error = "no audio device: none here";
    return std::unique_ptr<audio::Soundtrack>();
  });
  testing::internal::CaptureStderr();
  clock.Start({1, 2, 3});
  const int32_t t = clock.GetShowTime();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "brindle: no audio device: none here; the show runs silent\n");
  EXPECT_GE(t, 2000);
  EXPECT_LT(t, 2100);
}

// A soundtrack cut in the middle of a frame (16 KiB of the show's music, about a second) plays to its
// end and the clock runs on past it: the show does not stop where the music does.
TEST(ShowClock, ASoundtrackShorterThanTheShowLetsTheClockRunPastItsEnd) {
  std::FILE* f = std::fopen(BRINDLE_CUT_SOUNDTRACK, "rb");
  ASSERT_NE(f, nullptr) << BRINDLE_CUT_SOUNDTRACK;
  std::vector<uint8_t> mp3(1 << 16);
  mp3.resize(std::fread(mp3.data(), 1, mp3.size(), f));
  std::fclose(f);
  ASSERT_EQ(mp3.size(), 16384u);

  AudioClock clock(0, 0);
  testing::internal::CaptureStderr();
  clock.Start(mp3);
  int32_t t = clock.GetShowTime();
  for (int i = 0; i < 400 && t < 2500; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    t = clock.GetShowTime();
  }
  EXPECT_GE(t, 2500) << "the clock stopped with the music";
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the device plays silence after the music, it is not lost";
  clock.Stop();
}
