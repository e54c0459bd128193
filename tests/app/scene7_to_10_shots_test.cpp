// Headless shots of Scenes 7 to 10 on llvmpipe, checked for what the picture must show there.
//
// The show's data directory is taken from BRINDLE_DATA_DIR when set; without it the slots are empty
// and the checks that need a picture or a mesh of the pack make their own stand-ins or are skipped.
// Where a later scene shares the frame (Scene 8 starts on Scene 7's last frame), the scene is drawn
// alone on top of the show's previous frame, without the timeline's overlay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "assets/show_files.h"
#include "show/timeline.h"
#include "support/scene_shots.h"

namespace {

using testapp::ChannelStats;
using testapp::Measure;
// Each scene over the show's own frame before it.
using ShowShots = testapp::SceneShotsTest<testapp::Backdrop::kShowFrame>;

TEST_F(ShowShots, Scene7EndsInBlack) {
  const ChannelStats before = Measure(SceneAlone(7, timeline::Row(7).start + 10000));
  EXPECT_GT(before.mean, 5.0) << "the tunnel in its red fog before the fade";
  const std::vector<uint8_t> end = SceneAlone(7, timeline::Row(7).start + 10850);
  ASSERT_EQ(end.size(), 800u * 600u * 3u);
  EXPECT_LE(Measure(end).max, 2);
}

TEST_F(ShowShots, Scene9EndsInBlack) {
  const ChannelStats before = Measure(SceneAlone(9, timeline::Row(9).start + 19000));
  EXPECT_GT(before.mean, 1.0) << "backdrop and mosaic before the fade";
  const std::vector<uint8_t> end = SceneAlone(9, timeline::Row(9).start + 21020);
  ASSERT_EQ(end.size(), 800u * 600u * 3u);
  EXPECT_LE(Measure(end).max, 2);
}

TEST_F(ShowShots, Scene10AndTheShowEndInBlack) {
  const std::vector<uint8_t> end = SceneAlone(10, timeline::kShowEndMs);
  ASSERT_EQ(end.size(), 800u * 600u * 3u);
  EXPECT_LE(Measure(end).max, 2);
  // With the pack's overlay (black bars, clear middle) the show's own last frame is black as well.
  if (show.App().Assets().Texture(slots::kLetterbox)) {
    show.RenderFrameAt(timeline::kShowEndMs);
    EXPECT_LE(Measure(show.Frame()).max, 2);
    EXPECT_TRUE(show.App().QuitRequested());
  }
}

// A closed box 10,000 units across, seen from inside: wherever the camera path puts the camera, the
// walls lie in the fog, so the frame shows the fog colour.
void MakeStandInTown(AssetStore& assets, gpu::Device& device) {
  gpu::MeshGeometry g;
  const uint32_t stride = gpu::FvfStride(g.fvf);
  const float h = 5000;
  const float corners[8][3] = {{-h, -h, -h}, {h, -h, -h}, {-h, h, -h}, {h, h, -h},
                               {-h, -h, h},  {h, -h, h},  {-h, h, h},  {h, h, h}};
  g.vertexCount = 8;
  g.vertices.assign(static_cast<size_t>(stride) * 8, 0);
  for (int v = 0; v < 8; ++v) {
    std::memcpy(&g.vertices[static_cast<size_t>(v) * stride], corners[v], sizeof corners[v]);
    const uint32_t white = 0xFFFFFFFFu;  // diffuse follows position and normal
    std::memcpy(&g.vertices[static_cast<size_t>(v) * stride + 24], &white, sizeof white);
  }
  g.indices = {0, 1, 2, 1, 3, 2, 4, 6, 5, 5, 6, 7, 0, 2, 4, 4, 2, 6,
               1, 5, 3, 5, 7, 3, 0, 4, 1, 1, 4, 5, 2, 3, 6, 3, 7, 6};
  g.subsets.push_back({0, 36});
  MeshSlot slot;
  device.CreateMesh(g, &slot.mesh);
  slot.subsetTextures.resize(1);
  slot.subsetCount = 1;
  assets.PutMesh(slots::kTownMesh, std::move(slot));
}

TEST_F(ShowShots, Scene8LightningIsBrighterThanTheRain) {
  if (!show.App().Assets().Mesh(slots::kTownMesh)->mesh) MakeStandInTown(show.App().Assets(), show.Device());
  const ChannelStats calm = Measure(SceneAlone(8, timeline::Row(8).start + 10000));
  const ChannelStats flash = Measure(SceneAlone(8, timeline::Row(8).start + 17000));
  EXPECT_GT(flash.mean, calm.mean + 20) << "calm " << calm.mean << ", flash " << flash.mean;
}

}  // namespace
