// The timeline: which scenes a show time draws, in which order, the quit, the reset and the overlay.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "support/show_fixture.h"
#include "show/timeline.h"

namespace {

using testshow::NullShow;

// Lists the scene numbers in draw order. Only the first calls.count rows are read.
std::vector<int> Scenes(int32_t ms) {
  const timeline::SceneCalls calls = timeline::ScenesAt(ms);
  std::vector<int> out;
  for (int n = 0; n < calls.count; ++n) out.push_back(calls.rows[static_cast<size_t>(n)]->scene);
  return out;
}

// Because both ends are inclusive, a millisecond shared by two windows draws both scenes, as 11000
// does with 1 and 2. Scenes 5 and 6 overlap for longer, from 85900 to 87900.
TEST(Timeline, WindowsIncludeBothEndsAndDrawInTableOrder) {
  const struct {
    int32_t ms;
    std::vector<int> scenes;
  } cases[] = {
      {-1, {}},          {0, {1}},          {10999, {1}},      {11000, {1, 2}},     {11001, {2}},
      {23000, {2, 3}},   {31000, {3, 4}},   {70900, {4, 5}},   {85899, {5}},        {85900, {5, 6}},
      {87900, {5, 6}},   {87901, {6}},      {100100, {6, 7}},  {110950, {7, 8}},    {149950, {8, 9}},
      {170970, {9, 10}}, {203070, {10}},    {203071, {}},      {INT32_MIN, {}},     {INT32_MAX, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Scenes(c.ms), c.scenes) << c.ms;
    // Measurements count a frame for the last scene it draws (Scene 6 where 5 and 6 overlap).
    EXPECT_EQ(timeline::CountedScene(c.ms), c.scenes.empty() ? 0 : c.scenes.back()) << c.ms;
  }
}

// At its own start a scene is the last one listed, after any scene that is just ending, so the
// last row is the one to check.
TEST(Timeline, EachSceneIsPassedItsWindowStart) {
  const int32_t starts[] = {0, 11000, 23000, 31000, 70900, 85900, 100100, 110950, 149950, 170970};
  for (int i = 0; i < 10; ++i) {
    const timeline::SceneCalls calls = timeline::ScenesAt(starts[i]);
    // Stops on an empty list, where count - 1 would become a huge index.
    ASSERT_GE(calls.count, 1);
    const timeline::SceneWindow& last = *calls.rows[static_cast<size_t>(calls.count - 1)];
    EXPECT_EQ(last.scene, i + 1);
    EXPECT_EQ(last.start, starts[i]);
  }
}

TEST(Timeline, OverlayScale) {
  const struct {
    int32_t ms;
    bool drawn;
    float scale;
  } cases[] = {
      {-100, false, 0}, {31000, false, 0}, {31001, true, 0.34f - 0.00005f}, {32000, true, 0.29f},
      {32999, true, 0.24005f}, {33000, true, 0.24f}, {203071, true, 0.24f},
  };
  for (const auto& c : cases) {
    // Starts as the opposite of the expected answer, so the check fails if the function leaves the
    // flag unwritten.
    bool drawn = !c.drawn;
    const float s = timeline::OverlayScale(c.ms, &drawn);
    EXPECT_EQ(drawn, c.drawn) << c.ms;
    if (c.drawn) {
      EXPECT_NEAR(s, c.scale, 1e-6f) << c.ms;
    }
  }
}

// At 11000 both scenes draw, and each is found by a scale typical of it. The first match of each
// kind gives its place in the draw list.
TEST(Timeline, ScenesDrawInOrderWhenWindowsTouch) {
  NullShow show;
  show.ShowFrame(11000);
  const auto draws = show.Draws();
  // Scene 1's first logo (0.25 scale at depth 240) comes before Scene 2's innermost ring (0.018 scale).
  int logo = -1, ring = -1;
  for (int i = 0; i < static_cast<int>(draws.size()); ++i) {
    const auto& d = draws[static_cast<size_t>(i)];
    if (logo < 0 && std::fabs(testshow::Origin(d).z - 240.0f) < 1e-3f && std::fabs(testshow::ScaleX(d) - 0.25f) < 1e-5f)
      logo = i;
    if (ring < 0 && std::fabs(testshow::ScaleX(d) - 0.018f) < 1e-5f) ring = i;
  }
  // Both must be found first: a missing logo would stay at -1 and pass the order check below.
  ASSERT_GE(logo, 0);
  ASSERT_GE(ring, 0);
  EXPECT_LT(logo, ring);
}

// The end is asked for at 203070, although Scene 10 still draws in that millisecond.
TEST(Timeline, TheEndIsAskedForFromTheEndTimeOn) {
  NullShow show;
  EXPECT_FALSE(show.ShowFrame(203069));
  EXPECT_TRUE(show.ShowFrame(203070));

  // A fresh show jumps straight past the end, so the answer cannot come from an earlier frame or
  // depend on hitting the exact time.
  NullShow later;
  EXPECT_TRUE(later.ShowFrame(250000));
}

TEST(Timeline, NegativeClockDrawsNothingButResetsTheState) {
  NullShow show;
  // These calls move the state away from what the frame should leave, so the checks below cannot
  // pass on values that were there already.
  show.toolkit.SetTextureTransform(0.5f, 0, 2);
  show.toolkit.SetViewMatrix({.x = 1, .y = 2, .z = 3, .rx = 0, .ry = 0, .rz = 0});
  show.toolkit.UseOpaque();
  show.Draws();
  EXPECT_FALSE(show.ShowFrame(-40));
  EXPECT_TRUE(show.Draws().empty());
  EXPECT_EQ(show.State(gpu::RS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(show.State(gpu::RS_SRCBLEND), gpu::BLEND_SRCALPHA);
  EXPECT_EQ(show.State(gpu::RS_DESTBLEND), gpu::BLEND_INVSRCALPHA);
  EXPECT_EQ(show.State(gpu::RS_ZENABLE), 0u);
  EXPECT_EQ(show.State(gpu::RS_ZWRITEENABLE), 0u);
  EXPECT_TRUE(show.Transform(gpu::TS_VIEW) == m3d::Identity());
  // A marker value, so a read that writes nothing is noticed.
  uint32_t flags = 99;
  show.device->GetTextureStageState(0, gpu::TSS_TEXTURETRANSFORMFLAGS, &flags);
  EXPECT_EQ(flags, gpu::TTFF_DISABLE);
  // The 60-degree projection: cot(30 degrees) on the diagonal.
  EXPECT_NEAR(show.Transform(gpu::TS_PROJECTION).m[0][0], 1.7320508f, 1e-5f);
}

TEST(Timeline, OverlayIsTheLastDrawWithItsScaleAndTilt) {
  NullShow show;
  const gpu::Texture* overlay = show.MakeTexture(23);
  const struct {
    int32_t ms;
    float scale;
  } cases[] = {{31001, 0.34f - 0.00005f}, {33000, 0.24f}, {203071, 0.24f}};
  // The times are the overlay's first millisecond, the first at its final size, and the first
  // after the last scene.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ms);
    show.ShowFrame(c.ms);
    const auto draws = show.Draws();
    ASSERT_FALSE(draws.empty());
    // The last record is the overlay, which lies over the scenes because it is drawn after them
    // with the depth test off.
    const gpu::DrawRecord& d = draws.back();
    EXPECT_EQ(d.texture, overlay);
    EXPECT_NEAR(testshow::ScaleX(d), c.scale, 1e-6f);
    EXPECT_NEAR(testshow::ScaleY(d), c.scale, 1e-6f);
    // Tilted by tuning[1] = 1 degree about x.
    EXPECT_NEAR(d.world.m[1][2] / c.scale, std::sin(0.017453292f), 1e-5f);
    EXPECT_NEAR(testshow::Origin(d).z, 100.0f, 1e-4f);
    EXPECT_EQ(testshow::StateOf(d, gpu::RS_SRCBLEND), gpu::BLEND_SRCALPHA);
    EXPECT_EQ(testshow::StateOf(d, gpu::RS_ZENABLE), 0u);
  }
  // Above the end only the overlay is drawn.
  show.ShowFrame(203071);
  EXPECT_EQ(show.Draws().size(), 1u);
  // At 31000 there is no overlay yet.
  show.ShowFrame(31000);
  for (const auto& d : show.Draws()) EXPECT_NE(d.texture, overlay);
}

}  // namespace
