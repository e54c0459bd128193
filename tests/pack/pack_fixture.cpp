/*
 * Links a data pack into a throwaway directory and reduces 800x600 RGB frames to numbers that
 * tests can hold against limits. PackView creates the directory when constructed and deletes it
 * when destroyed, so it must outlive whatever reads through it. Measure and ChangedShare clip
 * their region first and return zeros for an empty region or a buffer of the wrong size.
 */
#include "pack_fixture.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/headless_run.h"
#include "platform/image/png_writer.h"

namespace fs = std::filesystem;

namespace packtest {

PackView::PackView(const std::string& pack) {
  char name[] = "/tmp/brindle-pack-XXXXXX";
  if (mkdtemp(name) == nullptr) return;
  dir_ = name;
  std::error_code ec;
  ok_ = true;
  // The path is made absolute because a relative link target would be resolved from the temporary
  // directory, not from the working directory.
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::absolute(pack), ec)) {
    const fs::path name = entry.path().filename();
    if (name == "Error.txt") continue;  // a log from some earlier run is not ours
    fs::create_symlink(entry.path(), fs::path(dir_) / name, ec);
    if (ec) ok_ = false;
  }
  if (ec) ok_ = false;
}

PackView::~PackView() {
  if (dir_.empty()) return;
  std::error_code ec;
  fs::remove_all(dir_, ec);  // removes the links, never what they point to
}

// The low edge is clamped first and then bounds the high one, so a region outside the frame or
// turned inside out becomes empty, never negative: x0 = -10, x1 = -5 gives 0 and 0.
Region Clip(Region r) {
  r.x0 = std::clamp(r.x0, 0, kWidth);
  r.x1 = std::clamp(r.x1, r.x0, kWidth);
  r.y0 = std::clamp(r.y0, 0, kHeight);
  r.y1 = std::clamp(r.y1, r.y0, kHeight);
  return r;
}

namespace {

double Luma(const uint8_t* p) { return 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]; }

}  // namespace

Stats Measure(const std::vector<uint8_t>& rgb, Region r) {
  Stats s;
  r = Clip(r);
  const size_t count = static_cast<size_t>(r.x1 - r.x0) * static_cast<size_t>(r.y1 - r.y0);
  if (rgb.size() != static_cast<size_t>(kWidth) * kHeight * 3 || count == 0) return s;
  double sum = 0, sumSq = 0;
  size_t bright = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) {
      const double l = Luma(&rgb[(static_cast<size_t>(y) * kWidth + x) * 3]);
      sum += l;
      sumSq += l * l;
      if (l >= 200.0) ++bright;
    }
  s.mean = sum / static_cast<double>(count);
  // Variance is the mean square less the squared mean: half the pixels at 0 and half at 100 give
  // 5000 - 2500, a deviation of 50. Rounding can push a flat region just below zero, where sqrt
  // would return NaN.
  s.stdDev = std::sqrt(std::max(0.0, sumSq / static_cast<double>(count) - s.mean * s.mean));
  s.brightShare = static_cast<double>(bright) / static_cast<double>(count);
  return s;
}

double ChangedShare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, Region r, int threshold) {
  r = Clip(r);
  const size_t count = static_cast<size_t>(r.x1 - r.x0) * static_cast<size_t>(r.y1 - r.y0);
  const size_t bytes = static_cast<size_t>(kWidth) * kHeight * 3;
  if (a.size() != bytes || b.size() != bytes || count == 0) return 0;
  size_t changed = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) {
      const size_t i = (static_cast<size_t>(y) * kWidth + x) * 3;
      for (int c = 0; c < 3; ++c)
        if (std::abs(int{a[i + c]} - int{b[i + c]}) > threshold) {
          // A pixel counts once, however many channels differ; with threshold 24 a difference of
          // 25 counts, 24 does not.
          ++changed;
          break;
        }
    }
  return static_cast<double>(changed) / static_cast<double>(count);
}

void KeepFrame(const std::string& name, const std::vector<uint8_t>& rgb) {
  const char* dir = std::getenv("BRINDLE_PACK_SHOTS");
  if (dir == nullptr || dir[0] == '\0') return;
  std::error_code ec;
  fs::create_directories(dir, ec);
  std::string error;
  if (!img::WriteRgbPng((fs::path(dir) / (name + ".png")).string(), rgb, kWidth, kHeight, &error))
    ADD_FAILURE() << error;
}

}  // namespace packtest
