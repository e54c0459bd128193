#include "platform/math/decimal.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace m3d {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where the longest decimal number from `first` ends; `first` itself when none starts there.
const char* DecimalEnd(const char* first, const char* last) {
  const char* p = first;
  if (p < last && *p == '-') ++p;
  const char* digits = p;
  while (p < last && IsDigit(*p)) ++p;
  bool mantissa = p > digits;
  if (p < last && *p == '.') {
    const char* fraction = ++p;
    while (p < last && IsDigit(*p)) ++p;
    mantissa = mantissa || p > fraction;
  }
  if (!mantissa) return first;
  if (p < last && (*p == 'e' || *p == 'E')) {
    const char* e = p + 1;
    if (e < last && (*e == '-' || *e == '+')) ++e;
    if (e < last && IsDigit(*e)) {
      while (e < last && IsDigit(*e)) ++e;
      p = e;
    }
  }
  return p;
}

}  // namespace

std::from_chars_result ParseFloat(const char* first, const char* last, float& value) {
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  // The standard library reads floats itself, whatever the locale.
  if (DecimalEnd(first, last) == first) return {first, std::errc::invalid_argument};
  return std::from_chars(first, last, value);
#else
  return detail::ParseFloatWithStrtof(first, last, value);
#endif
}

namespace detail {

std::from_chars_result ParseFloatWithStrtof(const char* first, const char* last, float& value) {
  // Only the C locale is ever in force in the programs that take this path.
  const char* end = DecimalEnd(first, last);
  if (end == first) return {first, std::errc::invalid_argument};
  const std::string text(first, end);
  errno = 0;
  const float v = std::strtof(text.c_str(), nullptr);
  // Beyond the range, or so small it rounds to zero; a value that only loses precision (a denormal)
  // is read, as from_chars reads it.
  if (errno == ERANGE && (v == 0.0f || std::isinf(v))) return {end, std::errc::result_out_of_range};
  value = v;
  return {end, std::errc()};
}

}  // namespace detail
}  // namespace m3d
