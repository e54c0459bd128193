// Picture decoding for textures: JPEG (libjpeg-turbo), PNG (libpng) and TGA (own reader).
//
// Every decoder produces the same thing: 8-bit RGBA texels, the top row first, alpha 255
// wherever the file carries no alpha. Files are untrusted: a truncated, corrupt or
// oversized file is refused with a one-line reason in `error`, never decoded in part, and
// the output image is left empty.
//
// Limits: at most kMaxImageSide pixels on a side, at least 1; files at most kMaxFileBytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file/data_file.h"

namespace img {

inline constexpr int kMaxImageSide = 8192;
inline constexpr size_t kMaxFileBytes = datafile::kMaxFileBytes;

struct Image {
  int width = 0;
  int height = 0;
  bool hasAlpha = false;      // the file has an alpha channel (or PNG transparency)
  std::vector<uint8_t> rgba;  // width * height * 4 bytes, RGBA8, top row first
};

// Decodes a whole picture held in memory. The format is chosen by its first bytes:
// FF D8 is JPEG, 89 50 4E 47 is PNG, anything else is read as TGA.
bool DecodeImage(const uint8_t* data, size_t size, Image& out, std::string& error);

// Reads the whole file (a regular file of at most kMaxFileBytes, see platform/file) and decodes it
// with DecodeImage.
bool LoadImageFile(const std::string& path, Image& out, std::string& error);

// Level 0 is `base`; every further level halves each side (never below 1) until 1x1.
// Each texel of a level is the rounded average of the box of texels it covers in the
// level above: exactly 2x2 for even sides, 2x1 or 1x2 where a side is already 1, and a
// 3-wide box at the end of an odd side so that every texel contributes.
// An unusable base (no texels, a side over kMaxImageSide, or rgba not width*height*4)
// gives no levels.
std::vector<Image> BuildMipChain(const Image& base);

}  // namespace img
