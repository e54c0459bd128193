// Writing pictures: 8-bit RGB pixels as a PNG file (libpng's simplified API), made whole or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace img {

// Writes width x height RGB pixels (top row first, 3 bytes each) to `path` through a temporary file in
// the same folder renamed over it once complete (platform/file/output_file.h). False with a one-line
// reason naming the path when there are fewer pixels than the size asks for or the file cannot be made.
bool WriteRgbPng(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height,
                 std::string* error);

}  // namespace img
