// Mip chains: level sizes halve down to 1x1, and each texel is the rounded box average of
// the texels it covers.
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/image/image.h"

namespace {

// A zero-filled base, alpha included, whose buffer matches its size; tests that care about texel
// values replace rgba.
img::Image Solid(int width, int height, bool hasAlpha) {
  img::Image image;
  image.width = width;
  image.height = height;
  image.hasAlpha = hasAlpha;
  image.rgba.assign(static_cast<size_t>(width) * height * 4, 0);
  return image;
}

// The longer side sets the count: 256 takes eight halvings, so nine levels with the base. The
// height reaches 1 at level 6 and stays there while the width goes on shrinking.
TEST(BuildMipChain, SizesHalveDownToOneByOne) {
  const std::vector<std::pair<int, int>> expected = {{256, 64}, {128, 32}, {64, 16}, {32, 8},
                                                     {16, 4},   {8, 2},    {4, 1},   {2, 1},
                                                     {1, 1}};
  const std::vector<img::Image> levels = img::BuildMipChain(Solid(256, 64, true));
  // Has to stop the test on a mismatch, since the loop indexes expected by level.
  ASSERT_EQ(levels.size(), expected.size());
  for (size_t i = 0; i < levels.size(); ++i) {
    SCOPED_TRACE("level " + std::to_string(i));
    EXPECT_EQ(levels[i].width, expected[i].first);
    EXPECT_EQ(levels[i].height, expected[i].second);
    EXPECT_EQ(levels[i].rgba.size(), static_cast<size_t>(expected[i].first) * expected[i].second * 4);
    EXPECT_TRUE(levels[i].hasAlpha);
  }
}

// The fully transparent texel counts as much as the others: red comes out as 64, where weighting
// by alpha would give about 125. Level 0 must be the base unchanged.
TEST(BuildMipChain, TwoByTwoAveragesTheFourTexels) {
  img::Image base = Solid(2, 2, true);
  base.rgba = {0,   0,   0,   0,      // top-left
               255, 0,   0,   255,    // top-right
               0,   255, 0,   255,    // bottom-left
               1,   2,   100, 10};    // bottom-right
  const std::vector<img::Image> levels = img::BuildMipChain(base);
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].rgba, base.rgba);
  // (0+255+0+1)/4 = 64, (0+0+255+2)/4 = 64.25, (0+0+0+100)/4 = 25, (0+255+255+10)/4 = 130
  EXPECT_EQ(levels[1].rgba, (std::vector<uint8_t>{64, 64, 25, 130}));
}

// The sums tell the rounding modes apart: cutting off would turn 3 and 6 into 0 and 1, rounding up
// would turn 5 into 2.
TEST(BuildMipChain, RoundsToNearest) {
  img::Image base = Solid(2, 2, false);
  // channel sums 3 (0.75 -> 1), 5 (1.25 -> 1), 6 (1.5 -> 2), 1020 (255)
  base.rgba = {3, 5, 6, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  const std::vector<img::Image> levels = img::BuildMipChain(base);
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[1].rgba, (std::vector<uint8_t>{1, 1, 2, 255}));
}

TEST(BuildMipChain, EvenSidesAverageEachTwoByTwoBlockInPlace) {
  // Wider than high, every texel different: a texel taken from the wrong row or column shows.
  img::Image base = Solid(8, 6, true);
  // Values wrap at 256, for example i = 10 gives 370 + 1 = 371, stored as 115.
  for (size_t i = 0; i < base.rgba.size(); ++i) base.rgba[i] = static_cast<uint8_t>(i * 37 + i / 7);
  const std::vector<img::Image> levels = img::BuildMipChain(base);
  ASSERT_GE(levels.size(), 2u);
  const img::Image& half = levels[1];
  ASSERT_EQ(half.width, 4);
  ASSERT_EQ(half.height, 3);
  auto at = [&](int x, int y, int c) { return static_cast<unsigned>(base.rgba[(static_cast<size_t>(y) * 8 + x) * 4 + c]); };
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      for (int c = 0; c < 4; ++c) {
        // Texel (1,2) of the half level covers columns 2 and 3 of rows 4 and 5; the last one,
        // (3,2), reaches the base's last texel (7,5).
        const unsigned sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                             at(2 * x + 1, 2 * y + 1, c);
        // Adding 2 before dividing by 4 rounds to nearest, with halves going up.
        EXPECT_EQ(half.rgba[(static_cast<size_t>(y) * 4 + x) * 4 + c], (sum + 2) / 4) << x << "," << y << " c" << c;
      }
    }
  }
}

// With no second row only two texels are averaged: (10+30)/2 = 20, (100+200)/2 = 150, then
// (20+150)/2 = 85. Alpha staying at 255 shows that the missing row is not counted as zeros.
TEST(BuildMipChain, OneTexelHighHalvesAlongTheOtherSideOnly) {
  img::Image base = Solid(4, 1, false);
  base.rgba = {10, 0, 0, 255, 30, 0, 0, 255, 100, 0, 0, 255, 200, 0, 0, 255};
  const std::vector<img::Image> levels = img::BuildMipChain(base);
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_EQ(levels[1].rgba, (std::vector<uint8_t>{20, 0, 0, 255, 150, 0, 0, 255}));
  EXPECT_EQ(levels[2].rgba, (std::vector<uint8_t>{85, 0, 0, 255}));
}

// Width 3 halves to 1, and that texel must cover all three: (0+30+90)/3 = 40. Leaving out the last
// would give 15.
TEST(BuildMipChain, OddSideFoldsItsLastTexelIn) {
  img::Image base = Solid(3, 1, false);
  base.rgba = {0, 0, 0, 255, 30, 0, 0, 255, 90, 0, 0, 255};
  const std::vector<img::Image> levels = img::BuildMipChain(base);
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[1].width, 1);
  EXPECT_EQ(levels[1].rgba, (std::vector<uint8_t>{40, 0, 0, 255}));
}

// A 4x4 picture needs 64 bytes but this one holds 10, so going by width and height alone would
// read past the buffer. Both bases must give an empty chain, not a lone level 0.
TEST(BuildMipChain, NoLevelsForAnUnusableBase) {
  img::Image inconsistent = Solid(4, 4, false);
  inconsistent.rgba.resize(10);
  EXPECT_TRUE(img::BuildMipChain(img::Image{}).empty());
  EXPECT_TRUE(img::BuildMipChain(inconsistent).empty());
}

}  // namespace
