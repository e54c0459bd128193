// The MP3 writer on a short signal: gapless round trip, format, atomic output, failures.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "decode_mp3.h"
#include "mp3_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A signal that lines up with itself only at lag 0: a rising sweep on the left, a falling
// one on the right.
std::vector<float> Sweeps(double seconds) {
  const size_t frames = static_cast<size_t>(seconds * 44100.0);
  std::vector<float> s(2 * frames);
  double phaseL = 0.0, phaseR = 0.0;
  for (size_t i = 0; i < frames; ++i) {
    const double u = static_cast<double>(i) / static_cast<double>(frames);
    // Summing a step per sample keeps the phase continuous while the frequency moves. The left
    // runs from 200 towards 3200 Hz and the right the opposite way; at u = 0.5 both pass 1700 Hz.
    phaseL += 2.0 * kPi * (200.0 + 3000.0 * u) / 44100.0;
    phaseR += 2.0 * kPi * (3200.0 - 3000.0 * u) / 44100.0;
    s[2 * i] = static_cast<float>(0.5 * std::sin(phaseL));
    s[2 * i + 1] = static_cast<float>(0.3 * std::sin(phaseR));
  }
  return s;
}

// Signal-to-error ratio in dB of `decoded` against `reference`, channel by channel as stored.
double SnrDb(const std::vector<float>& reference, const std::vector<float>& decoded) {
  double signal = 0.0, error = 0.0;
  // Samples are compared index by index with no search for an offset, so a leftover delay or
  // swapped channels lowers the result. Only the common length counts, so callers check lengths
  // separately.
  for (size_t i = 0; i < std::min(reference.size(), decoded.size()); ++i) {
    signal += static_cast<double>(reference[i]) * reference[i];
    const double e = static_cast<double>(decoded[i]) - reference[i];
    error += e * e;
  }
  // The floor on the error avoids dividing by zero when both signals are identical.
  return 10.0 * std::log10(signal / std::max(error, 1e-30));
}

class Mp3WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run at the same time out of each other's folders.
    // The folder is only cleared, not created, so the writer has to make it.
    dir_ = fs::temp_directory_path() / ("brindle-mp3-test-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(Mp3WriterTest, RoundTripGivesBackExactlyTheInputSamples) {
  const std::vector<float> input = Sweeps(1.5);
  const fs::path path = dir_ / "sweep.mp3";
  std::string error;
  ASSERT_TRUE(music::WriteMp3(input, path.string(), error, nullptr, 0.f, 1.f)) << error;
  const DecodedMp3 d = DecodeMp3(path.string());
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.rate, 44100);
  EXPECT_EQ(d.channels, 2);
  EXPECT_TRUE(d.constantBitrate);
  EXPECT_GE(d.bitrateKbps, 192);
  // The info tag tells the decoder the encoder's delay and padding: exactly the input's length,
  // from the input's first sample on.
  EXPECT_EQ(d.Frames(), input.size() / 2);
  // Frames() counts what was really decoded, while this is the length the decoder reports; both
  // have to equal the input.
  EXPECT_EQ(d.reportedFrames, static_cast<long long>(input.size() / 2));
  // Above 20 dB, the error holds less than a hundredth of the signal's power.
  EXPECT_GT(SnrDb(input, d.samples), 20.0);
}

TEST_F(Mp3WriterTest, CreatesFoldersReplacesTheFileAndLeavesNothingElse) {
  const fs::path folder = dir_ / "Data" / "ZIC";
  const fs::path path = folder / "out.mp3";
  std::string error;
  ASSERT_TRUE(music::WriteMp3(Sweeps(0.5), path.string(), error, nullptr, 0.f, 1.f)) << error;
  const auto firstSize = fs::file_size(path);
  ASSERT_TRUE(music::WriteMp3(Sweeps(1.0), path.string(), error, nullptr, 0.f, 1.f)) << error;
  EXPECT_GT(fs::file_size(path), firstSize);
  std::vector<std::string> names;
  // Lists the whole folder, so a temporary file left behind by either write would show up as a
  // second name.
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"out.mp3"});
  // One second is 44100 frames; the first write's half second would give 22050.
  EXPECT_EQ(DecodeMp3(path.string()).Frames(), 44100u);
}

TEST_F(Mp3WriterTest, FailsWithOneLineAndNoFile) {
  // Needed here because SetUp leaves the folder absent and an ofstream does not create parent
  // folders.
  fs::create_directories(dir_);
  {
    std::ofstream blocker(dir_ / "file");
    blocker << "not a folder";
  }
  struct Case {
    const char* name;
    std::vector<float> samples;
    fs::path path;
  };
  // The 101 samples make 50 stereo frames with one value left over.
  const Case cases[] = {
      {"parent is a file", Sweeps(0.1), dir_ / "file" / "out.mp3"},
      {"odd sample count", std::vector<float>(101, 0.f), dir_ / "odd.mp3"},
      {"empty path", Sweeps(0.1), fs::path()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(music::WriteMp3(c.samples, c.path.string(), error, nullptr, 0.f, 1.f));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos);
    // An empty path names no file to look for.
    if (!c.path.empty()) {
      EXPECT_FALSE(fs::exists(c.path));
    }
  }
}

}  // namespace
