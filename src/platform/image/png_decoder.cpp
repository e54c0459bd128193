// PNG through libpng's simplified reading interface (png_image), which converts every
// PNG colour type and bit depth to 8-bit RGBA and reports errors through image.message.
#include <cstring>

#include <png.h>

#include "decoders.h"

namespace img::detail {
namespace {

// Deflate cannot compress better than 1032:1, so a file whose image data would need more
// than that ratio to hold the declared picture is lying about its size.
constexpr uint64_t kMaxDeflateRatio = 1032;

uint32_t ReadBigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Number of bytes of filtered image data the IHDR chunk promises at the least, or 0 when
// the header cannot be read here (libpng then has the last word).
uint64_t DeclaredImageBytes(const uint8_t* data, size_t size) {
  // signature (8), chunk length (4), "IHDR" (4), width, height, depth, colour type
  if (size < 8 + 8 + 10 || std::memcmp(data + 12, "IHDR", 4) != 0) return 0;
  const uint64_t width = ReadBigEndian32(data + 16);
  const uint64_t height = ReadBigEndian32(data + 20);
  const uint64_t depth = data[24];
  uint64_t channels = 0;
  switch (data[25]) {
    case 0: channels = 1; break;  // grey
    case 2: channels = 3; break;  // RGB
    case 3: channels = 1; break;  // palette
    case 4: channels = 2; break;  // grey + alpha
    case 6: channels = 4; break;  // RGBA
    default: return 0;
  }
  const uint64_t rowBytes = (width * channels * depth + 7) / 8;
  return height * rowBytes;
}

// Walks the chunk list from the signature to IEND. libpng stops reading once it has the
// image data, so a file cut off after its last IDAT would otherwise pass as whole.
bool CheckChunkList(const uint8_t* data, size_t size, uint64_t& idatBytes, std::string& error) {
  idatBytes = 0;
  size_t pos = 8;
  for (;;) {
    if (size - pos < 12) {
      error = "PNG: file ends before the IEND chunk (truncated)";
      return false;
    }
    const uint32_t length = ReadBigEndian32(data + pos);
    const uint8_t* type = data + pos + 4;
    if (length > 0x7FFFFFFFu || length > size - pos - 12) {
      error = "PNG: chunk '" + std::string(reinterpret_cast<const char*>(type), 4) +
              "' runs past the end of the file (truncated)";
      return false;
    }
    if (std::memcmp(type, "IEND", 4) == 0) return true;
    if (std::memcmp(type, "IDAT", 4) == 0) idatBytes += length;
    pos += 12 + static_cast<size_t>(length);
  }
}

struct PngImageGuard {
  png_image* image;
  ~PngImageGuard() { png_image_free(image); }
};

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, Image& out, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  PngImageGuard guard{&image};

  if (!png_image_begin_read_from_memory(&image, data, size)) {
    error = std::string("PNG: ") + image.message;
    return false;
  }
  if (!CheckImageSize("PNG", image.width, image.height, error)) return false;

  uint64_t idatBytes = 0;
  if (!CheckChunkList(data, size, idatBytes, error)) return false;
  const uint64_t declared = DeclaredImageBytes(data, size);
  if (declared / kMaxDeflateRatio > idatBytes) {
    error = "PNG: header declares " + std::to_string(image.width) + "x" +
            std::to_string(image.height) + " but the file holds only " +
            std::to_string(idatBytes) + " bytes of image data";
    return false;
  }

  Image decoded;
  decoded.width = static_cast<int>(image.width);
  decoded.height = static_cast<int>(image.height);
  // PNG_FORMAT_FLAG_ALPHA is set for an alpha channel and also for a tRNS chunk.
  decoded.hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;

  image.format = PNG_FORMAT_RGBA;
  decoded.rgba.resize(PNG_IMAGE_SIZE(image));
  if (decoded.rgba.size() != static_cast<size_t>(decoded.width) * decoded.height * 4) {
    error = "PNG: unexpected output layout";
    return false;
  }
  if (!png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr)) {
    error = std::string("PNG: ") + image.message;
    return false;
  }
  out = std::move(decoded);
  return true;
}

}  // namespace img::detail
