// Loading pictures and meshes into slots from the fixtures in tests/data, on the null device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "unit/toolkit_spy_device.h"

using toolkit_test::TestApp;
namespace fs = std::filesystem;

namespace {

// Two parent_path steps go from tests/unit/assets_tables_test.cpp to tests. __FILE__ is the path
// the compiler was given, so a relative one is looked up from the working directory.
std::string FixtureDir() { return (fs::path(__FILE__).parent_path().parent_path() / "data").string(); }

ShowEnvironment In(const std::string& dir) {
  ShowEnvironment env = TestApp::QuietEnvironment();
  env.dataDir = dir;
  return env;
}

}  // namespace

TEST(AssetsTextures, FixturesLoadWithFullMipChains) {
  struct Case {
    const char* name;
    // A full chain halves the size down to 1x1: 8, 4, 2, 1 makes 4 levels, and 16 makes 5.
    uint32_t width, height, levels;  // null width: a failed load
  } cases[] = {
      {"Pics\\quadrants.png", 8, 8, 4},
      {"Pics\\orange.jpg", 16, 16, 5},
      {"Pics\\half_alpha.tga", 4, 4, 3},
      {"Pics\\truncated.png", 0, 0, 0},   // corrupt
      {"Pics\\no_such.png", 0, 0, 0},     // missing
      {"pics\\QUADRANTS.PNG", 0, 0, 0},   // names are exact, case included
      {"Pics", 0, 0, 0},                  // a directory
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new app for each row keeps missingFiles down to this row's own failure.
    TestApp t(In(FixtureDir()));
    t.app.LoadTexture(c.name, 42);
    gpu::Texture* tex = t.app.textureTable[42].get();
    if (c.width) {
      ASSERT_NE(tex, nullptr);
      EXPECT_EQ(tex->Width(), c.width);
      EXPECT_EQ(tex->Height(), c.height);
      EXPECT_EQ(tex->Levels(), c.levels);
      EXPECT_TRUE(t.app.missingFiles.empty());
    } else {
      EXPECT_EQ(tex, nullptr);
      ASSERT_EQ(t.app.missingFiles.size(), 1u);
      // Both sides are C strings, so EXPECT_EQ compares addresses: the list has to hold the very
      // pointer passed to LoadTexture, not a copy of the text. Such a name must outlive the list's
      // use.
      EXPECT_EQ(t.app.missingFiles[0], c.name);
    }
  }
}

TEST(AssetsTextures, ReloadingASlotKeepsTheLaterResult) {
  TestApp t(In(FixtureDir()));
  t.app.LoadTexture("Pics\\quadrants.png", 7);
  t.app.LoadTexture("Pics\\orange.jpg", 7);
  ASSERT_NE(t.app.textureTable[7], nullptr);
  // The width tells the pictures apart: orange.jpg is 16 wide, quadrants.png 8.
  EXPECT_EQ(t.app.textureTable[7]->Width(), 16u);
  t.app.LoadTexture("Pics\\gone.jpg", 7);
  // A failed load empties the slot instead of leaving the earlier picture in it.
  EXPECT_EQ(t.app.textureTable[7], nullptr);
  // A slot outside the table is a failed load, not a write past it.
  t.app.LoadTexture("Pics\\quadrants.png", 180);
  t.app.LoadTexture("Pics\\quadrants.png", -1);
  // One entry for gone.jpg and one for each bad slot number. The picture named with the bad slots
  // does exist, so the slot alone makes those loads fail.
  EXPECT_EQ(t.app.missingFiles.size(), 3u);
}

TEST(AssetsMeshes, ThreeMaterialsGiveThreeSubsetsWithTheirTextures) {
  TestApp t(In(FixtureDir()));
  t.app.LoadMesh(4, "three_materials.x");
  const MeshSlot& slot = t.app.meshTable[4];
  ASSERT_NE(slot.mesh, nullptr);
  EXPECT_EQ(slot.subsetCount, 3u);
  ASSERT_EQ(slot.subsetTextures.size(), 3u);
  ASSERT_NE(slot.subsetTextures[0], nullptr);  // Pics\quadrants.png
  EXPECT_EQ(slot.subsetTextures[0]->Width(), 8u);
  EXPECT_EQ(slot.subsetTextures[1], nullptr);  // names a missing picture: untextured, not recorded
  EXPECT_EQ(slot.subsetTextures[2], nullptr);  // names none
  EXPECT_TRUE(t.app.missingFiles.empty());

  // No normals or colours in the file: positions and texture coordinates only.
  EXPECT_EQ(t.spy.lastMesh.fvf, uint32_t{gpu::FVF_XYZ | gpu::FVF_TEX1});
  EXPECT_EQ(t.spy.lastMesh.vertexCount, 12u);
  // The stride is 20 bytes: 12 for three position floats and 8 for one pair of texture
  // coordinates.
  EXPECT_EQ(t.spy.lastMesh.vertices.size(), 12u * 20u);
  ASSERT_EQ(t.spy.lastMesh.subsets.size(), 3u);
  for (const auto& s : t.spy.lastMesh.subsets) EXPECT_EQ(s.indexCount, 6u);

  // Discard whatever was recorded up to here, so the checks below see DrawMesh alone.
  t.inner->TakeDrawRecords();
  t.spy.log.clear();
  t.app.DrawMesh(4);
  // Untextured subsets clear stage 0 explicitly. Without that, subset 1 would be drawn with the
  // texture left over from subset 0.
  EXPECT_EQ(t.spy.log, (std::vector<std::string>{"Texture 0 set", "Texture 0 none", "Texture 0 none"}));
  const auto draws = t.inner->TakeDrawRecords();
  ASSERT_EQ(draws.size(), 3u);
  // Six indices in a subset make two triangles.
  for (const auto& d : draws) EXPECT_EQ(d.primitiveCount, 2u);
  EXPECT_EQ(draws[0].texture, slot.subsetTextures[0].get());
}

TEST(AssetsMeshes, EmptySlotsAndSubsetsPastTheEndDrawNothing) {
  TestApp t(In(FixtureDir()));
  t.app.LoadMesh(4, "three_materials.x");
  t.inner->TakeDrawRecords();
  t.spy.log.clear();
  t.app.DrawMesh(7);             // never loaded
  t.app.DrawMeshSubset(7, 0);
  t.app.DrawMeshSubset(4, 3);    // one past the last subset
  // The largest 32-bit index catches a bounds check that adds one to it, since the sum would wrap
  // to 0 and pass.
  t.app.DrawMeshSubset(4, 0xFFFFFFFFu);
  t.app.DrawMesh(-1);
  t.app.DrawMesh(11);
  t.app.DrawMeshSubset(11, 0);
  // A skipped draw must not touch the texture state either, so the log is checked as well as the
  // draw records.
  EXPECT_TRUE(t.spy.log.empty());
  EXPECT_TRUE(t.inner->TakeDrawRecords().empty());
}

TEST(AssetsMeshes, FailedMeshesLeaveTheSlotEmptyAndAreRecorded) {
  // The last name is a picture that loads as a texture in the tests above, so a readable file of
  // the wrong kind has to fail just as an absent one does.
  for (const char* name : {"no_faces.x", "absent.x", "Pics\\quadrants.png"}) {
    SCOPED_TRACE(name);
    TestApp t(In(FixtureDir()));
    t.app.LoadMesh(1, name);
    EXPECT_EQ(t.app.meshTable[1].mesh, nullptr);
    EXPECT_EQ(t.app.meshTable[1].subsetCount, 0u);
    ASSERT_EQ(t.app.missingFiles.size(), 1u);
    EXPECT_EQ(t.app.missingFiles[0], name);
  }
}

TEST(AssetsMeshes, VertexLayoutFollowsWhatTheFileHas) {
  // One triangle with normals and colours but no texture coordinates.
  const char* text = R"(xof 0302txt 0032
Mesh Tri {
 3;
 1.0;2.0;3.0;,
 4.0;5.0;6.0;,
 7.0;8.0;9.0;;
 1;
 3;0,1,2;;
 MeshNormals {
  1;
  0.0;0.0;-1.0;;
  1;
  3;0,0,0;;
 }
 MeshVertexColors {
  3;
  0;1.0;0.0;0.0;1.0;;,
  1;0.0;1.0;0.0;1.0;;,
  2;0.0;0.0;1.0;0.5;;;
 }
}
)";
  // mkdtemp overwrites the trailing XXXXXX in place, so the pattern needs a writable buffer.
  std::string pattern = (fs::temp_directory_path() / "brindle-mesh-XXXXXX").string();
  const std::string dir = mkdtemp(pattern.data());
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before LoadMesh reads it.
  std::ofstream(fs::path(dir) / "tri.x") << text;
  TestApp t(In(dir));
  t.app.LoadMesh(0, "tri.x");
  // Removed before the first ASSERT, so a failing check cannot leave the directory behind. The
  // checks below use only what was loaded or captured by the spy.
  fs::remove_all(dir);
  ASSERT_NE(t.app.meshTable[0].mesh, nullptr);
  EXPECT_EQ(t.app.meshTable[0].subsetCount, 1u);  // one default material
  const gpu::MeshGeometry& g = t.spy.lastMesh;
  EXPECT_EQ(g.fvf, uint32_t{gpu::FVF_XYZ | gpu::FVF_NORMAL | gpu::FVF_DIFFUSE});
  ASSERT_EQ(g.vertexCount, 3u);
  // 12 bytes of position, 12 of normal and 4 of packed colour give 28 a vertex, with the parts at
  // offsets 0, 12 and 24.
  ASSERT_EQ(g.vertices.size(), 3u * 28u);  // position, normal, colour
  float position[3], normal[3];
  uint32_t colour;
  // The vertices are raw bytes, so memcpy reads the floats without alignment or aliasing trouble.
  std::memcpy(position, &g.vertices[0], 12);
  std::memcpy(normal, &g.vertices[12], 12);
  std::memcpy(&colour, &g.vertices[24], 4);
  EXPECT_EQ(position[0], 1.0f);
  EXPECT_EQ(position[2], 3.0f);
  EXPECT_EQ(normal[2], -1.0f);
  // Vertex 0 is red 1.0 with alpha 1.0 in the file, so the alpha and red bytes are FF and the
  // other two 0.
  EXPECT_EQ(colour, 0xFFFF0000u);  // ARGB
  // Vertex 2 has its colour at byte 80. Only its low byte, blue, is checked, not its alpha of 0.5.
  std::memcpy(&colour, &g.vertices[2 * 28 + 24], 4);
  EXPECT_EQ(colour & 0xFF, 0xFFu);
}
