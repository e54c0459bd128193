// Picture encoders. Each returns the file's bytes, or an empty vector with `error` set.
// The output depends only on the picture and the settings, never on time or environment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image.h"

namespace assetgen {

using Bytes = std::vector<uint8_t>;

uint8_t ToByte(float v);  // 0..1 to 0..255, rounded, clamped

Bytes EncodePng(const Image& img, bool withAlpha, std::string& error);
Bytes EncodeJpeg(const Image& img, int quality, std::string& error);
// Uncompressed true-colour TGA, rows stored bottom-up (the format's default origin);
// 32 bits with an 8-bit alpha channel, or 24 bits without.
Bytes EncodeTga(const Image& img, bool withAlpha);

}  // namespace assetgen
