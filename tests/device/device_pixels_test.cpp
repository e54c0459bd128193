// Conformance of the OpenGL device on llvmpipe: small scenes and the pixel colours the
// fixed-function rules give for them (tolerance 2/255 unless a row says otherwise).
#include <algorithm>
#include <functional>

#include "device_fixture.h"
#include "platform/gpu/gl_api.h"

namespace devtest {
namespace {

// A square covering all of clip space at depth 0.5 with the whole texture on it (u right, v down),
// for identity world, view and projection.
std::vector<QuadVertex> ClipSpaceQuad(uint32_t diffuse = 0xFFFFFFFF) {
  return {{-1, 1, 0.5f, diffuse, 0, 0}, {1, 1, 0.5f, diffuse, 1, 0},  {-1, -1, 0.5f, diffuse, 0, 1},
          {1, 1, 0.5f, diffuse, 1, 0},  {1, -1, 0.5f, diffuse, 1, 1}, {-1, -1, 0.5f, diffuse, 0, 1}};
}

Material QuadMaterial(float alpha, float r, float g, float b) {
  const ColorValue c{alpha * r, alpha * g, alpha * b, alpha};
  return Material{c, c, c, c, alpha};
}

// ---- coverage: pixel centres and the top-left rule ----

TEST_F(GlDeviceTest, ScreenRectanglesCoverExactlyThePixelsTheyName) {
  ClearTo(0xFFFFFFFF);
  dev->SetRenderState(RS_ZENABLE, 0);
  DrawScreenRect(0, 0, 400, 600, 0xFF000000);
  DrawScreenRect(10, 20, 3, 5, 0xFFFF0000);
  for (int y : {0, 300, 599}) {
    EXPECT_RGB_NEAR(At(399, y), 0, 0, 0, 0) << "y " << y;
    EXPECT_RGB_NEAR(At(400, y), 255, 255, 255, 0) << "y " << y;
  }
  EXPECT_RGB_NEAR(At(0, 0), 0, 0, 0, 0);
  // Reciprocal w 0 counts as 1: the same rectangle.
  Draw(std::vector<ScreenVertex>{{500, 110, 0, 0, 0xFF0000FF}, {500, 100, 0, 0, 0xFF0000FF},
                                 {510, 110, 0, 0, 0xFF0000FF}, {510, 100, 0, 0, 0xFF0000FF}},
       kScreenFvf, PT_TRIANGLESTRIP);
  Reread();
  EXPECT_RGB_NEAR(At(500, 100), 0, 0, 255, 0);
  EXPECT_RGB_NEAR(At(509, 109), 0, 0, 255, 0);
  EXPECT_RGB_NEAR(At(510, 105), 255, 255, 255, 0);
  EXPECT_RGB_NEAR(At(505, 110), 255, 255, 255, 0);
  for (int y = 18; y < 27; ++y) {
    for (int x = 8; x < 15; ++x) {
      const bool inside = x >= 10 && x < 13 && y >= 20 && y < 25;
      const Rgb c = At(x, y);
      EXPECT_EQ(c.r, inside ? 255 : 0) << x << "," << y;
    }
  }
}

TEST_F(GlDeviceTest, FrameIsReadTopRowFirst) {
  ClearTo(0xFF000000);
  dev->SetRenderState(RS_ZENABLE, 0);
  DrawScreenRect(0, 0, 800, 1, 0xFF00FF00);
  EXPECT_RGB_NEAR(At(5, 0), 0, 255, 0, 0);
  EXPECT_RGB_NEAR(At(5, 1), 0, 0, 0, 0);
  EXPECT_RGB_NEAR(At(5, 599), 0, 0, 0, 0);
}

TEST_F(GlDeviceTest, ViewportInsetBoundsClearsAndDraws) {
  ClearTo(0xFF000000);
  ASSERT_EQ(dev->SetViewport(Viewport{5, 400, 180, 135, 0, 1}), S_OK);
  dev->Clear(0, nullptr, CLEAR_TARGET, 0xFFFF0000, 1, 0);  // only the viewport
  EXPECT_RGB_NEAR(At(5, 400), 255, 0, 0, 0);
  EXPECT_RGB_NEAR(At(184, 534), 255, 0, 0, 0);
  EXPECT_RGB_NEAR(At(4, 400), 0, 0, 0, 0);
  EXPECT_RGB_NEAR(At(185, 534), 0, 0, 0, 0);
  EXPECT_RGB_NEAR(At(5, 399), 0, 0, 0, 0);
  EXPECT_RGB_NEAR(At(5, 535), 0, 0, 0, 0);

  // All of clip space maps onto the inset, y down from its top-left corner.
  Reread();
  dev->SetRenderState(RS_LIGHTING, 0);
  dev->SetRenderState(RS_ZENABLE, 0);
  std::vector<QuadVertex> top = {{-1, 1, 0.5f, 0xFF00FF00, 0, 0}, {1, 1, 0.5f, 0xFF00FF00, 0, 0},
                                 {-1, 0, 0.5f, 0xFF00FF00, 0, 0}, {1, 1, 0.5f, 0xFF00FF00, 0, 0},
                                 {1, 0, 0.5f, 0xFF00FF00, 0, 0},  {-1, 0, 0.5f, 0xFF00FF00, 0, 0}};
  Draw(top, kQuadFvf, PT_TRIANGLELIST);  // the upper half of clip space
  EXPECT_RGB_NEAR(At(5, 400), 0, 255, 0, 0);
  EXPECT_RGB_NEAR(At(184, 400 + 66), 0, 255, 0, 0);  // last row of the upper half (135 / 2 = 67.5)
  EXPECT_RGB_NEAR(At(184, 400 + 68), 255, 0, 0, 0);
  EXPECT_RGB_NEAR(At(4, 410), 0, 0, 0, 0);
  EXPECT_RGB_NEAR(At(185, 410), 0, 0, 0, 0);
  EXPECT_RGB_NEAR(At(100, 399), 0, 0, 0, 0);

  // Screen-space vertices are in frame pixels and are bounded by the viewport as well.
  Reread();
  DrawScreenRect(0, 500, 800, 100, 0xFF0000FF);
  EXPECT_RGB_NEAR(At(5, 500), 0, 0, 255, 0);
  EXPECT_RGB_NEAR(At(184, 534), 0, 0, 255, 0);
  EXPECT_RGB_NEAR(At(5, 499), 255, 0, 0, 0);
  EXPECT_RGB_NEAR(At(185, 520), 0, 0, 0, 0);
  EXPECT_RGB_NEAR(At(4, 520), 0, 0, 0, 0);
  EXPECT_RGB_NEAR(At(100, 535), 0, 0, 0, 0);
}

// ---- blending ----

TEST_F(GlDeviceTest, BlendFactorsCombineSourceAndFrame) {
  const double D[3] = {51 / 255.0, 153 / 255.0, 204 / 255.0};
  const int S8[4] = {230, 128, 26, 64};  // r, g, b, alpha of the drawn rectangle
  const double S[3] = {S8[0] / 255.0, S8[1] / 255.0, S8[2] / 255.0}, A = S8[3] / 255.0;
  using F = std::function<double(int)>;  // factor per channel
  auto one = [](int) { return 1.0; };
  auto zero = [](int) { return 0.0; };
  struct Row {
    const char* name;
    uint32_t src, dst;
    F fs, fd;
    bool blend = true;
  } rows[] = {
      {"ONE, ONE", BLEND_ONE, BLEND_ONE, one, one},
      {"ZERO, SRCCOLOR", BLEND_ZERO, BLEND_SRCCOLOR, zero, [&](int c) { return S[c]; }},
      {"SRCALPHA, INVSRCALPHA", BLEND_SRCALPHA, BLEND_INVSRCALPHA, [&](int) { return A; },
       [&](int) { return 1 - A; }},
      {"INVDESTCOLOR, INVSRCCOLOR", BLEND_INVDESTCOLOR, BLEND_INVSRCCOLOR, [&](int c) { return 1 - D[c]; },
       [&](int c) { return 1 - S[c]; }},
      {"DESTCOLOR, ZERO", BLEND_DESTCOLOR, BLEND_ZERO, [&](int c) { return D[c]; }, zero},
      {"INVSRCALPHA, ONE", BLEND_INVSRCALPHA, BLEND_ONE, [&](int) { return 1 - A; }, one},
      {"SRCCOLOR, INVDESTCOLOR", BLEND_SRCCOLOR, BLEND_INVDESTCOLOR, [&](int c) { return S[c]; },
       [&](int c) { return 1 - D[c]; }},
      {"DESTALPHA, INVDESTALPHA (the frame has no alpha: it reads 1)", BLEND_DESTALPHA, BLEND_INVDESTALPHA, one,
       zero},
      {"ONE, ZERO", BLEND_ONE, BLEND_ZERO, one, zero},
      {"blending off", BLEND_ONE, BLEND_ONE, one, zero, false},
  };
  dev->SetRenderState(RS_ZENABLE, 0);
  for (const Row& r : rows) {
    ClearTo(Argb(255, 51, 153, 204));
    dev->SetRenderState(RS_ALPHABLENDENABLE, r.blend);
    dev->SetRenderState(RS_SRCBLEND, r.src);
    dev->SetRenderState(RS_DESTBLEND, r.dst);
    DrawScreenRect(0, 0, 800, 600, Argb(S8[3], S8[0], S8[1], S8[2]));
    Reread();
    int e[3];
    for (int c = 0; c < 3; ++c) e[c] = To8(S[c] * r.fs(c) + D[c] * r.fd(c));
    EXPECT_RGB_NEAR(At(400, 300), e[0], e[1], e[2], 2) << r.name;
  }
}

TEST_F(GlDeviceTest, FadeQuadKeeps84Point5PercentOfTheFrame) {
  // ClearFrame(0.65): a white picture on the square at depth 400, tinted by the material
  // (0.65 * 0.65 in every colour, alpha 0.65), multiplied into the frame.
  ClearTo(Argb(255, 200, 100, 40));
  ShowCamera();
  dev->SetRenderState(RS_AMBIENT, 0xFFFFFFFF);
  dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
  dev->SetRenderState(RS_SRCBLEND, BLEND_ZERO);
  dev->SetRenderState(RS_DESTBLEND, BLEND_SRCCOLOR);
  dev->SetRenderState(RS_ZWRITEENABLE, 0);
  dev->SetRenderState(RS_ZENABLE, 0);
  dev->SetMaterial(QuadMaterial(0.65f, 0.65f, 0.65f, 0.65f));
  dev->SetTransform(TS_WORLD, m3d::Translation(0, 0, 400));
  dev->SetTexture(0, WhitePicture());
  Draw(ToolkitSquare(), kQuadFvf, PT_TRIANGLELIST);
  const double keep = std::min(1.0, 2 * 0.65 * 0.65);  // emissive + ambient x white ambient light
  for (auto [x, y] : {std::pair{0, 0}, {799, 0}, {0, 599}, {799, 599}, {400, 300}}) {
    EXPECT_RGB_NEAR(At(x, y), To8(200 / 255.0 * keep), To8(100 / 255.0 * keep), To8(40 / 255.0 * keep), 2)
        << x << "," << y;
  }
  // The frame persists: a second fade keeps 84.5 % of that.
  dev->Present();
  Draw(ToolkitSquare(), kQuadFvf, PT_TRIANGLELIST);
  Reread();
  EXPECT_RGB_NEAR(At(400, 300), To8(200 / 255.0 * keep * keep), To8(100 / 255.0 * keep * keep),
                  To8(40 / 255.0 * keep * keep), 3);
}

TEST_F(GlDeviceTest, InvertRectangleBlendsAgainstTheFrame) {
  struct Row {
    int c;  // the rectangle's grey level
  } rows[] = {{255}, {0}, {128}};
  for (const Row& r : rows) {
    ClearTo(0xFF000000);
    dev->SetRenderState(RS_ZENABLE, 0);
    dev->SetRenderState(RS_ALPHABLENDENABLE, 0);
    DrawScreenRect(400, 0, 400, 600, Argb(255, 51, 204, 255));  // right half: d = (0.2, 0.8, 1)
    dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
    dev->SetRenderState(RS_SRCBLEND, BLEND_INVDESTCOLOR);
    dev->SetRenderState(RS_DESTBLEND, BLEND_INVSRCCOLOR);
    DrawScreenRect(0, 0, 800, 600, Argb(255, r.c, r.c, r.c));
    Reread();
    const double c = r.c / 255.0;
    auto inv = [c](double d) { return To8(c * (1 - d) + d * (1 - c)); };  // c (1 - d) + d (1 - c)
    EXPECT_RGB_NEAR(At(100, 300), inv(0), inv(0), inv(0), 2) << "grey " << r.c;
    EXPECT_RGB_NEAR(At(700, 300), inv(0.2), inv(0.8), inv(1.0), 2) << "grey " << r.c;
  }
}

// ---- lighting ----

TEST_F(GlDeviceTest, LitQuadIsTwiceAlphaTimesColourSaturated) {
  struct Row {
    float alpha, r, g, b;
    bool textured;
  } rows[] = {
      {0.5f, 0.8f, 0.4f, 0.2f, true},
      {1.0f, 0.8f, 0.4f, 0.2f, true},
      {0.25f, 1.0f, 1.0f, 1.0f, true},
      {1.0f, 0.3f, 0.6f, 0.1f, false},  // no texture: the lit colour itself
  };
  Texture* white = WhitePicture();
  for (const Row& r : rows) {
    ClearTo(0xFF000000);
    ShowCamera();
    dev->SetRenderState(RS_AMBIENT, 0xFFFFFFFF);
    dev->SetRenderState(RS_ZENABLE, 0);
    dev->SetMaterial(QuadMaterial(r.alpha, r.r, r.g, r.b));
    dev->SetTransform(TS_WORLD, m3d::Translation(0, 0, 400));
    dev->SetTexture(0, r.textured ? white : nullptr);
    Draw(ToolkitSquare(), kQuadFvf, PT_TRIANGLELIST);
    Reread();
    EXPECT_RGB_NEAR(At(400, 300), To8(2 * r.alpha * r.r), To8(2 * r.alpha * r.g), To8(2 * r.alpha * r.b), 2)
        << "alpha " << r.alpha << " colour " << r.r << "," << r.g << "," << r.b;
  }
}

TEST_F(GlDeviceTest, PointLightAmbientReachesAQuadWithoutNormalsWithinItsRange) {
  // A small square (corners +-5 at depth 400), no global ambient, material ambient white: only the
  // light's ambient term, attenuated by 1 / (a0 + a1 d + a2 d^2) at the corners' distance, lights it.
  const double d = std::sqrt(5.0 * 5 + 5 * 5 + 20 * 20);  // 21.21 from every corner
  struct Row {
    const char* name;
    float range, a0, a1;
    float viewZ;  // the scene seen through a view that moves the world by this much
    bool enabled;
    double atten;
  } rows[] = {
      {"inside the range", 100, 0, 0.1f, 0, true, 1 / (0.1 * d)},
      {"range just short of the corners", 21, 0, 0.1f, 0, true, 0},
      {"constant attenuation", 100, 1, 0, 0, true, 1},
      {"light placed through the view matrix", 100, 0, 0.1f, 100, true, 1 / (0.1 * d)},
      {"light disabled", 100, 1, 0, 0, false, 0},
  };
  const double la[3] = {0.5, 0.25, 0.1};
  for (const Row& r : rows) {
    ClearTo(0xFF000000);
    ShowCamera();
    dev->SetTransform(TS_VIEW, m3d::Translation(0, 0, r.viewZ));
    dev->SetRenderState(RS_AMBIENT, 0);
    dev->SetRenderState(RS_ZENABLE, 0);
    dev->SetMaterial(Material{{1, 1, 1, 1}, {1, 1, 1, 1}, {}, {}, 0});
    Light light;
    light.Type = LIGHT_POINT;
    light.Diffuse = {1, 1, 1, 0};
    light.Ambient = {0.5f, 0.25f, 0.1f, 0};
    light.Position = {0, 0, 380 - r.viewZ};
    light.Range = r.range;
    light.Attenuation0 = r.a0;
    light.Attenuation1 = r.a1;
    dev->SetLight(1, light);
    dev->LightEnable(1, r.enabled);
    dev->SetTransform(TS_WORLD, m3d::Multiply(m3d::Scaling(0.02f, 0.02f, 1), m3d::Translation(0, 0, 400 - r.viewZ)));
    dev->SetTexture(0, nullptr);
    Draw(ToolkitSquare(), kQuadFvf, PT_TRIANGLELIST);
    Reread();
    EXPECT_RGB_NEAR(At(400, 300), To8(la[0] * r.atten), To8(la[1] * r.atten), To8(la[2] * r.atten), 2) << r.name;
  }
}

TEST_F(GlDeviceTest, NormalsReceiveTheDiffuseTerm) {
  // Text-style vertices facing -z. Diffuse = material diffuse x light diffuse x max(N.L, 0).
  const std::vector<TextVertex> square = {{-5, 5, 0, 0, 0, -1, 0, 0}, {5, 5, 0, 0, 0, -1, 1, 0},
                                          {-5, -5, 0, 0, 0, -1, 0, 1}, {5, 5, 0, 0, 0, -1, 1, 0},
                                          {5, -5, 0, 0, 0, -1, 1, 1},  {-5, -5, 0, 0, 0, -1, 0, 1}};
  const double nl = 100 / std::sqrt(100.0 * 100 + 5 * 5 + 5 * 5);  // N.L at every corner
  struct Row {
    const char* name;
    float lightZ;
    uint32_t ambient;
    bool turned;  // the square turned half round about y: its normals face +z
    double expected;
  } rows[] = {
      {"light in front", 300, 0, false, 0.5 * nl},
      {"light behind", 500, 0, false, 0},
      {"turned, light on the side it now faces", 500, 0, true, 0.5 * nl},
      {"turned, light on its back", 300, 0, true, 0},
      {"no light, grey ambient level", 0, 0xFF999999, false, 0.6},  // material ambient 1 x 0.6
  };
  for (const Row& r : rows) {
    ClearTo(0xFF000000);
    ShowCamera();
    dev->SetRenderState(RS_AMBIENT, r.ambient);
    dev->SetRenderState(RS_ZENABLE, 0);
    dev->SetRenderState(RS_CULLMODE, CULL_NONE);
    dev->SetMaterial(Material{{1, 1, 1, 1}, {r.lightZ == 0 ? 1.0f : 0.0f, r.lightZ == 0 ? 1.0f : 0.0f,
                                              r.lightZ == 0 ? 1.0f : 0.0f, 1}, {}, {}, 0});
    Light light;
    light.Diffuse = {0.5f, 0.5f, 0.5f, 0};
    light.Position = {0, 0, r.lightZ};
    light.Range = 1000;
    light.Attenuation0 = 1;
    dev->SetLight(0, light);
    dev->LightEnable(0, r.lightZ != 0);
    dev->SetTransform(TS_WORLD, r.turned ? m3d::Multiply(m3d::RotationY(3.14159265f), m3d::Translation(0, 0, 400))
                                         : m3d::Translation(0, 0, 400));
    dev->SetTexture(0, nullptr);
    Draw(square, kTextFvf, PT_TRIANGLELIST);
    Reread();
    const int e = To8(r.expected);
    EXPECT_RGB_NEAR(At(400, 300), e, e, e, 2) << r.name;
  }
}

TEST_F(GlDeviceTest, MaterialColoursComeFromTheSourceTheStatesName) {
  // Lit by a white light straight on (N.L = 1) and a white ambient level: colour = emissive +
  // ambient + diffuse, each from the material or from one of the vertex's two colours. A colour
  // source naming a colour the vertex lacks reads the material.
  struct C {
    double r, g, b;
  };
  const C md{0.25, 0, 0}, ma{0, 0.25, 0}, me{0, 0, 0.25};
  const C d{0x66 / 255.0, 0x33 / 255.0, 0}, sp{0, 0x33 / 255.0, 0x99 / 255.0};  // vertex diffuse, specular
  auto sum = [](C a, C b, C c) { return C{a.r + b.r + c.r, a.g + b.g + c.g, a.b + b.b + c.b}; };
  struct Row {
    const char* name;
    uint32_t fvf;
    uint32_t colour0, colour1;  // the vertex's colours in layout order
    bool colorVertex;
    uint32_t diffuse, ambient, emissive;
    C expected;
  } rows[] = {
      {"defaults: diffuse from the diffuse colour", 0xD2, 0xFF663300, 0xFF003399, true, MCS_COLOR1, MCS_MATERIAL,
       MCS_MATERIAL, sum(me, ma, d)},
      {"diffuse from the specular colour", 0xD2, 0xFF663300, 0xFF003399, true, MCS_COLOR2, MCS_MATERIAL,
       MCS_MATERIAL, sum(me, ma, sp)},
      {"ambient from the specular colour", 0xD2, 0xFF663300, 0xFF003399, true, MCS_COLOR1, MCS_COLOR2, MCS_MATERIAL,
       sum(me, sp, d)},
      {"emissive from the specular colour", 0xD2, 0xFF663300, 0xFF003399, true, MCS_COLOR1, MCS_MATERIAL,
       MCS_COLOR2, sum(sp, ma, d)},
      {"no specular colour: the material", 0x52, 0xFF663300, 0, true, MCS_COLOR2, MCS_COLOR2, MCS_COLOR2,
       sum(me, ma, md)},
      {"no diffuse colour: the material", 0x92, 0xFF003399, 0, true, MCS_COLOR1, MCS_MATERIAL, MCS_COLOR2,
       sum(sp, ma, md)},
      {"vertex colours off: the material", 0xD2, 0xFF663300, 0xFF003399, false, MCS_COLOR2, MCS_COLOR1, MCS_COLOR2,
       sum(me, ma, md)},
  };
  struct V {
    float x, y, z, nx, ny, nz;
    uint32_t colour0, colour1;
  };
  for (const Row& r : rows) {
    ClearTo(0xFF000000);
    ShowCamera();
    dev->SetRenderState(RS_AMBIENT, 0xFFFFFFFF);
    dev->SetRenderState(RS_ZENABLE, 0);
    dev->SetRenderState(RS_CULLMODE, CULL_NONE);
    dev->SetRenderState(RS_COLORVERTEX, r.colorVertex);
    dev->SetRenderState(RS_DIFFUSEMATERIALSOURCE, r.diffuse);
    dev->SetRenderState(RS_AMBIENTMATERIALSOURCE, r.ambient);
    dev->SetRenderState(RS_EMISSIVEMATERIALSOURCE, r.emissive);
    dev->SetMaterial(Material{{0.25f, 0, 0, 1}, {0, 0.25f, 0, 1}, {}, {0, 0, 0.25f, 1}, 0});
    Light light;
    light.Type = LIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 0};
    light.Direction = {0, 0, 1};
    dev->SetLight(0, light);
    dev->LightEnable(0, true);
    dev->SetTransform(TS_WORLD, m3d::Translation(0, 0, 400));
    dev->SetTexture(0, nullptr);
    auto v = [&](float x, float y) { return V{x, y, 0, 0, 0, -1, r.colour0, r.colour1}; };
    Draw(std::vector<V>{v(-50, 50), v(50, 50), v(-50, -50), v(50, 50), v(50, -50), v(-50, -50)}, r.fvf,
         PT_TRIANGLELIST);
    Reread();
    EXPECT_RGB_NEAR(At(400, 300), To8(r.expected.r), To8(r.expected.g), To8(r.expected.b), 2) << r.name;
  }
  EXPECT_TRUE(dev->UnsupportedStatesSeen().empty());
}

// ---- texturing ----

TEST_F(GlDeviceTest, TextureTransformOffsetsAndTiles) {
  // Two texels, red then blue. Over the viewport u runs 0..1 left to right, so columns 100, 300,
  // 500, 700 sample u = 0.125, 0.375, 0.625, 0.875.
  Texture* tex = Picture(2, 1, {255, 0, 0, 255, 0, 0, 255, 255}, false);
  auto TexMatrix = [](float offU, float offV, float scale) {
    m3d::Mat4 m = m3d::Identity();
    m.m[0][0] = scale;
    m.m[1][1] = scale;
    m.m[2][0] = offU;
    m.m[2][1] = offV;
    m.m[2][2] = scale;
    return m;
  };
  struct Row {
    const char* name;
    m3d::Mat4 matrix;
    uint32_t flags;
    bool pretransformed;
    const char* expected;  // R or B per column
  } rows[] = {
      {"no transform", TexMatrix(0, 0, 1), TTFF_DISABLE, false, "RRBB"},
      {"offset 0.5", TexMatrix(0.5f, 0, 1), TTFF_COUNT2, false, "BBRR"},
      {"offset 0.25", TexMatrix(0.25f, 0, 1), TTFF_COUNT2, false, "RBBR"},
      {"tiled twice", TexMatrix(0, 0, 2), TTFF_COUNT2, false, "RBRB"},
      {"matrix set, transform disabled", TexMatrix(0.5f, 0, 1), TTFF_DISABLE, false, "RRBB"},
      {"screen-space vertices are not transformed", TexMatrix(0.5f, 0, 1), TTFF_COUNT2, true, "RRBB"},
  };
  for (const Row& r : rows) {
    ClearTo(0xFF000000);
    dev->SetRenderState(RS_LIGHTING, 0);
    dev->SetRenderState(RS_ZENABLE, 0);
    dev->SetTexture(0, tex);
    dev->SetTransform(TS_TEXTURE0, r.matrix);
    dev->SetTextureStageState(0, TSS_TEXTURETRANSFORMFLAGS, r.flags);
    if (r.pretransformed) {
      struct V {
        float x, y, z, rhw;
        uint32_t c;
        float u, v;
      };
      const std::vector<V> strip = {{0, 600, 0, 1, 0xFFFFFFFF, 0, 1}, {0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                                    {800, 600, 0, 1, 0xFFFFFFFF, 1, 1}, {800, 0, 0, 1, 0xFFFFFFFF, 1, 0}};
      Draw(strip, FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1, PT_TRIANGLESTRIP);
    } else {
      Draw(ClipSpaceQuad(), kQuadFvf, PT_TRIANGLELIST);
    }
    Reread();
    const int columns[] = {100, 300, 500, 700};
    for (int i = 0; i < 4; ++i) {
      const bool red = r.expected[i] == 'R';
      EXPECT_RGB_NEAR(At(columns[i], 300), red ? 255 : 0, 0, red ? 0 : 255, 0) << r.name << ", column " << columns[i];
    }
  }
}

TEST_F(GlDeviceTest, A4R4G4B4TexelsReadNOverFifteen) {
  std::unique_ptr<Texture> tex;
  ASSERT_EQ(dev->CreateTexture(4, 1, 1, 0, FMT_A4R4G4B4, POOL_MANAGED, &tex), S_OK);
  LockedRect lr;
  ASSERT_EQ(tex->LockRect(0, &lr), S_OK);
  const uint16_t texels[4] = {0xF17F, 0xFA30, 0x8FFF, 0x0FFF};  // ARGB nibbles
  std::memcpy(lr.pBits, texels, sizeof texels);
  ASSERT_EQ(tex->UnlockRect(0), S_OK);

  ClearTo(0xFF000000);
  dev->SetRenderState(RS_LIGHTING, 0);
  dev->SetRenderState(RS_ZENABLE, 0);
  dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
  dev->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
  dev->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
  dev->SetTexture(0, tex.get());
  Draw(ClipSpaceQuad(), kQuadFvf, PT_TRIANGLELIST);
  // n / 15 per channel, then blended by the texel's alpha over black.
  auto n = [](int v, double a) { return To8(v / 15.0 * a); };
  EXPECT_RGB_NEAR(At(100, 300), n(1, 1), n(7, 1), n(15, 1), 1);
  EXPECT_RGB_NEAR(At(300, 300), n(10, 1), n(3, 1), n(0, 1), 1);
  EXPECT_RGB_NEAR(At(500, 300), n(15, 8 / 15.0), n(15, 8 / 15.0), n(15, 8 / 15.0), 1);
  EXPECT_RGB_NEAR(At(700, 300), 0, 0, 0, 1);
}

TEST_F(GlDeviceTest, PicturesWithoutAlphaReadAlphaOne) {
  struct Row {
    bool hasAlpha;
    Rgb expected;
  } rows[] = {{false, {255, 0, 0}}, {true, {0, 0, 255}}};
  for (const Row& r : rows) {
    ClearTo(0xFF0000FF);
    dev->SetRenderState(RS_LIGHTING, 0);
    dev->SetRenderState(RS_ZENABLE, 0);
    dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
    dev->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    dev->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    dev->SetTexture(0, Picture(1, 1, {255, 0, 0, 0}, r.hasAlpha));  // red, alpha byte 0
    Draw(ClipSpaceQuad(), kQuadFvf, PT_TRIANGLELIST);
    Reread();
    EXPECT_RGB_NEAR(At(400, 300), r.expected.r, r.expected.g, r.expected.b, 1) << "hasAlpha " << r.hasAlpha;
  }
}

TEST_F(GlDeviceTest, StageOperationsAndArguments) {
  // Texture (0.8, 0.4, 0.2, alpha 0.5) and vertex colour (0.5, 1, 0.25, alpha 0.75); blending by the
  // resulting alpha over black shows colour x alpha.
  Texture* tex = Picture(1, 1, {204, 102, 51, 128}, true);
  const double T[4] = {0.8, 0.4, 0.2, 128 / 255.0}, V[4] = {128 / 255.0, 1, 64 / 255.0, 191 / 255.0};
  struct Row {
    const char* name;
    uint32_t cop, ca1, ca2, aop, aa1, aa2;
    bool textured;
    std::function<double(int)> colour;
    double alpha;
  } rows[] = {
      {"default: modulate, texture alpha", TOP_MODULATE, TA_TEXTURE, TA_CURRENT, TOP_SELECTARG1, TA_TEXTURE,
       TA_CURRENT, true, [&](int c) { return T[c] * V[c]; }, T[3]},
      {"select texture", TOP_SELECTARG1, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG2, TA_TEXTURE, TA_DIFFUSE, true,
       [&](int c) { return T[c]; }, V[3]},
      {"select diffuse", TOP_SELECTARG2, TA_TEXTURE, TA_DIFFUSE, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, true,
       [&](int c) { return V[c]; }, T[3] * V[3]},
      {"stage disabled", TOP_DISABLE, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG1, TA_TEXTURE, TA_DIFFUSE, true,
       [&](int c) { return V[c]; }, V[3]},
      {"no texture bound: diffuse colour and alpha pass", TOP_MODULATE, TA_TEXTURE, TA_CURRENT, TOP_SELECTARG1,
       TA_TEXTURE, TA_CURRENT, false, [&](int c) { return V[c]; }, V[3]},
  };
  for (const Row& r : rows) {
    ClearTo(0xFF000000);
    dev->SetRenderState(RS_LIGHTING, 0);
    dev->SetRenderState(RS_ZENABLE, 0);
    dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
    dev->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    dev->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    dev->SetTextureStageState(0, TSS_COLOROP, r.cop);
    dev->SetTextureStageState(0, TSS_COLORARG1, r.ca1);
    dev->SetTextureStageState(0, TSS_COLORARG2, r.ca2);
    dev->SetTextureStageState(0, TSS_ALPHAOP, r.aop);
    dev->SetTextureStageState(0, TSS_ALPHAARG1, r.aa1);
    dev->SetTextureStageState(0, TSS_ALPHAARG2, r.aa2);
    dev->SetTexture(0, r.textured ? tex : nullptr);
    Draw(ClipSpaceQuad(Argb(191, 128, 255, 64)), kQuadFvf, PT_TRIANGLELIST);
    Reread();
    EXPECT_RGB_NEAR(At(400, 300), To8(r.colour(0) * r.alpha), To8(r.colour(1) * r.alpha),
                    To8(r.colour(2) * r.alpha), 2)
        << r.name;
  }
}

TEST_F(GlDeviceTest, FiltersPickNearestOrBlend) {
  // Two texels, black and white, stretched over the viewport: at its centre (u = 0.5) nearest
  // sampling gives one texel, linear the average of both.
  Texture* tex = Picture(2, 1, {0, 0, 0, 255, 255, 255, 255, 255}, false);
  struct Row {
    uint32_t filter;
    int atQuarter;  // u = 0.5 - 0.125: between the texel centres 0.25 and 0.75
  } rows[] = {{TEXF_NONE, 0}, {TEXF_POINT, 0}, {TEXF_LINEAR, 64}};
  for (const Row& r : rows) {
    ClearTo(0xFF000000);
    dev->SetRenderState(RS_LIGHTING, 0);
    dev->SetRenderState(RS_ZENABLE, 0);
    // The filters change while an untextured draw is made; the next textured draw uses them.
    dev->SetTexture(0, nullptr);
    dev->SetTextureStageState(0, TSS_MAGFILTER, r.filter);
    dev->SetTextureStageState(0, TSS_MINFILTER, r.filter);
    DrawScreenRect(0, 0, 1, 1, 0xFF000000);
    dev->SetTexture(0, tex);
    Draw(ClipSpaceQuad(), kQuadFvf, PT_TRIANGLELIST);
    Reread();
    EXPECT_RGB_NEAR(At(300, 300), r.atQuarter, r.atQuarter, r.atQuarter, 3) << "filter " << r.filter;
  }
}

// ---- rasterisation states ----

TEST_F(GlDeviceTest, CullingFollowsOnScreenWinding) {
  // The toolkit's square is clockwise on screen seen from the front (from -z), counter-clockwise
  // seen from behind. Screen rectangles are clockwise strips.
  struct Row {
    uint32_t cull;
    bool front, screen;
  } rows[] = {
      {CULL_CCW, true, true},
      {CULL_CW, false, false},
      {CULL_NONE, true, true},
  };
  for (const Row& r : rows) {
    for (bool behind : {false, true}) {
      ClearTo(0xFF000000);
      ShowCamera();
      dev->SetRenderState(RS_LIGHTING, 0);
      dev->SetRenderState(RS_ZENABLE, 0);
      dev->SetRenderState(RS_CULLMODE, r.cull);
      dev->SetTransform(TS_WORLD, behind ? m3d::Multiply(m3d::RotationY(3.14159265f), m3d::Translation(0, 0, 400))
                                         : m3d::Translation(0, 0, 400));
      Draw(ToolkitSquare(), kQuadFvf, PT_TRIANGLELIST);
      Reread();
      const bool visible = behind ? (r.cull != CULL_CCW) : r.front;
      EXPECT_EQ(At(400, 300).r, visible ? 255 : 0) << "cull " << r.cull << (behind ? " from behind" : " from the front");
    }
    ClearTo(0xFF000000);
    DrawScreenRect(0, 0, 800, 600, 0xFFFFFFFF);
    Reread();
    EXPECT_EQ(At(400, 300).r, r.screen ? 255 : 0) << "cull " << r.cull << ", screen rectangle";
  }
}

TEST_F(GlDeviceTest, AlphaTestComparesIn8BitUnits) {
  struct Row {
    int alpha;
    uint32_t ref, func;
    bool drawn;
  } rows[] = {
      {8, 8, CMP_GREATEREQUAL, true},   {7, 8, CMP_GREATEREQUAL, false}, {8, 0x108, CMP_GREATEREQUAL, true},
      {9, 0x108, CMP_EQUAL, false},     {8, 8, CMP_EQUAL, true},         {0, 1, CMP_LESS, true},
      {255, 255, CMP_LESS, false},      {100, 50, CMP_NEVER, false},     {0, 255, CMP_ALWAYS, true},
      {128, 127, CMP_GREATER, true},    {127, 127, CMP_NOTEQUAL, false}, {127, 128, CMP_LESSEQUAL, true},
  };
  for (const Row& r : rows) {
    ClearTo(0xFF000000);
    dev->SetRenderState(RS_ZENABLE, 0);
    dev->SetRenderState(RS_ALPHATESTENABLE, 1);
    dev->SetRenderState(RS_ALPHAREF, r.ref);
    dev->SetRenderState(RS_ALPHAFUNC, r.func);
    DrawScreenRect(0, 0, 800, 600, Argb(r.alpha, 0, 255, 0));
    Reread();
    EXPECT_EQ(At(400, 300).g, r.drawn ? 255 : 0) << "alpha " << r.alpha << " ref " << r.ref << " func " << r.func;
  }
  // Alpha test off: everything drawn.
  ClearTo(0xFF000000);
  dev->SetRenderState(RS_ALPHATESTENABLE, 0);
  DrawScreenRect(0, 0, 800, 600, Argb(0, 0, 255, 0));
  Reread();
  EXPECT_EQ(At(400, 300).g, 255);
}

TEST_F(GlDeviceTest, WireframeDrawsTriangleEdgesOnly) {
  struct Row {
    uint32_t fill;
    bool interior;
  } rows[] = {{FILL_WIREFRAME, false}, {FILL_SOLID, true}};
  for (const Row& r : rows) {
    ClearTo(0xFF000000);
    dev->SetRenderState(RS_ZENABLE, 0);
    dev->SetRenderState(RS_FILLMODE, r.fill);
    DrawScreenRect(100, 100, 100, 100, 0xFFFFFFFF);  // two triangles sharing the diagonal x = y
    Reread();
    EXPECT_EQ(At(100, 150).r, 255) << "left edge, fill " << r.fill;
    EXPECT_EQ(At(150, 100).r, 255) << "top edge, fill " << r.fill;
    EXPECT_EQ(At(150, 150).r, 255) << "diagonal, fill " << r.fill;
    EXPECT_EQ(At(150, 120).r, r.interior ? 255 : 0) << "inside, fill " << r.fill;
    EXPECT_EQ(At(130, 170).r, r.interior ? 255 : 0) << "inside, fill " << r.fill;
    EXPECT_EQ(At(250, 150).r, 0) << "outside, fill " << r.fill;
  }
}

TEST_F(GlDeviceTest, DepthTestWritesAndClamping) {
  auto Quad = [&](float depth, uint32_t colour) {
    dev->SetTransform(TS_WORLD, m3d::Translation(0, 0, depth));
    Draw(ToolkitSquare(colour), kQuadFvf, PT_TRIANGLELIST);
  };
  struct Row {
    const char* name;
    uint32_t zenable, zwrite;
    int expectedRed;  // the near red square drawn first, then the far green one
  } rows[] = {
      {"test and write: near stays", 1, 1, 255},
      {"test without writes: far overwrites", 1, 0, 0},
      {"no test: last drawn wins", 0, 1, 0},
  };
  for (const Row& r : rows) {
    ClearTo(0xFF000000);
    ShowCamera();
    dev->SetRenderState(RS_LIGHTING, 0);
    dev->SetRenderState(RS_ZENABLE, r.zenable);
    dev->SetRenderState(RS_ZWRITEENABLE, r.zwrite);
    Quad(100, 0xFFFF0000);
    Quad(200, 0xFF00FF00);
    Reread();
    EXPECT_EQ(At(400, 300).r, r.expectedRed) << r.name;
  }
  // A square nearer than the near plane (0.5): clipped while clipping is on, clamped when it is off.
  for (uint32_t clipping : {1u, 0u}) {
    ClearTo(0xFF000000);
    dev->SetRenderState(RS_ZENABLE, 1);
    dev->SetRenderState(RS_ZWRITEENABLE, 1);
    dev->SetRenderState(RS_CLIPPING, clipping);
    dev->SetTransform(TS_WORLD, m3d::Multiply(m3d::Scaling(0.0001f, 0.0001f, 1), m3d::Translation(0, 0, 0.4f)));
    Draw(ToolkitSquare(0xFFFFFFFF), kQuadFvf, PT_TRIANGLELIST);
    Reread();
    EXPECT_EQ(At(400, 300).r, clipping ? 0 : 255) << "clipping " << clipping;
  }
  dev->SetRenderState(RS_CLIPPING, 1);
  // Screen-space vertices drawn without the depth test are not clipped by their z.
  ClearTo(0xFF000000);
  dev->SetRenderState(RS_ZENABLE, 0);
  Draw(std::vector<ScreenVertex>{{0, 600, 1.5f, 1, 0xFFFFFFFF}, {0, 0, 1.5f, 1, 0xFFFFFFFF},
                                 {800, 600, 1.5f, 1, 0xFFFFFFFF}, {800, 0, 1.5f, 1, 0xFFFFFFFF}},
       kScreenFvf, PT_TRIANGLESTRIP);
  Reread();
  EXPECT_EQ(At(400, 300).r, 255);
}

TEST_F(GlDeviceTest, ViewportDepthRangeScalesTransformedDepthOnly) {
  // With MinZ 0.5 and MaxZ 1 a transformed square at depth 0 is stored at 0.5; a screen-space
  // rectangle's z is stored as it is, so z 0.4 lies in front of the square and z 0.6 behind it.
  struct Row {
    float z;
    bool drawn;
  } rows[] = {{0.4f, true}, {0.6f, false}};
  for (const Row& r : rows) {
    ASSERT_EQ(dev->SetViewport(Viewport{0, 0, 800, 600, 0, 1}), S_OK);
    ClearTo(0xFF000000);
    ASSERT_EQ(dev->SetViewport(Viewport{0, 0, 800, 600, 0.5f, 1}), S_OK);
    dev->SetRenderState(RS_LIGHTING, 0);
    dev->SetRenderState(RS_ZENABLE, 1);
    dev->SetRenderState(RS_ZWRITEENABLE, 1);
    dev->SetRenderState(RS_ZFUNC, CMP_LESS);
    const uint32_t red = 0xFFFF0000, green = 0xFF00FF00;
    Draw(std::vector<QuadVertex>{{-1, 1, 0, red, 0, 0}, {1, 1, 0, red, 0, 0}, {-1, -1, 0, red, 0, 0},
                                 {1, -1, 0, red, 0, 0}},
         kQuadFvf, PT_TRIANGLESTRIP);
    Draw(std::vector<ScreenVertex>{{0, 600, r.z, 1, green}, {0, 0, r.z, 1, green}, {800, 600, r.z, 1, green},
                                   {800, 0, r.z, 1, green}},
         kScreenFvf, PT_TRIANGLESTRIP);
    Reread();
    EXPECT_RGB_NEAR(At(400, 300), r.drawn ? 0 : 255, r.drawn ? 255 : 0, 0, 0) << "z " << r.z;
  }
}

TEST_F(GlDeviceTest, DepthBufferHoldsSixteenBits) {
  // Depth z/w of eye depth e under the show's projection, and its inverse.
  const double zf = 10000.0, zn = 0.5;
  auto depthOf = [&](double e) { return zf / (zf - zn) * (1.0 - zn / e); };
  auto eyeOf = [&](double d) { return zn / (1.0 - d * (zf - zn) / zf); };
  // Two depths inside one 16-bit step (q + 0.1 and q + 0.4 steps, equal whether stored by rounding
  // or truncation) and one three steps farther.
  const double q = std::floor(depthOf(1.0) * 65535.0);
  const double e1 = eyeOf((q + 0.1) / 65535.0), e2 = eyeOf((q + 0.4) / 65535.0), e3 = eyeOf((q + 3.1) / 65535.0);
  struct Row {
    const char* name;
    uint32_t func;
    double second;
    bool secondDrawn;
  } rows[] = {
      {"inside one step, LESSEQUAL: equal, drawn", CMP_LESSEQUAL, e2, true},
      {"inside one step, LESS: equal, hidden", CMP_LESS, e2, false},
      {"three steps farther, LESSEQUAL: hidden", CMP_LESSEQUAL, e3, false},
  };
  for (const Row& r : rows) {
    ClearTo(0xFF000000);
    ShowCamera();
    dev->SetRenderState(RS_LIGHTING, 0);
    dev->SetRenderState(RS_ZENABLE, 1);
    dev->SetRenderState(RS_ZWRITEENABLE, 1);
    dev->SetRenderState(RS_ZFUNC, r.func);
    auto Quad = [&](double depth, uint32_t colour) {
      dev->SetTransform(TS_WORLD, m3d::Multiply(m3d::Scaling(0.001f, 0.001f, 1),
                                                m3d::Translation(0, 0, static_cast<float>(depth))));
      Draw(ToolkitSquare(colour), kQuadFvf, PT_TRIANGLELIST);
    };
    Quad(e1, 0xFFFF0000);
    Quad(r.second, 0xFF00FF00);
    Reread();
    EXPECT_EQ(At(400, 300).g, r.secondDrawn ? 255 : 0) << r.name;
  }
}

// ---- buffers, meshes, state blocks, caps ----

TEST_F(GlDeviceTest, RewrittenVerticesAreDrawnAfterEarlierDraws) {
  // The screen quad of the toolkit: corners and colours rewritten in place between draws.
  ClearTo(0xFFFFFFFF);
  dev->SetRenderState(RS_ZENABLE, 0);
  std::unique_ptr<VertexBuffer> vb;
  ASSERT_EQ(dev->CreateVertexBuffer(80, USAGE_WRITEONLY, kScreenFvf, POOL_MANAGED, &vb), S_OK);
  auto Write = [&](const std::vector<ScreenVertex>& v, uint32_t flags) {
    uint8_t* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, flags), S_OK);
    std::memcpy(p, v.data(), 80);
    ASSERT_EQ(vb->Unlock(), S_OK);
  };
  dev->SetVertexShader(kScreenFvf);
  dev->SetStreamSource(0, vb.get(), 20);
  Write(ScreenRect(0, 0, 400, 600, 0xFF000000), 0);
  ASSERT_EQ(dev->DrawPrimitive(PT_TRIANGLESTRIP, 0, 2), S_OK);
  // Only the colours change, as DrawScreenQuad does: the same corners, half-white.
  uint8_t* p = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &p, 0), S_OK);
  for (int i = 0; i < 4; ++i) {
    const uint32_t c = Argb(128, 255, 255, 255);
    std::memcpy(p + i * 20 + 16, &c, 4);
  }
  ASSERT_EQ(vb->Unlock(), S_OK);
  dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
  dev->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
  dev->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
  ASSERT_EQ(dev->DrawPrimitive(PT_TRIANGLESTRIP, 0, 2), S_OK);
  EXPECT_RGB_NEAR(At(200, 300), 128, 128, 128, 2);
  EXPECT_RGB_NEAR(At(600, 300), 255, 255, 255, 0);

  // A part of a larger buffer, locked with DISCARD and drawn from an offset.
  Reread();
  std::unique_ptr<VertexBuffer> big;
  ASSERT_EQ(dev->CreateVertexBuffer(80 * 50, 0, kScreenFvf, POOL_DEFAULT, &big), S_OK);
  dev->SetRenderState(RS_ALPHABLENDENABLE, 0);
  dev->SetStreamSource(0, big.get(), 20);
  for (int k = 0; k < 50; ++k) {
    ASSERT_EQ(big->Lock(k * 80, 80, &p, LOCK_DISCARD), S_OK);
    const auto rect = ScreenRect(float(k * 10), 550, 10, 10, Argb(255, k * 5, 0, 0));
    std::memcpy(p, rect.data(), 80);
    ASSERT_EQ(big->Unlock(), S_OK);
    ASSERT_EQ(dev->DrawPrimitive(PT_TRIANGLESTRIP, k * 4, 2), S_OK);
  }
  for (int k : {0, 7, 49}) EXPECT_RGB_NEAR(At(k * 10 + 5, 555), k * 5, 0, 0, 0) << "rect " << k;
}

TEST_F(GlDeviceTest, MeshSubsetsDrawTheirOwnTriangles) {
  struct V {
    float x, y, z;
    uint32_t c;
  };
  // Left half of clip space red (subset 0), right half green (subset 1).
  const V vertices[] = {{-1, 1, 0.5f, 0xFFFF0000}, {0, 1, 0.5f, 0xFFFF0000}, {-1, -1, 0.5f, 0xFFFF0000},
                        {0, -1, 0.5f, 0xFFFF0000}, {0, 1, 0.5f, 0xFF00FF00}, {1, 1, 0.5f, 0xFF00FF00},
                        {0, -1, 0.5f, 0xFF00FF00}, {1, -1, 0.5f, 0xFF00FF00}};
  MeshGeometry g;
  g.fvf = FVF_XYZ | FVF_DIFFUSE;
  g.vertexCount = 8;
  g.vertices.resize(sizeof vertices);
  std::memcpy(g.vertices.data(), vertices, sizeof vertices);
  g.indices = {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6};
  g.subsets = {{0, 6}, {6, 6}};
  std::unique_ptr<Mesh> mesh;
  ASSERT_EQ(dev->CreateMesh(g, &mesh), S_OK);
  ClearTo(0xFF000000);
  dev->SetRenderState(RS_LIGHTING, 0);
  dev->SetRenderState(RS_ZENABLE, 0);
  dev->SetRenderState(RS_CULLMODE, CULL_NONE);
  ASSERT_EQ(mesh->DrawSubset(1), S_OK);
  ASSERT_EQ(mesh->DrawSubset(2), S_OK);  // no such subset: nothing
  EXPECT_RGB_NEAR(At(200, 300), 0, 0, 0, 0);
  EXPECT_RGB_NEAR(At(600, 300), 0, 255, 0, 0);
  ASSERT_EQ(mesh->DrawSubset(0), S_OK);
  Reread();
  EXPECT_RGB_NEAR(At(200, 300), 255, 0, 0, 0);
}

TEST_F(GlDeviceTest, AppliedStateBlockChangesTheDrawing) {
  ClearTo(Argb(255, 100, 100, 100));
  dev->SetRenderState(RS_ZENABLE, 0);
  ASSERT_EQ(dev->BeginStateBlock(), S_OK);
  dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
  dev->SetRenderState(RS_SRCBLEND, BLEND_ONE);
  dev->SetRenderState(RS_DESTBLEND, BLEND_ONE);
  StateBlockHandle additive = 0;
  ASSERT_EQ(dev->EndStateBlock(&additive), S_OK);
  DrawScreenRect(0, 0, 400, 600, Argb(255, 50, 50, 50));  // recorded, not applied: replaces
  ASSERT_EQ(dev->ApplyStateBlock(additive), S_OK);
  DrawScreenRect(400, 0, 400, 300, Argb(255, 50, 50, 50));  // adds
  ASSERT_EQ(dev->ApplyStateBlock(0), S_OK);                  // no block: nothing changes
  DrawScreenRect(400, 300, 400, 300, Argb(255, 50, 50, 50));  // still adds
  EXPECT_RGB_NEAR(At(200, 300), 50, 50, 50, 0);
  EXPECT_RGB_NEAR(At(600, 200), 150, 150, 150, 1);
  EXPECT_RGB_NEAR(At(600, 400), 150, 150, 150, 1);
}

TEST_F(GlDeviceTest, CapsReportTheContextsTextureLimit) {
  GLint size = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
  Caps caps;
  ASSERT_EQ(dev->GetDeviceCaps(&caps), S_OK);
  EXPECT_EQ(caps.MaxTextureWidth, static_cast<uint32_t>(size));
  std::unique_ptr<Texture> tex;
  EXPECT_EQ(dev->CreateTexture(caps.MaxTextureWidth * 2, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &tex), E_FAIL);
}

TEST_F(GlDeviceTest, PresentCopiesTheFrameAndKeepsIt) {
  int swaps = 0;
  std::string error;
  auto windowed = CreateGlDevice(PresentSink{[](int* w, int* h) { *w = 1000, *h = 600; }, [&] { ++swaps; }, nullptr}, &error);
  ASSERT_NE(windowed, nullptr) << error;
  windowed->Clear(0, nullptr, CLEAR_TARGET, 0xFF336699, 1, 0);
  ASSERT_EQ(windowed->Present(), S_OK);
  ASSERT_EQ(windowed->Present(), S_OK);
  EXPECT_EQ(swaps, 2);
  const auto frame = windowed->ReadFrame();
  ASSERT_EQ(frame.size(), size_t{kW} * kH * 3);
  EXPECT_EQ(frame[0], 0x33);
  EXPECT_EQ(frame[1], 0x66);
  EXPECT_EQ(frame[2], 0x99);
}

}  // namespace

// ---- additive draws held back and drawn once for their identical copies ----

// Each additive pass is stored in 8 bits before the next adds to it: a lit colour of 0.1003 (25.6 levels)
// adds 26 each time it is drawn, whichever draws come between and whether the backend draws its copies
// as one. Other draws between copies keep their place.
TEST_F(GlDeviceTest, IdenticalAdditiveDrawsAddTheirStoredColourEachTime) {
  auto emissive = [](float e) {
    Material m;
    m.Diffuse = {0, 0, 0, 1};
    m.Emissive = {e, e, e, 1};
    return m;
  };
  const struct {
    const char* what;
    std::vector<float> draws;  // emissive level per draw, additive; negative: an opaque draw of -level
    int expected;
  } cases[] = {
      {"copies around another draw", {0.1003f, 0.2f, 0.1003f, 0.1003f}, 3 * 26 + 51},
      {"copies saturate", {0.9f, 0.9f}, 255},
      {"an opaque draw between copies", {0.1003f, -0.2f, 0.1003f}, 51 + 26},
      {"one draw", {0.1003f}, 26},
  };
  ShowCamera();
  dev->SetTransform(TS_WORLD, m3d::Translation(0, 0, 400));
  dev->SetRenderState(RS_ZENABLE, 0);
  dev->SetRenderState(RS_AMBIENT, 0);
  dev->SetTexture(0, WhitePicture());
  dev->SetVertexShader(kQuadFvf);
  dev->SetStreamSource(0, Buffer(ToolkitSquare(), kQuadFvf), sizeof(QuadVertex));  // copies: the same buffer
  for (const auto& c : cases) {
    ClearTo(0xFF000000);
    for (float level : c.draws) {
      dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
      dev->SetRenderState(RS_SRCBLEND, BLEND_ONE);
      dev->SetRenderState(RS_DESTBLEND, level < 0 ? BLEND_ZERO : BLEND_ONE);
      dev->SetMaterial(emissive(level < 0 ? -level : level));
      ASSERT_EQ(dev->DrawPrimitive(PT_TRIANGLELIST, 0, 2), S_OK);
    }
    Reread();
    EXPECT_RGB_NEAR(At(400, 300), c.expected, c.expected, c.expected, 0) << c.what;
    EXPECT_RGB_NEAR(At(0, 0), c.expected, c.expected, c.expected, 0) << c.what;
  }
}

// Only the add operation makes a draw additive: a draw of another operation between copies is drawn in
// its place, on the copies before it (26 + 26 = 52 against its 51), and an operation the device does not
// know adds, as it is drawn.
TEST_F(GlDeviceTest, OnlyAddingDrawsAreHeldWithTheirCopies) {
  Material emissive;
  emissive.Diffuse = {0, 0, 0, 1};
  const struct {
    uint32_t op;  // the blend operation of the third draw
    int expected;
  } cases[] = {
      {1, 3 * 26 + 51},  // ADD
      {2, 0 + 26},       // SUBTRACT: 51 - 52, nothing
      {3, 1 + 26},       // REVSUBTRACT: 52 - 51
      {4, 51 + 26},      // MIN
      {5, 52 + 26},      // MAX
      {6, 3 * 26 + 51},  // unknown: adds
  };
  ShowCamera();
  dev->SetTransform(TS_WORLD, m3d::Translation(0, 0, 400));
  dev->SetRenderState(RS_ZENABLE, 0);
  dev->SetRenderState(RS_AMBIENT, 0);
  dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
  dev->SetRenderState(RS_SRCBLEND, BLEND_ONE);
  dev->SetRenderState(RS_DESTBLEND, BLEND_ONE);
  dev->SetTexture(0, WhitePicture());
  dev->SetVertexShader(kQuadFvf);
  dev->SetStreamSource(0, Buffer(ToolkitSquare(), kQuadFvf), sizeof(QuadVertex));
  for (const auto& c : cases) {
    ClearTo(0xFF000000);
    const struct {
      float level;
      uint32_t op;
    } draws[] = {{0.1003f, 1}, {0.1003f, 1}, {0.2f, c.op}, {0.1003f, 1}};
    for (const auto& d : draws) {
      dev->SetRenderState(RS_BLENDOP, d.op);
      emissive.Emissive = {d.level, d.level, d.level, 1};
      dev->SetMaterial(emissive);
      ASSERT_EQ(dev->DrawPrimitive(PT_TRIANGLELIST, 0, 2), S_OK);
    }
    Reread();
    EXPECT_RGB_NEAR(At(400, 300), c.expected, c.expected, c.expected, 0) << "blend operation " << c.op;
  }
}

}  // namespace devtest
