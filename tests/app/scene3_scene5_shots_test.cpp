// Headless shots of Scenes 3 and 5 on llvmpipe, checked for what the picture must show there: the
// opening flash of Scene 3, Scene 5's inverted frame at its cut, and its fade to black.
//
// The data directory is taken from BRINDLE_DATA_DIR when set; without it the slots are empty and the
// quads draw in their lit colour, which leaves every check below valid. Each scene is drawn alone on a
// cleared frame (Scene 5's last frames are shared with Scene 6, and the timeline's overlay lies over
// both), with the state the show leaves behind at that time.
#include <gtest/gtest.h>

#include <vector>

#include "show/timeline.h"
#include "support/scene_shots.h"

namespace {

constexpr size_t kPixels = 800u * 600u;

using testapp::Measure;
// Each scene on a frame cleared to black.
using Scenes1to5Shots = testapp::SceneShotsTest<testapp::Backdrop::kBlack>;

TEST_F(Scenes1to5Shots, Scene3OpensOnAWhiteFlashOverTheWholeFrame) {
  const std::vector<uint8_t> flash = SceneAlone(3, 23000);
  const std::vector<uint8_t> after = SceneAlone(3, 25000);
  ASSERT_EQ(flash.size(), kPixels * 3);
  ASSERT_EQ(after.size(), kPixels * 3);
  // The flash quad at level 0.1 adds 2 x 0.1 of white (the quad's lit colour under the white ambient
  // light) to every pixel; at 2000 ms there is no flash. Where the model stands the frames may differ
  // by its turn, so a small share of pixels is allowed to miss.
  size_t brighter = 0;
  for (size_t i = 0; i < flash.size(); i += 3) {
    bool all = true;
    for (int c = 0; c < 3; ++c) {
      const int gain = static_cast<int>(flash[i + static_cast<size_t>(c)]) - after[i + static_cast<size_t>(c)];
      all = all && gain >= 45 && gain <= 57;
    }
    brighter += all ? 1 : 0;
  }
  EXPECT_GT(brighter, kPixels * 9 / 10);
  // Nowhere is the flashed frame dark: the flash covers the corners as well.
  EXPECT_GE(Measure(flash).min, 45);
}

TEST_F(Scenes1to5Shots, Scene5InvertsTheFrameAtTheCut) {
  // One millisecond before the cut the rising flash (0.99) saturates the frame to white ...
  const std::vector<uint8_t> white = SceneAlone(5, 70900 + 7999);
  ASSERT_EQ(white.size(), kPixels * 3);
  EXPECT_GE(Measure(white).min, 250);
  // ... and at the cut the same white frame (flash 0.7, saturated) is inverted into black.
  const std::vector<uint8_t> inverted = SceneAlone(5, 70900 + 8000);
  ASSERT_EQ(inverted.size(), kPixels * 3);
  EXPECT_LE(Measure(inverted).max, 5);
  // A second later the inversion is grey (c = 130): c (1 - d) + d (1 - c) pulls every pixel of the
  // frame, black sky and lit floor alike, to within a few steps of mid-grey.
  const std::vector<uint8_t> grey = SceneAlone(5, 70900 + 9000);
  const testapp::ChannelStats g = Measure(grey);
  EXPECT_GE(g.min, 122);
  EXPECT_LE(g.max, 133);
}

TEST_F(Scenes1to5Shots, Scene5EndsInBlack) {
  const std::vector<uint8_t> end = SceneAlone(5, 70900 + 17000);
  ASSERT_EQ(end.size(), kPixels * 3);
  EXPECT_LE(Measure(end).max, 1);
  // Before the fade the fogged floor fills the frame; half way through (opacity 127 of 255) the
  // frame keeps half of its brightness.
  const testapp::ChannelStats before = Measure(SceneAlone(5, 70900 + 16490));
  const testapp::ChannelStats half = Measure(SceneAlone(5, 70900 + 16745));
  ASSERT_GT(before.max, 40);
  EXPECT_NEAR(half.max, before.max * 128 / 255, 8);
  EXPECT_NEAR(half.min, before.min * 128 / 255, 8);
}

}  // namespace
