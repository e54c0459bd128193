// Lines and points on a frame drawn larger than the size its drawing was made for: with the pixel scale
// set, they keep their thickness in the picture (twice as wide on a frame twice as large) instead of
// staying one pixel wide.
#include <tuple>

#include "device_fixture.h"

namespace devtest {
namespace {

enum class Shape { kLineList, kWireframe, kPoints };

struct Case {
  const char* name;
  Shape shape;
  uint32_t samples;
};

// What a shape measures across its stroke, in pixels: lit coverage summed across the line (the green
// channel over 255), averaged over the places measured; for points the area of one point.
struct Stroke {
  double horizontal = 0, vertical = 0, slanted = 0, point = 0;
};

class LineWidthTest : public GlDeviceTest {
 protected:
  // Draws the shape on a frame `scale` times 800x600 with the pixel scale set to `scale`, everything
  // in frame pixels scaled likewise, and measures it.
  Stroke DrawAndMeasure(const Case& c, int scale) {
    UseFrame(FrameDesc{uint32_t(800 * scale), uint32_t(600 * scale), c.samples});
    dev->SetPixelScale(float(scale));
    ClearTo(0xFF000000);
    dev->SetRenderState(RS_ZENABLE, 0);
    dev->SetRenderState(RS_LIGHTING, 0);
    dev->SetRenderState(RS_CULLMODE, CULL_NONE);
    const float s = float(scale);
    auto at = [s](float x, float y) { return ScreenVertex{x * s, y * s, 0, 1, 0xFF00FF00}; };
    std::vector<ScreenVertex> v;
    switch (c.shape) {
      case Shape::kLineList:
        // A horizontal, a vertical and a slanted (x-major) line.
        v = {at(100, 100), at(300, 100), at(500, 50), at(500, 250), at(100, 300), at(500, 400)};
        DrawList(v, PT_LINELIST, 3);
        break;
      case Shape::kWireframe:
        // A triangle's outline: the same three lines as its edges (the slanted one the hypotenuse).
        dev->SetRenderState(RS_FILLMODE, FILL_WIREFRAME);
        v = {at(100, 100), at(500, 100), at(500, 400)};
        DrawList(v, PT_TRIANGLELIST, 1);
        dev->SetRenderState(RS_FILLMODE, FILL_SOLID);
        break;
      case Shape::kPoints:
        v = {at(200.25f, 200.25f), at(600.25f, 500.25f)};
        DrawList(v, PT_POINTLIST, 2);
        break;
    }
    Reread();
    Stroke m;
    if (c.shape == Shape::kPoints) {
      m.point = Coverage(180 * scale, 180 * scale, 40 * scale, 40 * scale);
      return m;
    }
    // Across the horizontal line at x = 200, the vertical one at y = 150 (both in 800x600 pixels);
    // the slanted one down several columns (its width is measured along its minor axis, y).
    m.horizontal = Coverage(200 * scale, 90 * scale, 1, 20 * scale);
    m.vertical = Coverage(490 * scale, 150 * scale, 20 * scale, 1);
    const int slantedColumns[] = {150, 200, 250, 350};
    for (int x : slantedColumns) {
      // The slanted line from (100, 300) or the hypotenuse from (100, 100), each with slope 1/4 or 3/4.
      const float y = c.shape == Shape::kLineList ? 300 + (x - 100) * 0.25f : 100 + (x - 100) * 0.75f;
      m.slanted += Coverage(x * scale, int(y - 10) * scale, 1, 20 * scale) / std::size(slantedColumns);
    }
    return m;
  }

  void DrawList(const std::vector<ScreenVertex>& v, PrimitiveType type, uint32_t primitives) {
    VertexBuffer* vb = Buffer(v, kScreenFvf);
    dev->SetVertexShader(kScreenFvf);
    dev->SetStreamSource(0, vb, sizeof(ScreenVertex));
    ASSERT_EQ(dev->DrawPrimitive(type, 0, primitives), S_OK);
  }

  // Green coverage summed over a rectangle of the frame, in pixels.
  double Coverage(int x0, int y0, int w, int h) {
    double sum = 0;
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) sum += At(x, y).g / 255.0;
    }
    return sum;
  }
};

const Case kCases[] = {
    {"line list", Shape::kLineList, 1},
    {"wireframe", Shape::kWireframe, 1},
    {"points", Shape::kPoints, 1},
    {"line list, 4 samples", Shape::kLineList, 4},
    {"wireframe, 8 samples", Shape::kWireframe, 8},
};

TEST_F(LineWidthTest, TwiceAsLargeAFrameDrawsTwiceAsThick) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const Stroke one = DrawAndMeasure(c, 1), two = DrawAndMeasure(c, 2);
    if (c.shape == Shape::kPoints) {
      EXPECT_NEAR(one.point, 1.0, 0.01) << "a point is one pixel at 800x600";
      EXPECT_NEAR(two.point, 4.0, 0.01) << "and 2x2 pixels at 1600x1200";
      continue;
    }
    // One pixel wide at 800x600 (the samples share it out, summing to about one); at 1600x1200 within
    // half a pixel of twice that, where an unscaled line would measure one.
    for (auto [what, a, b] : {std::tuple{"horizontal", one.horizontal, two.horizontal},
                              std::tuple{"vertical", one.vertical, two.vertical},
                              std::tuple{"slanted", one.slanted, two.slanted}}) {
      EXPECT_NEAR(a, 1.0, 0.3) << what;
      EXPECT_NEAR(b, 2.0 * a, 0.5) << what;
    }
  }
}

}  // namespace
}  // namespace devtest
