// Presets set exactly their own states, in their order, and nothing else.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "unit/null_app.h"

using toolkit_test::SpyDevice;
using toolkit_test::TestApp;

namespace {

std::string Rs(uint32_t s, uint32_t v) { return SpyDevice::Rs(s, v); }
// Texture stage 0 is fixed here, so a preset that touched another stage would not match.
std::string Tss0(uint32_t t, uint32_t v) { return SpyDevice::Tss(0, t, v); }

// Float-valued render states travel as the raw bits of the float in a 32-bit integer, not as a
// converted number: 0.5f becomes 0x3F000000, not 0.
uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

uint32_t State(const gpu::Device& d, uint32_t s) {
  // The start value matches none of the expected states, so a query that wrote nothing would fail
  // the comparison.
  uint32_t v = 0xDEADBEEF;
  d.GetRenderState(s, &v);
  return v;
}

}  // namespace

TEST(ToolkitPresets, EachSetsExactlyItsStatesInOrder) {
  using gpu::RenderStateType;
  // The expected calls use literal state numbers instead of the gpu constants, so a changed
  // constant shows up here as well as a changed preset.
  struct Case {
    const char* name;
    std::function<void(DemoApp&)> run;
    std::vector<std::string> calls;
  } cases[] = {
      {"UseAdditiveBlend", [](DemoApp& a) { a.UseAdditiveBlend(); },
       {Rs(27, 1), Rs(14, 0), Rs(7, 0), Rs(19, 2), Rs(20, 2)}},
      {"UseOpaque", [](DemoApp& a) { a.UseOpaque(); }, {Rs(27, 0), Rs(14, 1), Rs(7, 1)}},
      {"UseAlphaBlend", [](DemoApp& a) { a.UseAlphaBlend(); }, {Rs(14, 0), Rs(27, 1), Rs(19, 5), Rs(20, 6)}},
      {"SetDepthTest(true)", [](DemoApp& a) { a.SetDepthTest(true); }, {Rs(14, 1), Rs(7, 1)}},
      {"SetDepthTest(false)", [](DemoApp& a) { a.SetDepthTest(false); }, {Rs(14, 0), Rs(7, 0)}},
      {"SetWireframe(true)", [](DemoApp& a) { a.SetWireframe(true); }, {Rs(8, 2)}},
      {"SetWireframe(false)", [](DemoApp& a) { a.SetWireframe(false); }, {Rs(8, 3)}},
      {"SetDoubleSided(true)", [](DemoApp& a) { a.SetDoubleSided(true); }, {Rs(22, 1)}},
      // Clockwise culling, not the device's initial counter-clockwise (3).
      {"SetDoubleSided(false)", [](DemoApp& a) { a.SetDoubleSided(false); }, {Rs(22, 2)}},
      {"UseLinearFiltering", [](DemoApp& a) { a.UseLinearFiltering(); }, {Tss0(17, 2), Tss0(16, 2), Tss0(18, 2)}},
      // The mip filter is left alone.
      {"UseNoFiltering", [](DemoApp& a) { a.UseNoFiltering(); }, {Tss0(17, 0), Tss0(16, 0)}},
      {"SetFog", [](DemoApp& a) { a.SetFog(0xFFFF0000u, 0.5f, 100.0f); },
       {Rs(28, 1), Rs(34, 0xFFFF0000u), Rs(35, 3), Rs(140, 3), Rs(48, 1), Rs(36, Bits(0.5f)), Rs(37, Bits(100.0f))}},
      {"SetMaterialColor", [](DemoApp& a) { a.SetMaterialColor(1, 0, 0); }, {"Material"}},
      {"SetLight", [](DemoApp& a) { a.SetLight(1, 0, 0, 0, 100, 0.5f, 0.5f, 0.2f, 0.01f); },
       {"Light 1", "LightEnable 1=1"}},
      {"SetViewport", [](DemoApp& a) { a.SetViewport(5, 400, 180, 135); }, {"Viewport"}},
      {"SetTextureTransform", [](DemoApp& a) { a.SetTextureTransform(0.5f, 0, 1); }, {"Transform 16", Tss0(24, 2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case keeps the calls of one preset out of the next one's log. Device
    // objects are not created, because their calls would be logged too.
    TestApp t;
    c.run(t.app);
    // The whole log is compared, so a missing, additional or reordered call fails.
    EXPECT_EQ(t.spy.log, c.calls);
  }
}

TEST(ToolkitPresets, CarryOverBetweenPresets) {
  TestApp t;
  // Switched on first, so that the zero read below must come from the additive preset. The alpha
  // preset does not touch this state and inherits the zero.
  t.spy.SetRenderState(gpu::RS_ZENABLE, 1);
  t.app.UseAdditiveBlend();
  t.app.UseAlphaBlend();
  EXPECT_EQ(State(t.spy, gpu::RS_ZENABLE), 0u) << "alpha blending leaves the depth test off";
  EXPECT_EQ(State(t.spy, gpu::RS_ZWRITEENABLE), 0u);
  // Opaque switches both depth states on and blending off but does not touch the blend factors, so
  // the source factor is still the one the alpha preset chose.
  t.app.UseOpaque();
  EXPECT_EQ(State(t.spy, gpu::RS_ZENABLE), 1u);
  EXPECT_EQ(State(t.spy, gpu::RS_ZWRITEENABLE), 1u);
  EXPECT_EQ(State(t.spy, gpu::RS_ALPHABLENDENABLE), 0u);
  EXPECT_EQ(State(t.spy, gpu::RS_SRCBLEND), uint32_t{gpu::BLEND_SRCALPHA}) << "blend factors are left as they were";

  // Passing false is not an undo: it sets clockwise culling whatever mode was active before.
  t.app.SetDoubleSided(true);
  t.app.SetDoubleSided(false);
  EXPECT_EQ(State(t.spy, gpu::RS_CULLMODE), uint32_t{gpu::CULL_CW});

  // Set to linear by hand, so that a preset which also cleared the mip filter would be noticed.
  t.spy.SetTextureStageState(0, gpu::TSS_MIPFILTER, gpu::TEXF_LINEAR);
  t.app.UseNoFiltering();
  // Both start values differ from the expected ones, so a getter that wrote nothing cannot pass.
  uint32_t mip = 0, mag = 9;
  t.spy.GetTextureStageState(0, gpu::TSS_MIPFILTER, &mip);
  t.spy.GetTextureStageState(0, gpu::TSS_MAGFILTER, &mag);
  EXPECT_EQ(mip, uint32_t{gpu::TEXF_LINEAR});
  EXPECT_EQ(mag, uint32_t{gpu::TEXF_NONE});
}

TEST(ToolkitPresets, MaterialLightAndViewportRecords) {
  TestApp t;
  t.app.SetMaterialColor(1, 0, 0);
  gpu::Material m;
  t.spy.GetMaterial(&m);
  // Three components go in and alpha 1 is added. Diffuse and ambient share the colour, while the
  // other terms are zero.
  EXPECT_EQ(m.Diffuse, (gpu::ColorValue{1, 0, 0, 1}));
  EXPECT_EQ(m.Ambient, (gpu::ColorValue{1, 0, 0, 1}));
  EXPECT_EQ(m.Specular, (gpu::ColorValue{0, 0, 0, 0}));
  EXPECT_EQ(m.Emissive, (gpu::ColorValue{0, 0, 0, 0}));
  EXPECT_EQ(m.Power, 0.0f);

  // In order: light index, position, range, colour and the linear attenuation factor.
  t.app.SetLight(1, 3, 4, 5, 100, 0.5f, 0.5f, 0.2f, 0.01f);
  gpu::Light l;
  t.spy.GetLight(1, &l);
  bool on = false;
  t.spy.GetLightEnable(1, &on);
  EXPECT_TRUE(on);
  EXPECT_EQ(l.Type, uint32_t{gpu::LIGHT_POINT});
  // Unlike the material, the light's colours carry alpha 0.
  for (const gpu::ColorValue& c : {l.Diffuse, l.Specular, l.Ambient}) EXPECT_EQ(c, (gpu::ColorValue{0.5f, 0.5f, 0.2f, 0}));
  EXPECT_EQ(l.Position.x, 3.0f);
  EXPECT_EQ(l.Position.y, 4.0f);
  EXPECT_EQ(l.Position.z, 5.0f);
  EXPECT_EQ(l.Range, 100.0f);
  EXPECT_EQ(l.Attenuation0, 0.0f);
  // Only the linear term is set, so the light is divided by 0.01 x distance: by 0.5 at 50 units
  // and by 1 at 100.
  EXPECT_EQ(l.Attenuation1, 0.01f);
  EXPECT_EQ(l.Attenuation2, 0.0f);
  // These fields describe spot and directional lights and stay zero for a point light.
  EXPECT_EQ(l.Falloff + l.Theta + l.Phi + l.Direction.x + l.Direction.y + l.Direction.z, 0.0f);

  t.app.SetViewport(5, 400, 180, 135);
  gpu::Viewport vp;
  t.spy.GetViewport(&vp);
  // The depth range 0 to 1 is filled in by the method; callers give only the rectangle.
  EXPECT_EQ(vp, (gpu::Viewport{5, 400, 180, 135, 0.0f, 1.0f}));
}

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
  // The scale applies to the coordinate and not to the offset: in the last case 1 x 2 + 0.1 = 2.1
  // and 1 x 2 + 0.2 = 2.2.
  for (const Case& c : cases) {
    TestApp t;
    t.app.SetTextureTransform(c.offU, c.offV, c.scale);
    m3d::Mat4 m;
    // The offset has to sit in the matrix's third row, which is multiplied by the 1 in (u, v, 1).
    // A translation in the fourth row, as for positions, would be multiplied by 0 and lost.
    t.spy.GetTransform(gpu::TS_TEXTURE0, &m);
    // Two-element coordinates enter as (u, v, 1).
    const m3d::Vec4 r = m3d::Transform({c.u, c.v, 1, 0}, m);
    EXPECT_NEAR(r.x, c.wantU, 1e-5f);
    EXPECT_NEAR(r.y, c.wantV, 1e-5f);
  }
}
