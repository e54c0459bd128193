// Where a texture's texels are not zero (platform/gpu/texel_bounds.h).
#include "platform/gpu/texel_bounds.h"

#include <algorithm>
#include <cstddef>

namespace gpu {
namespace {

// The box around the texels of rows [rowBegin, rowEnd) for which `set(texel)` holds, scanned inward
// from each edge.
template <class Set>
TexelBox BoxOf(const uint8_t* texels, int32_t width, int32_t rowBegin, int32_t rowEnd, Set set) {
  // Four bytes per texel, rows without padding; the offset is worked out in size_t so that a large
  // level does not overflow 32 bits.
  auto at = [&](int32_t x, int32_t y) { return texels + (size_t(y) * size_t(width) + size_t(x)) * 4; };
  auto rowSet = [&](int32_t y) {
    for (int32_t x = 0; x < width; ++x) {
      if (set(at(x, y))) return true;
    }
    return false;
  };
  TexelBox box;
  int32_t top = rowBegin;
  while (top < rowEnd && !rowSet(top)) ++top;
  if (top == rowEnd) return box;  // nothing set: empty
  // Needs no lower limit: row top holds a set texel, so the scan stops there at the latest. The
  // same texel stops both column scans below.
  int32_t bottom = rowEnd - 1;
  while (!rowSet(bottom)) --bottom;
  auto columnSet = [&](int32_t x) {
    for (int32_t y = top; y <= bottom; ++y) {
      if (set(at(x, y))) return true;
    }
    return false;
  };
  int32_t left = 0;
  while (!columnSet(left)) ++left;
  int32_t right = width - 1;
  while (!columnSet(right)) --right;
  return {left, top, right, bottom};
}

template <class Set>
void Bound(const uint8_t* texels, int32_t width, int32_t height, Set set, TexelBox* whole,
           std::array<TexelBox, kBoundBands>* bands) {
  // A level with fewer rows than bands leaves some bands empty: at height 4, band 0 holds no row
  // and band 1 holds row 0.
  for (int i = 0; i < kBoundBands; ++i) {
    (*bands)[i] = BoxOf(texels, width, BandStart(i, height), BandStart(i + 1, height), set);
  }
  *whole = {};
  for (const TexelBox& b : *bands) {
    // An empty box has corners 0 and -1, which would pull the union to the texture's origin.
    if (b.Empty()) continue;
    *whole = whole->Empty() ? b
                            : TexelBox{std::min(whole->x0, b.x0), std::min(whole->y0, b.y0),
                                       std::max(whole->x1, b.x1), std::max(whole->y1, b.y1)};
  }
}

}  // namespace

LevelBounds BoundsOfRgba8(const uint8_t* texels, uint32_t width, uint32_t height, bool hasAlpha) {
  const auto w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  LevelBounds b;
  Bound(texels, w, h, [](const uint8_t* t) { return (t[0] | t[1] | t[2]) != 0; }, &b.color, &b.colorBands);
  if (hasAlpha) {
    Bound(texels, w, h, [](const uint8_t* t) { return t[3] != 0; }, &b.alpha, &b.alphaBands);
  } else {
    // The fourth byte is never looked at here, so it may hold anything.
    for (int i = 0; i < kBoundBands; ++i) b.alphaBands[i] = FullBand(i, w, h);
    b.alpha = {0, 0, w - 1, h - 1};
  }
  return b;
}

}  // namespace gpu
