// The generated pack against the loading sequence: every file the sequence names loads, no error log
// is written, and each mesh has the subsets the scenes draw.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/headless_run.h"
#include "assets/camera.h"
#include "pack_fixture.h"
#include "platform/mesh/xmesh.h"

namespace {

namespace fs = std::filesystem;
using packtest::PackView;

// The pack opened through a private view, as the show loads it at start-up.
class PackLoading : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_PACK();
    view_ = std::make_unique<PackView>(testdirs::PackDir());
    ASSERT_TRUE(view_->Ok()) << "cannot link the pack into " << view_->Dir();
    ShowEnvironment env;
    env.dataDir = view_->Dir();
    std::string error;
    ASSERT_TRUE(show_.Open(env, 60, &error)) << error;
  }

  std::unique_ptr<PackView> view_;
  HeadlessShow show_;
};

TEST_F(PackLoading, EveryNamedFileLoadsAndNoErrorLogIsWritten) {
  const DemoApp& app = show_.App();
  std::string names;
  for (const char* name : app.Assets().MissingFiles()) names += std::string(" \"") + name + "\"";
  EXPECT_TRUE(app.Assets().MissingFiles().empty()) << "files that did not load:" << names;
  EXPECT_FALSE(fs::exists(fs::path(view_->Dir()) / "Error.txt")) << "the show wrote an error log";

  // The picture slots the loading sequence fills.
  std::vector<int> slots;
  for (int s = 0; s <= 14; ++s) slots.push_back(s);
  for (int s = 17; s <= 23; ++s) slots.push_back(s);
  for (int s = 50; s <= 65; ++s) slots.push_back(s);
  for (int s : {80, 81, 82, 85, 90}) slots.push_back(s);
  ASSERT_EQ(slots.size(), 43u);
  for (int s : slots) EXPECT_NE(app.Assets().Texture(s), nullptr) << "texture slot " << s << " is empty";

  // The soundtrack is read whole into memory (it is not played in a headless run).
  EXPECT_TRUE(app.SoundtrackFound()) << "no soundtrack in memory";
  EXPECT_GT(app.Assets().ReadSoundtrack("Data\\ZIC\\TSV_Kovalo.mp3").size(), 100000u) << "the soundtrack is short";
}

// Keys that cover every path time the scenes ask for: Scene 9 from 0, Scene 10 up to 142100.
TEST_F(PackLoading, CameraKeysCoverEveryPathTime) {
  const DemoApp& app = show_.App();
  // The path ends at the first key (from key 1 on) whose successor has a lower time.
  int last = 1;
  while (last + 1 < kCameraKeys && app.Path().Keys()[last + 1].time >= app.Path().Keys()[last].time) ++last;
  ASSERT_GT(last, 4) << "hardly any camera keys were read";
  EXPECT_EQ(app.Path().Keys()[1].time, 0u) << "the path must start with Scene 9 at path time 0";
  EXPECT_GE(app.Path().Keys()[last].time, 142100u) << "the path ends before Scene 10 does";
  // Consecutive keys are distinct places: a table of zeros would "cover" every time too.
  int moves = 0;
  for (int k = 2; k <= last; ++k) {
    const m3d::Vec3 a = app.Path().Keys()[k - 1].position, b = app.Path().Keys()[k].position;
    if (a.x != b.x || a.y != b.y || a.z != b.z) ++moves;
  }
  EXPECT_GT(moves, last / 2);
}

struct MeshCase {
  int slot;
  const char* file;
  uint32_t minSubsets;
  uint32_t maxSubsets;
  const char* why;
};

// What the scenes draw of each mesh.
const MeshCase kMeshes[] = {
    {0, "char.x", 3, 65536, "Scene 6 draws every subset; subset 2 is the one without scrolling"},
    {1, "tube.x", 1, 65536, "Scene 1 draws subset 0"},
    {2, "avion.x", 2, 65536, "Scene 5 draws the body (0) and the spinning part (1)"},
    {3, "ville.x", 21, 65536, "Scene 5 draws the town section, subset 20; Scene 8 draws the town"},
    {4, "objet1.x", 1, 65536, "Scene 3 draws the tumbling object"},
    {5, "tunel.x", 9, 65536, "Scene 7 draws subsets 0 to 8"},
    {6, "cubes.x", 1, 65536, "Scene 9 draws subset 0"},
    {8, "city.x", 1, 65536, "Scene 4 draws the city"},
    {9, "voiture.x", 1, 40, "every subset becomes one flying part of the explosion (at most 40)"},
    {10, "zorb_sable.x", 1, 65536, "Scene 10 draws the sand figure"},
};

TEST_F(PackLoading, EveryMeshHasTheSubsetsTheScenesDrawWithTheirTextures) {
  const DemoApp& app = show_.App();
  for (const MeshCase& c : kMeshes) {
    SCOPED_TRACE(std::string(c.file) + ": " + c.why);
    const MeshSlot& slot = *app.Assets().Mesh(c.slot);
    ASSERT_NE(slot.mesh, nullptr) << "mesh slot " << c.slot << " is empty";
    EXPECT_GE(slot.subsetCount, c.minSubsets);
    EXPECT_LE(slot.subsetCount, c.maxSubsets);

    // Every texture a material of the file names is loaded for its subset.
    meshx::MeshData data;
    std::string error;
    ASSERT_TRUE(meshx::LoadXFile((fs::path(view_->Dir()) / c.file).string(), data, error)) << error;
    ASSERT_EQ(data.materials.size(), slot.subsetCount);
    ASSERT_EQ(slot.subsetTextures.size(), slot.subsetCount);
    for (size_t i = 0; i < data.materials.size(); ++i) {
      if (data.materials[i].textureFile.empty()) continue;
      EXPECT_NE(slot.subsetTextures[i], nullptr)
          << "subset " << i << ": \"" << data.materials[i].textureFile << "\" did not load";
    }
  }
}

}  // namespace
