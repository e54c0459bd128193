// Meshes cut into chunks with bounding boxes: which chunks a draw may leave out, and that a mesh drawn
// with its chunks tested leaves the same pixels as the same triangles drawn from a vertex buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device_fixture.h"
#include "platform/gpu/mesh_chunks.h"

namespace {

using namespace gpu;
using devtest::GlDeviceTest;

// The view volume of the show's camera: 60-degree projection, identity view, an 800x600 viewport.
ViewVolume ShowView(bool depthClipped = true) {
  ViewVolume v;
  v.toClip = devtest::ShowProjection();
  v.shiftX = 1.0 / 800;
  v.shiftY = 1.0 / 600;
  v.margin = 8.0 / 600;
  v.depthClipped = depthClipped;
  return v;
}

MeshChunk Box(float x0, float y0, float z0, float x1, float y1, float z1) {
  MeshChunk c;
  c.min[0] = x0, c.min[1] = y0, c.min[2] = z0;
  c.max[0] = x1, c.max[1] = y1, c.max[2] = z1;
  return c;
}

TEST(MeshChunks, BoxesWhollyBeyondOneSideAreOutside) {
  // At depth 100 the view reaches about 57.7 to each side (the aspect is 1 in the projection).
  const struct {
    const char* what;
    MeshChunk box;
    bool depthClipped;
    bool outside;
  } cases[] = {
      {"in front, in view", Box(-10, -10, 90, 10, 10, 110), true, false},
      {"left of the view", Box(-200, -10, 90, -80, 10, 110), true, true},
      {"right of the view", Box(80, -10, 90, 200, 10, 110), true, true},
      {"above the view", Box(-10, 80, 90, 10, 200, 110), true, true},
      {"below the view", Box(-10, -200, 90, 10, -80, 110), true, true},
      {"across the left edge", Box(-80, -10, 90, -50, 10, 110), true, false},
      {"just past the right edge, within the margin", Box(57.9f, -1, 100, 58.2f, 1, 100), true, false},
      {"beyond the far plane", Box(-10, -10, 20000, 10, 10, 30000), true, true},
      {"beyond the far plane, depth clamped", Box(-10, -10, 20000, 10, 10, 30000), false, false},
      {"behind the eye", Box(-10, -10, -110, 10, 10, -90), true, false},
      {"around the eye", Box(-10, -10, -10, 10, 10, 10), true, false},
      {"left and right of the view at once", Box(-200, -10, 90, 200, 10, 110), true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BoxOutsideView(c.box, ShowView(c.depthClipped)), c.outside) << c.what;
  }
}

TEST(MeshChunks, ChunksFollowTheSubsetsAndRangesMergeInOrder) {
  // Ten triangles along x, one every 100 units at depth 100; subsets of 6 and 4 triangles.
  MeshGeometry g;
  g.fvf = FVF_XYZ;
  std::vector<float> positions;
  for (int i = 0; i < 10; ++i) {
    const float x = -450.0f + 100.0f * static_cast<float>(i);
    for (float p : {x, 0.0f, 100.0f, x + 1, 1.0f, 100.0f, x + 1, 0.0f, 100.0f}) positions.push_back(p);
    for (uint32_t k = 0; k < 3; ++k) g.indices.push_back(static_cast<uint32_t>(3 * i) + k);
  }
  g.vertexCount = 30;
  g.vertices.resize(positions.size() * sizeof(float));
  std::memcpy(g.vertices.data(), positions.data(), g.vertices.size());
  g.subsets = {{0, 18}, {18, 12}};
  const std::vector<MeshChunk> chunks = CutMeshIntoChunks(g, 12, 4);
  ASSERT_EQ(chunks.size(), 3u);  // 4 + 2 triangles, then 4
  EXPECT_EQ(chunks[1].firstIndex, 12u);
  EXPECT_EQ(chunks[1].indexCount, 6u);
  EXPECT_EQ(chunks[2].firstIndex, 18u);
  EXPECT_EQ(chunks[2].indexCount, 12u);
  EXPECT_FLOAT_EQ(chunks[0].min[0], -450.0f);
  EXPECT_FLOAT_EQ(chunks[0].max[0], -149.0f);

  // One triangle a chunk: only those at x = -50 and 50 are in view, and they make one range.
  const std::vector<MeshChunk> single = CutMeshIntoChunks(g, 12, 1);
  ASSERT_EQ(single.size(), 10u);
  std::vector<IndexRange> ranges;
  VisibleRanges(single, 0, 18, ShowView(), &ranges);
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].firstIndex, 12u);
  EXPECT_EQ(ranges[0].indexCount, 6u);
  // Nothing of the second subset is in view.
  VisibleRanges(single, 18, 12, ShowView(), &ranges);
  EXPECT_TRUE(ranges.empty());
  // A range that does not start on a chunk is drawn whole.
  VisibleRanges(chunks, 3, 6, ShowView(), &ranges);
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].firstIndex, 3u);
  EXPECT_EQ(ranges[0].indexCount, 6u);
  // A range running past its last chunk: the rest is drawn as it is.
  VisibleRanges(single, 24, 12, ShowView(), &ranges);
  ASSERT_EQ(ranges.size(), 1u);
  EXPECT_EQ(ranges[0].firstIndex, 30u);
  EXPECT_EQ(ranges[0].indexCount, 6u);
}

TEST(MeshChunks, AnIndexPastTheVerticesKeepsItsChunk) {
  MeshGeometry g;
  g.fvf = FVF_XYZ;
  const float positions[] = {1000, 0, 100, 1001, 1, 100, 1001, 0, 100};
  g.vertexCount = 3;
  g.vertices.resize(sizeof positions);
  std::memcpy(g.vertices.data(), positions, sizeof positions);
  g.indices = {0, 1, 7};
  g.subsets = {{0, 3}};
  const std::vector<MeshChunk> chunks = CutMeshIntoChunks(g, 12);
  ASSERT_EQ(chunks.size(), 1u);
  EXPECT_FALSE(BoxOutsideView(chunks[0], ShowView()));
}

// A strip of coloured triangles much wider than the view, drawn as a mesh (its chunks tested) and as a
// plain vertex list: the frames must be the same, whatever the camera leaves out.
TEST_F(GlDeviceTest, MeshDrawnByChunksLeavesThePixelsOfTheWholeMesh) {
  struct V {
    float x, y, z;
    uint32_t c;
  };
  std::vector<V> list;
  for (int i = 0; i < 400; ++i) {
    const float x = -2000.0f + 10.0f * static_cast<float>(i);
    const uint32_t colour = 0xFF000000u | (static_cast<uint32_t>(i * 37 % 256) << 16) | (static_cast<uint32_t>(i % 256) << 8);
    list.push_back({x, -40, 100 + 0.5f * static_cast<float>(i % 7), colour});
    list.push_back({x + 10, 40, 100, colour});
    list.push_back({x + 10, -40, 100, colour});
  }
  MeshGeometry g;
  g.fvf = FVF_XYZ | FVF_DIFFUSE;
  g.vertexCount = static_cast<uint32_t>(list.size());
  g.vertices.resize(list.size() * sizeof(V));
  std::memcpy(g.vertices.data(), list.data(), g.vertices.size());
  for (uint32_t i = 0; i < g.vertexCount; ++i) g.indices.push_back(i);
  g.subsets = {{0, g.vertexCount}};
  std::unique_ptr<Mesh> mesh;
  ASSERT_EQ(dev->CreateMesh(g, &mesh), S_OK);

  dev->SetRenderState(RS_LIGHTING, 0);
  dev->SetRenderState(RS_CULLMODE, CULL_NONE);
  ShowCamera();
  for (float turn : {0.0f, 0.3f, -0.9f}) {
    dev->SetTransform(TS_WORLD, m3d::RotationY(turn));
    ClearTo(0xFF000000);
    ASSERT_EQ(mesh->DrawSubset(0), S_OK);
    const std::vector<uint8_t> byChunks = dev->ReadFrame();
    ClearTo(0xFF000000);
    Draw(list, FVF_XYZ | FVF_DIFFUSE, PT_TRIANGLELIST);
    const std::vector<uint8_t> whole = dev->ReadFrame();
    EXPECT_TRUE(byChunks == whole) << "turned by " << turn;
    size_t lit = 0;
    for (uint8_t b : whole) lit += b != 0;
    EXPECT_GT(lit, whole.size() / 10) << "turned by " << turn;  // the strip is on the screen
  }
}

}  // namespace
