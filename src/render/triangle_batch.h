// The triangle batch: triangles appended one after the other into one vertex buffer and drawn with one
// call.
//
// Vertices have the QuadVertex layout (0x142, 24 bytes) and go in at index batchVertexCount. The batch's
// room is the smaller of kBatchVertices and what its buffer really holds; an append that does not fit
// is dropped whole. Render states and transforms are the caller's; drawing sets only the stage-0
// texture, the stream source and the vertex format.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/gpu/device.h"

constexpr int kBatchVertices = 800000;

namespace render {

// A triangle of three corners (x, y, z each), in the order it is appended.
struct BatchTriangle {
  float x1, y1, z1;
  float x2, y2, z2;
  float x3, y3, z3;
};

// Four corners (x, y, z each), then their texture coordinates (u, v each).
struct BatchQuad {
  float p1[3], p2[3], p3[3], p4[3];
  float uv1[2], uv2[2], uv3[2], uv4[2];
};

}  // namespace render

// Colours of the appended vertices (alpha in the top byte). A triangle is white with alpha 15; a quad's
// first triangle is red, blue, green with alpha 0, its second white with alpha 15.
constexpr uint32_t kBatchTriangleColour = 0x0FFFFFFFu;
constexpr uint32_t kBatchQuadColours[6] = {0x00FF0000u, 0x000000FFu, 0x0000FF00u,
                                           0x0FFFFFFFu, 0x0FFFFFFFu, 0x0FFFFFFFu};

class TriangleBatch {
 public:
  explicit TriangleBatch(gpu::Device& device) : device_(device) {}
  ~TriangleBatch();
  TriangleBatch(const TriangleBatch&) = delete;
  TriangleBatch& operator=(const TriangleBatch&) = delete;

  // Creates the batch's buffer: room for `vertices` vertices (kBatchVertices for the show).
  void CreateBuffer(uint32_t vertices = kBatchVertices);
  void ReleaseBuffer();

  void AddBatchTriangle(const render::BatchTriangle& t);
  // Triangles (p2, p4, p3) and (p2, p3, p1), each corner with its own texture coordinates.
  void AddBatchQuad(const render::BatchQuad& q);
  // Draws what was appended with `texture` on stage 0 (none: untextured) and empties the batch. An
  // empty batch is drawn too, as zero triangles.
  void Draw(gpu::Texture* texture);

  int VertexCount() const { return batchVertexCount_; }
  // Whether appends are waiting for their draw (the buffer is then locked).
  bool Filling() const { return batchWrite_ != nullptr; }
  // Puts back the count of a batch that was not being filled.
  void RestoreCount(int vertices) { batchVertexCount_ = vertices; }
  gpu::VertexBuffer* Buffer() const { return batchVertexBuffer_.get(); }

 private:
  uint8_t* Reserve(int n);

  gpu::Device& device_;
  std::unique_ptr<gpu::VertexBuffer> batchVertexBuffer_;
  int batchVertexCount_ = 0;
  // Write address of batchVertexBuffer while it is locked for appending (the first append of a batch
  // locks it, the draw unlocks it); null while unlocked.
  uint8_t* batchWrite_ = nullptr;
};
