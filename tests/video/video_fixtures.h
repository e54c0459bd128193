// What the video tests feed the writer: a soundtrack of short tone bursts at known show times (made
// by the asset generator's MP3 writer, so it carries the same LAME info tag as the show's music),
// pictures that differ from frame to frame, and a scratch folder per test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace videotest {

constexpr int kRate = 44100;
constexpr int kSoundtrackMs = 4000;
constexpr int kBurstEveryMs = 500;  // a burst starts at 250, 750, 1250, ... ms of show time
constexpr int kFirstBurstMs = 250;
constexpr int kBurstMs = 40;
constexpr float kBurstLevel = 0.5f;

// The soundtrack as an MP3 file's bytes (made once per test program).
const std::vector<uint8_t>& BurstSoundtrack();

// Show times (ms) at which a burst starts, within [fromMs, toMs).
std::vector<int> BurstStarts(int fromMs, int toMs);

// Frame `index` of a synthetic clip: colour bands whose hues turn a step every frame and a white
// square that moves 8 pixels a frame, RGB, top row first.
std::vector<uint8_t> TestFrame(int index, int width, int height);

// Starts of loud stretches in `mono` (seconds from its first sample): the first sample above half the
// burst level, and every later one that follows at least 100 ms below it.
std::vector<double> Onsets(const std::vector<float>& mono, int rate);

// Mean absolute difference per byte of two pictures of equal size.
double MeanAbsDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// A fresh, empty folder for one test, removed afterwards.
class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::vector<std::string> Names() const;  // what the folder holds, sorted
  std::filesystem::path dir_;
};

}  // namespace videotest
