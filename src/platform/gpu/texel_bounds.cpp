// Where a texture's texels are not zero (platform/gpu/texel_bounds.h).
#include "platform/gpu/texel_bounds.h"

#include <cstddef>

namespace gpu {
namespace {

// The box around the texels for which `set(texel)` holds, scanned inward from each edge.
template <class Set>
TexelBox BoxOf(const uint8_t* texels, int32_t width, int32_t height, Set set) {
  auto at = [&](int32_t x, int32_t y) { return texels + (size_t(y) * size_t(width) + size_t(x)) * 4; };
  auto rowSet = [&](int32_t y) {
    for (int32_t x = 0; x < width; ++x) {
      if (set(at(x, y))) return true;
    }
    return false;
  };
  TexelBox box;
  int32_t top = 0;
  while (top < height && !rowSet(top)) ++top;
  if (top == height) return box;  // nothing set: empty
  int32_t bottom = height - 1;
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

}  // namespace

LevelBounds BoundsOfRgba8(const uint8_t* texels, uint32_t width, uint32_t height, bool hasAlpha) {
  const auto w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  LevelBounds b;
  b.color = BoxOf(texels, w, h, [](const uint8_t* t) { return (t[0] | t[1] | t[2]) != 0; });
  b.alpha = hasAlpha ? BoxOf(texels, w, h, [](const uint8_t* t) { return t[3] != 0; }) : TexelBox{0, 0, w - 1, h - 1};
  return b;
}

}  // namespace gpu
