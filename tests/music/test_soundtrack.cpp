// The whole soundtrack: deterministic, the show's length, audible in every scene, loud enough
// without clipping, and in time with the show's hits and fades.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "decode_mp3.h"
#include "loudness.h"
#include "mp3_writer.h"
#include "music.h"

namespace fs = std::filesystem;

namespace {

constexpr double kRate = 44100.0;

double Db(double x) { return x > 0.0 ? 20.0 * std::log10(x) : -200.0; }

size_t FrameAt(double ms) { return static_cast<size_t>(std::llround(ms * kRate / 1000.0)); }

// RMS over both channels of interleaved samples between two show times, in dBFS.
double RmsDb(const std::vector<float>& s, double fromMs, double toMs) {
  const size_t frames = s.size() / 2;
  const size_t a = std::min(frames, FrameAt(fromMs));
  const size_t b = std::min(frames, FrameAt(toMs));
  if (b <= a) return -200.0;
  double sum = 0.0;
  for (size_t i = 2 * a; i < 2 * b; ++i) sum += static_cast<double>(s[i]) * s[i];
  return Db(std::sqrt(sum / static_cast<double>(2 * (b - a))));
}

float Peak(const std::vector<float>& s) {
  float p = 0.f;
  for (float v : s) p = std::max(p, std::fabs(v));
  return p;
}

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

fs::path TempDir(const char* tag) {
  return fs::temp_directory_path() / ("brindle-soundtrack-" + std::string(tag) + "-" + std::to_string(getpid()));
}

std::vector<float> progressSeen;
void RecordProgress(float p) { progressSeen.push_back(p); }

// A complete run of the generator, a second render from scratch and the first run's file
// decoded: the runs agree to the byte, and the file holds that render sample for sample.
TEST(Soundtrack, EveryRunWritesTheSameGaplessFile) {
  const fs::path dir = TempDir("twice");
  fs::remove_all(dir);
  const fs::path first = dir / "Data" / "ZIC" / "TSV_Kovalo.mp3";
  const fs::path second = dir / "again.mp3";
  std::string error;
  progressSeen.clear();
  ASSERT_TRUE(music::WriteSoundtrack(first.string(), error, RecordProgress)) << error;
  const std::vector<float> rendered = music::RenderSoundtrack();
  ASSERT_TRUE(music::WriteMp3(rendered, second.string(), error, nullptr, 0.f, 1.f)) << error;
  const std::string a = ReadFile(first);
  EXPECT_GT(a.size(), 4'000'000u);  // over 200 s at 192 kbit/s
  EXPECT_TRUE(a == ReadFile(second)) << "two renders differ";

  ASSERT_FALSE(progressSeen.empty());
  EXPECT_EQ(progressSeen.front(), 0.f);
  EXPECT_EQ(progressSeen.back(), 1.f);
  EXPECT_TRUE(std::is_sorted(progressSeen.begin(), progressSeen.end()));

  // Normalisation leaves headroom in the render itself.
  EXPECT_LE(Db(Peak(rendered)), -1.0);

  const DecodedMp3 d = DecodeMp3(first.string());
  ASSERT_TRUE(d.ok) << d.error;
  EXPECT_EQ(d.rate, 44100);
  EXPECT_EQ(d.channels, 2);
  EXPECT_TRUE(d.constantBitrate);
  EXPECT_GE(d.bitrateKbps, 192);
  // The show runs to 203070 ms; the piece must outlast it.
  EXPECT_GE(static_cast<double>(d.Frames()), 203.5 * kRate);
  EXPECT_EQ(d.Frames(), rendered.size() / 2);
  EXPECT_EQ(d.reportedFrames, static_cast<long long>(rendered.size() / 2));
  // Sample for sample in place: the encoder's delay is skipped and the channels are in order.
  double signal = 0.0, noise = 0.0;
  for (size_t i = 0; i < std::min(d.samples.size(), rendered.size()); ++i) {
    signal += static_cast<double>(rendered[i]) * rendered[i];
    const double e = static_cast<double>(d.samples[i]) - rendered[i];
    noise += e * e;
  }
  EXPECT_GT(10.0 * std::log10(signal / std::max(noise, 1e-30)), 12.0);
  fs::remove_all(dir);
}

// One render's MP3, decoded, shared by the cases below.
class SoundtrackFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const fs::path path = TempDir("file") / "TSV_Kovalo.mp3";
    std::string error;
    decoded_ = new DecodedMp3(music::WriteSoundtrack(path.string(), error) ? DecodeMp3(path.string()) : DecodedMp3{});
    if (!error.empty()) decoded_->error = error;
    fs::remove_all(path.parent_path());
  }
  static void TearDownTestSuite() {
    delete decoded_;
    decoded_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(decoded_->ok) << decoded_->error; }
  static const std::vector<float>& Samples() { return decoded_->samples; }

 private:
  static DecodedMp3* decoded_;
};
DecodedMp3* SoundtrackFile::decoded_ = nullptr;

TEST_F(SoundtrackFile, IsAudibleInEverySceneLoudAndUnclipped) {
  // The scene windows of the show's timeline.
  const double windows[][2] = {{0, 11000},          {11000, 23000},  {23000, 31000},  {31000, 70900},
                               {70900, 87900},      {85900, 100100}, {100100, 110950}, {110950, 149950},
                               {149950, 170970},    {170970, 203070}};
  for (const auto& w : windows) {
    SCOPED_TRACE(std::to_string(static_cast<int>(w[0])) + ".." + std::to_string(static_cast<int>(w[1])) + " ms");
    EXPECT_GT(RmsDb(Samples(), w[0], w[1]), -40.0);
  }
  EXPECT_LT(Peak(Samples()), 1.f);
  EXPECT_NEAR(music::IntegratedLoudness(Samples(), kRate), -14.0, 1.5);
}

TEST_F(SoundtrackFile, FollowsTheShowsHitsAndFades) {
  const std::vector<float>& s = Samples();
  // Flashes, the explosion, strobes and thunder: the 150 ms after the moment are clearly louder
  // than the quarter second before it.
  const double hits[] = {23000, 27500, 65500, 70900, 78900, 100100, 108100, 126950, 127950, 146950, 147950};
  for (double t : hits) {
    SCOPED_TRACE("hit at " + std::to_string(static_cast<int>(t)) + " ms");
    EXPECT_GT(RmsDb(s, t, t + 150) - RmsDb(s, t - 300, t - 50), 3.0);
  }
  // Fades to black: the music is well down at the end of each fade.
  struct Fade {
    double endMs;
    double durationMs;
  };
  const Fade fades[] = {{110950, 510}, {149950, 2000}, {170970, 1020}, {203070, 5000}};
  for (const Fade& f : fades) {
    SCOPED_TRACE("fade ending at " + std::to_string(static_cast<int>(f.endMs)) + " ms");
    const double before = RmsDb(s, f.endMs - f.durationMs - 2000, f.endMs - f.durationMs);
    const double last = RmsDb(s, f.endMs - 200, f.endMs);
    EXPECT_LT(last - before, -6.0);
  }
  // After the show: silence.
  EXPECT_LT(RmsDb(s, 203070, 205000), -70.0);
}

}  // namespace
