// Triangle batch and rain particles: constants and the pure parts of the particle rules.
//
// The batch appends vertices of the QuadVertex layout (0x142, 24 bytes) into batchVertexBuffer at
// index batchVertexCount and draws them all with one DrawPrimitive. Its room is the smaller of
// kBatchVertices and what the buffer really holds; an append that does not fit is dropped whole.
#pragma once

#include <cstdint>

#include "app/demo_app.h"

namespace rain {

constexpr uint32_t kBatchFvf = gpu::FVF_XYZ | gpu::FVF_DIFFUSE | gpu::FVF_TEX1;  // 0x142
constexpr uint32_t kBatchStride = 24;

// Colours of the appended vertices (alpha in the top byte). A triangle is white with alpha 15; a
// quad's first triangle is red, blue, green with alpha 0, its second white with alpha 15.
constexpr uint32_t kTriangleColour = 0x0FFFFFFFu;
constexpr uint32_t kQuadColours[6] = {0x00FF0000u, 0x000000FFu, 0x0000FF00u,
                                      0x0FFFFFFFu, 0x0FFFFFFFu, 0x0FFFFFFFu};

// Random value of the particle rules: (r mod 1001) * 0.001, so 0.000, 0.001, ..., 1.000.
inline float Unit(int r) { return static_cast<float>(r % 1001) * 0.001f; }

// Numbers each spawned particle takes from the shared generator: u1, u2, u3 and one unused.
constexpr int kDrawsPerSpawn = 4;

// Drift towards -z given to every spawned particle.
constexpr float kDriftZ = -0.0005f;
// Half-width of a streak's base per unit of size: the float nearest 1/15.
constexpr float kStreakWidth = 0.06666667f;

// True when first .. first + count - 1 lies inside the particle table (count > 0).
inline bool RangeInTable(int first, int count, int tableSize) {
  if (count <= 0 || first < 0) return false;
  return static_cast<int64_t>(first) + count <= tableSize;
}

}  // namespace rain
