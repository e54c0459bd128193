// Where a texture's texels are not zero: per level, the smallest box around the texels whose colour
// is not black and the one around those whose alpha is not zero. A draw that only adds its texels'
// colour, or only blends by their alpha, leaves the frame as it was wherever it samples zeros; these
// boxes tell the OpenGL executor where that cannot be so (draw_reach.h).
#pragma once

#include <array>
#include <cstdint>

namespace gpu {

// Texels [x0, x1] x [y0, y1] of one level, inclusive; empty when x0 > x1.
struct TexelBox {
  int32_t x0 = 0, y0 = 0, x1 = -1, y1 = -1;
  bool Empty() const { return x0 > x1 || y0 > y1; }
  bool operator==(const TexelBox&) const = default;
};

// The rows of a level are also cut into bands, each with its own boxes: a round picture's bands are
// narrower than its box. Band i holds rows [i * height / kBoundBands, (i + 1) * height / kBoundBands).
constexpr int kBoundBands = 8;

// The first row of band `band` of a level `height` rows high (band kBoundBands: the end of the last).
inline int32_t BandStart(int band, int32_t height) { return height * band / kBoundBands; }

// Every texel of band `band` of a level; empty when the band holds no row.
inline TexelBox FullBand(int band, int32_t width, int32_t height) {
  const int32_t first = BandStart(band, height), end = BandStart(band + 1, height);
  return first < end ? TexelBox{0, first, width - 1, end - 1} : TexelBox{};
}

struct LevelBounds {
  TexelBox color;  // texels with red, green or blue above zero
  TexelBox alpha;  // texels with alpha above zero (all of them for a texture without alpha)
  std::array<TexelBox, kBoundBands> colorBands, alphaBands;
};

// The bounds of a level of `width` x `height` RGBA texels (8 bits each, rows top first). `hasAlpha`
// false: alpha reads 1 whatever the texels hold. The scan starts from the edges and stops at the first
// texel that is not zero, so a picture that is not zero near its edges costs a few rows and columns.
LevelBounds BoundsOfRgba8(const uint8_t* texels, uint32_t width, uint32_t height, bool hasAlpha);

}  // namespace gpu
