/*
 * Makes the test pictures and edits their bytes. The encoders run libpng and libjpeg into memory
 * and hand back the finished file as a vector. Both JPEG builders set up their own compressor and
 * then share one routine that feeds the rows and tears it down. The patch helpers work on such a
 * vector in place: a finder gives an offset, a big-endian writer overwrites a field there, and for
 * PNG the chunk's CRC is then recomputed so that only the edited field is wrong.
 */
#include "fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace fixtures {

Bytes EncodePng(int width, int height, uint32_t format, const Bytes& pixels,
                const Bytes& colormap) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = format;
  const void* map = nullptr;
  if (format & PNG_FORMAT_FLAG_COLORMAP) {
    // A palette entry has one byte per channel in these 8-bit formats, so 12 colormap bytes with
    // PNG_FORMAT_RGBA_COLORMAP make 3 entries.
    const size_t entryBytes = PNG_IMAGE_SAMPLE_CHANNELS(format & ~PNG_FORMAT_FLAG_COLORMAP);
    image.colormap_entries = static_cast<png_uint_32>(colormap.size() / entryBytes);
    map = colormap.data();
  }
  png_alloc_size_t size = 0;
  // With a null buffer libpng only reports the size needed; the second call writes. Row stride 0
  // means tightly packed rows, top first.
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, map)) return {};
  Bytes out(size);
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, map)) return {};
  out.resize(size);
  return out;
}

namespace {

// jpeg_mem_dest keeps the addresses of both fields and allocates the buffer with malloc, so this
// object must stay in place during compression and free the buffer afterwards.
struct JpegOutput {
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  ~JpegOutput() { std::free(buffer); }
};

// Expects a fully configured cinfo and destroys it. The output fields are final only after
// jpeg_finish_compress, hence the copy comes after it.
Bytes Compress(jpeg_compress_struct& cinfo, JpegOutput& output, int width, int components,
               const Bytes& pixels) {
  jpeg_start_compress(&cinfo, TRUE);
  const size_t stride = static_cast<size_t>(width) * components;
  while (cinfo.next_scanline < cinfo.image_height) {
    // jpeg_write_scanlines advances next_scanline, which both selects the row and ends the loop.
    // The cast is needed because JSAMPROW is not const.
    JSAMPROW row = const_cast<uint8_t*>(pixels.data()) + cinfo.next_scanline * stride;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  Bytes out(output.buffer, output.buffer + output.size);
  jpeg_destroy_compress(&cinfo);
  return out;
}

}  // namespace

Bytes EncodeJpeg(int width, int height, int components, const Bytes& pixels, JpegKind kind,
                 int quality) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  JpegOutput output;
  jpeg_mem_dest(&cinfo, &output.buffer, &output.size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  // Must be set before jpeg_set_defaults, which derives the stored colour space and sampling from
  // it.
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  // Comes after the defaults, which would reset the scan script to none.
  if (kind == JpegKind::Progressive) jpeg_simple_progression(&cinfo);
  return Compress(cinfo, output, width, components, pixels);
}

// One DC scan plus 3 components x 63 coefficients x 11 scans gives 2080 scans.
Bytes EncodeJpegWithManyScans(int* scanCount) {
  constexpr int kSide = 8;
  constexpr int kComponents = 3;
  constexpr int kMaxBit = 10;  // the largest successive-approximation shift allowed
  std::vector<jpeg_scan_info> scans;  // must outlive the compression below
  jpeg_scan_info dc{};
  dc.comps_in_scan = kComponents;
  for (int c = 0; c < kComponents; ++c) dc.component_index[c] = c;
  // The DC scan leads because a component's AC scans may not precede its DC scan. It may hold all
  // components; an AC scan holds just one.
  scans.push_back(dc);  // Ss = Se = Ah = Al = 0
  for (int c = 0; c < kComponents; ++c) {
    for (int k = 1; k <= 63; ++k) {
      jpeg_scan_info first{};
      first.comps_in_scan = 1;
      first.component_index[0] = c;
      first.Ss = first.Se = k;
      first.Ah = 0;
      first.Al = kMaxBit;
      scans.push_back(first);
      // Each refinement adds one bit, so its Ah must equal the previous scan's Al: 0/10 first,
      // then 10/9, 9/8, down to 1/0.
      for (int al = kMaxBit - 1; al >= 0; --al) {
        jpeg_scan_info refine = first;
        refine.Ah = al + 1;
        refine.Al = al;
        scans.push_back(refine);
      }
    }
  }
  *scanCount = static_cast<int>(scans.size());

  Bytes pixels(kSide * kSide * kComponents);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37);

  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  JpegOutput output;
  jpeg_mem_dest(&cinfo, &output.buffer, &output.size);
  cinfo.image_width = kSide;
  cinfo.image_height = kSide;
  cinfo.input_components = kComponents;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  cinfo.scan_info = scans.data();
  cinfo.num_scans = static_cast<int>(scans.size());
  return Compress(cinfo, output, kSide, kComponents, pixels);
}

size_t FindPngChunk(const Bytes& png, const char type[4]) {
  // Skips the 8-byte signature. Each chunk adds 12 bytes to its data for length, type and CRC, so
  // IHDR at 8 with 13 data bytes puts the next chunk at 33.
  size_t pos = 8;
  while (pos + 12 <= png.size()) {
    const uint32_t length = (uint32_t{png[pos]} << 24) | (uint32_t{png[pos + 1]} << 16) |
                            (uint32_t{png[pos + 2]} << 8) | png[pos + 3];
    if (std::memcmp(png.data() + pos + 4, type, 4) == 0) return pos;
    pos += 12 + static_cast<size_t>(length);
  }
  return std::string::npos;
}

void FixPngChunkCrc(Bytes& png, size_t offset) {
  const uint32_t length = (uint32_t{png[offset]} << 24) | (uint32_t{png[offset + 1]} << 16) |
                          (uint32_t{png[offset + 2]} << 8) | png[offset + 3];
  // The CRC covers type and data but not the length field. For IHDR at 8 it is stored at 8 + 8 +
  // 13 = 29.
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), png.data() + offset + 4, 4 + length);
  PutBigEndian32(png, offset + 8 + length, static_cast<uint32_t>(crc));
}

size_t FindJpegMarker(const Bytes& jpeg, uint8_t marker) {
  for (size_t i = 0; i + 1 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == marker) return i;
  }
  return std::string::npos;
}

void PutBigEndian16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v >> 8);
  b[at + 1] = static_cast<uint8_t>(v);
}

// Overwrites four existing bytes without growing the vector; 100000 becomes 00 01 86 A0.
void PutBigEndian32(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v >> 24);
  b[at + 1] = static_cast<uint8_t>(v >> 16);
  b[at + 2] = static_cast<uint8_t>(v >> 8);
  b[at + 3] = static_cast<uint8_t>(v);
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that the file is closed even after a short write, and because buffered
  // data may fail only then.
  return std::fclose(f) == 0 && ok;
}

}  // namespace fixtures
