// The triangle batch (append triangles, draw them with one call).
#include "render/triangle_batch.h"

#include <algorithm>
#include <cstring>

#include "assets/asset_store.h"
#include "render/toolkit.h"
#include "render/vertex_layouts.h"

namespace {

constexpr uint32_t kBatchStride = sizeof(QuadVertex);

// Vertices the batch can hold: kBatchVertices, or fewer if the buffer is smaller than asked for.
int BatchRoom(const gpu::VertexBuffer* vb) {
  if (vb == nullptr) return 0;
  const uint32_t held = vb->Size() / kBatchStride;
  return static_cast<int>(std::min<uint32_t>(held, static_cast<uint32_t>(kBatchVertices)));
}

void PutVertex(uint8_t* at, int index, float x, float y, float z, uint32_t colour, float u, float v) {
  const QuadVertex vertex{x, y, z, colour, u, v};
  std::memcpy(at + static_cast<size_t>(index) * kBatchStride, &vertex, sizeof vertex);
}

}  // namespace

TriangleBatch::~TriangleBatch() = default;

void TriangleBatch::CreateBuffer(uint32_t vertices) {
  ReleaseBuffer();
  device_.CreateVertexBuffer(vertices * kBatchStride, 0, kQuadFvf, gpu::POOL_DEFAULT, &batchVertexBuffer);
}

void TriangleBatch::ReleaseBuffer() {
  if (batchWrite != nullptr && batchVertexBuffer) batchVertexBuffer->Unlock();
  batchWrite = nullptr;
  batchVertexCount = 0;
  batchVertexBuffer.reset();
}

// The write address of the next `n` vertices, or null when they do not fit (the append is then
// dropped whole). The buffer is locked over its whole length at the first append of a batch and stays
// locked until the batch is drawn.
uint8_t* TriangleBatch::Reserve(int n) {
  const int room = BatchRoom(batchVertexBuffer.get());
  if (batchVertexCount < 0 || batchVertexCount > room - n) return nullptr;
  if (batchWrite == nullptr) {
    uint8_t* data = nullptr;
    if (batchVertexBuffer->Lock(0, 0, &data, 0) != gpu::S_OK || data == nullptr) return nullptr;
    batchWrite = data;
  }
  return batchWrite + static_cast<size_t>(batchVertexCount) * kBatchStride;
}

void TriangleBatch::AddBatchTriangle(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3,
                                     float z3) {
  uint8_t* at = Reserve(3);
  if (at == nullptr) return;
  PutVertex(at, 0, x1, y1, z1, kBatchTriangleColour, 0, 0);
  PutVertex(at, 1, x2, y2, z2, kBatchTriangleColour, 0, 0);
  PutVertex(at, 2, x3, y3, z3, kBatchTriangleColour, 0, 0);
  batchVertexCount += 3;
}

void TriangleBatch::AddBatchQuad(const float p1[3], const float p2[3], const float p3[3], const float p4[3],
                                 const float uv1[2], const float uv2[2], const float uv3[2], const float uv4[2]) {
  uint8_t* at = Reserve(6);
  if (at == nullptr) return;
  const float* corners[6] = {p2, p4, p3, p2, p3, p1};
  const float* uvs[6] = {uv2, uv4, uv3, uv2, uv3, uv1};
  for (int k = 0; k < 6; ++k) {
    PutVertex(at, k, corners[k][0], corners[k][1], corners[k][2], kBatchQuadColours[k], uvs[k][0], uvs[k][1]);
  }
  batchVertexCount += 6;
}

void TriangleBatch::Draw(gpu::Texture* texture) {
  device_.SetTexture(0, texture);
  gpu::VertexBuffer* vb = batchVertexBuffer.get();
  if (batchWrite != nullptr) {
    vb->Unlock();
    batchWrite = nullptr;
  }
  if (vb != nullptr) {
    device_.SetStreamSource(0, vb, kBatchStride);
    device_.SetVertexShader(kQuadFvf);
    const int pending = std::max(batchVertexCount, 0);
    device_.DrawPrimitive(gpu::PT_TRIANGLELIST, 0, static_cast<uint32_t>(pending / 3));
  }
  batchVertexCount = 0;
}

// The toolkit's batch operations: its one batch, drawn with a texture of the asset store.

void Toolkit::AddBatchTriangle(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3,
                               float z3) {
  batch_.AddBatchTriangle(x1, y1, z1, x2, y2, z2, x3, y3, z3);
}

void Toolkit::AddBatchQuad(const float p1[3], const float p2[3], const float p3[3], const float p4[3],
                           const float uv1[2], const float uv2[2], const float uv3[2], const float uv4[2]) {
  batch_.AddBatchQuad(p1, p2, p3, p4, uv1, uv2, uv3, uv4);
}

void Toolkit::DrawBatch(int slot) { batch_.Draw(assets_.Texture(slot)); }

void Toolkit::DrawBatchUntextured() { batch_.Draw(nullptr); }
