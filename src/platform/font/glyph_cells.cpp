/*
 * Maps character bytes to code points, paints glyph cells on an 8-bit surface and does rounded
 * scaling, keeping no state between calls. Blending reads the bytes already on the surface, so a
 * cell must be cleared before its coverage is laid, or the old picture shows through. Both
 * painting steps clip in 64-bit arithmetic before touching a row.
 */
#include "platform/font/glyph_cells.h"

#include <algorithm>
#include <limits>

namespace fontr {
namespace {

// Code page 1252 differs from Latin-1 only in 0x80..0x9F; unassigned bytes stay as they are.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// dst becomes white laid over dst with the given coverage: dst + (255 - dst) * a.
void Blend(uint8_t& dst, unsigned coverage) {
  // Adding 127 rounds to nearest: dst 100 with coverage 128 gains (155 * 128 + 127) / 255 = 78 and
  // becomes 178. Coverage 255 gives exactly 255, so the byte cannot wrap.
  dst = static_cast<uint8_t>(dst + ((255u - dst) * coverage + 127u) / 255u);
}

}  // namespace

uint32_t CodePointOf(unsigned char c) {
  if (c >= 0x80 && c < 0xA0) return kCp1252High[c - 0x80];
  return c;
}

void ClearCell(uint8_t* surface, int width, int height, int pitch, int x, int y, int advance, int lineHeight) {
  const auto clampX = [width](int64_t v) { return std::clamp<int64_t>(v, 0, width); };
  const auto clampY = [height](int64_t v) { return std::clamp<int64_t>(v, 0, height); };
  const int64_t cellLeft = clampX(x);
  const int64_t cellRight = clampX(int64_t{x} + advance);
  const int64_t cellTop = clampY(y);
  const int64_t cellBottom = clampY(int64_t{y} + lineHeight);
  for (int64_t row = cellTop; row < cellBottom; ++row) {
    uint8_t* line = surface + row * pitch;
    std::fill(line + cellLeft, line + cellRight, uint8_t{0});
  }
}

void LayCoverage(uint8_t* surface, int width, int height, int pitch, int64_t originX, int64_t originY,
                 const uint8_t* coverage, int64_t rows, int64_t columns, int64_t coveragePitch) {
  // Bounds are in glyph rows: originY -3 skips the first three, while originY 8 on a height of 10
  // keeps rows 0 and 1. A glyph wholly outside leaves an empty range.
  const int64_t firstRow = std::max<int64_t>(0, -originY);
  const int64_t lastRow = std::min<int64_t>(rows, height - originY);
  const int64_t firstColumn = std::max<int64_t>(0, -originX);
  const int64_t lastColumn = std::min<int64_t>(columns, width - originX);
  for (int64_t r = firstRow; r < lastRow; ++r) {
    const uint8_t* source = coverage + r * coveragePitch;
    uint8_t* line = surface + (originY + r) * pitch + originX;
    for (int64_t col = firstColumn; col < lastColumn; ++col) {
      // Zero coverage would leave the byte unchanged, so skipping it only saves work.
      if (source[col] != 0) Blend(line[col], source[col]);
    }
  }
}

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const int64_t product = int64_t{a} * b;  // exact: |a * b| < 2^62
  const bool negative = (product < 0) != (c < 0);
  const uint64_t magnitude = product < 0 ? 0 - static_cast<uint64_t>(product)
                                         : static_cast<uint64_t>(product);
  const uint64_t divisor = c < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(c))
                                 : static_cast<uint64_t>(c);
  // Half the divisor is added to the magnitude, so halves move away from zero on either side: -7 *
  // 1 / 2 gives (7 + 1) / 2 = 4, returned as -4.
  const uint64_t quotient = (magnitude + divisor / 2) / divisor;
  if (negative) {
    // The negative side reaches 2^31, one further than the positive.
    if (quotient > uint64_t{1} << 31) return -1;
    return static_cast<int>(-static_cast<int64_t>(quotient));
  }
  if (quotient > static_cast<uint64_t>(std::numeric_limits<int>::max())) return -1;
  return static_cast<int>(quotient);
}

}  // namespace fontr
