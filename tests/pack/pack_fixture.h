// Shared helpers of the tests that read the show's generated data pack: where the pack is, a private
// view of it for one test, and simple statistics of 800x600 RGB frames.
//
// The pack is named by BRINDLE_DATA_DIR (the build sets it for these tests; testdirs::PackDir); without
// it, or when the directory holds no pack, every test here is skipped (SKIP_WITHOUT_PACK).
// BRINDLE_PACK_SHOTS names a directory where the tests also write the frames they judge, as PNG files,
// for a person to look at.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/data_dirs.h"

namespace packtest {

// A fresh temporary directory whose entries are links to the pack's top-level entries. The show reads
// the pack through it and writes its error log there, so an "Error.txt" left in the pack by another
// run can neither hide nor fake a failure. Removed (links only) when the view goes.
class PackView {
 public:
  explicit PackView(const std::string& pack);
  ~PackView();
  PackView(const PackView&) = delete;
  PackView& operator=(const PackView&) = delete;
  const std::string& Dir() const { return dir_; }
  bool Ok() const { return ok_; }

 private:
  std::string dir_;
  bool ok_ = false;
};

// A rectangle of the frame in pixels: columns x0 .. x1 - 1, rows y0 .. y1 - 1 (row 0 at the top).
struct Region {
  int x0, y0, x1, y1;
};
inline constexpr int kWidth = 800;
inline constexpr int kHeight = 600;
inline constexpr Region kWholeFrame{0, 0, kWidth, kHeight};
// The picture between the letterbox bars of the 16:9 overlay (800 x 450 in the middle).
inline constexpr Region kPicture{0, 75, kWidth, 525};

// Clips a rectangle to the frame.
Region Clip(Region r);

// Luminance statistics of a region of an 800x600 RGB frame (top row first), on the 0..255 scale.
struct Stats {
  double mean = 0;
  double stdDev = 0;
  double brightShare = 0;  // share of pixels with luminance of 200 or more
};
Stats Measure(const std::vector<uint8_t>& rgb, Region r);

// Share of the region's pixels where two frames differ by more than `threshold` in some channel.
double ChangedShare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, Region r, int threshold);

// Writes the frame to $BRINDLE_PACK_SHOTS/<name>.png when that variable is set.
void KeepFrame(const std::string& name, const std::vector<uint8_t>& rgb);

}  // namespace packtest
