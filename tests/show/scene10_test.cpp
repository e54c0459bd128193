// Scene 10: fades and the flag's draw on the null device.
#include <gtest/gtest.h>

#include "assets/show_files.h"
#include "support/show_fixture.h"
#include "show/scene10.h"

using testshow::NullShow;

namespace {

// A missing fade reads as -1, which no alpha from 0 to 255 can equal, so the rows tell "not drawn"
// from "drawn at alpha 0", as at 509 and 27001. The values fit 255 - t / 2 going in and (t -
// 27000) / 20 going out, fractions dropped: t = 1 gives 254.5, hence 254, and t = 32099 gives
// 254.95, hence 254.
TEST(Scene10Values, FadeAlphasAtTheirEdges) {
  struct Row {
    int t, in, out;  // -1: not drawn
  } rows[] = {{0, 255, -1},    {1, 254, -1},     {509, 0, -1},   {510, -1, -1},
              {27000, -1, -1}, {27001, -1, 0},   {27020, -1, 1}, {32099, -1, 254}, {32100, -1, 255}};
  for (const Row& r : rows) {
    const scene10::Fades f = scene10::FadeAlphas(r.t);
    EXPECT_EQ(f.in.value_or(-1), r.in) << "t " << r.t;
    EXPECT_EQ(f.out.value_or(-1), r.out) << "t " << r.t;
  }
  EXPECT_FLOAT_EQ(scene10::FlagPhase(1000), 10.0f);
}

TEST(Scene10Frame, FlagIsOneBlendedDepthTestedDrawWithoutDepthWrites) {
  NullShow show;
  gpu::Texture* flagTexture = show.MakeTexture(slots::kFlag);
  // Draws hands over the record and empties it, so nothing left from the setup mixes with the
  // frame's draws.
  show.Draws();
  show.Frame(&DrawScene10, timeline::Row(10).start, 5000);
  const auto draws = show.Draws();
  const gpu::DrawRecord* flag = nullptr;
  for (const auto& d : draws)
    if (d.texture == flagTexture) flag = &d;
  ASSERT_NE(flag, nullptr);
  EXPECT_EQ(flag->primitiveCount, 4802u);
  EXPECT_EQ(testshow::StateOf(*flag, gpu::RS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(testshow::StateOf(*flag, gpu::RS_SRCBLEND), gpu::BLEND_SRCALPHA);
  EXPECT_EQ(testshow::StateOf(*flag, gpu::RS_ZENABLE), gpu::ZB_TRUE);
  EXPECT_EQ(testshow::StateOf(*flag, gpu::RS_ZWRITEENABLE), 0u);
  EXPECT_EQ(testshow::StateOf(*flag, gpu::RS_ALPHATESTENABLE), 1u);
  EXPECT_EQ(testshow::StateOf(*flag, gpu::RS_CULLMODE), gpu::CULL_NONE);
  EXPECT_EQ(testshow::StateOf(*flag, gpu::RS_FOGENABLE), 1u);
  EXPECT_EQ(testshow::StateOf(*flag, gpu::RS_FOGCOLOR), 0x00646400u);
  EXPECT_FLOAT_EQ(flag->material.Diffuse.r, 1.0f);
  // Placed by the tuning entries (all 1): (3.312786, 30.455814, 4.320521).
  EXPECT_NEAR(flag->world.m[3][0], 3.312786, 1e-5);
  EXPECT_NEAR(flag->world.m[3][1], 30.455814, 1e-5);
  EXPECT_NEAR(flag->world.m[3][2], 4.320521, 1e-5);

  // StateOf reads the state a draw was made with; this reads what the device holds after the
  // frame, when fog must be off again. Starting from 1 keeps a call that writes nothing from
  // passing.
  uint32_t fog = 1;
  show.device->GetRenderState(gpu::RS_FOGENABLE, &fog);
  EXPECT_EQ(fog, 0u);
}

TEST(Scene10Frame, FadesDrawnOnlyInsideTheirWindows) {
  NullShow show;
  const uint32_t screen = gpu::FVF_XYZRHW | gpu::FVF_DIFFUSE;
  struct Row {
    int t, rects;
  } rows[] = {{0, 1}, {509, 1}, {510, 0}, {27000, 0}, {27001, 1}, {32100, 1}};
  for (const Row& r : rows) {
    show.Frame(&DrawScene10, timeline::Row(10).start, r.t);
    // A rect counts even at alpha 0, as at 509 and 27001.
    EXPECT_EQ(testshow::CountWithFvf(show.Draws(), screen), r.rects) << "t " << r.t;
  }
}

}  // namespace
