#include "image.h"

#include "decoders.h"
#include "platform/file/data_file.h"

namespace img {

namespace detail {

bool CheckImageSize(const char* format, uint64_t width, uint64_t height, std::string& error) {
  if (width == 0 || height == 0) {
    error = std::string(format) + ": zero image size (" + std::to_string(width) + "x" +
            std::to_string(height) + ")";
    return false;
  }
  if (width > static_cast<uint64_t>(kMaxImageSide) ||
      height > static_cast<uint64_t>(kMaxImageSide)) {
    error = std::string(format) + ": image " + std::to_string(width) + "x" +
            std::to_string(height) + " is larger than " + std::to_string(kMaxImageSide) +
            " pixels on a side";
    return false;
  }
  return true;
}

}  // namespace detail

bool DecodeImage(const uint8_t* data, size_t size, Image& out, std::string& error) {
  out = Image{};
  error.clear();
  if (data == nullptr || size == 0) {
    error = "empty file";
    return false;
  }

  Image decoded;
  bool ok = false;
  if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
    ok = detail::DecodeJpeg(data, size, decoded, error);
  } else if (size >= 4 && data[0] == 0x89 && data[1] == 0x50 && data[2] == 0x4E &&
             data[3] == 0x47) {
    ok = detail::DecodePng(data, size, decoded, error);
  } else if (size >= 18 && data[1] <= 1 && (data[2] & ~8u) >= 1 && (data[2] & ~8u) <= 3) {
    // TGA has no signature: a header with a colour-map flag of 0 or 1 and one of the format's image
    // types (1-3 plain, 9-11 run-length) is taken as one; the TGA reader then says what it refuses.
    ok = detail::DecodeTga(data, size, decoded, error);
  } else {
    error = "not a picture of any known kind (JPEG, PNG or TGA)";
    return false;
  }
  if (!ok) {
    if (error.empty()) error = "undecodable picture";
    return false;
  }
  // Every decoder promises this; a picture that breaks it is refused rather than handed on.
  if (decoded.width <= 0 || decoded.height <= 0 ||
      decoded.rgba.size() != static_cast<size_t>(decoded.width) *
                                 static_cast<size_t>(decoded.height) * 4) {
    error = "decoder produced an inconsistent picture";
    return false;
  }
  out = std::move(decoded);
  return true;
}

bool LoadImageFile(const std::string& path, Image& out, std::string& error) {
  out = Image{};
  error.clear();
  std::vector<uint8_t> bytes;
  if (!datafile::ReadDataFile(path, &bytes, &error)) return false;
  if (!DecodeImage(bytes.data(), bytes.size(), out, error)) {
    error = "'" + path + "': " + error;
    return false;
  }
  return true;
}

namespace {

// Source range [first, last) covered by destination index i when a side of srcSize texels
// shrinks to dstSize (dstSize == max(1, srcSize / 2)).
void BoxRange(int i, int srcSize, int dstSize, int& first, int& last) {
  first = static_cast<int>(static_cast<int64_t>(i) * srcSize / dstSize);
  last = static_cast<int>(static_cast<int64_t>(i + 1) * srcSize / dstSize);
}

Image HalveImage(const Image& src) {
  Image dst;
  dst.width = src.width > 1 ? src.width / 2 : 1;
  dst.height = src.height > 1 ? src.height / 2 : 1;
  dst.hasAlpha = src.hasAlpha;
  dst.rgba.resize(static_cast<size_t>(dst.width) * dst.height * 4);

  if (src.width % 2 == 0 && src.height % 2 == 0) {
    // Both sides even: every box is exactly 2x2, so the general loop below reduces to this one (the
    // same sums and rounding), without its per-texel range arithmetic.
    const size_t srcRow = static_cast<size_t>(src.width) * 4;
    for (int y = 0; y < dst.height; ++y) {
      const uint8_t* top = src.rgba.data() + static_cast<size_t>(2 * y) * srcRow;
      const uint8_t* bottom = top + srcRow;
      uint8_t* texel = dst.rgba.data() + static_cast<size_t>(y) * dst.width * 4;
      for (int x = 0; x < dst.width; ++x, top += 8, bottom += 8, texel += 4) {
        for (int c = 0; c < 4; ++c) {
          const uint32_t sum = uint32_t{top[c]} + top[c + 4] + bottom[c] + bottom[c + 4];
          texel[c] = static_cast<uint8_t>((sum + 2) / 4);
        }
      }
    }
    return dst;
  }

  for (int y = 0; y < dst.height; ++y) {
    int y0 = 0, y1 = 0;
    BoxRange(y, src.height, dst.height, y0, y1);
    for (int x = 0; x < dst.width; ++x) {
      int x0 = 0, x1 = 0;
      BoxRange(x, src.width, dst.width, x0, x1);
      uint32_t sum[4] = {0, 0, 0, 0};
      for (int sy = y0; sy < y1; ++sy) {
        const uint8_t* row = src.rgba.data() + (static_cast<size_t>(sy) * src.width) * 4;
        for (int sx = x0; sx < x1; ++sx) {
          for (int c = 0; c < 4; ++c) sum[c] += row[sx * 4 + c];
        }
      }
      const uint32_t count = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
      uint8_t* texel = dst.rgba.data() + (static_cast<size_t>(y) * dst.width + x) * 4;
      for (int c = 0; c < 4; ++c) {
        texel[c] = static_cast<uint8_t>((sum[c] + count / 2) / count);
      }
    }
  }
  return dst;
}

}  // namespace

std::vector<Image> BuildMipChain(const Image& base) {
  std::vector<Image> levels;
  if (base.width <= 0 || base.height <= 0 || base.width > kMaxImageSide ||
      base.height > kMaxImageSide ||
      base.rgba.size() != static_cast<size_t>(base.width) * base.height * 4) {
    return levels;
  }
  levels.push_back(base);
  while (levels.back().width > 1 || levels.back().height > 1) {
    levels.push_back(HalveImage(levels.back()));
  }
  return levels;
}

}  // namespace img
