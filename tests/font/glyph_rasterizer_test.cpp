// The glyph rasteriser against the published metrics of Arial, which Liberation Sans
// (what fontconfig gives for "Arial") shares: 2048 units per em, Windows ascent 1854,
// Windows descent 434, advance of 'W' 1933, of 'i' 455 (bold 569), cap height 1466.
#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/font/glyph_rasterizer.h"

namespace {

// Pixels of an `em`-pixel font for a length in Arial's 2048 units per em.
double Scaled(int units, int em) { return units * static_cast<double>(em) / 2048.0; }

TEST(MulDiv, RoundsToNearestHalvesAwayFromZero) {
  const struct {
    int a, b, c, expected;
  } cases[] = {
      {8, 96, 72, 11},     // 10.67: an 8-point font at 96 DPI is 11 pixels
      {8, 120, 72, 13},    // 13.33
      {1, 3, 2, 2},        // 1.5
      {-1, 3, 2, -2},      // -1.5
      {5, -3, 2, -8},      // -7.5
      {7, 1, -2, -4},      // -3.5
      {-7, 1, -2, 4},      // 3.5
      {2, 5, 4, 3},        // 2.5
      {10, 10, 3, 33},     // 33.33
      {-10, 10, 3, -33},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},  // no intermediate overflow
      {1, 1, 0, -1},       // division by zero
      {INT_MAX, 2, 1, -1}, // result does not fit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fontr::MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
  }
}

TEST(GlyphRasterizer, ArialResolvesToAMetricCompatibleFace) {
  fontr::GlyphRasterizer regular;
  ASSERT_TRUE(regular.Open("Arial", 11, false, false)) << "is fonts-liberation installed?";
  EXPECT_EQ(regular.FamilyName(), "Liberation Sans");
  EXPECT_FALSE(regular.SyntheticBold());

  fontr::GlyphRasterizer bold;
  ASSERT_TRUE(bold.Open("Arial", 11, true, false));
  EXPECT_EQ(bold.FamilyName(), "Liberation Sans");
  EXPECT_NE(bold.StyleName().find("Bold"), std::string::npos) << bold.StyleName();
  EXPECT_FALSE(bold.SyntheticBold()) << "a real bold face exists and must be used";

  fontr::GlyphRasterizer italic;
  ASSERT_TRUE(italic.Open("Arial", 11, false, true));
  EXPECT_NE(italic.StyleName().find("Italic"), std::string::npos) << italic.StyleName();
}

TEST(GlyphRasterizer, RefusesUnusableArguments) {
  fontr::GlyphRasterizer font;
  EXPECT_FALSE(font.Open(nullptr, 11, false, false));
  EXPECT_FALSE(font.Open("", 11, false, false));
  EXPECT_FALSE(font.Open("Arial", 0, false, false));
  EXPECT_FALSE(font.Open("Arial", -11, false, false));
  EXPECT_FALSE(font.IsOpen());
  EXPECT_EQ(font.LineHeight(), 0);
  // Drawing with no font open leaves the surface alone.
  std::vector<uint8_t> surface(16 * 16, 9);
  font.DrawChar('Z', surface.data(), 16, 16, 16, 0, 0);
  EXPECT_EQ(surface, std::vector<uint8_t>(16 * 16, 9));
}

// The show's font: 8-point bold Arial at 96 DPI.
TEST(GlyphRasterizer, ElevenPixelBoldArialHasUsableMetrics) {
  fontr::GlyphRasterizer font;
  ASSERT_TRUE(font.Open("Arial", fontr::MulDiv(8, 96, 72), true, false));
  EXPECT_GT(font.LineHeight(), 0);
  EXPECT_LT(font.Advance('i'), font.Advance('W'));
  EXPECT_GT(font.Advance(' '), 0);
}

// Arial's advance widths in thousandths of the em for ' ' to '~' (they are Helvetica's),
// regular and bold.
constexpr int kArialWidths[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,  //  ../
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  // 0..?
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // @..O
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,  // P.._
    333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,  // `..o
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};      // p..~
constexpr int kArialBoldWidths[95] = {
    278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278,
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611,
    975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833, 722, 778,
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556,
    333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611,
    611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584};

// Hinting moves a width to a neighbouring whole pixel at most: within 1.5 pixels of the
// exact design width for every printable character, at the show's size and a large one.
TEST(GlyphRasterizer, AdvancesFollowArialWidths) {
  for (const bool bold : {false, true}) {
    for (const int em : {11, 24}) {
      SCOPED_TRACE(std::string(bold ? "bold " : "regular ") + std::to_string(em) + " px");
      fontr::GlyphRasterizer font;
      ASSERT_TRUE(font.Open("Arial", em, bold, false));
      const int* widths = bold ? kArialBoldWidths : kArialWidths;
      for (int c = 32; c < 127; ++c) {
        EXPECT_NEAR(font.Advance(static_cast<unsigned char>(c)), widths[c - 32] * em / 1000.0,
                    1.5)
            << "'" << static_cast<char>(c) << "'";
      }
    }
  }
}

// The cell height comes from the font's Windows ascent and descent, not from hinting.
TEST(GlyphRasterizer, CellHeightFollowsTheWindowsAscentAndDescent) {
  for (const int em : {11, 40, 100}) {
    SCOPED_TRACE(std::to_string(em) + " px");
    fontr::GlyphRasterizer regular;
    fontr::GlyphRasterizer bold;
    ASSERT_TRUE(regular.Open("Arial", em, false, false));
    ASSERT_TRUE(bold.Open("Arial", em, true, false));
    EXPECT_NEAR(regular.Ascent(), Scaled(1854, em), 0.5);
    EXPECT_NEAR(regular.LineHeight() - regular.Ascent(), Scaled(434, em), 0.5);
    EXPECT_EQ(bold.LineHeight(), regular.LineHeight());
  }
}

struct Box {
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;  // inclusive
  int inked = 0;
  int partial = 0;  // pixels strictly between 0 and 255: anti-aliased edges
};

Box InkedBox(const std::vector<uint8_t>& surface, int width, int height, int pitch) {
  Box box;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint8_t v = surface[static_cast<size_t>(y) * pitch + x];
      if (v == 0) continue;
      ++box.inked;
      if (v < 255) ++box.partial;
      box.left = std::min(box.left, x);
      box.right = std::max(box.right, x);
      box.top = std::min(box.top, y);
      box.bottom = std::max(box.bottom, y);
    }
  }
  return box;
}

TEST(GlyphRasterizer, DrawsInsideTheCellOnTheBaseline) {
  constexpr int kEm = 40;
  fontr::GlyphRasterizer font;
  ASSERT_TRUE(font.Open("Arial", kEm, true, false));
  constexpr int kWidth = 100, kHeight = 80, kX = 23, kY = 17;
  std::vector<uint8_t> surface(kWidth * kHeight, 0);
  font.DrawChar('Z', surface.data(), kWidth, kHeight, kWidth, kX, kY);

  const Box box = InkedBox(surface, kWidth, kHeight, kWidth);
  ASSERT_GT(box.inked, 0);
  EXPECT_GT(box.partial, 0) << "expected grey anti-aliased edges";
  // Nothing outside the cell.
  EXPECT_GE(box.left, kX);
  EXPECT_LT(box.right, kX + font.Advance('Z'));
  EXPECT_GE(box.top, kY);
  EXPECT_LT(box.bottom, kY + font.LineHeight());
  // 'Z' stands on the baseline and reaches the cap height.
  EXPECT_EQ(box.bottom, kY + font.Ascent() - 1);
  EXPECT_NEAR(box.bottom + 1 - box.top, Scaled(1466, kEm), 1.0);
}

TEST(GlyphRasterizer, CharactersDrawnSideBySideKeepTheirOwnInk) {
  fontr::GlyphRasterizer font;
  ASSERT_TRUE(font.Open("Arial", 11, true, false));
  constexpr int kWidth = 64, kHeight = 20;
  std::vector<uint8_t> alone(kWidth * kHeight, 0);
  font.DrawChar('H', alone.data(), kWidth, kHeight, kWidth, 5, 2);
  std::vector<uint8_t> together(kWidth * kHeight, 0);
  font.DrawChar('H', together.data(), kWidth, kHeight, kWidth, 5, 2);
  font.DrawChar('H', together.data(), kWidth, kHeight, kWidth, 5 + font.Advance('H') + 1, 2);
  // The first cell looks the same whether or not a neighbour follows one pixel later.
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < 5 + font.Advance('H'); ++x) {
      EXPECT_EQ(together[y * kWidth + x], alone[y * kWidth + x]) << x << "," << y;
    }
  }
}

TEST(GlyphRasterizer, ClipsToTheSurface) {
  fontr::GlyphRasterizer font;
  ASSERT_TRUE(font.Open("Arial", 30, false, false));
  // A 10x10 surface inside rows of 32 bytes, the rest of each row a guard.
  constexpr int kWidth = 10, kHeight = 10, kPitch = 32;
  constexpr uint8_t kGuard = 0xA5;
  const struct {
    int x, y;
  } origins[] = {{-8, -12}, {4, 3}, {-1000, 5}, {5, -1000}, {INT_MAX - 5, 0}, {0, INT_MAX - 5},
                 {INT_MIN + 5, INT_MIN + 5}};
  for (const auto& o : origins) {
    SCOPED_TRACE(std::to_string(o.x) + "," + std::to_string(o.y));
    std::vector<uint8_t> buffer(kPitch * (kHeight + 1), kGuard);  // plus a guard row
    for (int y = 0; y < kHeight; ++y) std::fill_n(buffer.begin() + y * kPitch, kWidth, 0);
    font.DrawChar('W', buffer.data(), kWidth, kHeight, kPitch, o.x, o.y);
    for (int y = 0; y <= kHeight; ++y) {
      for (int x = 0; x < kPitch; ++x) {
        if (y < kHeight && x < kWidth) continue;
        ASSERT_EQ(buffer[y * kPitch + x], kGuard) << "wrote outside at " << x << "," << y;
      }
    }
  }
  // Drawn partly off the top-left corner, the visible part of the glyph still lands.
  std::vector<uint8_t> surface(kWidth * kHeight, 0);
  font.DrawChar('W', surface.data(), kWidth, kHeight, kWidth, -8, -12);
  EXPECT_GT(InkedBox(surface, kWidth, kHeight, kWidth).inked, 0);
}

// A face that comes in one weight only is emboldened and slanted by the rasteriser.
TEST(GlyphRasterizer, SynthesisesBoldAndItalicWhenTheFaceLacksThem) {
  constexpr const char* kRegularOnly = "DejaVu Math TeX Gyre";  // Debian fonts-dejavu-extra
  fontr::GlyphRasterizer regular;
  ASSERT_TRUE(regular.Open(kRegularOnly, 30, false, false));
  if (regular.FamilyName() != kRegularOnly) GTEST_SKIP() << kRegularOnly << " is not installed";
  fontr::GlyphRasterizer bold;
  fontr::GlyphRasterizer italic;
  ASSERT_TRUE(bold.Open(kRegularOnly, 30, true, false));
  ASSERT_TRUE(italic.Open(kRegularOnly, 30, false, true));
  EXPECT_FALSE(regular.SyntheticBold());
  EXPECT_TRUE(bold.SyntheticBold());
  EXPECT_FALSE(bold.SyntheticItalic());
  EXPECT_TRUE(italic.SyntheticItalic());
  EXPECT_GT(bold.Advance('H'), regular.Advance('H'));

  constexpr int kSide = 64;
  const auto inkOf = [](const fontr::GlyphRasterizer& font) {
    std::vector<uint8_t> surface(kSide * kSide, 0);
    font.DrawChar('H', surface.data(), kSide, kSide, kSide, 8, 8);
    long sum = 0;
    for (const uint8_t v : surface) sum += v;
    return sum;
  };
  EXPECT_GT(inkOf(bold), inkOf(regular) * 11 / 10);
}

}  // namespace
