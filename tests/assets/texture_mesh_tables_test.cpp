// Loading pictures and meshes into the slots of the asset store, from the fixtures in tests/data, on
// the null device.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "assets/asset_store.h"
#include "support/data_dirs.h"
#include "support/spy_device.h"

namespace fs = std::filesystem;
using testdirs::FixtureDir;

namespace {

// An asset store reading `dir`, on a null device seen through a spy.
struct Store : testsupport::SpiedNullDevice {
  explicit Store(const std::string& dir) : assets(spy, dir) {}
  AssetStore assets;
};

}  // namespace

TEST(AssetsTextures, FixturesLoadWithFullMipChains) {
  struct Case {
    const char* name;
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
    Store t(FixtureDir());
    t.assets.LoadTexture(42, c.name);
    gpu::Texture* tex = t.assets.Texture(42);
    if (c.width) {
      ASSERT_NE(tex, nullptr);
      EXPECT_EQ(tex->Width(), c.width);
      EXPECT_EQ(tex->Height(), c.height);
      EXPECT_EQ(tex->Levels(), c.levels);
      EXPECT_TRUE(t.assets.MissingFiles().empty());
    } else {
      EXPECT_EQ(tex, nullptr);
      ASSERT_EQ(t.assets.MissingFiles().size(), 1u);
      EXPECT_EQ(t.assets.MissingFiles()[0], c.name);
    }
  }
}

TEST(AssetsTextures, ReloadingASlotKeepsTheLaterResult) {
  Store t(FixtureDir());
  t.assets.LoadTexture(7, "Pics\\quadrants.png");
  t.assets.LoadTexture(7, "Pics\\orange.jpg");
  ASSERT_NE(t.assets.Texture(7), nullptr);
  EXPECT_EQ(t.assets.Texture(7)->Width(), 16u);
  t.assets.LoadTexture(7, "Pics\\gone.jpg");
  EXPECT_EQ(t.assets.Texture(7), nullptr);
  // A slot outside the table is a failed load, not a write past it.
  t.assets.LoadTexture(180, "Pics\\quadrants.png");
  t.assets.LoadTexture(-1, "Pics\\quadrants.png");
  EXPECT_EQ(t.assets.MissingFiles().size(), 3u);
  EXPECT_EQ(t.assets.Texture(180), nullptr);
  EXPECT_EQ(t.assets.Texture(-1), nullptr);
}

TEST(AssetsMeshes, ThreeMaterialsGiveThreeSubsetsWithTheirTextures) {
  Store t(FixtureDir());
  t.assets.LoadMesh(4, "three_materials.x");
  const MeshSlot& slot = *t.assets.Mesh(4);
  ASSERT_NE(slot.mesh, nullptr);
  EXPECT_EQ(slot.subsetCount, 3u);
  ASSERT_EQ(slot.subsetTextures.size(), 3u);
  ASSERT_NE(slot.subsetTextures[0], nullptr);  // Pics\quadrants.png
  EXPECT_EQ(slot.subsetTextures[0]->Width(), 8u);
  EXPECT_EQ(slot.subsetTextures[1], nullptr);  // names a missing picture: untextured, not recorded
  EXPECT_EQ(slot.subsetTextures[2], nullptr);  // names none
  EXPECT_TRUE(t.assets.MissingFiles().empty());
  EXPECT_EQ(t.assets.SubsetCount(4), 3u);

  // No normals or colours in the file: positions and texture coordinates only.
  EXPECT_EQ(t.spy.lastMesh.fvf, uint32_t{gpu::FVF_XYZ | gpu::FVF_TEX1});
  EXPECT_EQ(t.spy.lastMesh.vertexCount, 12u);
  EXPECT_EQ(t.spy.lastMesh.vertices.size(), 12u * 20u);
  ASSERT_EQ(t.spy.lastMesh.subsets.size(), 3u);
  for (const auto& s : t.spy.lastMesh.subsets) EXPECT_EQ(s.indexCount, 6u);

}

TEST(AssetsMeshes, MaterialsNamingOnePictureShareOneTexture) {
  // The fixture with its second material naming the first one's picture, beside a copy of that picture.
  std::ifstream in(fs::path(FixtureDir()) / "three_materials.x");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string lost = "Pics\\no_such_picture.png";
  text.replace(text.find(lost), lost.size(), "Pics\\quadrants.png");
  testdirs::TempDir dir;
  fs::create_directories(fs::path(dir.Path()) / "Pics");
  fs::copy_file(fs::path(FixtureDir()) / "Pics" / "quadrants.png", fs::path(dir.Path()) / "Pics" / "quadrants.png");
  std::ofstream(fs::path(dir.Path()) / "twice.x") << text;

  Store t(dir.Path());
  t.assets.LoadMesh(4, "twice.x");
  t.assets.LoadMesh(5, "twice.x");
  const MeshSlot& first = *t.assets.Mesh(4);
  const MeshSlot& second = *t.assets.Mesh(5);
  ASSERT_EQ(first.subsetTextures.size(), 3u);
  ASSERT_EQ(second.subsetTextures.size(), 3u);
  ASSERT_NE(first.subsetTextures[0], nullptr);
  EXPECT_EQ(first.subsetTextures[1], first.subsetTextures[0]);   // in one mesh
  EXPECT_EQ(second.subsetTextures[0], first.subsetTextures[0]);  // and across meshes
  EXPECT_EQ(second.subsetTextures[1], first.subsetTextures[0]);
  EXPECT_EQ(first.subsetTextures[2], nullptr);
  int uploads = 0;
  for (const std::string& call : t.spy.log) uploads += call.rfind("CreateTextureFromPixels", 0) == 0 ? 1 : 0;
  EXPECT_EQ(uploads, 1);

  // Released with the store's other textures, while the device lives.
  t.assets.Release();
  EXPECT_TRUE(t.assets.Mesh(4)->subsetTextures.empty());
}

TEST(AssetsMeshes, FailedMeshesLeaveTheSlotEmptyAndAreRecorded) {
  for (const char* name : {"no_faces.x", "absent.x", "Pics\\quadrants.png"}) {
    SCOPED_TRACE(name);
    Store t(FixtureDir());
    t.assets.LoadMesh(1, name);
    EXPECT_EQ(t.assets.Mesh(1)->mesh, nullptr);
    EXPECT_EQ(t.assets.SubsetCount(1), 0u);
    ASSERT_EQ(t.assets.MissingFiles().size(), 1u);
    EXPECT_EQ(t.assets.MissingFiles()[0], name);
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
  testdirs::TempDir dir;
  std::ofstream(fs::path(dir.Path()) / "tri.x") << text;
  Store t(dir.Path());
  t.assets.LoadMesh(0, "tri.x");
  ASSERT_NE(t.assets.Mesh(0)->mesh, nullptr);
  EXPECT_EQ(t.assets.SubsetCount(0), 1u);  // one default material
  const gpu::MeshGeometry& g = t.spy.lastMesh;
  EXPECT_EQ(g.fvf, uint32_t{gpu::FVF_XYZ | gpu::FVF_NORMAL | gpu::FVF_DIFFUSE});
  ASSERT_EQ(g.vertexCount, 3u);
  ASSERT_EQ(g.vertices.size(), 3u * 28u);  // position, normal, colour
  float position[3], normal[3];
  uint32_t colour;
  std::memcpy(position, &g.vertices[0], 12);
  std::memcpy(normal, &g.vertices[12], 12);
  std::memcpy(&colour, &g.vertices[24], 4);
  EXPECT_EQ(position[0], 1.0f);
  EXPECT_EQ(position[2], 3.0f);
  EXPECT_EQ(normal[2], -1.0f);
  EXPECT_EQ(colour, 0xFFFF0000u);  // ARGB
  std::memcpy(&colour, &g.vertices[2 * 28 + 24], 4);
  EXPECT_EQ(colour & 0xFF, 0xFFu);
}
