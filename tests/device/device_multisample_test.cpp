// Frames with 2, 4 and 8 samples per pixel (one sample for contrast): edges are smoothed by the
// covered fraction of each pixel, everything a primitive covers whole keeps its colour exactly, and
// the two sample states act on the samples.
#include <algorithm>
#include <set>

#include "device_fixture.h"

namespace devtest {
namespace {

std::string SamplesName(const ::testing::TestParamInfo<uint32_t>& info) {
  return std::to_string(info.param) + "_samples";
}

// The colours drawn over each other: a background and a shape.
constexpr uint32_t kBackground = 0xFF204080, kShape = 0xFFE0C010;
constexpr Rgb kBackgroundRgb{0x20, 0x40, 0x80}, kShapeRgb{0xE0, 0xC0, 0x10};

// The mix of background and shape for a covered fraction c, per channel.
Rgb Mix(double c) {
  auto m = [c](int b, int s) { return int(std::lround(b + (s - b) * c)); };
  return {m(kBackgroundRgb.r, kShapeRgb.r), m(kBackgroundRgb.g, kShapeRgb.g), m(kBackgroundRgb.b, kShapeRgb.b)};
}

bool Same(const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// The covered fraction of the pixel centred on (px, py) below the line y = y0 + slope (x - x0), by a
// fine grid of points.
double AreaBelow(double px, double py, double x0, double y0, double slope) {
  constexpr int kGrid = 64;
  int inside = 0;
  for (int j = 0; j < kGrid; ++j) {
    for (int i = 0; i < kGrid; ++i) {
      const double x = px - 0.5 + (i + 0.5) / kGrid, y = py - 0.5 + (j + 0.5) / kGrid;
      inside += y > y0 + slope * (x - x0);
    }
  }
  return double(inside) / (kGrid * kGrid);
}

class MultisampleTest : public GlDeviceTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  FrameDesc InitialFrame() const override { return FrameDesc{kFrameWidth, kFrameHeight, GetParam()}; }

  void FlatState() {
    dev->SetRenderState(RS_ZENABLE, 0);
    dev->SetRenderState(RS_LIGHTING, 0);
    dev->SetRenderState(RS_CULLMODE, CULL_NONE);
  }

  // A wedge under a gently sloping edge from (100, 200) to (700, 215): the edge crosses each row
  // over 40 columns, so its pixels take every covered fraction the samples can tell apart.
  void DrawWedge() {
    Draw(std::vector<ScreenVertex>{{100, 200, 0, 1, kShape}, {700, 215, 0, 1, kShape}, {100, 300, 0, 1, kShape},
                                   {700, 215, 0, 1, kShape}, {700, 300, 0, 1, kShape}, {100, 300, 0, 1, kShape}},
         kScreenFvf, PT_TRIANGLELIST);
  }
};

INSTANTIATE_TEST_SUITE_P(Samples, MultisampleTest, ::testing::Values(1u, 2u, 4u, 8u), SamplesName);

TEST_P(MultisampleTest, EdgesTakeTheCoveredFractionAndCoveredPixelsKeepTheirColour) {
  const uint32_t n = GetParam();
  ClearTo(kBackground);
  FlatState();
  DrawWedge();
  // Each pixel along the edge holds the background and shape mixed by the fraction of its samples
  // the shape covers: within one sample of the covered area, and only values k / n apart.
  std::set<int> levels;
  int wrong = 0;
  for (int x = 120; x < 680; ++x) {
    for (int y = 198; y <= 218; ++y) {
      const double area = AreaBelow(x, y, 100, 200, 15.0 / 600.0);
      const Rgb got = At(x, y);
      const double fraction = double(got.r - kBackgroundRgb.r) / (kShapeRgb.r - kBackgroundRgb.r);
      const double k = fraction * n;
      const bool onStep = std::fabs(k - std::round(k)) * (kShapeRgb.r - kBackgroundRgb.r) / n <= 1.0;
      const bool nearArea = std::fabs(fraction - area) <= 1.0 / n + 0.01;
      if (!onStep || !nearArea || !Same(got, Mix(std::round(k) / n))) {
        if (++wrong <= 5) ADD_FAILURE() << "pixel " << x << "," << y << " is " << got << ", covered area " << area;
      }
      levels.insert(int(std::lround(k)));
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(levels.size(), n + 1) << "every covered count from none to all of the " << n << " samples appears";
  // Away from the sloping edge the wedge and the background are exact. Its vertical edges run
  // through the centres of columns 100 and 700: with one sample the top-left rule gives column 100
  // to the wedge and column 700 to the background; with more, half of each pattern lies on either
  // side of a pixel centre, so both columns are half covered.
  for (int y = 230; y < 300; y += 7) {
    EXPECT_TRUE(Same(At(400, y), kShapeRgb)) << At(400, y);
    EXPECT_TRUE(Same(At(99, y), kBackgroundRgb)) << "left of the wedge, y " << y;
    EXPECT_TRUE(Same(At(100, y), n == 1 ? kShapeRgb : Mix(0.5))) << "column 100, y " << y << ": " << At(100, y);
    EXPECT_TRUE(Same(At(101, y), kShapeRgb)) << "column 101, y " << y;
    EXPECT_TRUE(Same(At(699, y), kShapeRgb)) << "column 699, y " << y;
    EXPECT_TRUE(Same(At(700, y), n == 1 ? kBackgroundRgb : Mix(0.5))) << "column 700, y " << y << ": " << At(700, y);
    EXPECT_TRUE(Same(At(701, y), kBackgroundRgb)) << "right of the wedge, y " << y;
  }
  for (int x = 0; x < 800; x += 13) EXPECT_TRUE(Same(At(x, 100), kBackgroundRgb)) << x;
}

TEST_P(MultisampleTest, FlatAreasMatchTheOneSampleFrameExactly) {
  // A lit, fogged quad over the whole frame, then a blended and a multiplied rectangle whose edges
  // lie between pixel centres, farther from them than any sample: every pixel is covered by all of
  // its samples or by none, so the picture is the one-sample picture, pixel for pixel.
  auto scene = [&] {
    ClearTo(Argb(255, 200, 100, 40));
    dev->SetTransform(TS_PROJECTION, ShowProjection());
    dev->SetRenderState(RS_AMBIENT, 0xFF808080);
    dev->SetRenderState(RS_ZENABLE, 1);
    dev->SetMaterial(Material{{0.3f, 0.6f, 0.9f, 1}, {0.3f, 0.6f, 0.9f, 1}, {}, {0.1f, 0.1f, 0.1f, 0}, 0});
    dev->SetRenderState(RS_FOGENABLE, 1);
    dev->SetRenderState(RS_FOGCOLOR, 0xFF00FF00);
    dev->SetRenderState(RS_FOGTABLEMODE, FOG_LINEAR);
    dev->SetRenderState(RS_FOGSTART, Bits(100));
    dev->SetRenderState(RS_FOGEND, Bits(700));
    dev->SetTransform(TS_WORLD, m3d::Translation(0, 0, 400));
    Draw(ToolkitSquare(0xFFFFFFFF), kQuadFvf, PT_TRIANGLELIST);  // edges at +-250 of +-231: the whole frame
    dev->SetRenderState(RS_FOGENABLE, 0);
    dev->SetRenderState(RS_ZENABLE, 0);
    dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
    dev->SetRenderState(RS_SRCBLEND, BLEND_SRCALPHA);
    dev->SetRenderState(RS_DESTBLEND, BLEND_INVSRCALPHA);
    DrawScreenRect(100.5f, 100.5f, 300, 200, Argb(100, 255, 255, 255));
    dev->SetRenderState(RS_SRCBLEND, BLEND_ZERO);
    dev->SetRenderState(RS_DESTBLEND, BLEND_SRCCOLOR);
    DrawScreenRect(300.5f, 200.5f, 400, 300, Argb(255, 180, 120, 250));
    dev->SetRenderState(RS_ALPHABLENDENABLE, 0);
  };
  scene();
  const std::vector<uint8_t> many = dev->ReadFrame();
  UseFrame(FrameDesc{});
  scene();
  const std::vector<uint8_t> one = dev->ReadFrame();
  ASSERT_EQ(many.size(), one.size());
  int differing = 0, compared = 0;
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      ++compared;
      const size_t i = (size_t(y) * kW + x) * 3;
      if (many[i] != one[i] || many[i + 1] != one[i + 1] || many[i + 2] != one[i + 2]) {
        if (++differing <= 5) {
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(many[i]) << "," << int(many[i + 1]) << ","
                        << int(many[i + 2]) << " with samples, " << int(one[i]) << "," << int(one[i + 1]) << ","
                        << int(one[i + 2]) << " with one";
        }
      }
    }
  }
  EXPECT_EQ(differing, 0) << "of " << compared << " pixels";
}

TEST_P(MultisampleTest, StateSurvivesReadingAndPresenting) {
  // Reading and presenting average the samples with state of their own; the device's state must be
  // in force again for the next draw (here: additive blending, wireframe, clockwise culling).
  int swaps = 0;
  std::string error;
  auto windowed = CreateGlDevice(PresentSink{[](int* w, int* h) { *w = 1000, *h = 600; }, [&] { ++swaps; }, nullptr}, &error,
                                 FrameDesc{kFrameWidth, kFrameHeight, GetParam()});
  ASSERT_NE(windowed, nullptr) << error;
  dev = std::move(windowed);
  Reread();
  ClearTo(0xFF000000);
  FlatState();
  dev->SetRenderState(RS_CULLMODE, CULL_CW);
  dev->SetRenderState(RS_FILLMODE, FILL_WIREFRAME);
  dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
  dev->SetRenderState(RS_SRCBLEND, BLEND_ONE);
  dev->SetRenderState(RS_DESTBLEND, BLEND_ONE);
  for (int pass = 0; pass < 2; ++pass) {
    DrawScreenRect(100.5f, 100.5f, 200, 200, Argb(255, 100, 0, 0));        // clockwise: culled
    Draw(std::vector<ScreenVertex>{{400, 100, 0, 1, 0xFF006400}, {400, 300, 0, 1, 0xFF006400},
                                   {600, 300, 0, 1, 0xFF006400}},  // counter-clockwise: drawn
         kScreenFvf, PT_TRIANGLELIST);
    if (pass == 0) {
      ASSERT_EQ(dev->Present(), S_OK);
      Reread();
      EXPECT_RGB_NEAR(At(500, 250), 0, 0, 0, 0) << "wireframe: the inside stays black";
    }
  }
  EXPECT_EQ(swaps, 1);
  Reread();
  EXPECT_RGB_NEAR(At(200, 200), 0, 0, 0, 0) << "culled both times";
  EXPECT_RGB_NEAR(At(500, 250), 0, 0, 0, 0) << "wireframe both times";
  EXPECT_RGB_NEAR(At(400, 200), 0, 200, 0, 1) << "the left edge, added twice";
}

TEST_P(MultisampleTest, SampleMaskAndAntialiasStateActOnTheSamples) {
  const uint32_t n = GetParam();
  struct Row {
    const char* name;
    uint32_t mask;
    bool antialias;
    double flat;  // fraction of the shape in a covered pixel
    bool smoothEdge;
  } rows[] = {
      {"defaults", 0xFFFFFFFF, true, 1.0, n > 1},
      {"first sample only", 0x1, true, n > 1 ? 1.0 / n : 1.0, false},
      {"no sample (ignored with one)", 0x0, true, n > 1 ? 0.0 : 1.0, false},
      {"antialiasing off: every sample at the centre", 0xFFFFFFFF, false, 1.0, false},
  };
  for (const Row& r : rows) {
    ClearTo(kBackground);
    FlatState();
    dev->SetRenderState(RS_MULTISAMPLEMASK, r.mask);
    dev->SetRenderState(RS_MULTISAMPLEANTIALIAS, r.antialias);
    DrawWedge();
    Reread();
    EXPECT_TRUE(Same(At(400, 250), Mix(r.flat))) << r.name << ": " << At(400, 250);
    bool partial = false;
    for (int x = 120; x < 680 && !partial; ++x) {
      for (int y = 198; y <= 218 && !partial; ++y) {
        partial = !Same(At(x, y), kBackgroundRgb) && !Same(At(x, y), Mix(r.flat));
      }
    }
    EXPECT_EQ(partial, r.smoothEdge) << r.name;
  }
  EXPECT_TRUE(dev->UnsupportedStatesSeen().empty());
}

}  // namespace
}  // namespace devtest
