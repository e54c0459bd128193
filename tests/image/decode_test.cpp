// Decoding good and bad picture files. Good files are checked texel by texel against the
// colours they were written with; bad files must fail with a reason and leave no picture.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include "fixtures.h"
#include "platform/image/image.h"

namespace {

using fixtures::Bytes;
using fixtures::JpegKind;

struct Probe {
  int x, y;
  uint8_t r, g, b, a;
};

// ---------------------------------------------------------------------------------------
// TGA files, written byte by byte.

Bytes TgaHeader(uint8_t idLength, uint8_t colourMapType, uint8_t imageType,
                uint16_t colourMapLength, uint8_t colourMapBits, uint16_t width,
                uint16_t height, uint8_t pixelBits, uint8_t descriptor) {
  return {idLength,
          colourMapType,
          imageType,
          0,
          0,  // first colour map entry
          static_cast<uint8_t>(colourMapLength),
          static_cast<uint8_t>(colourMapLength >> 8),
          colourMapBits,
          0,
          0,
          0,
          0,  // x and y origin
          static_cast<uint8_t>(width),
          static_cast<uint8_t>(width >> 8),
          static_cast<uint8_t>(height),
          static_cast<uint8_t>(height >> 8),
          pixelBits,
          descriptor};
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// 2x2, uncompressed, 24 bits, rows stored bottom row first (descriptor bit 5 clear).
// Picture: red green / blue white.
Bytes TgaRaw24BottomUp() {
  return Concat(TgaHeader(0, 0, 2, 0, 0, 2, 2, 24, 0x00),
                {0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF,    // bottom row: blue, white (BGR)
                 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00});  // top row: red, green
}

// 2x2, uncompressed, 32 bits, top row first (bit 5 set, 8 alpha bits).
Bytes TgaRaw32TopDown() {
  return Concat(TgaHeader(0, 0, 2, 0, 0, 2, 2, 32, 0x28),
                {0x00, 0x00, 0xFF, 0x80, 0x00, 0xFF, 0x00, 0xFF,    // red a=128, green a=255
                 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x40});  // blue a=0, white a=64
}

// 3x2, RLE, 24 bits, bottom-up. Picture: white white green / blue blue white.
// In file order: blue blue white | white white green; the white run crosses the row end.
Bytes TgaRle24BottomUp() {
  return Concat(TgaHeader(0, 0, 10, 0, 0, 3, 2, 24, 0x00),
                {0x81, 0xFF, 0x00, 0x00,     // run of 2 blue
                 0x82, 0xFF, 0xFF, 0xFF,     // run of 3 white
                 0x00, 0x00, 0xFF, 0x00});   // 1 raw green
}

// 2x1, RLE, 32 bits, top-down, with a 3-byte id field and a 2-entry 24-bit colour map that
// must both be skipped. Picture: red a=16, green a=32.
Bytes TgaRle32WithIdAndColourMap() {
  return Concat(TgaHeader(3, 1, 10, 2, 24, 2, 1, 32, 0x28),
                {'i', 'd', '!',                      // id field
                 1, 2, 3, 4, 5, 6,                   // colour map, ignored
                 0x01, 0x00, 0x00, 0xFF, 0x10,       // raw packet of 2
                 0x00, 0xFF, 0x00, 0x20});
}

// 2x1, uncompressed, 24 bits, right-to-left (bit 4): stored red, green; shown green, red.
// Followed by a TGA 2.0 footer, which is not picture data.
Bytes TgaRightToLeftWithFooter() {
  Bytes file = Concat(TgaHeader(0, 0, 2, 0, 0, 2, 1, 24, 0x30),
                      {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00});
  const char footer[] = "\0\0\0\0\0\0\0\0TRUEVISION-XFILE.";
  return Concat(file, Bytes(footer, footer + sizeof footer));
}

// ---------------------------------------------------------------------------------------
// PNG and JPEG files, written with the codec libraries.

// 3x2 RGBA: red a=255, green a=128, blue a=0 / white a=64, black a=200, grey a=10.
const Bytes kPngRgbaPixels = {255, 0,   0,   255, 0,   255, 0,   128, 0,   0,   255, 0,
                              255, 255, 255, 64,  0,   0,   0,   200, 100, 100, 100, 10};

Bytes PngRgba() { return fixtures::EncodePng(3, 2, PNG_FORMAT_RGBA, kPngRgbaPixels); }

Bytes PngRgb() {
  return fixtures::EncodePng(3, 2, PNG_FORMAT_RGB,
                             {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 100,
                              100, 100});
}

Bytes PngGrey() { return fixtures::EncodePng(3, 1, PNG_FORMAT_GRAY, {0, 77, 255}); }

// Palette with transparency (PLTE + tRNS): entries red a=255, blue a=99, white a=0.
Bytes PngPaletteWithTransparency() {
  return fixtures::EncodePng(2, 2, PNG_FORMAT_RGBA_COLORMAP, {0, 1, 2, 0},
                             {255, 0, 0, 255, 0, 0, 255, 99, 255, 255, 255, 0});
}

Bytes PngPaletteOpaque() {
  return fixtures::EncodePng(2, 1, PNG_FORMAT_RGB_COLORMAP, {1, 0}, {10, 20, 30, 40, 50, 60});
}

// 16x16 picture of four flat 8x8 quadrants: red, green / blue, grey 128.
const uint8_t kQuadrantColours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {128, 128, 128}};

int QuadrantOf(int x, int y) { return (y >= 8 ? 2 : 0) + (x >= 8 ? 1 : 0); }

Bytes QuadrantPixels(int components) {
  Bytes pixels;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const uint8_t* rgb = kQuadrantColours[QuadrantOf(x, y)];
      if (components == 1) {
        pixels.push_back(rgb[0]);  // grey picture: the red channel as the grey level
      } else if (components == 3) {
        pixels.insert(pixels.end(), rgb, rgb + 3);
      } else {
        // Adobe CMYK stores 255 - ink. The primaries use no black ink, so the stored
        // C, M, Y are R, G, B themselves; grey uses black ink only, so it is stored as
        // no cyan, magenta or yellow and K = the grey level.
        const bool grey = rgb[0] == rgb[1] && rgb[1] == rgb[2];
        if (grey) {
          pixels.insert(pixels.end(), {255, 255, 255, rgb[0]});
        } else {
          pixels.insert(pixels.end(), {rgb[0], rgb[1], rgb[2], 255});
        }
      }
    }
  }
  return pixels;
}

Bytes QuadrantJpeg(JpegKind kind) {
  return fixtures::EncodeJpeg(16, 16, 3, QuadrantPixels(3), kind);
}

// Quadrant centres, where subsampled chroma is not blended with the neighbours.
std::vector<Probe> QuadrantProbes(bool greyFromRed) {
  std::vector<Probe> probes;
  for (int q = 0; q < 4; ++q) {
    for (int dy = 3; dy <= 4; ++dy) {
      for (int dx = 3; dx <= 4; ++dx) {
        const uint8_t* c = kQuadrantColours[q];
        const int x = (q % 2) * 8 + dx;
        const int y = (q / 2) * 8 + dy;
        if (greyFromRed) {
          probes.push_back({x, y, c[0], c[0], c[0], 255});
        } else {
          probes.push_back({x, y, c[0], c[1], c[2], 255});
        }
      }
    }
  }
  return probes;
}

// ---------------------------------------------------------------------------------------

struct GoodCase {
  const char* name;
  Bytes file;
  int width;
  int height;
  bool hasAlpha;
  std::vector<Probe> probes;  // for lossless files: every texel
  int tolerance;
};

std::vector<GoodCase> GoodCases() {
  const uint8_t o = 255;  // opaque
  return {
      {"tga raw 24 bottom-up", TgaRaw24BottomUp(), 2, 2, false,
       {{0, 0, 255, 0, 0, o}, {1, 0, 0, 255, 0, o}, {0, 1, 0, 0, 255, o},
        {1, 1, 255, 255, 255, o}}, 0},
      {"tga raw 32 top-down", TgaRaw32TopDown(), 2, 2, true,
       {{0, 0, 255, 0, 0, 128}, {1, 0, 0, 255, 0, 255}, {0, 1, 0, 0, 255, 0},
        {1, 1, 255, 255, 255, 64}}, 0},
      {"tga rle 24 run across rows", TgaRle24BottomUp(), 3, 2, false,
       {{0, 0, 255, 255, 255, o}, {1, 0, 255, 255, 255, o}, {2, 0, 0, 255, 0, o},
        {0, 1, 0, 0, 255, o}, {1, 1, 0, 0, 255, o}, {2, 1, 255, 255, 255, o}}, 0},
      {"tga rle 32 with id field and colour map", TgaRle32WithIdAndColourMap(), 2, 1, true,
       {{0, 0, 255, 0, 0, 16}, {1, 0, 0, 255, 0, 32}}, 0},
      {"tga right-to-left with footer", TgaRightToLeftWithFooter(), 2, 1, false,
       {{0, 0, 0, 255, 0, o}, {1, 0, 255, 0, 0, o}}, 0},
      {"png rgba", PngRgba(), 3, 2, true,
       {{0, 0, 255, 0, 0, 255}, {1, 0, 0, 255, 0, 128}, {2, 0, 0, 0, 255, 0},
        {0, 1, 255, 255, 255, 64}, {1, 1, 0, 0, 0, 200}, {2, 1, 100, 100, 100, 10}}, 0},
      {"png rgb", PngRgb(), 3, 2, false,
       {{0, 0, 255, 0, 0, o}, {1, 0, 0, 255, 0, o}, {2, 0, 0, 0, 255, o},
        {0, 1, 255, 255, 255, o}, {1, 1, 0, 0, 0, o}, {2, 1, 100, 100, 100, o}}, 0},
      {"png grey", PngGrey(), 3, 1, false,
       {{0, 0, 0, 0, 0, o}, {1, 0, 77, 77, 77, o}, {2, 0, 255, 255, 255, o}}, 0},
      {"png palette with tRNS", PngPaletteWithTransparency(), 2, 2, true,
       {{0, 0, 255, 0, 0, 255}, {1, 0, 0, 0, 255, 99}, {0, 1, 255, 255, 255, 0},
        {1, 1, 255, 0, 0, 255}}, 0},
      {"png palette opaque", PngPaletteOpaque(), 2, 1, false,
       {{0, 0, 40, 50, 60, o}, {1, 0, 10, 20, 30, o}}, 0},
      {"jpeg baseline 4:2:0", QuadrantJpeg(JpegKind::Baseline), 16, 16, false,
       QuadrantProbes(false), 8},
      {"jpeg progressive", QuadrantJpeg(JpegKind::Progressive), 16, 16, false,
       QuadrantProbes(false), 8},
      {"jpeg greyscale", fixtures::EncodeJpeg(16, 16, 1, QuadrantPixels(1), JpegKind::Baseline),
       16, 16, false, QuadrantProbes(true), 4},
      {"jpeg adobe cmyk", fixtures::EncodeJpeg(16, 16, 4, QuadrantPixels(4), JpegKind::Baseline),
       16, 16, false, QuadrantProbes(false), 8},
  };
}

TEST(DecodeImage, GoodFilesGiveTheirTexels) {
  for (const GoodCase& c : GoodCases()) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.file.empty()) << "fixture could not be written";
    img::Image image;
    std::string error;
    ASSERT_TRUE(img::DecodeImage(c.file.data(), c.file.size(), image, error)) << error;
    EXPECT_TRUE(error.empty());
    ASSERT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, c.height);
    EXPECT_EQ(image.hasAlpha, c.hasAlpha);
    ASSERT_EQ(image.rgba.size(), static_cast<size_t>(c.width * c.height * 4));
    for (const Probe& p : c.probes) {
      const uint8_t* t = image.rgba.data() + (static_cast<size_t>(p.y) * c.width + p.x) * 4;
      SCOPED_TRACE("texel " + std::to_string(p.x) + "," + std::to_string(p.y));
      EXPECT_NEAR(t[0], p.r, c.tolerance);
      EXPECT_NEAR(t[1], p.g, c.tolerance);
      EXPECT_NEAR(t[2], p.b, c.tolerance);
      EXPECT_EQ(t[3], p.a);  // alpha is never lossy
    }
  }
}

// ---------------------------------------------------------------------------------------
// Bad files.

Bytes PatchedJpegSize(uint16_t width, uint16_t height) {
  Bytes jpeg = QuadrantJpeg(JpegKind::Baseline);
  const size_t sof = fixtures::FindJpegMarker(jpeg, 0xC0);
  if (sof == std::string::npos) return {};
  // FF C0, length (2), precision (1), height (2), width (2)
  fixtures::PutBigEndian16(jpeg, sof + 5, height);
  fixtures::PutBigEndian16(jpeg, sof + 7, width);
  return jpeg;
}

Bytes PatchedPngSize(uint32_t width, uint32_t height) {
  Bytes png = PngRgba();
  const size_t ihdr = fixtures::FindPngChunk(png, "IHDR");
  if (ihdr == std::string::npos) return {};
  fixtures::PutBigEndian32(png, ihdr + 8, width);
  fixtures::PutBigEndian32(png, ihdr + 12, height);
  fixtures::FixPngChunkCrc(png, ihdr);
  return png;
}

Bytes PngWithDamagedIdat() {
  Bytes png = PngRgba();
  const size_t idat = fixtures::FindPngChunk(png, "IDAT");
  if (idat == std::string::npos) return {};
  png[idat + 8] ^= 0x01;  // first data byte, in the zlib header; the CRC no longer matches
  return png;
}

Bytes PngWithWrongIdatCrc() {
  Bytes png = PngRgba();
  const size_t idat = fixtures::FindPngChunk(png, "IDAT");
  if (idat == std::string::npos) return {};
  const size_t length = (size_t{png[idat + 2]} << 8) | png[idat + 3];  // small chunk
  png[idat + 8 + length] ^= 0x01;  // data intact, CRC wrong
  return png;
}

Bytes PngWithWrongSignature() {
  Bytes png = PngRgba();
  png[3] = 'X';
  return png;
}

Bytes JpegWithManyScans() {
  int scans = 0;
  Bytes jpeg = fixtures::EncodeJpegWithManyScans(&scans);
  return scans > 1000 ? jpeg : Bytes{};
}

struct BadCase {
  const char* name;
  Bytes file;
  const char* errorMentions;
};

std::vector<BadCase> BadCases() {
  const std::string text = "this is not a picture\n";
  return {
      {"empty", {}, "empty"},
      {"text file", Bytes(text.begin(), text.end()), "not a picture of any known kind"},
      {"random bytes", {0x3a, 0x9f, 0x11, 0x42, 0x07, 0xee, 0x5d, 0x90, 0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde,
                        0xf0, 0x01, 0x23, 0x45, 0x67},
       "not a picture of any known kind"},
      {"png signature damaged", PngWithWrongSignature(), "not a picture of any known kind"},
      {"only a JPEG start marker", {0xFF, 0xD8}, "JPEG"},
      {"jpeg 65000x65000", PatchedJpegSize(65000, 65000), "larger than 8192"},
      {"jpeg 8193 wide", PatchedJpegSize(8193, 16), "larger than 8192"},
      {"jpeg zero height", PatchedJpegSize(16, 0), "JPEG"},
      {"jpeg with more than 1000 scans", JpegWithManyScans(), "scans"},
      {"png 100000x100000", PatchedPngSize(100000, 100000), "larger than 8192"},
      {"png zero width", PatchedPngSize(0, 2), "PNG"},
      {"png 8000x8000 in a few bytes", PatchedPngSize(8000, 8000), "declares"},
      {"png damaged IDAT data", PngWithDamagedIdat(), "PNG"},
      {"png wrong IDAT crc", PngWithWrongIdatCrc(), "PNG"},
      {"tga 65535x65535", Concat(TgaHeader(0, 0, 2, 0, 0, 65535, 65535, 24, 0), Bytes(64)),
       "larger than 8192"},
      {"tga zero width", Concat(TgaHeader(0, 0, 2, 0, 0, 0, 2, 24, 0), Bytes(12)), "zero"},
      {"tga zero height", Concat(TgaHeader(0, 0, 2, 0, 0, 2, 0, 24, 0), Bytes(12)), "zero"},
      {"tga raw 4000x4000 in 12 bytes",
       Concat(TgaHeader(0, 0, 2, 0, 0, 4000, 4000, 24, 0), Bytes(12)), "declares"},
      {"tga rle 4000x4000 in 3 packets",
       Concat(TgaHeader(0, 0, 10, 0, 0, 4000, 4000, 24, 0),
              {0xFF, 1, 2, 3, 0xFF, 1, 2, 3, 0xFF, 1, 2, 3}),
       "declares"},
      {"tga rle run past the picture",
       Concat(TgaHeader(0, 0, 10, 0, 0, 2, 2, 24, 0), {0x84, 1, 2, 3, 0, 0, 0, 0}),
       "past the end of the picture"},
      {"tga rle raw packet past the picture",
       Concat(TgaHeader(0, 0, 10, 0, 0, 2, 2, 24, 0), Concat({0x04}, Bytes(15))),
       "past the end of the picture"},
      {"tga rle raw packet past the file",
       Concat(TgaHeader(0, 0, 10, 0, 0, 2, 2, 24, 0), {0x03, 1, 2, 3, 4, 5, 6}),
       "past the end of the file"},
      {"tga rle data ends early",
       Concat(TgaHeader(0, 0, 10, 0, 0, 2, 2, 24, 0), {0x81, 1, 2, 3}), "ends after"},
      {"tga id field past the end", Concat(TgaHeader(200, 0, 2, 0, 0, 1, 1, 24, 0), Bytes(10)),
       "past the end"},
      {"tga colour map past the end",
       Concat(TgaHeader(0, 1, 2, 300, 24, 1, 1, 24, 0), Bytes(10)), "past the end"},
      {"tga colour-mapped type 1", Concat(TgaHeader(0, 1, 1, 2, 24, 1, 1, 8, 0), Bytes(7)),
       "type 1"},
      {"tga 16 bits", Concat(TgaHeader(0, 0, 2, 0, 0, 1, 1, 16, 0), Bytes(2)), "16 bits"},
  };
}

TEST(DecodeImage, BadFilesFailWithAReasonAndNoPicture) {
  for (const BadCase& c : BadCases()) {
    SCOPED_TRACE(c.name);
    img::Image image{5, 5, true, Bytes(100, 7)};  // stale contents that must go
    std::string error;
    EXPECT_FALSE(img::DecodeImage(c.file.data(), c.file.size(), image, error));
    EXPECT_NE(error.find(c.errorMentions), std::string::npos) << "error: " << error;
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_FALSE(image.hasAlpha);
    EXPECT_TRUE(image.rgba.empty());
  }
}

// Cutting a file anywhere must be noticed: no prefix of a good file decodes.
TEST(DecodeImage, EveryTruncationFails) {
  const struct {
    const char* name;
    Bytes file;
  } files[] = {
      {"jpeg baseline", QuadrantJpeg(JpegKind::Baseline)},
      {"jpeg progressive", QuadrantJpeg(JpegKind::Progressive)},
      {"png rgba", PngRgba()},
      {"png palette with tRNS", PngPaletteWithTransparency()},
      {"tga raw", TgaRaw32TopDown()},
      {"tga rle", TgaRle32WithIdAndColourMap()},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    ASSERT_FALSE(f.file.empty());
    for (size_t length = 0; length < f.file.size(); ++length) {
      img::Image image;
      std::string error;
      const bool ok = img::DecodeImage(f.file.data(), length, image, error);
      EXPECT_FALSE(ok) << "prefix of " << length << " of " << f.file.size() << " bytes decoded";
      EXPECT_FALSE(error.empty()) << "at " << length;
      EXPECT_TRUE(image.rgba.empty()) << "at " << length;
      if (ok) break;  // one report per file is enough
    }
  }
}

// Any single damaged byte gives either a whole, consistent picture or a clean failure
// (the sanitizer builds check that nothing is read or written out of bounds on the way).
TEST(DecodeImage, DamagedBytesGiveAWholePictureOrAFailure) {
  const Bytes files[] = {QuadrantJpeg(JpegKind::Baseline), QuadrantJpeg(JpegKind::Progressive),
                         PngRgba(), PngPaletteWithTransparency(), TgaRle24BottomUp(),
                         TgaRle32WithIdAndColourMap()};
  for (const Bytes& original : files) {
    ASSERT_FALSE(original.empty());
    for (size_t at = 0; at < original.size(); ++at) {
      for (const uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
        Bytes file = original;
        file[at] ^= flip;
        img::Image image;
        std::string error;
        if (img::DecodeImage(file.data(), file.size(), image, error)) {
          ASSERT_GT(image.width, 0);
          ASSERT_GT(image.height, 0);
          ASSERT_EQ(image.rgba.size(), static_cast<size_t>(image.width) * image.height * 4);
        } else {
          ASSERT_FALSE(error.empty()) << "byte " << at;
          ASSERT_TRUE(image.rgba.empty()) << "byte " << at;
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// Loading from files.

class LoadImageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("brindle-image-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  std::string PathOf(const char* name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

TEST_F(LoadImageFileTest, ReadsAndDecodesAFile) {
  const std::string path = PathOf("zorb1.tga");
  ASSERT_TRUE(fixtures::WriteFile(path, TgaRaw24BottomUp()));
  img::Image image;
  std::string error;
  ASSERT_TRUE(img::LoadImageFile(path, image, error)) << error;
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.rgba[0], 255);  // top-left red
}

TEST_F(LoadImageFileTest, FailuresNameTheFile) {
  const std::string corrupt = PathOf("bruit.png");
  ASSERT_TRUE(fixtures::WriteFile(corrupt, PngWithDamagedIdat()));
  const std::string missing = PathOf("missing.jpg");
  const std::string directory = dir_.string();
  for (const std::string& path : {corrupt, missing, directory}) {
    SCOPED_TRACE(path);
    img::Image image{1, 1, false, Bytes(4, 1)};
    std::string error;
    EXPECT_FALSE(img::LoadImageFile(path, image, error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_TRUE(image.rgba.empty());
  }
}

TEST_F(LoadImageFileTest, RefusesFilesOverTheSizeLimit) {
  const std::string path = PathOf("huge.tga");
  ASSERT_TRUE(fixtures::WriteFile(path, TgaRaw24BottomUp()));
  // Sparse: costs no disk space, but the reader has to stop at the limit.
  std::filesystem::resize_file(path, img::kMaxFileBytes + 1);
  img::Image image;
  std::string error;
  EXPECT_FALSE(img::LoadImageFile(path, image, error));
  EXPECT_NE(error.find("larger than"), std::string::npos) << error;
  EXPECT_TRUE(image.rgba.empty());
}

}  // namespace
