// The format decoders behind DecodeImage. Each one fills `out` only on success and leaves
// a reason in `error` otherwise; DecodeImage clears `out` on failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "image.h"

namespace img::detail {

bool DecodeJpeg(const uint8_t* data, size_t size, Image& out, std::string& error);
bool DecodePng(const uint8_t* data, size_t size, Image& out, std::string& error);
bool DecodeTga(const uint8_t* data, size_t size, Image& out, std::string& error);

// "W x H" is acceptable as a picture size: both sides within 1..kMaxImageSide.
bool CheckImageSize(const char* format, uint64_t width, uint64_t height, std::string& error);

}  // namespace img::detail
