// The triangle batch (append triangles, draw them with one call) and the rain particles drawn through
// it. Render states and transforms are the caller's; the batch sets only the stage-0 texture, the
// stream source and the vertex format.
#include "show/rain_batch.h"

#include <algorithm>
#include <cstring>

#include "platform/math/crt_random.h"

namespace {

// Vertices the batch can hold: kBatchVertices, or fewer if the buffer is smaller than asked for.
int BatchRoom(const gpu::VertexBuffer* vb) {
  if (vb == nullptr) return 0;
  const uint32_t held = vb->Size() / rain::kBatchStride;
  return static_cast<int>(std::min<uint32_t>(held, static_cast<uint32_t>(kBatchVertices)));
}

// The write address of the next `n` vertices, or null when they do not fit (the append is then
// dropped whole). The buffer is locked over its whole length at the first append of a batch and stays
// locked until the batch is drawn.
uint8_t* ReserveBatch(DemoApp& app, int n) {
  const int room = BatchRoom(app.batchVertexBuffer.get());
  if (app.batchVertexCount < 0 || app.batchVertexCount > room - n) return nullptr;
  if (app.batchWrite == nullptr) {
    uint8_t* data = nullptr;
    if (app.batchVertexBuffer->Lock(0, 0, &data, 0) != gpu::S_OK || data == nullptr) return nullptr;
    app.batchWrite = data;
  }
  return app.batchWrite + static_cast<size_t>(app.batchVertexCount) * rain::kBatchStride;
}

void PutVertex(uint8_t* at, int index, float x, float y, float z, uint32_t colour, float u, float v) {
  const QuadVertex vertex{x, y, z, colour, u, v};
  std::memcpy(at + static_cast<size_t>(index) * rain::kBatchStride, &vertex, sizeof vertex);
}

void DrawPending(DemoApp& app, gpu::Texture* texture) {
  app.device.SetTexture(0, texture);
  gpu::VertexBuffer* vb = app.batchVertexBuffer.get();
  if (app.batchWrite != nullptr) {
    vb->Unlock();
    app.batchWrite = nullptr;
  }
  if (vb != nullptr) {
    app.device.SetStreamSource(0, vb, rain::kBatchStride);
    app.device.SetVertexShader(rain::kBatchFvf);
    const int pending = std::max(app.batchVertexCount, 0);
    app.device.DrawPrimitive(gpu::PT_TRIANGLELIST, 0, static_cast<uint32_t>(pending / 3));
  }
  app.batchVertexCount = 0;
}

int ParticleTableSize(const DemoApp& app) {
  return static_cast<int>(std::min<size_t>(app.particles.size(), static_cast<size_t>(kParticles)));
}

}  // namespace

void DemoApp::AddBatchTriangle(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3,
                               float z3) {
  uint8_t* at = ReserveBatch(*this, 3);
  if (at == nullptr) return;
  PutVertex(at, 0, x1, y1, z1, rain::kTriangleColour, 0, 0);
  PutVertex(at, 1, x2, y2, z2, rain::kTriangleColour, 0, 0);
  PutVertex(at, 2, x3, y3, z3, rain::kTriangleColour, 0, 0);
  batchVertexCount += 3;
}

void DemoApp::AddBatchQuad(const float p1[3], const float p2[3], const float p3[3], const float p4[3],
                           const float uv1[2], const float uv2[2], const float uv3[2], const float uv4[2]) {
  uint8_t* at = ReserveBatch(*this, 6);
  if (at == nullptr) return;
  // Triangles (p2, p4, p3) and (p2, p3, p1), each corner with its own texture coordinates.
  const float* corners[6] = {p2, p4, p3, p2, p3, p1};
  const float* uvs[6] = {uv2, uv4, uv3, uv2, uv3, uv1};
  for (int k = 0; k < 6; ++k) {
    PutVertex(at, k, corners[k][0], corners[k][1], corners[k][2], rain::kQuadColours[k], uvs[k][0], uvs[k][1]);
  }
  batchVertexCount += 6;
}

void DemoApp::DrawBatch(int slot) {
  gpu::Texture* texture = assets.Texture(slot);
  DrawPending(*this, texture);
}

void DemoApp::DrawBatchUntextured() { DrawPending(*this, nullptr); }

void DemoApp::SpawnParticles(int first, int count, float centreX, float topY, float centreZ, float extentX,
                             float extentZ, float floorY, float size, float fallSpeed) {
  if (count <= 0) return;
  if (!rain::RangeInTable(first, count, ParticleTableSize(*this))) return;  // refused whole
  for (int i = first; i < first + count; ++i) {
    // Four numbers per particle, in this order; the fourth is drawn and not used.
    const float u1 = rain::Unit(m3d::Rand());
    const float u2 = rain::Unit(m3d::Rand());
    const float u3 = rain::Unit(m3d::Rand());
    (void)m3d::Rand();

    Particle& p = particles[static_cast<size_t>(i)];
    p.x = u1 * extentX * 2.0f + centreX - extentX;
    p.y = topY;
    p.z = u2 * extentZ * 2.0f + centreZ - extentZ;
    p.vx = 0.0f;
    p.vy = -((u3 * 0.5f + 1.0f) * fallSpeed);
    p.vz = rain::kDriftZ;
    p.size = size;
    p.centreX = centreX;
    p.topY = topY;
    p.centreZ = centreZ;
    p.extentX = extentX;
    p.extentZ = extentZ;
    p.floorY = floorY;
    p.fallSpeed = fallSpeed;
  }
}

void DemoApp::UpdateParticles(int first, int count, float step) {
  if (count > 0 && !rain::RangeInTable(first, count, ParticleTableSize(*this))) return;  // refused whole
  for (int i = first; i < first + count; ++i) {
    Particle& p = particles[static_cast<size_t>(i)];
    // The step is used as given: Scene 8 passes the show time, so the rain speeds up as the show goes.
    p.x += step * p.vx * 0.01f;
    p.y += step * p.vy * 0.01f;
    p.z += step * p.vz * 0.01f;
    // Strictly below the floor: a particle exactly at its floor is kept.
    if (p.floorY > p.y) {
      SpawnParticles(i, 1, p.centreX, p.topY, p.centreZ, p.extentX, p.extentZ, p.floorY, p.size, p.fallSpeed);
    }
    const float s = p.size;
    const float w = s * rain::kStreakWidth;
    AddBatchTriangle(p.x - w, p.y - s, p.z + w, p.x, p.y + 30.0f * s, p.z + s, p.x + w, p.y - s, p.z + w);
  }
  DrawBatchUntextured();
}
