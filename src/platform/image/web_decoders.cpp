// JPEG and PNG decoding in a browser: the pictures were decoded by the browser while the data arrived
// (web_platform.js); here the pixels of the given bytes are taken over. TGA stays with our own reader.
#include <emscripten.h>

#include <cstring>
#include <string>

#include "platform/image/decoders.h"

EM_JS(int, brindle_find_picture, (const uint8_t* data, size_t size, int* width, int* height), {
  var id = BrindleWeb.findPicture(HEAPU8.subarray(data, data + size));
  if (id < 0) return -1;
  var p = BrindleWeb.picture(id);
  HEAP32[width >> 2] = p.width;
  HEAP32[height >> 2] = p.height;
  return id;
});

// Copies the picture's width * height * 4 bytes to rgba, or only lets it go when rgba is null.
EM_JS(void, brindle_take_picture, (int id, uint8_t* rgba), {
  if (rgba) HEAPU8.set(BrindleWeb.picture(id).rgba, rgba);
  BrindleWeb.releasePicture(id);
});

namespace img::detail {
namespace {

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Whether a PNG carries alpha: an alpha channel in its colour type (4 grey + alpha, 6 RGBA), or a
// transparency chunk before the image data.
bool PngHasAlpha(const uint8_t* data, size_t size) {
  constexpr size_t kSignature = 8;
  size_t pos = kSignature;
  while (pos + 12 <= size) {
    const uint32_t length = BigEndian32(data + pos);
    const uint8_t* type = data + pos + 4;
    if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13 && pos + 8 + 13 <= size) {
      const uint8_t colourType = data[pos + 8 + 9];
      if (colourType == 4 || colourType == 6) return true;
    }
    if (std::memcmp(type, "tRNS", 4) == 0) return true;
    if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) return false;
    if (length > size - pos - 12) return false;
    pos += 12 + size_t{length};
  }
  return false;
}

bool TakeDecoded(const char* format, const uint8_t* data, size_t size, bool hasAlpha, Image& out,
                 std::string& error) {
  int width = 0, height = 0;
  const int id = brindle_find_picture(data, size, &width, &height);
  if (id < 0) {
    error = std::string(format) + ": the browser could not decode it";
    return false;
  }
  Image decoded;
  if (!CheckImageSize(format, static_cast<uint64_t>(width), static_cast<uint64_t>(height), error)) {
    brindle_take_picture(id, nullptr);
    return false;
  }
  decoded.width = width;
  decoded.height = height;
  decoded.hasAlpha = hasAlpha;
  decoded.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  brindle_take_picture(id, decoded.rgba.data());
  out = std::move(decoded);
  return true;
}

}  // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, Image& out, std::string& error) {
  return TakeDecoded("JPEG", data, size, false, out, error);
}

bool DecodePng(const uint8_t* data, size_t size, Image& out, std::string& error) {
  return TakeDecoded("PNG", data, size, PngHasAlpha(data, size), out, error);
}

}  // namespace img::detail
