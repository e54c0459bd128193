// Arithmetic conventions of the show's formulas.
//
//  - Scene formulas run in 32-bit floats from the integer local time converted to float, unless a
//    formula names a double-precision constant; then that expression runs in double and is stored
//    back into a float where the formula's result is used.
//  - Integer division and remainder truncate toward zero; the remainder has the dividend's sign
//    (C++ `/` and `%` already do this; Div and Rem only add guards for the cases C++ leaves undefined).
//  - A float becomes an integer by dropping its fraction (TruncToInt). NaN and values outside the
//    32-bit range give the x86 "integer indefinite" value INT32_MIN, as the conversion instruction
//    the show was written against does, instead of C++'s undefined behaviour.
//  - Sine and cosine are the runtime's double-precision functions, applied to the float argument and
//    rounded back to float.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "render/conventions.h"

namespace show {

// The angle and colour conventions of render/conventions.h, under the names the scenes use.
using render::kRadiansPerDegree;
using render::PackArgb;
// Half and quarter turns as the scenes write them: 3.14 and 1.57 rather than pi and pi/2, so a car or
// model turned by them stands about 0.09 degrees off the axis.
inline constexpr float kRoughHalfTurn = 3.14f;
inline constexpr float kRoughQuarterTurn = 1.57f;
// What a conversion of NaN or an out-of-range float yields (the x86 truncating conversion's result).
inline constexpr int32_t kIntegerIndefinite = std::numeric_limits<int32_t>::min();

// Drops the fraction (toward zero). Defined for every input: NaN or |v| >= 2^31 -> kIntegerIndefinite.
inline int32_t TruncToInt(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return kIntegerIndefinite;
  return static_cast<int32_t>(v);
}
inline int32_t TruncToInt(float v) { return TruncToInt(static_cast<double>(v)); }

// Integer division truncating toward zero. Division by zero gives 0, INT32_MIN / -1 gives INT32_MIN.
inline int32_t Div(int32_t a, int32_t b) {
  if (b == 0) return 0;
  if (b == -1) return a == std::numeric_limits<int32_t>::min() ? a : -a;
  return a / b;
}
// Remainder with the dividend's sign. A zero divisor gives 0; INT32_MIN rem -1 gives 0.
inline int32_t Rem(int32_t a, int32_t b) {
  if (b == 0 || b == -1) return 0;
  return a % b;
}

// A scene's local time showTimeMs - start, saturated to the 32-bit range instead of overflowing.
inline int32_t LocalTime(int32_t showTimeMs, int32_t start) {
  const int64_t t = static_cast<int64_t>(showTimeMs) - start;
  if (t > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (t < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(t);
}

// The runtime's sine and cosine of a float argument, stored back as float.
inline float Sin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
inline float Cos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }

}  // namespace show
