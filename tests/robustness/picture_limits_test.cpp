// Pictures larger than 8192 pixels on a side are refused from their header, before any texel
// memory exists: no allocation made while refusing one comes near the size of its texels.
#include <gtest/gtest.h>

#include <png.h>

#include "alloc_tracker.h"
#include "image/fixtures.h"
#include "platform/image/image.h"

namespace {

using fixtures::Bytes;

Bytes Jpeg(int width, int height) {
  Bytes jpeg = fixtures::EncodeJpeg(16, 16, 3, Bytes(16 * 16 * 3, 128), fixtures::JpegKind::Baseline);
  const size_t sof = fixtures::FindJpegMarker(jpeg, 0xC0);
  fixtures::PutBigEndian16(jpeg, sof + 5, static_cast<uint16_t>(height));
  fixtures::PutBigEndian16(jpeg, sof + 7, static_cast<uint16_t>(width));
  return jpeg;
}

Bytes Png(uint32_t width, uint32_t height) {
  Bytes png = fixtures::EncodePng(2, 2, PNG_FORMAT_RGBA, Bytes(2 * 2 * 4, 200));
  const size_t ihdr = fixtures::FindPngChunk(png, "IHDR");
  fixtures::PutBigEndian32(png, ihdr + 8, width);
  fixtures::PutBigEndian32(png, ihdr + 12, height);
  fixtures::FixPngChunkCrc(png, ihdr);
  return png;
}

// Uncompressed 24-bit TGA with all its texels present (a grey picture).
Bytes Tga(uint16_t width, uint16_t height) {
  Bytes tga(18, 0);
  tga[2] = 2;
  tga[12] = width & 0xFF;
  tga[13] = width >> 8;
  tga[14] = height & 0xFF;
  tga[15] = height >> 8;
  tga[16] = 24;
  tga.resize(18 + size_t{width} * height * 3, 90);
  return tga;
}

TEST(PictureLimits, OversizedPicturesAreRefusedBeforeTheirTexelsAreAllocated) {
  const struct Case {
    const char* name;
    Bytes file;
  } cases[] = {
      {"jpeg 8193x16", Jpeg(8193, 16)},
      {"jpeg 16x8193", Jpeg(16, 8193)},
      {"jpeg 65000x65000", Jpeg(65000, 65000)},
      {"png 8193x8193", Png(8193, 8193)},
      {"png 1x100000", Png(1, 100000)},
      {"png 8193x1", Png(8193, 1)},
      {"tga 8193x1, every texel present", Tga(8193, 1)},
      {"tga 1x8193, every texel present", Tga(1, 8193)},
  };
  // The smallest of these pictures has 8193 texels of 4 bytes; a reason string is far below this.
  constexpr size_t kBound = 4096;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    img::Image image;
    std::string error;
    robustness::StartTrackingAllocations();
    const bool ok = img::DecodeImage(c.file.data(), c.file.size(), image, error);
    const size_t largest = robustness::StopTrackingAllocations();
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("larger than 8192"), std::string::npos) << error;
    EXPECT_TRUE(image.rgba.empty());
    EXPECT_LT(largest, kBound) << "bytes in one allocation";
  }
}

TEST(PictureLimits, PicturesOfExactly8192PixelsASideAreRead) {
  for (const Bytes& file : {Tga(8192, 1), Tga(1, 8192)}) {
    img::Image image;
    std::string error;
    ASSERT_TRUE(img::DecodeImage(file.data(), file.size(), image, error)) << error;
    EXPECT_EQ(size_t{static_cast<size_t>(image.width) * image.height}, 8192u);
    EXPECT_EQ(image.rgba[0], 90);
  }
}

}  // namespace
