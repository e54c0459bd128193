// The triangle batch on the null device: what an append writes, when it is dropped, and the one draw.
#include <gtest/gtest.h>

#include <memory>

#include "platform/gpu/device.h"
#include "render/triangle_batch.h"
#include "support/draw_records.h"

namespace {

using testrecords::ExpectVertex;

using testrecords::ReadQuadVertex;

// A batch of the show's size on a null device.
class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override { batch.CreateBuffer(); }
  std::vector<gpu::DrawRecord> Draws() { return device->TakeDrawRecords(); }
  QuadVertex Vertex(int index) { return ReadQuadVertex(batch.Buffer(), index); }
  gpu::Texture* MakeTexture() {
    device->CreateTexture(4, 4, 1, 0, gpu::FMT_A8R8G8B8, gpu::POOL_MANAGED, &texture);
    return texture.get();
  }

  std::unique_ptr<gpu::Device> device = gpu::CreateNullDevice();
  TriangleBatch batch{*device};
  std::unique_ptr<gpu::Texture> texture;
};

TEST_F(BatchTest, TriangleAndQuadAreWrittenInOrderAndDrawnInOneCall) {
  batch.AddBatchTriangle({.x1 = 1, .y1 = 2, .z1 = 3, .x2 = 4, .y2 = 5, .z2 = 6, .x3 = 7, .y3 = 8, .z3 = 9});
  EXPECT_EQ(batch.VertexCount(), 3);
  batch.AddBatchQuad({.p1 = {10, 11, 12}, .p2 = {20, 21, 22}, .p3 = {30, 31, 32}, .p4 = {40, 41, 42},
                      .uv1 = {0.1f, 0.2f}, .uv2 = {0.3f, 0.4f}, .uv3 = {0.5f, 0.6f}, .uv4 = {0.7f, 0.8f}});
  EXPECT_EQ(batch.VertexCount(), 9);
  batch.Draw(nullptr);
  EXPECT_EQ(batch.VertexCount(), 0);

  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].type, gpu::PT_TRIANGLELIST);
  EXPECT_EQ(draws[0].fvf, 0x142u);
  EXPECT_EQ(draws[0].primitiveCount, 3u);
  EXPECT_EQ(draws[0].texture, nullptr);

  // A triangle: white with alpha 15, texture coordinates (0, 0).
  ExpectVertex(Vertex(0), 1, 2, 3, 0x0FFFFFFF, 0, 0);
  ExpectVertex(Vertex(1), 4, 5, 6, 0x0FFFFFFF, 0, 0);
  ExpectVertex(Vertex(2), 7, 8, 9, 0x0FFFFFFF, 0, 0);
  // A quad: (p2, p4, p3) red, blue, green with alpha 0, then (p2, p3, p1) white with alpha 15.
  ExpectVertex(Vertex(3), 20, 21, 22, 0x00FF0000, 0.3f, 0.4f);
  ExpectVertex(Vertex(4), 40, 41, 42, 0x000000FF, 0.7f, 0.8f);
  ExpectVertex(Vertex(5), 30, 31, 32, 0x0000FF00, 0.5f, 0.6f);
  ExpectVertex(Vertex(6), 20, 21, 22, 0x0FFFFFFF, 0.3f, 0.4f);
  ExpectVertex(Vertex(7), 30, 31, 32, 0x0FFFFFFF, 0.5f, 0.6f);
  ExpectVertex(Vertex(8), 10, 11, 12, 0x0FFFFFFF, 0.1f, 0.2f);

  // Emptied by the draw: the next append starts again at vertex 0.
  batch.AddBatchTriangle({.x1 = -1, .y1 = -2, .z1 = -3, .x2 = -4, .y2 = -5, .z2 = -6, .x3 = -7, .y3 = -8, .z3 = -9});
  batch.Draw(nullptr);
  ExpectVertex(Vertex(0), -1, -2, -3, 0x0FFFFFFF, 0, 0);
  const auto again = Draws();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].primitiveCount, 1u);
}

TEST_F(BatchTest, DrawBindsTheTexture) {
  gpu::Texture* texture = MakeTexture();
  batch.AddBatchTriangle({.x1 = 0, .y1 = 0, .z1 = 0, .x2 = 1, .y2 = 0, .z2 = 0, .x3 = 0, .y3 = 1, .z3 = 0});
  batch.Draw(texture);
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].texture, texture);
  EXPECT_EQ(device->GetTexture(0), texture);
  // An empty batch is drawn too (zero triangles, which the device records as nothing).
  batch.Draw(nullptr);
  EXPECT_TRUE(Draws().empty());
  EXPECT_EQ(device->GetTexture(0), nullptr);
}

TEST_F(BatchTest, AppendsPastTheRoomAreDroppedWhole) {
  // 266,662 triangles and two quads fill 799,998 of the 800,000 places.
  for (int i = 0; i < 266662; ++i) {
    batch.AddBatchTriangle({.x1 = 1, .y1 = 1, .z1 = 1, .x2 = 2, .y2 = 2, .z2 = 2, .x3 = 3, .y3 = 3, .z3 = 3});
  }
  const render::BatchQuad a{.p1 = {5, 5, 5}, .p2 = {5, 5, 5}, .p3 = {5, 5, 5}, .p4 = {5, 5, 5},
                            .uv1 = {0, 0}, .uv2 = {0, 0}, .uv3 = {0, 0}, .uv4 = {0, 0}};
  batch.AddBatchQuad(a);
  batch.AddBatchQuad(a);
  ASSERT_EQ(batch.VertexCount(), 799998);
  // needs 800,001
  batch.AddBatchTriangle({.x1 = 9, .y1 = 9, .z1 = 9, .x2 = 9, .y2 = 9, .z2 = 9, .x3 = 9, .y3 = 9, .z3 = 9});
  batch.AddBatchQuad(a);  // needs 800,004
  EXPECT_EQ(batch.VertexCount(), 799998);
  batch.Draw(nullptr);
  const auto draws = Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].primitiveCount, 266666u);
  ExpectVertex(Vertex(799997), 5, 5, 5, 0x0FFFFFFF, 0, 0);
}

TEST(BatchRoom, BoundedByWhatTheBufferHolds) {
  std::unique_ptr<gpu::Device> device = gpu::CreateNullDevice();
  TriangleBatch small(*device);
  small.CreateBuffer(10);  // ten vertices
  for (int i = 0; i < 4; ++i) {
    small.AddBatchTriangle({.x1 = 1, .y1 = 2, .z1 = 3, .x2 = 4, .y2 = 5, .z2 = 6, .x3 = 7, .y3 = 8, .z3 = 9});
  }
  EXPECT_EQ(small.VertexCount(), 9);

  TriangleBatch none(*device);  // no buffer at all: nothing is appended and nothing breaks
  none.AddBatchTriangle({.x1 = 1, .y1 = 2, .z1 = 3, .x2 = 4, .y2 = 5, .z2 = 6, .x3 = 7, .y3 = 8, .z3 = 9});
  EXPECT_EQ(none.VertexCount(), 0);
  none.Draw(nullptr);
  EXPECT_EQ(none.VertexCount(), 0);
  EXPECT_TRUE(device->TakeDrawRecords().empty());
}

}  // namespace
