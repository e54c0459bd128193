// Quads, the fading clear and the screen overlays on the null device: the calls they make, the states
// and buffer contents they leave. Pixels are checked in tests/show.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "platform/math/crt_random.h"
#include "unit/null_app.h"

using toolkit_test::SpyDevice;
using toolkit_test::TestApp;

namespace {

std::string Rs(uint32_t s, uint32_t v) { return SpyDevice::Rs(s, v); }

uint32_t State(const gpu::Device& d, uint32_t s) {
  // Matches no expected state, so a query that writes nothing is noticed.
  uint32_t v = 0xDEADBEEF;
  d.GetRenderState(s, &v);
  return v;
}

// Taking the array by reference gives its full size, so the copy covers exactly the declared
// elements from the start of the buffer. ASSERT needs a void function and leaves only this helper;
// the calling test goes on.
template <typename T, size_t N>
void ReadBuffer(gpu::VertexBuffer* vb, T (&out)[N]) {
  ASSERT_NE(vb, nullptr);
  uint8_t* data = nullptr;
  // Result codes count as success when they are not negative.
  ASSERT_GE(vb->Lock(0, 0, &data, 0), 0);
  std::memcpy(out, data, sizeof out);
  vb->Unlock();
}

// A show object with its device objects, the spy's log emptied.
struct Ready : TestApp {
  // Creating the device objects is itself logged, so the log is emptied afterwards. The draw
  // records are kept separately by the inner device, and tests that count draws empty those
  // themselves.
  Ready() {
    app.CreateDeviceObjects();
    spy.log.clear();
  }
};

}  // namespace

TEST(ToolkitDeviceObjects, BuffersFontPointsAndTuning) {
  TestApp t;
  // Has to come before the device objects are created, because the random points are drawn there.
  // The generator is shared, so earlier tests in the same run may have moved it.
  m3d::SharedRandom().SetState(1);  // the sequence as it stands when the show starts
  t.app.CreateDeviceObjects();

  // The order of creation is checked too. The sizes follow from the vertex layouts: 800,000 x 24
  // bytes for the batch, 6 x 24 = 144 for the square and 4 x 20 = 80 for the screen quad.
  EXPECT_EQ(t.spy.Only("Create"),
            (std::vector<std::string>{
                "CreateVertexBuffer 19200000 usage 0x0 fvf 0x142 pool 0",  // triangle batch
                "CreateTexture 256x256 fmt 26",                           // glyphs of the 8-point font
                "CreateVertexBuffer 9600 usage 0x208 fvf 0x0 pool 0",     // one batch of text
                "CreateVertexBuffer 144 usage 0x0 fvf 0x142 pool 0",      // the square
                "CreateVertexBuffer 80 usage 0x8 fvf 0x44 pool 1",        // the screen quad
            }));

  QuadVertex quad[6];
  ReadBuffer(t.app.quadVertexBuffer.get(), quad);
  // Columns are x, y, z, u, v. Two separate triangles form a square of 500 units centred on the
  // origin, with v running downwards: the top edge, y = 250, has v = 0.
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
  ReadBuffer(t.app.screenQuadBuffer.get(), screen);
  // Bottom left, top left, bottom right, top right: the order in which four vertices make two
  // triangles as a strip. Screen y grows downwards.
  const float corners[4][2] = {{0, 600}, {0, 0}, {800, 600}, {800, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(screen[i].x, corners[i][0]);
    EXPECT_EQ(screen[i].y, corners[i][1]);
    EXPECT_EQ(screen[i].z, 0.0f);
    // These vertices are already in pixels, so the world transform does not affect them; rhw 1
    // means no perspective.
    EXPECT_EQ(screen[i].rhw, 1.0f);
  }

  ASSERT_EQ(t.app.randomPoints.size(), 10000u);
  // The runtime generator seeded with 1 starts 41, 18467, 6334, 26500, 19169, 15724.
  EXPECT_EQ(t.app.randomPoints[0].x, -9.0f);
  // Each point takes three values: x and y are value % 100 - 50 and z is value % 150 - 10. For the
  // first point 41 gives -9, 18467 gives 17 and 6334 gives 34 - 10 = 24.
  EXPECT_EQ(t.app.randomPoints[0].y, 17.0f);
  EXPECT_EQ(t.app.randomPoints[0].z, 24.0f);
  EXPECT_EQ(t.app.randomPoints[1].x, -50.0f);
  EXPECT_EQ(t.app.randomPoints[1].y, 19.0f);
  EXPECT_EQ(t.app.randomPoints[1].z, 114.0f);
  // The remainders limit x and y to -50 to 49 and z to -10 to 139, in whole numbers. The checks
  // are fatal, so a wrong formula stops at the first point instead of reporting thousands.
  for (const RandomPoint& p : t.app.randomPoints) {
    ASSERT_TRUE(p.x >= -50 && p.x <= 49 && p.y >= -50 && p.y <= 49 && p.z >= -10 && p.z <= 139);
    ASSERT_TRUE(p.x == std::trunc(p.x) && p.y == std::trunc(p.y) && p.z == std::trunc(p.z));
  }
  for (int32_t v : t.app.tuning) EXPECT_EQ(v, 1);
}

TEST(ToolkitQuads, DrawQuadCallsAndRestoresTheMaterial) {
  Ready t;
  // Distinct values in several fields, so that a default material put back afterwards would not
  // pass for this one.
  gpu::Material before;
  before.Diffuse = {0.1f, 0.2f, 0.3f, 0.4f};
  before.Ambient = {0.5f, 0.6f, 0.7f, 0.8f};
  before.Power = 3;
  t.spy.SetMaterial(before);
  t.inner->TakeDrawRecords();
  t.spy.log.clear();

  // Slot 16, position (1, 2, 3), no rotation, alpha 0.5, scale 2, then the colour (1, 0.5, 0.25).
  t.app.DrawQuad(16, 1, 2, 3, 0, 0, 0, 0.5f, 2.0f, 1.0f, 0.5f, 0.25f);
  // The first Material call sets the tint and the last puts the caller's material back, so it has
  // to follow the draw.
  EXPECT_EQ(t.spy.log, (std::vector<std::string>{"Material", "Transform 256", "Texture 0 none", "Stream 0 stride 24",
                                                 "VertexShader 0x142", "Draw 4 0 2", "Material"}));
  gpu::Material after;
  t.spy.GetMaterial(&after);
  EXPECT_EQ(after, before);

  // A record holds the material as it was at the draw, so the tint can still be examined after it
  // has been replaced.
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

TEST(ToolkitQuads, DrawQuadXYTakesTheVerticalScaleFirst) {
  Ready t;
  // After alpha 1 comes the vertical scale 0.1, then the horizontal 1.0. Swapped, the quad would
  // be 50 wide and 500 high.
  t.app.DrawQuadXY(3, 0, 0, 100, 0, 0, 0, 1, 0.1f, 1.0f, 1, 1, 1);
  m3d::Mat4 world;
  // The world transform is not put back after the draw, so it can be read from the device.
  t.spy.GetTransform(gpu::TS_WORLD, &world);
  const m3d::Vec3 corner = m3d::TransformCoord({250, 250, 0}, world);
  EXPECT_FLOAT_EQ(corner.x, 250.0f);  // 500 wide
  EXPECT_FLOAT_EQ(corner.y, 25.0f);   // 50 high
  EXPECT_FLOAT_EQ(corner.z, 100.0f);
}

TEST(ToolkitQuads, ClearFrameByFade) {
  // Zero clears the frame outright, a negative fade makes no call at all, and a positive one
  // blends a quad over the old picture instead of clearing.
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
    t.app.ClearFrame(c.fade);
    EXPECT_EQ(t.spy.log, c.calls);
    if (c.fade > 0) {
      const auto draws = t.inner->TakeDrawRecords();
      ASSERT_EQ(draws.size(), 1u);
      // The fade counts twice, as the grey level and as the alpha that multiplies it: 0.65 x 0.65
      // = 0.4225 for the colour, with 0.65 left as alpha.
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
  // Ownership moves to the assets here and white is empty afterwards, so the expected pointer is
  // fetched from the slot below.
  t.app.assets.PutTexture(18, std::move(white));
  t.inner->TakeDrawRecords();
  t.app.ClearFrame(0.5f);
  const auto draws = t.inner->TakeDrawRecords();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].texture, t.app.assets.Texture(18));
}

TEST(ToolkitQuads, ScreenOperationsWriteCornersColoursAndDepthState) {
  struct Case {
    const char* name;
    std::function<void(DemoApp&)> run;
    float corners[4][2];
    // Packed as alpha, red, green, blue, keeping only the low 8 bits of each argument: 0x180
    // becomes 0x80 and 0x1FF becomes 0xFF.
    uint32_t colour;
    // With white as the source colour, the factors of InvertScreenRect give 1 x (1 - dest) + dest
    // x (1 - 1) = 1 - dest, the inverted picture.
    uint32_t src, dest, zAfter;
  } cases[] = {
      {"DrawScreenQuad keeps the corners", [](DemoApp& a) { a.DrawScreenQuad(0x180, 1, 2, 3); },
       {{0, 600}, {0, 0}, {800, 600}, {800, 0}}, 0x80010203u, gpu::BLEND_SRCALPHA, gpu::BLEND_INVSRCALPHA, 1},
      {"DrawScreenRect", [](DemoApp& a) { a.DrawScreenRect(10, 20, 300, 40, 255, 0x1FF, 0, 0x7F); },
       {{10, 60}, {10, 20}, {310, 60}, {310, 20}}, 0xFFFF007Fu, gpu::BLEND_SRCALPHA, gpu::BLEND_INVSRCALPHA, 0},
      {"InvertScreenRect", [](DemoApp& a) { a.InvertScreenRect(-5, 0, 100, 600, 0, 255, 255, 255); },
       {{-5, 600}, {-5, 0}, {95, 600}, {95, 0}}, 0x00FFFFFFu, gpu::BLEND_INVDESTCOLOR, gpu::BLEND_INVSRCCOLOR, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ready t;
    // Switched on first, so that a zero afterwards must come from the operation. DrawScreenQuad
    // ends with the depth test on, while the two rectangle calls leave it off.
    t.spy.SetRenderState(gpu::RS_ZENABLE, 1);
    t.spy.log.clear();
    c.run(t.app);
    ScreenVertex v[4];
    ReadBuffer(t.app.screenQuadBuffer.get(), v);
    for (int i = 0; i < 4; ++i) {
      // A rectangle is given as left, top, width and height, so (10, 20, 300, 40) ends at 310 and
      // 60. The left edge -5 is stored as it is, not clipped to the screen.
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
    // Where the depth test is switched on again, one more call follows the draw, so the tail
    // starts one entry earlier to line up with the texture call.
    const auto tail = std::vector<std::string>(t.spy.log.end() - (c.zAfter ? 5 : 4), t.spy.log.end());
    EXPECT_EQ(tail[0], "Texture 0 none");
    EXPECT_EQ(tail[1], "VertexShader 0x44");
    EXPECT_EQ(tail[2], "Stream 0 stride 20");
    EXPECT_EQ(tail[3], "Draw 5 0 2");
  }
}

TEST(ToolkitQuads, ScreenQuadReusesTheLastRectangle) {
  Ready t;
  t.app.DrawScreenRect(0, 0, 400, 600, 255, 0, 0, 0);
  // Takes only a colour and draws whatever corners the buffer holds, so its area depends on the
  // last rectangle call.
  t.app.DrawScreenQuad(128, 255, 255, 255);
  ScreenVertex v[4];
  ReadBuffer(t.app.screenQuadBuffer.get(), v);
  // Vertex 2 is the bottom right corner: 400 from the rectangle, not the initial 800.
  EXPECT_EQ(v[2].x, 400.0f);
  EXPECT_EQ(v[0].diffuse, 0x80FFFFFFu);
}
