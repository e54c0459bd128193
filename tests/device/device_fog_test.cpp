// Fog on llvmpipe: linear fog per pixel (table) and per vertex, what depth each reads, and their
// edge cases. The fog colour is red and the objects white and unlit, so the green channel shows the
// fraction f of the object's colour that remains: f = (end - d) / (end - start), clamped.
#include "device_fixture.h"

namespace devtest {
namespace {

// A white square of side 2 (clip space under identity matrices) in the plane z = 0, two triangles.
std::vector<QuadVertex> UnitSquare() {
  const uint32_t c = 0xFFFFFFFF;
  return {{-1, 1, 0, c, 0, 0}, {1, 1, 0, c, 0, 0}, {-1, -1, 0, c, 0, 0},
          {1, 1, 0, c, 0, 0},  {1, -1, 0, c, 0, 0}, {-1, -1, 0, c, 0, 0}};
}

class FogTest : public GlDeviceTest {
 protected:
  // Red fog in the given modes, on white unlit geometry without depth test.
  void Fog(uint32_t tableMode, uint32_t vertexMode, bool range, float start, float end) {
    dev->SetRenderState(RS_LIGHTING, 0);
    dev->SetRenderState(RS_ZENABLE, 0);
    dev->SetRenderState(RS_CULLMODE, CULL_NONE);
    dev->SetRenderState(RS_FOGENABLE, 1);
    dev->SetRenderState(RS_FOGCOLOR, 0x00FF0000);
    dev->SetRenderState(RS_FOGTABLEMODE, tableMode);
    dev->SetRenderState(RS_FOGVERTEXMODE, vertexMode);
    dev->SetRenderState(RS_RANGEFOGENABLE, range);
    dev->SetRenderState(RS_FOGSTART, Bits(start));
    dev->SetRenderState(RS_FOGEND, Bits(end));
  }

  // The remaining fraction f seen at a pixel.
  ::testing::AssertionResult Fogged(int x, int y, double f) {
    const int gb = To8(f);
    return RgbNear(At(x, y), 255, gb, gb, 2) << " at " << x << "," << y << " for f = " << f;
  }
};

TEST_F(FogTest, LinearFogPerPixelInEyeDepth) {
  struct Row {
    float depth;
    double f;  // fraction of the object's colour that remains
  } rows[] = {{50, 1}, {100, 1}, {150, 0.75}, {200, 0.5}, {300, 0}, {400, 0}};
  for (const Row& r : rows) {
    ClearTo(0xFF000000);
    ShowCamera();
    dev->SetRenderState(RS_LIGHTING, 0);
    dev->SetRenderState(RS_ZENABLE, 0);
    // SetFog(red, 100, 300): both modes linear, range-based vertex fog; the per-pixel mode wins.
    dev->SetRenderState(RS_FOGENABLE, 1);
    dev->SetRenderState(RS_FOGCOLOR, 0x00FF0000);
    dev->SetRenderState(RS_FOGTABLEMODE, FOG_LINEAR);
    dev->SetRenderState(RS_FOGVERTEXMODE, FOG_LINEAR);
    dev->SetRenderState(RS_RANGEFOGENABLE, 1);
    dev->SetRenderState(RS_FOGSTART, Bits(100));
    dev->SetRenderState(RS_FOGEND, Bits(300));
    dev->SetTransform(TS_WORLD, m3d::Translation(0, 0, r.depth));
    Draw(ToolkitSquare(), kQuadFvf, PT_TRIANGLELIST);
    Reread();
    const int gb = To8(r.f);
    // The same depth everywhere on the square, so the same fog at the centre and near a corner.
    EXPECT_RGB_NEAR(At(400, 300), 255, gb, gb, 2) << "depth " << r.depth;
    if (r.depth >= 100 && r.depth <= 400) {
      EXPECT_RGB_NEAR(At(30, 30), 255, gb, gb, 2) << "corner, depth " << r.depth;
    }
  }
}

TEST_F(FogTest, FogLeavesAlphaAloneAndSwitchesOff) {
  ClearTo(0xFF000000);
  ShowCamera();
  dev->SetRenderState(RS_LIGHTING, 0);
  dev->SetRenderState(RS_ZENABLE, 0);
  dev->SetRenderState(RS_FOGENABLE, 1);
  dev->SetRenderState(RS_FOGCOLOR, 0x00FF0000);  // alpha 0 in the fog colour
  dev->SetRenderState(RS_FOGTABLEMODE, FOG_LINEAR);
  dev->SetRenderState(RS_FOGSTART, Bits(100));
  dev->SetRenderState(RS_FOGEND, Bits(300));
  dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
  dev->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
  dev->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
  dev->SetTransform(TS_WORLD, m3d::Translation(0, 0, 300));
  Draw(ToolkitSquare(0x80FFFFFF), kQuadFvf, PT_TRIANGLELIST);  // fully fogged, half transparent
  EXPECT_RGB_NEAR(At(400, 300), To8(128 / 255.0), 0, 0, 2);

  ClearTo(0xFF000000);
  dev->SetRenderState(RS_FOGENABLE, 0);
  Draw(ToolkitSquare(0xFFFFFFFF), kQuadFvf, PT_TRIANGLELIST);
  Reread();
  EXPECT_RGB_NEAR(At(400, 300), 255, 255, 255, 0);
}


TEST_F(FogTest, PixelFogReadsWUnderAPerspectiveProjectionAndZUnderAnAffineOne) {
  // A projection is affine when its fourth column is (0, 0, 0, 1): then pixel fog reads the depth z,
  // 0..1, and start and end are depths; otherwise it reads the eye distance w.
  auto matrix = [](float m22, float m32, float m33) {
    m3d::Mat4 m = m3d::Identity();
    m.m[2][2] = m22;
    m.m[3][2] = m32;
    m.m[3][3] = m33;
    return m;
  };
  struct Row {
    const char* name;
    m3d::Mat4 projection;
    float z;  // the square's place along z
    float start, end;
    double f;
    int x, y;  // a pixel it covers
  } rows[] = {
      {"perspective (the show's): w = 200", ShowProjection(), 200, 100, 300, 0.5, 400, 300},
      {"identity: z = 0.25", m3d::Identity(), 0.25f, 0, 1, 0.75, 400, 300},
      {"orthographic, z / 1000 = 0.6", matrix(0.001f, 0, 1), 600, 0.2f, 0.7f, 0.2, 400, 300},
      {"last row (0, 0, -1, 1): z = 0.4", matrix(1, -1, 1), 1.4f, 0, 0.8f, 0.5, 400, 300},
      {"fourth column (0, 0, 0, 2): w = 2, not z = 0.25", matrix(1, 0, 2), 0.5f, 0, 4, 0.5, 400, 300},
  };
  for (const Row& r : rows) {
    ClearTo(0xFF000000);
    dev->SetTransform(TS_PROJECTION, r.projection);
    dev->SetTransform(TS_VIEW, m3d::Identity());
    Fog(FOG_LINEAR, FOG_LINEAR, true, r.start, r.end);
    if (r.z == 200) {
      dev->SetTransform(TS_WORLD, m3d::Translation(0, 0, r.z));
      Draw(ToolkitSquare(), kQuadFvf, PT_TRIANGLELIST);
    } else {
      dev->SetTransform(TS_WORLD, m3d::Translation(0, 0, r.z));
      Draw(UnitSquare(), kQuadFvf, PT_TRIANGLELIST);
    }
    Reread();
    EXPECT_TRUE(Fogged(r.x, r.y, r.f)) << r.name;
    EXPECT_TRUE(Fogged(r.x - 150, r.y - 100, r.f)) << r.name;
  }
}

TEST_F(FogTest, PixelFogOfScreenSpaceVerticesReadsTheirZWhateverTheirRhw) {
  struct Row {
    const char* name;
    float zLeft, zRight, rhw;
    double fLeft, fRight;  // at columns 200 and 600
  } rows[] = {
      {"z 0.7, rhw 1", 0.7f, 0.7f, 1, 0.5, 0.5},
      {"z 0.7, rhw 0", 0.7f, 0.7f, 0, 0.5, 0.5},
      {"z 0.7, rhw 0.3", 0.7f, 0.7f, 0.3f, 0.5, 0.5},
      {"z 0.7, rhw 3", 0.7f, 0.7f, 3, 0.5, 0.5},
      {"z from 0.3 to 1.1 across the frame", 0.3f, 1.1f, 1, 0.7, 0.3},  // z 0.5 and 0.9 at the columns
  };
  for (const Row& r : rows) {
    ClearTo(0xFF000000);
    dev->SetTransform(TS_PROJECTION, ShowProjection());  // plays no part
    Fog(FOG_LINEAR, FOG_NONE, false, 0.2f, 1.2f);
    const uint32_t c = 0xFFFFFFFF;
    // z runs linearly over the screen from zLeft at x = 0 to zRight at x = 800.
    Draw(std::vector<ScreenVertex>{{0, 600, r.zLeft, r.rhw, c}, {0, 0, r.zLeft, r.rhw, c},
                                   {800, 600, r.zRight, r.rhw, c}, {800, 0, r.zRight, r.rhw, c}},
         kScreenFvf, PT_TRIANGLESTRIP);
    Reread();
    EXPECT_TRUE(Fogged(200, 300, r.fLeft)) << r.name;
    EXPECT_TRUE(Fogged(600, 300, r.fRight)) << r.name;
  }
}

TEST_F(FogTest, StartEqualToEndFogsFromStartPerPixelAndEverythingPerVertex) {
  struct Row {
    const char* name;
    uint32_t table, vertex;
    bool screenSpace;
    float depth;  // eye depth of the square, or the screen-space z
    float startEnd;
    double f;
  } rows[] = {
      {"per pixel, before", FOG_LINEAR, FOG_NONE, false, 150, 200, 1},
      {"per pixel, beyond", FOG_LINEAR, FOG_NONE, false, 250, 200, 0},
      {"per pixel, screen space, before", FOG_LINEAR, FOG_NONE, true, 0.3f, 0.5f, 1},
      {"per pixel, screen space, beyond", FOG_LINEAR, FOG_NONE, true, 0.7f, 0.5f, 0},
      {"per vertex, before", FOG_NONE, FOG_LINEAR, false, 150, 200, 0},
      {"per vertex, beyond", FOG_NONE, FOG_LINEAR, false, 250, 200, 0},
      {"per vertex, at the eye", FOG_NONE, FOG_LINEAR, false, 1, 200, 0},
  };
  for (const Row& r : rows) {
    ClearTo(0xFF000000);
    ShowCamera();
    Fog(r.table, r.vertex, false, r.startEnd, r.startEnd);
    if (r.screenSpace) {
      DrawScreenRect(0, 0, 800, 600, 0xFFFFFFFF);
      const uint32_t c = 0xFFFFFFFF;
      Draw(std::vector<ScreenVertex>{{0, 600, r.depth, 1, c}, {0, 0, r.depth, 1, c}, {800, 600, r.depth, 1, c},
                                     {800, 0, r.depth, 1, c}},
           kScreenFvf, PT_TRIANGLESTRIP);
    } else {
      dev->SetTransform(TS_WORLD, m3d::Translation(0, 0, r.depth));
      Draw(ToolkitSquare(), kQuadFvf, PT_TRIANGLELIST);
    }
    Reread();
    EXPECT_TRUE(Fogged(400, 300, r.f)) << r.name;
  }
}

TEST_F(FogTest, VertexFogReadsTheEyeDepthOrTheRangeAndPixelFogIgnoresTheRange) {
  // A square at eye depth 200 with corners at (+-150, +-150): its corners lie 291.5 from the eye.
  const double range = std::sqrt(200.0 * 200 + 150 * 150 * 2);
  struct Row {
    const char* name;
    uint32_t table, vertex;
    bool range;
    double f;
  } rows[] = {
      {"per vertex, depth", FOG_NONE, FOG_LINEAR, false, (400 - 200) / 300.0},
      {"per vertex, range", FOG_NONE, FOG_LINEAR, true, (400 - range) / 300.0},
      {"per pixel, range asked", FOG_LINEAR, FOG_NONE, true, (400 - 200) / 300.0},
      {"per pixel", FOG_LINEAR, FOG_LINEAR, false, (400 - 200) / 300.0},
  };
  for (const Row& r : rows) {
    ClearTo(0xFF000000);
    ShowCamera();
    Fog(r.table, r.vertex, r.range, 100, 400);
    dev->SetTransform(TS_WORLD, m3d::Multiply(m3d::Scaling(0.6f, 0.6f, 1), m3d::Translation(0, 0, 200)));
    Draw(ToolkitSquare(), kQuadFvf, PT_TRIANGLELIST);
    Reread();
    EXPECT_TRUE(Fogged(400, 300, r.f)) << r.name;
    EXPECT_TRUE(Fogged(40, 30, r.f)) << r.name;
  }

  // Per-vertex fog by depth reads its absolute value: vertices at eye z -0.5 (in view through an
  // affine projection that moves z by 1) with start 0 and end 1 are half fogged.
  ClearTo(0xFF000000);
  m3d::Mat4 shift = m3d::Identity();
  shift.m[3][2] = 1;
  dev->SetTransform(TS_PROJECTION, shift);
  dev->SetTransform(TS_VIEW, m3d::Identity());
  dev->SetTransform(TS_WORLD, m3d::Translation(0, 0, -0.5f));
  Fog(FOG_NONE, FOG_LINEAR, false, 0, 1);
  Draw(UnitSquare(), kQuadFvf, PT_TRIANGLELIST);
  Reread();
  EXPECT_TRUE(Fogged(400, 300, 0.5)) << "eye z -0.5";
}

// Fog on with both modes NONE: each vertex carries its own factor in the specular alpha (1 no fog, 0 the
// fog colour), transformed or not; without a specular colour the specular is opaque white, no fog. A
// mode set takes over from the specular alpha.
TEST_F(FogTest, BothModesNoneTakeTheFactorFromTheSpecularAlpha) {
  struct SpecularVertex {  // XYZ | DIFFUSE | SPECULAR
    float x, y, z;
    uint32_t diffuse, specular;
  };
  struct ScreenSpecularVertex {  // XYZRHW | DIFFUSE | SPECULAR
    float x, y, z, rhw;
    uint32_t diffuse, specular;
  };
  enum Format { kXyzSpecular, kXyzNoSpecular, kRhwSpecular };
  struct Row {
    const char* name;
    bool fog;
    uint32_t table, vertex;
    Format format;
    int specularAlpha;
    double f;  // fraction of the object's colour that remains
  } rows[] = {
      {"none/none, specular alpha 0", true, FOG_NONE, FOG_NONE, kXyzSpecular, 0, 0},
      {"none/none, specular alpha 128", true, FOG_NONE, FOG_NONE, kXyzSpecular, 128, 128 / 255.0},
      {"none/none, specular alpha 255", true, FOG_NONE, FOG_NONE, kXyzSpecular, 255, 1},
      {"none/none, no specular colour", true, FOG_NONE, FOG_NONE, kXyzNoSpecular, 0, 1},
      {"fog off, specular alpha 0", false, FOG_NONE, FOG_NONE, kXyzSpecular, 0, 1},
      {"none/none, screen space, specular alpha 64", true, FOG_NONE, FOG_NONE, kRhwSpecular, 64, 64 / 255.0},
      {"table linear wins over the specular alpha", true, FOG_LINEAR, FOG_NONE, kXyzSpecular, 0, 0.5},
      {"vertex linear wins over the specular alpha", true, FOG_NONE, FOG_LINEAR, kXyzSpecular, 0, 0.5},
  };
  for (const Row& r : rows) {
    ClearTo(0xFF000000);
    ShowCamera();
    Fog(r.table, r.vertex, false, 100, 300);  // the square stands at eye depth 200: f = 0.5 by distance
    dev->SetRenderState(RS_FOGENABLE, r.fog);
    const uint32_t white = 0xFFFFFFFF, specular = Argb(r.specularAlpha, 0, 0, 0);
    if (r.format == kRhwSpecular) {
      Draw(std::vector<ScreenSpecularVertex>{{0, 600, 0.5f, 1, white, specular}, {0, 0, 0.5f, 1, white, specular},
                                             {800, 600, 0.5f, 1, white, specular}, {800, 0, 0.5f, 1, white, specular}},
           FVF_XYZRHW | FVF_DIFFUSE | FVF_SPECULAR, PT_TRIANGLESTRIP);
    } else {
      dev->SetTransform(TS_WORLD, m3d::Translation(0, 0, 200));
      if (r.format == kXyzSpecular) {
        std::vector<SpecularVertex> square;
        for (const QuadVertex& v : ToolkitSquare()) square.push_back({v.x, v.y, v.z, white, specular});
        Draw(square, FVF_XYZ | FVF_DIFFUSE | FVF_SPECULAR, PT_TRIANGLELIST);
      } else {
        Draw(ToolkitSquare(), kQuadFvf, PT_TRIANGLELIST);
      }
    }
    Reread();
    EXPECT_TRUE(Fogged(400, 300, r.f)) << r.name;
    EXPECT_TRUE(Fogged(300, 250, r.f)) << r.name;
  }
  EXPECT_TRUE(dev->UnsupportedStatesSeen().empty()) << "every row is drawn as the original draws it";
}

TEST_F(FogTest, VertexFogOnScreenSpaceVerticesIsReported) {
  Fog(FOG_NONE, FOG_LINEAR, false, 0, 1);
  ClearTo(0xFF000000);
  DrawScreenRect(0, 0, 800, 600, 0xFFFFFFFF);
  Reread();
  EXPECT_TRUE(Fogged(400, 300, 1)) << "drawn unfogged";
  const auto seen = dev->UnsupportedStatesSeen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].find("pre-transformed"), std::string::npos) << seen[0];
}

}  // namespace
}  // namespace devtest
