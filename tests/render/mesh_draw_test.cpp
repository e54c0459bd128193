// Drawing the meshes of the asset store subset by subset, each with its own texture.
#include <gtest/gtest.h>

#include "support/data_dirs.h"
#include "support/render_fixture.h"

namespace {

using testrender::SpiedToolkit;

TEST(MeshDraw, EachSubsetIsDrawnWithItsTextureOrUntextured) {
  SpiedToolkit t(testdirs::FixtureDir());
  t.assets.LoadMesh(4, "three_materials.x");  // subset 0 textured, 1 and 2 not
  const MeshSlot& slot = *t.assets.Mesh(4);
  ASSERT_EQ(slot.subsetCount, 3u);
  // Emptying the draw records and the log after loading leaves only what DrawMesh does for the
  // checks below.
  t.inner->TakeDrawRecords();
  t.spy.log.clear();
  t.toolkit.DrawMesh(4);
  // The two "none" entries matter: a texture stays set on the device until replaced, so without
  // them subsets 1 and 2 would be drawn with the picture of subset 0.
  EXPECT_EQ(t.spy.log, (std::vector<std::string>{"Texture 0 set", "Texture 0 none", "Texture 0 none"}));
  const auto draws = t.inner->TakeDrawRecords();
  ASSERT_EQ(draws.size(), 3u);
  for (const auto& d : draws) EXPECT_EQ(d.primitiveCount, 2u);
  EXPECT_EQ(draws[0].texture, slot.subsetTextures[0].get());
  EXPECT_EQ(t.toolkit.SubsetCount(4), 3u);
}

TEST(MeshDraw, EmptySlotsAndSubsetsPastTheEndDrawNothing) {
  SpiedToolkit t(testdirs::FixtureDir());
  t.assets.LoadMesh(4, "three_materials.x");
  t.inner->TakeDrawRecords();
  t.spy.log.clear();
  t.toolkit.DrawMesh(7);  // never loaded
  t.toolkit.DrawMeshSubset(7, 0);
  t.toolkit.DrawMeshSubset(4, 3);  // one past the last subset
  // The largest 32-bit index: adding 1 wraps it to 0, so a bounds check written as index + 1 <=
  // count would wrongly accept it.
  t.toolkit.DrawMeshSubset(4, 0xFFFFFFFFu);
  t.toolkit.DrawMesh(-1);
  t.toolkit.DrawMesh(11);
  t.toolkit.DrawMeshSubset(11, 0);
  EXPECT_TRUE(t.spy.log.empty());
  EXPECT_TRUE(t.inner->TakeDrawRecords().empty());
  EXPECT_EQ(t.toolkit.SubsetCount(7), 0u);
  EXPECT_EQ(t.toolkit.SubsetCount(11), 0u);
}

}  // namespace
