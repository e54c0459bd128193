// The vertex layouts the toolkit draws with, and their flexible vertex formats.
#pragma once

#include <cstdint>

#include "platform/gpu/device.h"

// Quad vertex: position, diffuse ARGB, one texture coordinate pair (layout 0x142, 24 bytes). The
// toolkit's square and the triangle batch use it.
struct QuadVertex {
  float x, y, z;
  uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(QuadVertex) == 24);
inline constexpr uint32_t kQuadFvf = gpu::FVF_XYZ | gpu::FVF_DIFFUSE | gpu::FVF_TEX1;  // 0x142

// Pre-transformed screen vertex: pixels, depth, reciprocal w, diffuse ARGB (layout 0x44, 20 bytes).
struct ScreenVertex {
  float x, y, z, rhw;
  uint32_t diffuse;
};
static_assert(sizeof(ScreenVertex) == 20);
inline constexpr uint32_t kScreenFvf = gpu::FVF_XYZRHW | gpu::FVF_DIFFUSE;  // 0x44

// One corner of a glyph quad (layout 0x112, 32 bytes): z is always 0, the normal always (0, 0, -1).
struct TextVertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};
static_assert(sizeof(TextVertex) == 32);
inline constexpr uint32_t kTextFvf = gpu::FVF_XYZ | gpu::FVF_NORMAL | gpu::FVF_TEX1;  // 0x112
