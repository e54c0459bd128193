// Reading a decimal number as the text formats of the show spell them ("-12.5", "3e-2").
#pragma once

#include <charconv>

namespace m3d {

// The float nearest to the decimal number that fills [first, last): an optional '-', digits with an
// optional '.', an optional exponent. As std::from_chars: ptr is where the number ends, ec is
// invalid_argument when no number starts at `first` and result_out_of_range (value untouched) when it
// lies beyond the float range or rounds to zero from a number that is not zero.
std::from_chars_result ParseFloat(const char* first, const char* last, float& value);

namespace detail {
// ParseFloat for a standard library without float from_chars (the browser build's): the C library's
// strtof, which rounds as correctly, on exactly the characters of the number.
std::from_chars_result ParseFloatWithStrtof(const char* first, const char* last, float& value);
}  // namespace detail

}  // namespace m3d
