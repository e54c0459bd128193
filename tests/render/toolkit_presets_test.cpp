// Presets set exactly their own states, in their order, and nothing else.
#include <gtest/gtest.h>

#include <bit>
#include <functional>

#include "support/render_fixture.h"

using testrender::SpyDevice;
using testrender::SpiedToolkit;

namespace {

std::string Rs(uint32_t s, uint32_t v) { return SpyDevice::Rs(s, v); }
std::string Tss0(uint32_t t, uint32_t v) { return SpyDevice::Tss(0, t, v); }

// Render states are 32-bit integers, so float values such as the fog distances travel as their bit
// pattern: 0.5f becomes 0x3F000000.
uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }

// Reads one render state back. The odd starting value keeps a read that writes nothing from
// passing as a state that is 0.
uint32_t State(const gpu::Device& d, uint32_t s) {
  uint32_t v = 0xDEADBEEF;
  d.GetRenderState(s, &v);
  return v;
}

}  // namespace

TEST(ToolkitPresets, EachSetsExactlyItsStatesInOrder) {
  using gpu::RenderStateType;
  struct Case {
    const char* name;
    std::function<void(Toolkit&)> run;
    // The complete log the operation should leave, in order. An extra call fails the comparison
    // just as a missing one does, even if it would set a value the device already has.
    std::vector<std::string> calls;
  } cases[] = {
      {"UseAdditiveBlend", [](Toolkit& a) { a.UseAdditiveBlend(); },
       {Rs(27, 1), Rs(14, 0), Rs(7, 0), Rs(19, 2), Rs(20, 2)}},
      {"UseOpaque", [](Toolkit& a) { a.UseOpaque(); }, {Rs(27, 0), Rs(14, 1), Rs(7, 1)}},
      {"UseAlphaBlend", [](Toolkit& a) { a.UseAlphaBlend(); }, {Rs(14, 0), Rs(27, 1), Rs(19, 5), Rs(20, 6)}},
      {"SetDepthTest(true)", [](Toolkit& a) { a.SetDepthTest(true); }, {Rs(14, 1), Rs(7, 1)}},
      {"SetDepthTest(false)", [](Toolkit& a) { a.SetDepthTest(false); }, {Rs(14, 0), Rs(7, 0)}},
      {"SetWireframe(true)", [](Toolkit& a) { a.SetWireframe(true); }, {Rs(8, 2)}},
      {"SetWireframe(false)", [](Toolkit& a) { a.SetWireframe(false); }, {Rs(8, 3)}},
      {"SetDoubleSided(true)", [](Toolkit& a) { a.SetDoubleSided(true); }, {Rs(22, 1)}},
      // Clockwise culling, not the device's initial counter-clockwise (3).
      {"SetDoubleSided(false)", [](Toolkit& a) { a.SetDoubleSided(false); }, {Rs(22, 2)}},
      {"UseLinearFiltering", [](Toolkit& a) { a.UseLinearFiltering(); }, {Tss0(17, 2), Tss0(16, 2), Tss0(18, 2)}},
      // The mip filter is left alone.
      {"UseNoFiltering", [](Toolkit& a) { a.UseNoFiltering(); }, {Tss0(17, 0), Tss0(16, 0)}},
      {"SetFog", [](Toolkit& a) { a.SetFog(0xFFFF0000u, 0.5f, 100.0f); },
       {Rs(28, 1), Rs(34, 0xFFFF0000u), Rs(35, 3), Rs(140, 3), Rs(48, 1), Rs(36, Bits(0.5f)), Rs(37, Bits(100.0f))}},
      {"SetMaterialColor", [](Toolkit& a) { a.SetMaterialColor(1, 0, 0); }, {"Material"}},
      {"SetLight",
       [](Toolkit& a) {
         a.SetLight({.index = 1, .x = 0, .y = 0, .z = 0, .range = 100, .r = 0.5f, .g = 0.5f, .b = 0.2f,
                     .attenuation = 0.01f});
       },
       {"Light 1", "LightEnable 1=1"}},
      {"SetViewport", [](Toolkit& a) { a.SetViewport(5, 400, 180, 135); }, {"Viewport"}},
      {"SetTextureTransform", [](Toolkit& a) { a.SetTextureTransform(0.5f, 0, 1); }, {"Transform 16", Tss0(24, 2)}},
      // The states no preset above covers, one operation each.
      {"DisableFog", [](Toolkit& a) { a.DisableFog(); }, {Rs(28, 0)}},
      {"DisableTextureTransform", [](Toolkit& a) { a.DisableTextureTransform(); }, {Tss0(24, 0)}},
      {"SetShading", [](Toolkit& a) { a.SetShading(3); }, {Rs(9, 3)}},
      {"SetLighting", [](Toolkit& a) { a.SetLighting(true); }, {Rs(137, 1)}},
      {"SetAmbientLight", [](Toolkit& a) { a.SetAmbientLight(0xFFFFFFFFu); }, {Rs(139, 0xFFFFFFFFu)}},
      {"UseBlend", [](Toolkit& a) { a.UseBlend(6, 2); }, {Rs(27, 1), Rs(19, 6), Rs(20, 2)}},
      {"SetDepthTestWithoutWrites", [](Toolkit& a) { a.SetDepthTestWithoutWrites(); }, {Rs(7, 1), Rs(14, 0)}},
      {"SetAlphaTest", [](Toolkit& a) { a.SetAlphaTest(true); }, {Rs(15, 1)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new toolkit for each case, so no calls from the previous preset are in the log.
    SpiedToolkit t;
    c.run(t.toolkit);
    EXPECT_EQ(t.spy.log, c.calls);
  }
}

TEST(ToolkitPresets, CarryOverBetweenPresets) {
  SpiedToolkit t;
  // Turned on first, so that the 0 read below can only come from a preset.
  t.spy.SetRenderState(gpu::RS_ZENABLE, 1);
  t.toolkit.UseAdditiveBlend();
  // This preset switches depth writes off but does not touch the depth test, so the test stays as
  // UseAdditiveBlend left it. Code that needs a certain depth test with alpha blending has to set
  // it itself.
  t.toolkit.UseAlphaBlend();
  EXPECT_EQ(State(t.spy, gpu::RS_ZENABLE), 0u) << "alpha blending leaves the depth test off";
  EXPECT_EQ(State(t.spy, gpu::RS_ZWRITEENABLE), 0u);
  t.toolkit.UseOpaque();
  EXPECT_EQ(State(t.spy, gpu::RS_ZENABLE), 1u);
  EXPECT_EQ(State(t.spy, gpu::RS_ZWRITEENABLE), 1u);
  EXPECT_EQ(State(t.spy, gpu::RS_ALPHABLENDENABLE), 0u);
  // UseOpaque sets only blending, depth writes and depth test, so the source factor is still the
  // one from UseAlphaBlend.
  EXPECT_EQ(State(t.spy, gpu::RS_SRCBLEND), uint32_t{gpu::BLEND_SRCALPHA}) << "blend factors are left as they were";

  t.toolkit.SetDoubleSided(true);
  // Going back to single-sided sets clockwise culling outright; it does not bring back the mode in
  // force before SetDoubleSided(true).
  t.toolkit.SetDoubleSided(false);
  EXPECT_EQ(State(t.spy, gpu::RS_CULLMODE), uint32_t{gpu::CULL_CW});

  t.spy.SetTextureStageState(0, gpu::TSS_MIPFILTER, gpu::TEXF_LINEAR);
  t.toolkit.UseNoFiltering();
  // Both start at values other than the expected ones. TEXF_NONE is 0, so mag starting at 0 would
  // match even if nothing were read.
  uint32_t mip = 0, mag = 9;
  t.spy.GetTextureStageState(0, gpu::TSS_MIPFILTER, &mip);
  t.spy.GetTextureStageState(0, gpu::TSS_MAGFILTER, &mag);
  EXPECT_EQ(mip, uint32_t{gpu::TEXF_LINEAR});
  EXPECT_EQ(mag, uint32_t{gpu::TEXF_NONE});
}

TEST(ToolkitPresets, MaterialLightAndViewportRecords) {
  SpiedToolkit t;
  t.toolkit.SetMaterialColor(1, 0, 0);
  gpu::Material m;
  t.spy.GetMaterial(&m);
  // The one colour goes into diffuse and ambient with alpha 1, so the material answers to lights
  // and to ambient light alike. The other terms are zeroed and nothing carries over from an
  // earlier material.
  EXPECT_EQ(m.Diffuse, (gpu::ColorValue{1, 0, 0, 1}));
  EXPECT_EQ(m.Ambient, (gpu::ColorValue{1, 0, 0, 1}));
  EXPECT_EQ(m.Specular, (gpu::ColorValue{0, 0, 0, 0}));
  EXPECT_EQ(m.Emissive, (gpu::ColorValue{0, 0, 0, 0}));
  EXPECT_EQ(m.Power, 0.0f);

  t.toolkit.SetLight({.index = 1, .x = 3, .y = 4, .z = 5, .range = 100, .r = 0.5f, .g = 0.5f, .b = 0.2f,
                      .attenuation = 0.01f});
  gpu::Light l;
  t.spy.GetLight(1, &l);
  bool on = false;
  t.spy.GetLightEnable(1, &on);
  EXPECT_TRUE(on);
  EXPECT_EQ(l.Type, uint32_t{gpu::LIGHT_POINT});
  // The light's colour serves all three terms, with alpha 0 where the material has 1.
  for (const gpu::ColorValue& c : {l.Diffuse, l.Specular, l.Ambient}) EXPECT_EQ(c, (gpu::ColorValue{0.5f, 0.5f, 0.2f, 0}));
  EXPECT_EQ(l.Position.x, 3.0f);
  EXPECT_EQ(l.Position.y, 4.0f);
  EXPECT_EQ(l.Position.z, 5.0f);
  EXPECT_EQ(l.Range, 100.0f);
  EXPECT_EQ(l.Attenuation0, 0.0f);
  // The single attenuation value is the linear term. Brightness is divided by 0.01 x distance
  // here, so the light has its nominal colour at 100 units and twice that at 50.
  EXPECT_EQ(l.Attenuation1, 0.01f);
  EXPECT_EQ(l.Attenuation2, 0.0f);
  // Cone and direction mean nothing for a point light, but they must be zero rather than left
  // uninitialised.
  EXPECT_EQ(l.Falloff + l.Theta + l.Phi + l.Direction.x + l.Direction.y + l.Direction.z, 0.0f);

  t.toolkit.SetViewport(5, 400, 180, 135);
  gpu::Viewport vp;
  t.spy.GetViewport(&vp);
  // SetViewport takes no depth range; the toolkit fills in the full 0 to 1.
  EXPECT_EQ(vp, (gpu::Viewport{5, 400, 180, 135, 0.0f, 1.0f}));
}

// The coordinate is scaled first and the offset added after, unscaled: 1 x 2 + 0.1 = 2.1 in the
// last case, not (1 + 0.1) x 2 = 2.2.
TEST(ToolkitPresets, TextureTransformShiftsAndTiles) {
  struct Case {
    float offU, offV, scale;
    float u, v, wantU, wantV;
  } cases[] = {
      {0, 0, 1, 0.3f, 0.7f, 0.3f, 0.7f},       // identity
      {0.5f, 0, 1, 0.25f, 0.5f, 0.75f, 0.5f},  // shifted by half the width
      {0, 0, 10, 1, 0.5f, 10, 5},              // ten repeats across
      {0.1f, 0.2f, 2, 1, 1, 2.1f, 2.2f},
  };
  for (const Case& c : cases) {
    SpiedToolkit t;
    t.toolkit.SetTextureTransform(c.offU, c.offV, c.scale);
    m3d::Mat4 m;
    t.spy.GetTransform(gpu::TS_TEXTURE0, &m);
    // Two-element coordinates enter as (u, v, 1).
    const m3d::Vec4 r = m3d::Transform({c.u, c.v, 1, 0}, m);
    EXPECT_NEAR(r.x, c.wantU, 1e-5f);
    EXPECT_NEAR(r.y, c.wantV, 1e-5f);
  }
}
