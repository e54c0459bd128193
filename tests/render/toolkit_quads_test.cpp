// Quads, the fading clear and the screen overlays on the null device: the calls they make, the states
// and buffer contents they leave. Pixels are checked in tests/show.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "platform/math/crt_random.h"
#include "support/render_fixture.h"

using testrender::SpyDevice;
using testrender::SpiedToolkit;

namespace {

// Forwards to the spy's own formatter, so expected render-state entries are spelled exactly as the
// log spells them.
std::string Rs(uint32_t s, uint32_t v) { return SpyDevice::Rs(s, v); }

// The value starts as 0xDEADBEEF so that a query which writes nothing fails the comparison instead
// of passing by chance as 0.
uint32_t State(const gpu::Device& d, uint32_t s) {
  uint32_t v = 0xDEADBEEF;
  d.GetRenderState(s, &v);
  return v;
}

// The array's own size decides how many bytes are copied, so the buffer must hold at least N
// vertices of type T. A failed ASSERT returns from this helper only: the calling test goes on with
// an unfilled array.
template <typename T, size_t N>
void ReadBuffer(gpu::VertexBuffer* vb, T (&out)[N]) {
  ASSERT_NE(vb, nullptr);
  uint8_t* data = nullptr;
  ASSERT_GE(vb->Lock(0, 0, &data, 0), 0);
  std::memcpy(out, data, sizeof out);
  vb->Unlock();
}

using Ready = testrender::ReadyToolkit;

}  // namespace

TEST(ToolkitDeviceObjects, BatchFontSquareAndScreenQuad) {
  SpiedToolkit t;
  // A copy, not a reference: it must keep the old state while the shared generator is free to move
  // on.
  m3d::CrtRandom before = m3d::SharedRandom();
  t.toolkit.CreateDeviceObjects();
  EXPECT_EQ(m3d::SharedRandom().State(), before.State()) << "no number of the shared sequence is drawn";

  // The list is compared in order, so creating the same objects in another sequence fails too.
  // Sizes are vertices times stride: 800,000 x 24 = 19,200,000 for the batch, 6 x 24 = 144 for the
  // square, 4 x 20 = 80 for the screen quad.
  EXPECT_EQ(t.spy.Only("Create"),
            (std::vector<std::string>{
                "CreateVertexBuffer 19200000 usage 0x0 fvf 0x142 pool 0",  // triangle batch
                "CreateTexture 256x256 fmt 26",                           // glyphs of the 8-point font
                "CreateVertexBuffer 9600 usage 0x208 fvf 0x0 pool 0",     // one batch of text
                "CreateVertexBuffer 144 usage 0x0 fvf 0x142 pool 0",      // the square
                "CreateVertexBuffer 80 usage 0x8 fvf 0x44 pool 1",        // the screen quad
            }));

  QuadVertex quad[6];
  ReadBuffer(t.toolkit.QuadBuffer(), quad);
  // Each row is x, y, z, u, v. The two triangles share the diagonal from (250, 250) to (-250,
  // -250), so those corners appear twice. v runs against y: the top edge, y = 250, has v = 0.
  const float want[6][5] = {{250, 250, 0, 1, 0}, {-250, -250, 0, 0, 1}, {-250, 250, 0, 0, 0},
                            {250, 250, 0, 1, 0}, {250, -250, 0, 1, 1},  {-250, -250, 0, 0, 1}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(quad[i].x, want[i][0]);
    EXPECT_EQ(quad[i].y, want[i][1]);
    EXPECT_EQ(quad[i].z, want[i][2]);
    EXPECT_EQ(quad[i].u, want[i][3]);
    EXPECT_EQ(quad[i].v, want[i][4]);
    EXPECT_EQ(quad[i].diffuse, 0xFFFFFFFFu);
  }
  ScreenVertex screen[4];
  ReadBuffer(t.toolkit.ScreenQuadBuffer(), screen);
  // Bottom left, top left, bottom right, top right, with y growing downwards. In this strip order
  // the two triangles share the edge between vertices 1 and 2.
  const float corners[4][2] = {{0, 600}, {0, 0}, {800, 600}, {800, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(screen[i].x, corners[i][0]);
    EXPECT_EQ(screen[i].y, corners[i][1]);
    EXPECT_EQ(screen[i].z, 0.0f);
    EXPECT_EQ(screen[i].rhw, 1.0f);
  }
}

TEST(ToolkitQuads, DrawQuadCallsAndPutsBackTheMaterialLastSet) {
  Ready t;
  t.toolkit.SetMaterialColor(0.1f, 0.2f, 0.3f);
  gpu::Material before;
  t.spy.GetMaterial(&before);
  // A material set on the device behind the toolkit's back is not what comes back: the toolkit keeps
  // its own, and does not read the device.
  gpu::Material stray;
  stray.Power = 3;
  t.spy.SetMaterial(stray);
  // Drops earlier draws, so that the single record expected below can only be the quad's.
  t.inner->TakeDrawRecords();
  t.spy.log.clear();

  t.toolkit.DrawQuad({.slot = 16, .x = 1, .y = 2, .z = 3, .rx = 0, .ry = 0, .rz = 0, .alpha = 0.5f, .scale = 2.0f,
                      .r = 1.0f, .g = 0.5f, .b = 0.25f});
  // The tint has to be set before the draw and the kept material after it, hence a Material entry
  // at each end.
  EXPECT_EQ(t.spy.log, (std::vector<std::string>{"Material", "Transform 256", "Texture 0 none", "Stream 0 stride 24",
                                                 "VertexShader 0x142", "Draw 4 0 2", "Material"}));
  gpu::Material after;
  t.spy.GetMaterial(&after);
  EXPECT_EQ(after, before);

  const auto draws = t.inner->TakeDrawRecords();
  ASSERT_EQ(draws.size(), 1u);
  const gpu::ColorValue tint{0.5f, 0.25f, 0.125f, 0.5f};  // alpha x (r, g, b), alpha
  EXPECT_EQ(draws[0].material.Diffuse, tint);
  EXPECT_EQ(draws[0].material.Ambient, tint);
  EXPECT_EQ(draws[0].material.Specular, tint);
  EXPECT_EQ(draws[0].material.Emissive, tint);
  EXPECT_EQ(draws[0].material.Power, 0.5f);
  EXPECT_EQ(draws[0].texture, nullptr);  // slot 16 is never loaded
  // Scale 2: the corner (250, 250) of the square lands at 500 units from the centre, moved by (1, 2, 3).
  const m3d::Vec3 corner = m3d::TransformCoord({250, 250, 0}, draws[0].world);
  EXPECT_FLOAT_EQ(corner.x, 501.0f);
  EXPECT_FLOAT_EQ(corner.y, 502.0f);
  EXPECT_FLOAT_EQ(corner.z, 3.0f);
}

// The two scales differ so that a swap shows: exchanged, the corner would land at (25, 250)
// instead of (250, 25).
TEST(ToolkitQuads, DrawQuadXYTakesTheVerticalScaleFirst) {
  Ready t;
  t.toolkit.DrawQuadXY({.slot = 3, .x = 0, .y = 0, .z = 100, .rx = 0, .ry = 0, .rz = 0, .alpha = 1, .scaleY = 0.1f,
                        .scaleX = 1.0f, .r = 1, .g = 1, .b = 1});
  m3d::Mat4 world;
  t.spy.GetTransform(gpu::TS_WORLD, &world);
  const m3d::Vec3 corner = m3d::TransformCoord({250, 250, 0}, world);
  EXPECT_FLOAT_EQ(corner.x, 250.0f);  // 500 wide
  EXPECT_FLOAT_EQ(corner.y, 25.0f);   // 50 high
  EXPECT_FLOAT_EQ(corner.z, 100.0f);
}

// Zero clears to opaque black, a negative fade touches nothing, and a positive one sets five
// render states and then makes the same seven calls as DrawQuad.
TEST(ToolkitQuads, ClearFrameByFade) {
  struct Case {
    float fade;
    std::vector<std::string> calls;
  } cases[] = {
      {0.0f, {"Clear 3 0xff000000 1.000000 0"}},
      {-1.0f, {}},
      {0.65f,
       {Rs(27, 1), Rs(19, 1), Rs(20, 3), Rs(14, 0), Rs(7, 0), "Material", "Transform 256", "Texture 0 none",
        "Stream 0 stride 24", "VertexShader 0x142", "Draw 4 0 2", "Material"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fade);
    Ready t;
    t.inner->TakeDrawRecords();
    t.toolkit.ClearFrame(c.fade);
    // The empty list for -1 also relies on the ready toolkit starting with an empty log.
    EXPECT_EQ(t.spy.log, c.calls);
    if (c.fade > 0) {
      const auto draws = t.inner->TakeDrawRecords();
      ASSERT_EQ(draws.size(), 1u);
      // The fade serves as both colour and alpha, and DrawQuad multiplies them: 0.65 x 0.65 =
      // 0.4225 per channel, with alpha left at 0.65.
      EXPECT_EQ(draws[0].material.Emissive, (gpu::ColorValue{0.65f * 0.65f, 0.65f * 0.65f, 0.65f * 0.65f, 0.65f}));
      EXPECT_FLOAT_EQ(m3d::TransformCoord({250, 0, 0}, draws[0].world).x, 250.0f);  // scale 1
      EXPECT_FLOAT_EQ(m3d::TransformCoord({0, 0, 0}, draws[0].world).z, 400.0f);    // depth 400
    }
  }
}

TEST(ToolkitQuads, ClearFrameDrawsTheWhitePictureOfSlot18) {
  Ready t;
  std::unique_ptr<gpu::Texture> white;
  const uint8_t texel[4] = {255, 255, 255, 255};
  ASSERT_GE(t.spy.CreateTextureFromPixels({texel}, 1, 1, false, &white), 0);
  // Ownership moves to the assets here, leaving white null, so the check below asks the assets for
  // the pointer.
  t.assets.PutTexture(18, std::move(white));
  t.inner->TakeDrawRecords();
  t.toolkit.ClearFrame(0.5f);
  const auto draws = t.inner->TakeDrawRecords();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].texture, t.assets.Texture(18));
}

TEST(ToolkitQuads, ScreenOperationsWriteCornersColoursAndDepthState) {
  struct Case {
    const char* name;
    std::function<void(Toolkit&)> run;
    float corners[4][2];
    uint32_t colour;
    // zAfter is the depth-test state expected once the operation is done, starting from 1.
    uint32_t src, dest, zAfter;
  } cases[] = {
      {"DrawScreenQuad keeps the corners", [](Toolkit& a) { a.DrawScreenQuad(0x180, 1, 2, 3); },
       {{0, 600}, {0, 0}, {800, 600}, {800, 0}}, 0x80010203u, gpu::BLEND_SRCALPHA, gpu::BLEND_INVSRCALPHA, 1},
      {"DrawScreenRect",
       [](Toolkit& a) {
         a.DrawScreenRect({.x = 10, .y = 20, .width = 300, .height = 40, .alpha = 255, .r = 0x1FF, .g = 0, .b = 0x7F});
       },
       {{10, 60}, {10, 20}, {310, 60}, {310, 20}}, 0xFFFF007Fu, gpu::BLEND_SRCALPHA, gpu::BLEND_INVSRCALPHA, 0},
      {"InvertScreenRect",
       [](Toolkit& a) {
         // The rectangle is not clipped at the screen edge: x runs from -5 to 95. With white as
         // the source these blend factors give 1 - d for a destination d, say 0.25 to 0.75, so the
         // alpha of 0 plays no part.
         a.InvertScreenRect({.x = -5, .y = 0, .width = 100, .height = 600, .alpha = 0, .r = 255, .g = 255, .b = 255});
       },
       {{-5, 600}, {-5, 0}, {95, 600}, {95, 0}}, 0x00FFFFFFu, gpu::BLEND_INVDESTCOLOR, gpu::BLEND_INVSRCCOLOR, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ready t;
    // Starting from 1 makes a final 0 the operation's own doing.
    t.spy.SetRenderState(gpu::RS_ZENABLE, 1);
    t.spy.log.clear();
    c.run(t.toolkit);
    ScreenVertex v[4];
    ReadBuffer(t.toolkit.ScreenQuadBuffer(), v);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(v[i].x, c.corners[i][0]);
      EXPECT_EQ(v[i].y, c.corners[i][1]);
      EXPECT_EQ(v[i].z, 0.0f);
      EXPECT_EQ(v[i].rhw, 1.0f);
      EXPECT_EQ(v[i].diffuse, c.colour);
    }
    EXPECT_EQ(State(t.spy, gpu::RS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(State(t.spy, gpu::RS_SRCBLEND), c.src);
    EXPECT_EQ(State(t.spy, gpu::RS_DESTBLEND), c.dest);
    EXPECT_EQ(State(t.spy, gpu::RS_ZENABLE), c.zAfter);
    // When the depth test ends at 1, one more call follows the draw, so the tail begins five
    // entries back; otherwise the draw is the last entry and four suffice.
    const auto tail = std::vector<std::string>(t.spy.log.end() - (c.zAfter ? 5 : 4), t.spy.log.end());
    EXPECT_EQ(tail[0], "Texture 0 none");
    EXPECT_EQ(tail[1], "VertexShader 0x44");
    EXPECT_EQ(tail[2], "Stream 0 stride 20");
    EXPECT_EQ(tail[3], "Draw 5 0 2");
  }
}

// DrawScreenQuad rewrites the colours but not the corners, so the right edge stays at 0 + 400
// rather than returning to 800, while the black gives way to white with alpha 128, or 0x80.
TEST(ToolkitQuads, ScreenQuadReusesTheLastRectangle) {
  Ready t;
  t.toolkit.DrawScreenRect({.x = 0, .y = 0, .width = 400, .height = 600, .alpha = 255, .r = 0, .g = 0, .b = 0});
  t.toolkit.DrawScreenQuad(128, 255, 255, 255);
  ScreenVertex v[4];
  ReadBuffer(t.toolkit.ScreenQuadBuffer(), v);
  EXPECT_EQ(v[2].x, 400.0f);
  EXPECT_EQ(v[0].diffuse, 0x80FFFFFFu);
}
