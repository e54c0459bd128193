// Prints a listen-free report of the soundtrack: integrated loudness and peak of the whole
// piece, then level and loudness of every section and the level jump at every accent.
// With a path argument it also writes the MP3 there.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "loudness.h"
#include "music.h"
#include "score.h"

namespace {

// Full scale is 0 dB and an amplitude of 0.5 gives about -6.02; zero has no logarithm, so it maps
// to a floor of -200.
double Db(double x) { return x > 0.0 ? 20.0 * std::log10(x) : -200.0; }

// Root of the mean power of both channels, unweighted. Times must not be negative, since they
// become unsigned frame numbers; ends past the piece are clamped, and an empty window gives 0.
double Rms(const std::vector<float>& s, double fromMs, double toMs) {
  const size_t frames = s.size() / 2;
  const size_t a = std::min(frames, static_cast<size_t>(fromMs * music::kOutputRate / 1000.0));
  const size_t b = std::min(frames, static_cast<size_t>(toMs * music::kOutputRate / 1000.0));
  double sum = 0.0;
  for (size_t i = a; i < b; ++i) sum += 0.5 * (s[2 * i] * s[2 * i] + s[2 * i + 1] * s[2 * i + 1]);
  return b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0.0;
}

// Cuts on whole frames, so left and right stay paired: 1000 ms is frame 44100, which starts at
// element 88200.
std::vector<float> Slice(const std::vector<float>& s, double fromMs, double toMs) {
  const size_t frames = s.size() / 2;
  const size_t a = std::min(frames, static_cast<size_t>(fromMs * music::kOutputRate / 1000.0));
  const size_t b = std::min(frames, static_cast<size_t>(toMs * music::kOutputRate / 1000.0));
  return std::vector<float>(s.begin() + static_cast<long>(2 * a), s.begin() + static_cast<long>(2 * b));
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<float> s = music::RenderSoundtrack();
  double peak = 0.0;
  for (float v : s) peak = std::max(peak, static_cast<double>(std::fabs(v)));
  std::printf("length %.3f s, integrated %.2f LUFS, peak %.2f dBFS\n",
              static_cast<double>(s.size() / 2) / music::kOutputRate,
              music::IntegratedLoudness(s, music::kOutputRate), Db(peak));
  std::printf("%-8s %9s %9s %9s %9s\n", "section", "start", "end", "rms dB", "LUFS");
  for (const music::SectionInfo& sec : music::kSections) {
    std::printf("%-8s %9.0f %9.0f %9.2f %9.2f\n", sec.name, sec.startMs, sec.endMs, Db(Rms(s, sec.startMs, sec.endMs)),
                music::IntegratedLoudness(Slice(s, sec.startMs, sec.endMs), music::kOutputRate));
  }
  // The huge end time is clamped to the last frame. Mixdown multiplies everything from kShowEndMs
  // on by 0, and pure silence prints as -200.00.
  std::printf("tail after the show: %.2f dB rms\n", Db(Rms(s, music::kShowEndMs, 1e9)));
  // These repeat times set in the score, such as the explosion at 65500 and the thunder at 127950.
  // When a hit moves there, its entry must move too, or the two windows no longer straddle it.
  const double accents[] = {11000, 23000, 27500, 31000, 65500, 70900, 78900, 87900, 100100,
                            108100, 126950, 127950, 146950, 147950, 149950, 170970};
  std::printf("accent     rms 200ms before   rms 200ms after\n");
  for (double t : accents) {
    std::printf("%8.0f %12.2f %17.2f\n", t, Db(Rms(s, t - 200, t)), Db(Rms(s, t, t + 200)));
  }
  for (double t = 0; t < music::kPieceMs; t += 5000) {
    std::printf("%6.0f-%6.0f %7.2f dB\n", t, t + 5000, Db(Rms(s, t, t + 5000)));
  }
  if (argc > 1) {
    std::string error;
    // Renders the piece a second time instead of encoding `s`; the figures above describe the
    // MP3's input because rendering is deterministic.
    if (!music::WriteSoundtrack(argv[1], error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    std::printf("wrote %s\n", argv[1]);
  }
  return 0;
}
