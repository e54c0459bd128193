// Reading the null device's draw records, and a small mesh to draw.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "assets/asset_store.h"
#include "platform/gpu/device.h"
#include "render/vertex_layouts.h"

namespace testrecords {

inline uint32_t StateOf(const gpu::DrawRecord& d, uint32_t state) {
  return state < d.renderStates.size() ? d.renderStates[state] : 0xDEADBEEFu;
}

// Where a draw's world transform puts the object's origin.
inline m3d::Vec3 Origin(const gpu::DrawRecord& d) { return {d.world.m[3][0], d.world.m[3][1], d.world.m[3][2]}; }

// The length of the world transform's first row: the quad's horizontal scale (times 500 units).
inline float ScaleX(const gpu::DrawRecord& d) {
  const float* r = d.world.m[0];
  return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
}
inline float ScaleY(const gpu::DrawRecord& d) {
  const float* r = d.world.m[1];
  return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
}

inline bool IsQuad(const gpu::DrawRecord& d) { return d.fvf == 0x142 && d.type == gpu::PT_TRIANGLELIST; }
inline bool IsScreenRect(const gpu::DrawRecord& d) { return d.fvf == 0x44; }

// A draw of one subset of a mesh made by OneTriangleMesh: one triangle (the quads and the screen
// rectangles have two).
inline bool IsTestMeshDraw(const gpu::DrawRecord& d) {
  return d.type == gpu::PT_TRIANGLELIST && d.primitiveCount == 1;
}

// Where the draws that `is` picks stand in `draws`, in drawing order: a draw found by what it is (its
// texture, blend, transform) rather than by its place in the list.
template <typename Picks>
inline std::vector<size_t> Find(const std::vector<gpu::DrawRecord>& draws, Picks is) {
  std::vector<size_t> found;
  for (size_t i = 0; i < draws.size(); ++i) {
    if (is(draws[i])) found.push_back(i);
  }
  return found;
}

inline int CountWithTexture(const std::vector<gpu::DrawRecord>& draws, const gpu::Texture* texture) {
  int n = 0;
  for (const auto& d : draws) n += d.texture == texture ? 1 : 0;
  return n;
}

inline int CountWithFvf(const std::vector<gpu::DrawRecord>& draws, uint32_t fvf) {
  int n = 0;
  for (const auto& d : draws) n += d.fvf == fvf ? 1 : 0;
  return n;
}

inline int CountTestMeshDraws(const std::vector<gpu::DrawRecord>& draws) {
  int n = 0;
  for (const auto& d : draws) n += IsTestMeshDraw(d) ? 1 : 0;
  return n;
}

// A mesh of `subsets` one-triangle subsets, without textures.
inline MeshSlot OneTriangleMesh(gpu::Device& device, uint32_t subsets) {
  gpu::MeshGeometry g;
  const uint32_t stride = gpu::FvfStride(g.fvf);
  g.vertexCount = 3 * subsets;
  g.vertices.assign(static_cast<size_t>(stride) * g.vertexCount, 0);
  for (uint32_t v = 0; v < g.vertexCount; ++v) {
    const float pos[3] = {static_cast<float>(v % 3), static_cast<float>((v + 1) % 3), 1.0f};
    std::memcpy(&g.vertices[static_cast<size_t>(v) * stride], pos, sizeof pos);
    g.indices.push_back(v);
  }
  for (uint32_t s = 0; s < subsets; ++s) g.subsets.push_back({3 * s, 3});
  MeshSlot m;
  device.CreateMesh(g, &m.mesh);
  m.subsetTextures.resize(subsets);
  m.subsetCount = subsets;
  return m;
}

// Vertex `index` of a buffer of quad vertices (read while the buffer is not locked for appending).
inline QuadVertex ReadQuadVertex(gpu::VertexBuffer* buffer, int index) {
  uint8_t* data = nullptr;
  QuadVertex v{};
  if (buffer != nullptr && buffer->Lock(0, 0, &data, 0) == gpu::S_OK && data != nullptr) {
    std::memcpy(&v, data + static_cast<size_t>(index) * sizeof(QuadVertex), sizeof v);
    buffer->Unlock();
  }
  return v;
}

// Expects a quad vertex to hold exactly these values.
inline void ExpectVertex(const QuadVertex& v, float x, float y, float z, uint32_t colour, float u, float tv) {
  EXPECT_EQ(v.x, x);
  EXPECT_EQ(v.y, y);
  EXPECT_EQ(v.z, z);
  EXPECT_EQ(v.diffuse, colour);
  EXPECT_EQ(v.u, u);
  EXPECT_EQ(v.v, tv);
}

}  // namespace testrecords
