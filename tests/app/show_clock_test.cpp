// The show clocks: the play position of audio pulled by a device in buffers, the real-time clock that
// stands in without sound, and the virtual clock of headless runs.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/show_clock.h"
#include "platform/audio/output_device.h"
#include "platform/audio/pcm_playback.h"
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

// A soundtrack whose position and loss the test sets, and which keeps the controls it was given.
struct FakeTrackState {
  int32_t positionMs = 0;
  bool lost = false;
  int32_t startMs = -1;  // as asked for at the start
  bool paused = false;
  bool muted = false;
  std::vector<int32_t> seeks;
};
class FakeTrack final : public audio::Soundtrack {
 public:
  explicit FakeTrack(FakeTrackState* state) : state_(state) {}
  int32_t PositionMs() override { return state_->positionMs; }
  bool Lost() override { return state_->lost; }
  bool Reopen(int32_t) override { return false; }  // a device that went away stays away
  std::optional<double> DevicePositionMs() override { return std::nullopt; }
  void Pause(bool paused) override { state_->paused = paused; }
  void SeekTo(int32_t ms) override { state_->seeks.push_back(ms); }
  void SetMuted(bool muted) override { state_->muted = muted; }

 private:
  FakeTrackState* state_;
};

SoundtrackPlayer FakePlayer(FakeTrackState* state) {
  return [state](const std::vector<uint8_t>&, const audio::SoundtrackOptions& options, std::string*) {
    state->startMs = options.startMs;
    return std::make_unique<FakeTrack>(state);
  };
}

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

// --- A player's controls: pause, seek and mute ---

namespace {

// Music whose every sample frame says which frame it is (never silence), and a stand-in device that
// pulls it one buffer whenever the previous one has been played, at exactly the sample rate, and plays
// what it pulled `kLatency` frames later: what is heard at any moment is known frame by frame.
constexpr int64_t kMusicFrames = int64_t{kRate} * 60;

audio::Pcm NumberedMusic() {
  audio::Pcm pcm;
  pcm.sampleRate = kRate;
  pcm.samples.resize(static_cast<size_t>(kMusicFrames) * 2);
  for (int64_t f = 0; f < kMusicFrames; ++f) {
    pcm.samples[static_cast<size_t>(f) * 2] = static_cast<int16_t>((f & 0x3FFF) + 1);
    pcm.samples[static_cast<size_t>(f) * 2 + 1] = static_cast<int16_t>((f >> 14) + 1);
  }
  return pcm;
}

struct StandInDevice {
  explicit StandInDevice(int32_t startMs) : playback(NumberedMusic(), startMs, kBuffer, kLatency) {}
  audio::PcmPlayback playback;
  std::vector<int16_t> pulled;  // everything handed over, in order, from time 0
  int64_t nowNs = 0;

  void AdvanceTo(int64_t ns) {
    for (;;) {
      const int64_t frames = PulledFrames();
      const int64_t callbackNs = frames * kNsPerSecond / kRate;  // the buffer before is played
      if (callbackNs > ns) break;
      pulled.resize(pulled.size() + kBuffer * 2);
      playback.Fill(pulled.data() + frames * 2, kBuffer, callbackNs);
    }
    nowNs = ns;
  }
  void Advance(int64_t ns) { AdvanceTo(nowNs + ns); }
  double PositionMs() { return playback.PositionMs(nowNs); }
  int64_t PulledFrames() const { return static_cast<int64_t>(pulled.size() / 2); }
  // Which of the frames handed over is heard now (negative before the first).
  int64_t HeardIndex() const { return nowNs * kRate / kNsPerSecond - kLatency; }
  // The music frame handed over at `index`; -1 for silence (or nothing handed over there yet).
  int64_t FrameAt(int64_t index) const {
    if (index < 0 || index >= PulledFrames()) return -1;
    const int16_t left = pulled[static_cast<size_t>(index) * 2], right = pulled[static_cast<size_t>(index) * 2 + 1];
    if (left == 0 && right == 0) return -1;
    return (int64_t{right - 1} << 14) | (left - 1);
  }
  int64_t HeardFrame() const { return FrameAt(HeardIndex()); }
  static double FrameMs(int64_t frame) { return static_cast<double>(frame) * 1000.0 / kRate; }
};

constexpr int64_t kFrameNs = kNsPerSecond / 60;

}  // namespace

TEST(PlayerClock, FrameAtMsMakesAClockThatReadsThatMillisecond) {
  for (int rate : {8000, 11025, 22050, 32000, 44100, 48000}) {
    for (int32_t ms = 0; ms <= 203070; ++ms) {
      const int64_t frame = audio::FrameAtMs(ms, rate);
      audio::PlaybackClock at(rate, kBuffer, kLatency, frame), before(rate, kBuffer, kLatency, frame - 1);
      ASSERT_EQ(static_cast<int32_t>(at.PositionMs(0)), ms) << rate << " Hz";
      ASSERT_LT(before.PositionMs(0), ms) << rate << " Hz: not the first frame of " << ms;
    }
  }
}

TEST(PlayerClock, PausedThePositionStandsAndResumedTheMusicGoesOnFromThere) {
  StandInDevice device(40000);
  device.AdvanceTo(kNsPerSecond);
  device.playback.Pause(true, device.nowNs);
  const double stood = device.PositionMs();
  EXPECT_NEAR(stood, StandInDevice::FrameMs(device.HeardFrame()), 5.0);
  for (int i = 0; i < 120; ++i) {  // two seconds
    device.Advance(kFrameNs);
    ASSERT_EQ(device.PositionMs(), stood) << "moved while paused";
  }
  EXPECT_EQ(device.HeardFrame(), -1) << "the device plays silence while paused";

  device.playback.Pause(false, device.nowNs);
  const int64_t pulledBefore = device.PulledFrames();
  EXPECT_EQ(static_cast<int32_t>(device.PositionMs()), static_cast<int32_t>(stood));
  int heardFrames = 0;
  double previous = device.PositionMs();
  for (int i = 0; i < 60; ++i) {
    device.Advance(kFrameNs);
    const double pos = device.PositionMs();
    ASSERT_GE(pos, previous);
    previous = pos;
    const int64_t heard = device.HeardFrame();
    if (heard < 0) continue;
    ++heardFrames;
    EXPECT_NEAR(pos, StandInDevice::FrameMs(heard), 5.0) << "the position follows what is heard";
  }
  EXPECT_GT(heardFrames, 50);
  EXPECT_EQ(device.FrameAt(pulledBefore), audio::FrameAtMs(static_cast<int32_t>(stood), kRate))
      << "the music goes on where it stood";
}

TEST(PlayerClock, SeeksLandWhereAskedAndThePositionFollowsTheMusicFromThere) {
  struct Case {
    const char* what;
    int32_t fromMs, toMs;
    bool paused;
  } cases[] = {
      {"forward", 40000, 46234, false},
      {"back", 46234, 41234, false},
      {"to the start", 40000, 0, false},
      {"paused", 40000, 51001, true},
  };
  for (const Case& c : cases) {
    StandInDevice device(c.fromMs);
    device.AdvanceTo(kNsPerSecond / 2);
    if (c.paused) device.playback.Pause(true, device.nowNs);
    device.playback.SeekTo(c.toMs);
    const int64_t pulledBefore = device.PulledFrames();
    EXPECT_EQ(static_cast<int32_t>(device.PositionMs()), c.toMs) << c.what;
    int heardFrames = 0;
    double previous = device.PositionMs();
    for (int i = 0; i < 60; ++i) {
      device.Advance(kFrameNs);
      const double pos = device.PositionMs();
      ASSERT_GE(pos, previous) << c.what;
      previous = pos;
      const int64_t heard = device.HeardFrame();
      if (c.paused) {
        ASSERT_EQ(static_cast<int32_t>(pos), c.toMs) << c.what << ": moved while paused";
        continue;
      }
      // Until the device has played its queue the old music is heard, and the position waits at the target.
      if (device.HeardIndex() < pulledBefore) {
        ASSERT_EQ(static_cast<int32_t>(pos), c.toMs) << c.what;
        continue;
      }
      ++heardFrames;
      EXPECT_NEAR(pos, StandInDevice::FrameMs(heard), 5.0) << c.what;
    }
    if (c.paused) {
      device.playback.Pause(false, device.nowNs);
      EXPECT_EQ(static_cast<int32_t>(device.PositionMs()), c.toMs) << c.what << ": resumes at the target";
      continue;
    }
    EXPECT_GT(heardFrames, 50) << c.what;
    EXPECT_EQ(device.FrameAt(pulledBefore), audio::FrameAtMs(c.toMs, kRate)) << c.what << ": the music from the target on";
  }
}

TEST(PlayerClock, PastTheEndOfTheMusicTheDevicePlaysSilenceAndThePositionGoesOn) {
  StandInDevice device(40000);
  device.AdvanceTo(kNsPerSecond / 2);
  device.playback.SeekTo(203070);  // the music is a minute long
  EXPECT_EQ(static_cast<int32_t>(device.PositionMs()), 203070);
  device.Advance(kNsPerSecond);
  EXPECT_EQ(device.HeardFrame(), -1);
  EXPECT_NEAR(device.PositionMs(), 203070 + 1000 - 1000.0 * kLatency / kRate, 1000.0 * kBuffer / kRate);
  EXPECT_FALSE(device.playback.Stalled(device.nowNs));
}

TEST(PlayerClock, MutedTheMusicGoesOnUnheardAndThePositionWithIt) {
  StandInDevice device(40000);
  device.AdvanceTo(kNsPerSecond);
  device.playback.SetMuted(true);
  const double mutedAt = device.PositionMs();
  device.Advance(kNsPerSecond);
  EXPECT_EQ(device.HeardFrame(), -1) << "silence";
  EXPECT_NEAR(device.PositionMs() - mutedAt, 1000.0, 5.0) << "the position goes on in real time";
  device.playback.SetMuted(false);
  device.Advance(kNsPerSecond / 2);
  ASSERT_GE(device.HeardFrame(), 0);
  EXPECT_NEAR(device.PositionMs(), StandInDevice::FrameMs(device.HeardFrame()), 5.0)
      << "the music went on while unheard";
}

TEST(PlayerClock, WhilePausedTheDeviceIsNotTakenForLost) {
  StandInDevice device(0);
  device.AdvanceTo(kNsPerSecond / 2);
  device.playback.Pause(true, device.nowNs);
  // A paused device that stopped pulling altogether is not lost to a player standing still either.
  EXPECT_FALSE(device.playback.Stalled(device.nowNs + 5 * kNsPerSecond));
  device.playback.Pause(false, device.nowNs);
  EXPECT_FALSE(device.playback.Stalled(device.nowNs));
  EXPECT_TRUE(device.playback.Stalled(device.nowNs + 2 * kNsPerSecond)) << "resumed, a silent device is lost";
}

// The clocks without music: real time, and the audio clock without a soundtrack, which runs on it.
TEST(PlayerClock, WithoutMusicTheClockHoldsWhilePausedAndSeeksLandWhereAsked) {
  RealTimeClock realTime(40000);
  AudioClock noFile(40000, 0);
  for (ShowClock* clock : {static_cast<ShowClock*>(&realTime), static_cast<ShowClock*>(&noFile)}) {
    clock->Start({});
    clock->Pause(true);
    const int32_t stood = clock->GetShowTime();
    EXPECT_GE(stood, 40000);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(clock->GetShowTime(), stood) << "paused";
    clock->SeekTo(46234);
    EXPECT_EQ(clock->GetShowTime(), 46234) << "a seek while paused";
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(clock->GetShowTime(), 46234) << "still paused after the seek";
    clock->Pause(false);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const int32_t resumed = clock->GetShowTime();
    EXPECT_GE(resumed, 46234 + 30) << "resumed from where it stood";
    EXPECT_LT(resumed, 46234 + 500);
    clock->SeekTo(11000);
    const int32_t landed = clock->GetShowTime();
    EXPECT_GE(landed, 11000) << "a seek back while running";
    EXPECT_LT(landed, 11000 + 50);
    clock->SetMuted(true);  // nothing to mute: the time goes on
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_GE(clock->GetShowTime(), landed + 30);
    clock->Stop();
  }
}

TEST(PlayerClock, TheAudioClockGivesTheControlsToTheMusic) {
  FakeTrackState state;
  AudioClock clock(0, 0, FakePlayer(&state));
  // Controls before the start: the music starts where the seek said, paused and muted.
  clock.SeekTo(31000);
  clock.Pause(true);
  clock.SetMuted(true);
  clock.Start({1, 2, 3});
  EXPECT_EQ(state.startMs, 31000);
  EXPECT_TRUE(state.paused);
  EXPECT_TRUE(state.muted);

  clock.Pause(false);
  clock.SetMuted(false);
  clock.SeekTo(46234);
  EXPECT_FALSE(state.paused);
  EXPECT_FALSE(state.muted);
  EXPECT_EQ(state.seeks, std::vector<int32_t>{46234});
  state.positionMs = 46234;
  EXPECT_EQ(clock.GetShowTime(), 46234) << "the time is the music's position";
  clock.Stop();
}

TEST(PlayerClock, AMusicLostWhilePausedLeavesTheShowPausedWhereItStood) {
  FakeTrackState state;
  AudioClock clock(0, 0, FakePlayer(&state));
  clock.Start({1, 2, 3});
  state.positionMs = 61500;
  clock.Pause(true);
  state.lost = true;
  testing::internal::CaptureStderr();
  EXPECT_EQ(clock.GetShowTime(), 61500);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(clock.GetShowTime(), 61500) << "still paused on real time";
  clock.SeekTo(70900);
  EXPECT_EQ(clock.GetShowTime(), 70900) << "the real time seeks as the music did";
  clock.Pause(false);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_GE(clock.GetShowTime(), 70900 + 30);
  testing::internal::GetCapturedStderr();
  clock.Stop();
}

// --- A sound device that goes away and comes back ---

namespace {

// Stand-in output devices, pulled by the test at the sample rate as a device would be, one buffer
// whenever the one before has been played; the test takes the device away (it says it stopped and
// pulls no more, and none can be opened) and brings it back.
struct StandInOutputs {
  std::mutex mutex;
  bool present = true;
  int opens = 0;
  audio::OutputDevice::Pull pull;  // the open device's
  bool started = false;
  int64_t startedNs = 0;
  std::vector<int16_t> pulled;  // what the device opened last took

  audio::OutputDeviceOpener Opener();
  // Pulls what a device started at startedNs has taken by now.
  void PullDue() {
    std::lock_guard<std::mutex> lock(mutex);
    if (!present || !started || !pull) return;
    const int64_t played = (audio::MonotonicNs() - startedNs) * kRate / kNsPerSecond;
    while (static_cast<int64_t>(pulled.size() / 2) <= played) {
      pulled.resize(pulled.size() + kBuffer * 2);
      pull(pulled.data() + pulled.size() - kBuffer * 2, kBuffer);
    }
  }
  // Taken away, the open device is dead for good: a device comes back as a new one.
  void SetPresent(bool p) {
    std::lock_guard<std::mutex> lock(mutex);
    present = p;
    if (!p) started = false;
  }
  // The music frame the open device took at `index` (-1: silence), and how many it took.
  int64_t FrameAt(size_t index) {
    std::lock_guard<std::mutex> lock(mutex);
    if (index * 2 + 1 >= pulled.size()) return -1;
    const int16_t left = pulled[index * 2], right = pulled[index * 2 + 1];
    if (left == 0 && right == 0) return -1;
    return (int64_t{right - 1} << 14) | (left - 1);
  }
  int64_t Pulled() {
    std::lock_guard<std::mutex> lock(mutex);
    return static_cast<int64_t>(pulled.size() / 2);
  }
  int Opens() {
    std::lock_guard<std::mutex> lock(mutex);
    return opens;
  }
};

class StandInOutput final : public audio::OutputDevice {
 public:
  explicit StandInOutput(StandInOutputs* outputs) : outputs_(outputs) {}
  ~StandInOutput() override {
    std::lock_guard<std::mutex> lock(outputs_->mutex);
    outputs_->pull = nullptr;
    outputs_->started = false;
  }
  void Start() override {
    std::lock_guard<std::mutex> lock(outputs_->mutex);
    outputs_->started = true;
    outputs_->startedNs = audio::MonotonicNs();
    outputs_->pulled.clear();
  }
  bool Stopped() override {
    std::lock_guard<std::mutex> lock(outputs_->mutex);
    return !outputs_->started;
  }

 private:
  StandInOutputs* outputs_;
};

audio::OutputDeviceOpener StandInOutputs::Opener() {
  return [this](int, int, audio::OutputDevice::Pull p, std::string* error) -> std::unique_ptr<audio::OutputDevice> {
    std::lock_guard<std::mutex> lock(mutex);
    if (!present) {
      *error = "no audio device: gone";
      return nullptr;
    }
    ++opens;
    pull = std::move(p);
    pulled.clear();
    return std::make_unique<StandInOutput>(this);
  };
}

// Reads the clock every millisecond or so for `ms` (calling `between` first each time, to let a device
// pull), and fails when the time goes back or leaps: it moves at most as far as the time that went by,
// and a buffer more (a device pulled late, on a busy machine, catches up by a buffer at once); a
// hand-over that took the music's position as it first reads would leap by the latency, two buffers.
struct ClockWatch {
  static constexpr int64_t kLeapMs = 1000 * kBuffer / kRate + 5;
  ShowClock& clock;
  int32_t lastMs = -1;
  int64_t lastNs = 0;
  std::vector<int32_t> seen;

  template <typename Between>
  void Run(int64_t ms, Between between) {
    const int64_t end = audio::MonotonicNs() + ms * 1000000;
    while (audio::MonotonicNs() < end) {
      between();
      const int32_t t = clock.GetShowTime();
      const int64_t now = audio::MonotonicNs();
      if (lastMs >= 0) {
        ASSERT_GE(t, lastMs) << "the time went back";
        ASSERT_LE(t - lastMs, (now - lastNs) / 1000000 + kLeapMs) << "the time leapt forward from " << lastMs;
      }
      lastMs = t;
      lastNs = now;
      seen.push_back(t);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Runs until the device is back (`back` says so) or 3 s have gone by.
  template <typename Between, typename Back>
  void RunUntil(Between between, Back back) {
    for (int i = 0; i < 300 && !back(); ++i) Run(10, between);
  }
};

// What the clock said on stderr: the loss and the return, each once, and where.
struct LossAndReturn {
  bool matched = false;
  int32_t stoppedMs = -1, backMs = -1;
};
LossAndReturn ParseLossAndReturn(const std::string& said) {
  static const std::regex kSaid(
      "brindle: the sound device stopped at (\\d+) ms; the show goes on silent\n"
      "brindle: the sound device came back; the music goes on at (\\d+) ms\n");
  std::smatch m;
  LossAndReturn r;
  if (!std::regex_match(said, m, kSaid)) return r;
  r.matched = true;
  r.stoppedMs = std::stoi(m[1].str());
  r.backMs = std::stoi(m[2].str());
  return r;
}

constexpr double kLatencyMs = 1000.0 * kLatency / kRate;

}  // namespace

TEST(DeviceReturn, TheMusicGoesOnWhereTheShowIsAndTheTimeHandsBackWithoutAJump) {
  struct Case {
    const char* what;
    // What the player does while the device is away.
    bool pause = false;
    bool mute = false;
    int32_t seekMs = -1;
  } cases[] = {
      {"nothing done meanwhile"},
      {"paused meanwhile", true},
      {"muted meanwhile", false, true},
      {"seeked meanwhile", false, false, 41234},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StandInOutputs outputs;
    AudioClock clock(20000, 0, [&outputs](const std::vector<uint8_t>&, const audio::SoundtrackOptions& options,
                                          std::string* error) {
      return audio::PlayOnDevice(NumberedMusic(), options, outputs.Opener(), error);
    });
    ClockWatch watch{clock, -1, 0, {}};
    auto pull = [&outputs] { outputs.PullDue(); };
    testing::internal::CaptureStderr();
    clock.Start({1, 2, 3});
    watch.Run(400, pull);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(clock.DevicePositionMs().has_value()) << "the device plays";

    outputs.SetPresent(false);
    watch.Run(300, pull);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(clock.DevicePositionMs().has_value()) << "no device while it is away";
    EXPECT_EQ(outputs.Opens(), 1) << "not asked for again before a second has gone by";
    if (c.pause) clock.Pause(true);
    if (c.mute) clock.SetMuted(true);
    if (c.seekMs >= 0) {
      clock.SeekTo(c.seekMs);
      watch.lastMs = -1;  // a seek goes where it is asked
    }
    watch.Run(100, pull);
    const int32_t beforeReturn = watch.lastMs;

    outputs.SetPresent(true);
    watch.RunUntil(pull, [&outputs] { return outputs.Opens() == 2 && outputs.Pulled() > 0; });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(outputs.Opens(), 2) << "asked for again, and opened once";
    watch.Run(600, pull);
    ASSERT_FALSE(HasFatalFailure());
    const std::string said = testing::internal::GetCapturedStderr();
    const LossAndReturn told = ParseLossAndReturn(said);
    ASSERT_TRUE(told.matched) << said;
    EXPECT_GE(told.backMs, beforeReturn) << "the music goes on at the show's time";
    EXPECT_LE(told.backMs, beforeReturn + (c.pause ? 0 : 2500));

    if (c.pause) {
      EXPECT_EQ(watch.lastMs, beforeReturn) << "still paused where it stood";
      EXPECT_EQ(outputs.FrameAt(0), -1) << "the device plays silence while paused";
      EXPECT_EQ(outputs.FrameAt(static_cast<size_t>(outputs.Pulled() - 1)), -1);
      clock.Pause(false);
      watch.lastMs = -1;
      watch.Run(500, pull);
      ASSERT_FALSE(HasFatalFailure());
      // Resumed, the music goes on from where the time stood.
      bool found = false;
      for (int64_t i = 0; i < outputs.Pulled() && !found; ++i) {
        const int64_t frame = outputs.FrameAt(static_cast<size_t>(i));
        if (frame >= 0) {
          EXPECT_EQ(frame, audio::FrameAtMs(beforeReturn, kRate));
          found = true;
        }
      }
      EXPECT_TRUE(found) << "no music after the pause";
    } else if (c.mute) {
      EXPECT_EQ(outputs.FrameAt(static_cast<size_t>(outputs.Pulled() - 1)), -1) << "still muted";
    } else {
      // The first music the new device took is what is heard once its queue has played: the show's
      // time at the return, a latency on.
      EXPECT_EQ(outputs.FrameAt(0), audio::FrameAtMs(told.backMs + static_cast<int32_t>(kLatencyMs), kRate));
    }
    // Back on the music: the time is what the new device has played.
    const std::optional<double> device = clock.DevicePositionMs();
    ASSERT_TRUE(device.has_value()) << "the device plays the show's music again";
    EXPECT_NEAR(clock.GetShowTime(), *device, 1000.0 * kBuffer / kRate);
    if (!c.pause && !c.mute) {
      const int64_t last = outputs.Pulled() - 1;
      const double lastPulledMs = StandInDevice::FrameMs(outputs.FrameAt(static_cast<size_t>(last)));
      EXPECT_NEAR(clock.GetShowTime(), lastPulledMs - kLatencyMs, 2000.0 * kBuffer / kRate) << "what is heard";
    }
    clock.Stop();
  }
}

// The real SDL device under the dummy driver: the audio subsystem is shut down and started again under
// the clock (as a sound server restarting: every device it had is gone), and a new device takes over.
TEST(DeviceReturn, AnSdlDeviceClosedUnderTheShowIsOpenedAgain) {
  std::FILE* f = std::fopen(BRINDLE_CUT_SOUNDTRACK, "rb");
  ASSERT_NE(f, nullptr) << BRINDLE_CUT_SOUNDTRACK;
  std::vector<uint8_t> mp3(1 << 16);
  mp3.resize(std::fread(mp3.data(), 1, mp3.size(), f));
  std::fclose(f);

  AudioClock clock(0, 0);
  ClockWatch watch{clock, -1, 0, {}};
  auto nothing = [] {};
  testing::internal::CaptureStderr();
  clock.Start(mp3);
  watch.Run(500, nothing);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(clock.DevicePositionMs().has_value()) << "the dummy device plays";

  SDL_QuitSubSystem(SDL_INIT_AUDIO);  // the clock's device holds the one reference: every device closes
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  watch.Run(200, nothing);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_FALSE(clock.DevicePositionMs().has_value()) << "the loss was seen";
  watch.RunUntil(nothing, [&clock] { return clock.DevicePositionMs().has_value(); });
  ASSERT_FALSE(HasFatalFailure());
  watch.Run(500, nothing);
  ASSERT_FALSE(HasFatalFailure());
  const std::string said = testing::internal::GetCapturedStderr();
  const LossAndReturn told = ParseLossAndReturn(said);
  ASSERT_TRUE(told.matched) << said;
  EXPECT_GE(told.backMs, told.stoppedMs + 1000) << "asked for again after a second";
  const std::optional<double> device = clock.DevicePositionMs();
  ASSERT_TRUE(device.has_value());
  EXPECT_NEAR(clock.GetShowTime(), *device, 1000.0 * kBuffer / kRate) << "the time is the new device's";
  clock.Stop();
}
