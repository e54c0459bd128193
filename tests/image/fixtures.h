// Picture files made on the spot for the decoder tests: PNG and JPEG through the codec
// libraries' encoders, plus byte-level patching helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

// png_image formats, e.g. PNG_FORMAT_RGBA; `pixels` in that format, rows top first.
// For colour-mapped formats `pixels` are palette indices and `colormap` is given.
Bytes EncodePng(int width, int height, uint32_t format, const Bytes& pixels,
                const Bytes& colormap = {});

enum class JpegKind { Baseline, Progressive };
// components 1 (grey), 3 (RGB input, stored YCbCr 4:2:0) or 4 (CMYK, stored with an
// Adobe marker, so the bytes are Adobe's inverted ink values).
Bytes EncodeJpeg(int width, int height, int components, const Bytes& pixels, JpegKind kind,
                 int quality = 100);
// A valid progressive JPEG made of more than 2000 scans (every AC coefficient of every
// component refined bit by bit).
Bytes EncodeJpegWithManyScans(int* scanCount);

// Position of the first PNG chunk of the given type (its length field), or npos.
size_t FindPngChunk(const Bytes& png, const char type[4]);
// Recomputes the CRC of the chunk starting at `offset`.
void FixPngChunkCrc(Bytes& png, size_t offset);
// Position of the first JPEG marker FF <marker>, or npos.
size_t FindJpegMarker(const Bytes& jpeg, uint8_t marker);

void PutBigEndian16(Bytes& b, size_t at, uint16_t v);
void PutBigEndian32(Bytes& b, size_t at, uint32_t v);

// Writes `bytes` to `path`; false on failure.
bool WriteFile(const std::string& path, const Bytes& bytes);

}  // namespace fixtures
