// Truevision TGA: uncompressed (type 2) and run-length encoded (type 10) true-colour
// pictures of 24 or 32 bits per pixel, stored BGR(A), rows bottom-up unless bit 5 of the
// descriptor says top-down, columns right-to-left when bit 4 is set. The id field and any
// colour map are skipped. Every read is checked against the bytes that remain.
#include <cstring>

#include "decoders.h"

namespace img::detail {
namespace {

// The fixed header; its length also guarantees that the fixed offsets read in DecodeTga, the last
// being byte 17, lie inside the data.
constexpr size_t kHeaderSize = 18;
constexpr uint8_t kTypeTrueColour = 2;
constexpr uint8_t kTypeTrueColourRle = 10;
constexpr uint8_t kDescriptorRightToLeft = 0x10;
constexpr uint8_t kDescriptorTopToBottom = 0x20;
// A packet keeps its length minus one in seven bits, so it covers at most 127 + 1 pixels.
constexpr size_t kMaxRunLength = 128;

// Low byte first, read byte by byte, so neither alignment nor the host's byte order matters: 0x40
// 0x01 gives 0x0140 = 320.
uint16_t ReadLittleEndian16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Puts texel `index` (counted in file order) of a bytesPerPixel BGR(A) value into place.
class TexelWriter {
 public:
  TexelWriter(Image& image, bool topToBottom, bool rightToLeft)
      : image_(image), topToBottom_(topToBottom), rightToLeft_(rightToLeft) {}

  // Needs index below width * height and rgba already sized; neither is checked here. In a 4 x 3
  // bottom-up picture index 5 is file row 1, column 1, and lands in row 3 - 1 - 1 = 1, at byte (1
  // * 4 + 1) * 4 = 20.
  void Write(size_t index, const uint8_t* bgra, size_t bytesPerPixel) {
    const size_t width = static_cast<size_t>(image_.width);
    const size_t fileRow = index / width;
    const size_t fileColumn = index % width;
    const size_t row = topToBottom_ ? fileRow : static_cast<size_t>(image_.height) - 1 - fileRow;
    const size_t column = rightToLeft_ ? width - 1 - fileColumn : fileColumn;
    uint8_t* texel = image_.rgba.data() + (row * width + column) * 4;
    texel[0] = bgra[2];
    texel[1] = bgra[1];
    texel[2] = bgra[0];
    // A 24-bit texel has no fourth byte; reading one would take the next pixel's blue or run past
    // the data.
    texel[3] = bytesPerPixel == 4 ? bgra[3] : 255;
  }

 private:
  // A reference, so the Image must outlive the writer.
  Image& image_;
  bool topToBottom_;
  bool rightToLeft_;
};

}  // namespace

// Pixels are built in a local Image that is moved into out as the last step, so a failure leaves
// out as it was.
bool DecodeTga(const uint8_t* data, size_t size, Image& out, std::string& error) {
  if (size < kHeaderSize) {
    error = "TGA: file too short for a header (" + std::to_string(size) + " bytes)";
    return false;
  }
  const uint8_t idLength = data[0];
  const uint8_t colourMapType = data[1];
  const uint8_t imageType = data[2];
  const uint16_t colourMapLength = ReadLittleEndian16(data + 5);
  const uint8_t colourMapEntryBits = data[7];
  const uint16_t width = ReadLittleEndian16(data + 12);
  const uint16_t height = ReadLittleEndian16(data + 14);
  const uint8_t pixelBits = data[16];
  const uint8_t descriptor = data[17];

  if (imageType != kTypeTrueColour && imageType != kTypeTrueColourRle) {
    error = "TGA: unsupported or unrecognised image type " + std::to_string(imageType) +
            " (only true-colour types 2 and 10 are read)";
    return false;
  }
  if (colourMapType > 1) {
    error = "TGA: bad colour map type " + std::to_string(colourMapType);
    return false;
  }
  if (pixelBits != 24 && pixelBits != 32) {
    error = "TGA: unsupported pixel depth " + std::to_string(pixelBits) + " bits";
    return false;
  }
  if (!CheckImageSize("TGA", width, height, error)) return false;

  size_t pos = kHeaderSize;
  // Map entries take whole bytes: 15 bits round up to (15 + 7) / 8 = 2.
  const size_t skip = idLength + (colourMapType == 1 ? static_cast<size_t>(colourMapLength) *
                                                           ((colourMapEntryBits + 7u) / 8u)
                                                     : 0u);
  // Subtracting cannot wrap, since the header test left size at 18 or more.
  if (skip > size - pos) {
    error = "TGA: id field and colour map run past the end of the file";
    return false;
  }
  pos += skip;

  const size_t bytesPerPixel = pixelBits / 8u;
  const size_t pixels = static_cast<size_t>(width) * height;
  const size_t left = size - pos;
  // Smallest number of bytes that could hold the declared picture.
  const size_t minimumBytes =
      imageType == kTypeTrueColour
          ? pixels * bytesPerPixel
          : (pixels + kMaxRunLength - 1) / kMaxRunLength * (1 + bytesPerPixel);
  // Stops an inflated header before the resize below. The best case for RLE is one full run per
  // 128 pixels: 300 pixels of 24 bits need (300 + 127) / 128 = 3 packets of 1 + 3 bytes, 12 in
  // all.
  if (minimumBytes > left) {
    error = "TGA: header declares " + std::to_string(width) + "x" + std::to_string(height) +
            " pixels, which need at least " + std::to_string(minimumBytes) +
            " bytes, but only " + std::to_string(left) + " follow";
    return false;
  }

  Image image;
  image.width = width;
  image.height = height;
  image.hasAlpha = pixelBits == 32;
  image.rgba.resize(pixels * 4);
  TexelWriter writer(image, (descriptor & kDescriptorTopToBottom) != 0,
                     (descriptor & kDescriptorRightToLeft) != 0);

  // For this type the minimum checked above is the exact size, so the loop needs no bounds test.
  if (imageType == kTypeTrueColour) {
    for (size_t i = 0; i < pixels; ++i) {
      writer.Write(i, data + pos, bytesPerPixel);
      pos += bytesPerPixel;
    }
  } else {
    size_t done = 0;
    while (done < pixels) {
      if (pos >= size) {
        error = "TGA: RLE data ends after " + std::to_string(done) + " of " +
                std::to_string(pixels) + " pixels";
        return false;
      }
      // 0x83 means a run: 3 + 1 = 4 copies of the one texel that follows. 0x03 means four separate
      // texels.
      const uint8_t packet = data[pos++];
      const size_t count = (packet & 0x7Fu) + 1u;
      // Keeps Write's index inside the picture, so it has to come before the copying.
      if (count > pixels - done) {
        error = "TGA: RLE packet runs past the end of the picture";
        return false;
      }
      const bool run = (packet & 0x80u) != 0;
      const size_t packetBytes = run ? bytesPerPixel : count * bytesPerPixel;
      if (packetBytes > size - pos) {
        error = "TGA: RLE packet runs past the end of the file";
        return false;
      }
      for (size_t k = 0; k < count; ++k) {
        // Indexes count across the whole picture, so a packet may cross from one row into the
        // next.
        writer.Write(done + k, data + pos + (run ? 0 : k * bytesPerPixel), bytesPerPixel);
      }
      pos += packetBytes;
      done += count;
    }
  }

  out = std::move(image);
  return true;
}

}  // namespace img::detail
