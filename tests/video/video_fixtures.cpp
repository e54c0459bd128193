/*
 * Makes the tests' known input and the measures that check what comes back. The soundtrack is
 * synthesised, encoded to a temporary MP3, read into memory and kept for the life of the process.
 * BurstStarts both places the bursts and tells tests where to expect them, so the two cannot drift
 * apart; Onsets finds them again in decoded sound. TestFrame depends only on its arguments, so a
 * test can rebuild any picture and compare it through MeanAbsDiff.
 */
#include "video_fixtures.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "mp3_writer.h"

namespace fs = std::filesystem;

namespace videotest {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Interleaved stereo with the same tone on both sides: 4000 ms is 176,400 sample pairs. The burst
// at 250 ms starts at pair 11,025 and lasts 1,764 pairs, 40 whole cycles of 1000 Hz, so it begins
// and ends near zero without a click.
std::vector<uint8_t> MakeBurstSoundtrack() {
  const size_t frames = static_cast<size_t>(kSoundtrackMs) * kRate / 1000;
  std::vector<float> samples(2 * frames, 0.f);
  for (int start : BurstStarts(0, kSoundtrackMs)) {
    const size_t first = static_cast<size_t>(start) * kRate / 1000;
    const size_t count = static_cast<size_t>(kBurstMs) * kRate / 1000;
    for (size_t i = 0; i < count; ++i) {
      const float v = kBurstLevel * static_cast<float>(std::sin(2.0 * kPi * 1000.0 * static_cast<double>(i) / kRate));
      samples[2 * (first + i)] = v;
      samples[2 * (first + i) + 1] = v;
    }
  }
  // The process id keeps test programs running side by side from sharing the file.
  const fs::path path = fs::temp_directory_path() / ("brindle-video-bursts-" + std::to_string(getpid()) + ".mp3");
  std::string error;
  if (!music::WriteMp3(samples, path.string(), error, nullptr, 0.f, 1.f)) {
    // ASSERT macros need a void function, so this records the failure and returns no bytes.
    ADD_FAILURE() << error;
    return {};
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(path);
  return bytes;
}

}  // namespace

const std::vector<uint8_t>& BurstSoundtrack() {
  static const std::vector<uint8_t> bytes = MakeBurstSoundtrack();
  return bytes;
}

std::vector<int> BurstStarts(int fromMs, int toMs) {
  std::vector<int> starts;
  // Goes by the start alone: 1100 to 3100 gives 1250, 1750, 2250 and 2750, while a burst already
  // sounding at fromMs is left out.
  for (int t = kFirstBurstMs; t < kSoundtrackMs; t += kBurstEveryMs) {
    if (t >= fromMs && t < toMs) starts.push_back(t);
  }
  return starts;
}

std::vector<uint8_t> TestFrame(int index, int width, int height) {
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  const int bands = 8;
  const int square = 64;
  // Wraps before the square leaves the picture: at width 160 it is back at 0 on frame 12. The max
  // keeps the divisor above zero for widths up to 64.
  const int squareX = (index * 8) % std::max(1, width - square);
  const int squareY = height / 2 - square / 2;
  for (int y = 0; y < height; ++y) {
    const int band = y * bands / height;
    // Each band's colour turns a step along its own path every frame; a gentle left-right ramp on top.
    const int r0 = (band * 40 + index * 7) % 200 + 20;
    const int g0 = (band * 90 + index * 5) % 200 + 20;
    const int b0 = (band * 150 + index * 3) % 200 + 20;
    for (int x = 0; x < width; ++x) {
      // At most 29, on top of a base of at most 219, so the sum stays within a byte and below the
      // square's 255.
      const int ramp = x * 30 / width;
      uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      const bool inSquare = x >= squareX && x < squareX + square && y >= squareY && y < squareY + square;
      p[0] = static_cast<uint8_t>(inSquare ? 255 : r0 + ramp);
      p[1] = static_cast<uint8_t>(inSquare ? 255 : g0 + ramp);
      p[2] = static_cast<uint8_t>(inSquare ? 255 : b0);
    }
  }
  return rgb;
}

// A tone dips under the threshold in every cycle, so a new onset needs 100 ms (4,410 samples at
// 44.1 kHz) since the last loud sample, not since the last onset. Bursts are 460 ms apart and stay
// separate.
std::vector<double> Onsets(const std::vector<float>& mono, int rate) {
  std::vector<double> onsets;
  const size_t quiet = static_cast<size_t>(rate) / 10;
  size_t lastLoud = 0;
  bool seenLoud = false;
  for (size_t i = 0; i < mono.size(); ++i) {
    if (std::abs(mono[i]) < kBurstLevel / 2) continue;
    if (!seenLoud || i - lastLoud >= quiet) onsets.push_back(static_cast<double>(i) / rate);
    seenLoud = true;
    lastLoud = i;
  }
  return onsets;
}

double MeanAbsDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // A huge value, so that pictures which cannot be compared fail any upper bound a test sets.
  if (a.size() != b.size() || a.empty()) return 1e9;
  uint64_t sum = 0;
  for (size_t i = 0; i < a.size(); ++i) sum += static_cast<uint64_t>(std::abs(int{a[i]} - int{b[i]}));
  return static_cast<double>(sum) / static_cast<double>(a.size());
}

void ScratchFolder::SetUp() {
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '_');  // parameterised tests are named "Case/1"
  dir_ = fs::temp_directory_path() / ("brindle-video-test-" + std::to_string(getpid()) + "-" + name);
  // Clears what an earlier run with the same process id may have left.
  fs::remove_all(dir_);
  fs::create_directories(dir_);
}

void ScratchFolder::TearDown() { fs::remove_all(dir_); }

std::vector<std::string> ScratchFolder::Names() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename().string());
  // Directory order is unspecified; sorting lets tests compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace videotest
