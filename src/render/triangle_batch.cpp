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
  device_.CreateVertexBuffer(vertices * kBatchStride, 0, kQuadFvf, gpu::POOL_DEFAULT, &batchVertexBuffer_);
}

void TriangleBatch::ReleaseBuffer() {
  if (batchWrite_ != nullptr && batchVertexBuffer_) batchVertexBuffer_->Unlock();
  batchWrite_ = nullptr;
  batchVertexCount_ = 0;
  batchVertexBuffer_.reset();
}

// The write address of the next `n` vertices, or null when they do not fit (the append is then
// dropped whole). The buffer is locked over its whole length at the first append of a batch and stays
// locked until the batch is drawn.
uint8_t* TriangleBatch::Reserve(int n) {
  const int room = BatchRoom(batchVertexBuffer_.get());
  if (batchVertexCount_ < 0 || batchVertexCount_ > room - n) return nullptr;
  if (batchWrite_ == nullptr) {
    uint8_t* data = nullptr;
    if (batchVertexBuffer_->Lock(0, 0, &data, 0) != gpu::S_OK || data == nullptr) return nullptr;
    batchWrite_ = data;
  }
  return batchWrite_ + static_cast<size_t>(batchVertexCount_) * kBatchStride;
}

void TriangleBatch::AddBatchTriangle(const render::BatchTriangle& t) {
  uint8_t* at = Reserve(3);
  if (at == nullptr) return;
  PutVertex(at, 0, t.x1, t.y1, t.z1, kBatchTriangleColour, 0, 0);
  PutVertex(at, 1, t.x2, t.y2, t.z2, kBatchTriangleColour, 0, 0);
  PutVertex(at, 2, t.x3, t.y3, t.z3, kBatchTriangleColour, 0, 0);
  batchVertexCount_ += 3;
}

void TriangleBatch::AddBatchQuad(const render::BatchQuad& q) {
  uint8_t* at = Reserve(6);
  if (at == nullptr) return;
  const float* corners[6] = {q.p2, q.p4, q.p3, q.p2, q.p3, q.p1};
  const float* uvs[6] = {q.uv2, q.uv4, q.uv3, q.uv2, q.uv3, q.uv1};
  for (int k = 0; k < 6; ++k) {
    PutVertex(at, k, corners[k][0], corners[k][1], corners[k][2], kBatchQuadColours[k], uvs[k][0], uvs[k][1]);
  }
  batchVertexCount_ += 6;
}

void TriangleBatch::Draw(gpu::Texture* texture) {
  device_.SetTexture(0, texture);
  gpu::VertexBuffer* vb = batchVertexBuffer_.get();
  if (batchWrite_ != nullptr) {
    vb->Unlock();
    batchWrite_ = nullptr;
  }
  if (vb != nullptr) {
    device_.SetStreamSource(0, vb, kBatchStride);
    device_.SetVertexShader(kQuadFvf);
    const int pending = std::max(batchVertexCount_, 0);
    device_.DrawPrimitive(gpu::PT_TRIANGLELIST, 0, static_cast<uint32_t>(pending / 3));
  }
  batchVertexCount_ = 0;
}

// The toolkit's batch operations: its one batch, drawn with a texture of the asset store.

void Toolkit::AddBatchTriangle(const render::BatchTriangle& triangle) { batch_.AddBatchTriangle(triangle); }

void Toolkit::AddBatchQuad(const render::BatchQuad& quad) { batch_.AddBatchQuad(quad); }

void Toolkit::DrawBatch(int slot) { batch_.Draw(assets_.Texture(slot)); }

void Toolkit::DrawBatchUntextured() { batch_.Draw(nullptr); }
