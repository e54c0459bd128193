// Arithmetic helpers shared by the later scenes and effects.
//
// Contracts:
//  - Integer division and remainder on int already truncate toward zero in C++ (the remainder takes
//    the dividend's sign); the scenes rely on that for negative values and use / and % directly.
//  - A float becomes an int by dropping its fraction. TruncToInt does that and stays defined where a
//    plain cast is not: NaN gives 0, values beyond the int range saturate at its ends.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/math/math3d.h"

namespace show {

inline int32_t TruncToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// Degrees to radians as the show writes it: the float nearest pi/180.
constexpr float kDegToRad = 0.017453292f;

// The stage-0 texture matrix that SetTextureTransform(offsetU, offsetV, scale) builds: a two-element
// coordinate (u, v, 1) comes out as (scale u + offsetU, scale v + offsetV).
inline m3d::Mat4 TextureMatrix(float offsetU, float offsetV, float scale) {
  m3d::Mat4 m;
  m.m[0][0] = scale;
  m.m[1][1] = scale;
  m.m[2][0] = offsetU;
  m.m[2][1] = offsetV;
  m.m[2][2] = scale;
  return m;
}

}  // namespace show
