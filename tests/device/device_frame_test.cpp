// Frames of any size: the top-left fill rule and pixel centres, viewports checked against the frame,
// pre-transformed coordinates in frame pixels, and a frame made anew at another size.
#include <algorithm>

#include "device_fixture.h"
#include "platform/gpu/egl_headless.h"

namespace devtest {
namespace {

struct Pt {
  float x, y;
};

// The top-left rule on a y-down screen: a pixel centre on an edge belongs to the triangle when the
// edge is a top edge (horizontal, interior below) or a left edge (interior to its right).
bool CoveredByRule(const Pt (&t)[3], float px, float py) {
  const double area = (double(t[1].x) - t[0].x) * (double(t[2].y) - t[0].y) -
                      (double(t[1].y) - t[0].y) * (double(t[2].x) - t[0].x);
  const double s = area > 0 ? 1.0 : -1.0;  // interior positive
  for (int i = 0; i < 3; ++i) {
    const Pt a = t[i], b = t[(i + 1) % 3];
    const double e = s * ((double(b.x) - a.x) * (py - a.y) - (double(b.y) - a.y) * (px - a.x));
    const double dx = -s * (double(b.y) - a.y), dy = s * (double(b.x) - a.x);
    const bool left = dx > 0, top = dx == 0 && dy > 0;
    if (e < 0 || (e == 0 && !left && !top)) return false;
  }
  return true;
}

// A strip of triangles whose edges and corners fall on pixel centres, half pixels and slivers; every
// pixel of [5, 360] x [5, 35] is checked against the union (some share edges).
constexpr Pt kRuleTriangles[][3] = {
    {{10, 10}, {30, 10}, {10, 30}},        // hypotenuse through pixel centres (a right edge)
    {{30, 10}, {30, 30}, {10, 30}},        // its complement: hypotenuse is a left edge
    {{50, 10.5f}, {70, 20}, {50, 29.5f}},  // half-pixel corners
    {{100, 10}, {120, 30}, {80, 30}},      // two slanted edges through centres, bottom edge on a row
    {{150, 10}, {170, 10}, {160, 30}},     // top edge exactly on row 10
    {{210, 10}, {220, 30}, {200, 30}},     // bottom edge exactly on row 30
    {{240, 10}, {241, 30}, {239, 30}},     // a sliver
    {{260.5f, 10}, {280.5f, 30}, {260.5f, 30}},
    {{300, 10}, {320, 12}, {302, 30}},     // general slopes
    {{330, 30}, {350, 10}, {330, 10}},     // the other winding
};
constexpr int kStripX0 = 5, kStripX1 = 360, kStripY0 = 5, kStripY1 = 35;  // inclusive

bool StripCovered(int x, int y) {
  for (const auto& t : kRuleTriangles) {
    if (CoveredByRule(t, float(x), float(y))) return true;
  }
  return false;
}

std::string FrameName(const ::testing::TestParamInfo<FrameDesc>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

class FrameSizeTest : public GlDeviceTest, public ::testing::WithParamInterface<FrameDesc> {
 protected:
  FrameDesc InitialFrame() const override { return GetParam(); }

  int W() const { return static_cast<int>(GetParam().width); }
  int H() const { return static_cast<int>(GetParam().height); }

  // The strip moved by (ax, ay) pixels, as screen-space vertices or as transformed vertices that land
  // on the same pixel positions (identity matrices, clip x = 2 sx / W - 1, clip y = 1 - 2 sy / H).
  void DrawStrip(const std::vector<Pt>& anchors, bool transformed) {
    if (transformed) {
      std::vector<QuadVertex> v;
      for (const Pt& a : anchors) {
        for (const auto& t : kRuleTriangles) {
          for (const Pt& p : t) {
            v.push_back({(p.x + a.x) * 2.0f / float(W()) - 1.0f, 1.0f - (p.y + a.y) * 2.0f / float(H()), 0.5f,
                         0xFFFFFFFF, 0, 0});
          }
        }
      }
      Draw(v, kQuadFvf, PT_TRIANGLELIST);
    } else {
      std::vector<ScreenVertex> v;
      for (const Pt& a : anchors) {
        for (const auto& t : kRuleTriangles) {
          for (const Pt& p : t) v.push_back({p.x + a.x, p.y + a.y, 0, 1, 0xFFFFFFFF});
        }
      }
      Draw(v, kScreenFvf, PT_TRIANGLELIST);
    }
  }

  void PrepareFill() {
    ClearTo(0xFF000000);
    dev->SetRenderState(RS_ZENABLE, 0);
    dev->SetRenderState(RS_LIGHTING, 0);
    dev->SetRenderState(RS_CULLMODE, CULL_NONE);
  }
};

INSTANTIATE_TEST_SUITE_P(Frames, FrameSizeTest,
                         ::testing::Values(FrameDesc{800, 600, 1}, FrameDesc{1, 1, 1}, FrameDesc{640, 480, 1},
                                           FrameDesc{1280, 960, 1}, FrameDesc{8192, 8192, 1}),
                         FrameName);

TEST_P(FrameSizeTest, TrianglesFollowTheTopLeftFillRule) {
  for (bool transformed : {false, true}) {
    const char* mode = transformed ? " (transformed)" : " (screen space)";
    int wrong = 0;
    auto check = [&](int stripX, int stripY, int x, int y) {
      const bool expected = StripCovered(stripX, stripY);
      const bool drawn = At(x, y).r > 128;
      if (expected != drawn && ++wrong <= 10) {
        ADD_FAILURE() << "strip pixel " << stripX << "," << stripY << " at frame pixel " << x << "," << y
                      << (expected ? " should be covered" : " should be empty") << mode;
      }
    };
    if (W() > kStripX1 && H() > kStripY1) {
      // The strip at the frame's top-left corner and against its bottom-right one, in one draw.
      const Pt far{float(W() - 1 - kStripX1), float(H() - 1 - kStripY1)};
      PrepareFill();
      DrawStrip({{0, 0}, far}, transformed);
      Reread();
      for (int y = kStripY0; y <= kStripY1; ++y) {
        for (int x = kStripX0; x <= kStripX1; ++x) {
          check(x, y, x, y);
          check(x, y, x + int(far.x), y + int(far.y));
        }
      }
    } else {
      // A frame smaller than the strip: the strip is moved under it, one frame's worth at a time.
      // Where a window of the strip holds no edge (the same answer as around it) only a coarse
      // grid of them is drawn.
      for (int y0 = kStripY0; y0 <= kStripY1; y0 += H()) {
        for (int x0 = kStripX0; x0 <= kStripX1; x0 += W()) {
          bool edge = x0 % 4 == 0 && y0 % 4 == 0;
          for (int y = y0 - 1; y <= y0 + H() && !edge; ++y) {
            for (int x = x0 - 1; x <= x0 + W() && !edge; ++x) edge = StripCovered(x, y) != StripCovered(x0, y0);
          }
          if (!edge) continue;
          PrepareFill();
          DrawStrip({{float(-x0), float(-y0)}}, transformed);
          Reread();
          for (int y = 0; y < H() && y0 + y <= kStripY1; ++y) {
            for (int x = 0; x < W() && x0 + x <= kStripX1; ++x) check(x0 + x, y0 + y, x, y);
          }
        }
      }
    }
    EXPECT_EQ(wrong, 0) << mode;
  }
}

TEST_P(FrameSizeTest, ViewportsLieInsideTheFrame) {
  const uint32_t w = GetParam().width, h = GetParam().height;
  Viewport vp{1, 2, 3, 4, 0.5f, 0.5f};
  ASSERT_EQ(dev->GetViewport(&vp), S_OK);
  EXPECT_EQ(vp, (Viewport{0, 0, w, h, 0, 1})) << "the default viewport is the whole frame";
  struct Row {
    Viewport vp;
    HRESULT result;
  } rows[] = {
      {{0, 0, w, h, 0, 1}, S_OK},
      {{w - 1, h - 1, 1, 1, 0, 1}, S_OK},
      {{0, 0, w + 1, h, 0, 1}, ERR_INVALIDCALL},
      {{0, 0, w, h + 1, 0, 1}, ERR_INVALIDCALL},
      {{1, 0, w, h, 0, 1}, ERR_INVALIDCALL},
      {{0, h, w, 1, 0, 1}, ERR_INVALIDCALL},
      {{0xFFFFFFFFu, 0, 2, h, 0, 1}, ERR_INVALIDCALL},  // X + Width wraps in 32 bits
  };
  for (const Row& r : rows) {
    ASSERT_EQ(dev->SetViewport(Viewport{0, 0, w, h, 0, 1}), S_OK);
    EXPECT_EQ(dev->SetViewport(r.vp), r.result) << r.vp.X << "," << r.vp.Y << " " << r.vp.Width << "x" << r.vp.Height;
    ASSERT_EQ(dev->GetViewport(&vp), S_OK);
    const Viewport expected = r.result == S_OK ? r.vp : Viewport{0, 0, w, h, 0, 1};
    EXPECT_EQ(vp, expected) << "a refused viewport changes nothing";
  }

  // An inset (the whole frame when it is too small for one) bounds clears, transformed and
  // screen-space draws alike.
  const Viewport inset = w >= 4 && h >= 4 ? Viewport{w / 4, h / 4, w / 2, h / 2, 0, 1} : Viewport{0, 0, w, h, 0, 1};
  const int x0 = int(inset.X), y0 = int(inset.Y), x1 = x0 + int(inset.Width), y1 = y0 + int(inset.Height);
  auto inside = [&](int x, int y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
  // The pixels looked at: the inset's centre column and quarter row across the whole frame, and the
  // inset's corners with their outer neighbours.
  std::vector<std::pair<int, int>> probes;
  for (int y = 0; y < H(); ++y) probes.push_back({(x0 + x1) / 2, y});
  for (int x = 0; x < W(); ++x) probes.push_back({x, y0 + int(inset.Height) / 4});
  for (int x : {x0 - 1, x0, x1 - 1, x1}) {
    for (int y : {y0 - 1, y0, y1 - 1, y1}) {
      if (x >= 0 && x < W() && y >= 0 && y < H()) probes.push_back({x, y});
    }
  }
  auto expect = [&](const char* what, const std::function<Rgb(int, int)>& colour) {
    Reread();
    int wrong = 0;
    for (auto [x, y] : probes) {
      const Rgb e = colour(x, y), a = At(x, y);
      if ((a.r != e.r || a.g != e.g || a.b != e.b) && ++wrong <= 5) {
        ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << a << ", expected " << e;
      }
    }
  };

  ClearTo(0xFF000000);
  ASSERT_EQ(dev->SetViewport(inset), S_OK);
  dev->Clear(0, nullptr, CLEAR_TARGET, 0xFFFF0000, 1, 0);
  expect("clear", [&](int x, int y) { return inside(x, y) ? Rgb{255, 0, 0} : Rgb{0, 0, 0}; });

  // The upper half of clip space: the inset's rows whose centres lie above its middle.
  dev->SetRenderState(RS_LIGHTING, 0);
  dev->SetRenderState(RS_ZENABLE, 0);
  const uint32_t green = 0xFF00FF00;
  Draw(std::vector<QuadVertex>{{-1, 1, 0.5f, green, 0, 0}, {1, 1, 0.5f, green, 0, 0}, {-1, 0, 0.5f, green, 0, 0},
                               {1, 1, 0.5f, green, 0, 0}, {1, 0, 0.5f, green, 0, 0}, {-1, 0, 0.5f, green, 0, 0}},
       kQuadFvf, PT_TRIANGLELIST);
  const double middle = y0 + inset.Height / 2.0;
  auto afterHalf = [&](int x, int y) {
    if (!inside(x, y)) return Rgb{0, 0, 0};
    return y < middle ? Rgb{0, 255, 0} : Rgb{255, 0, 0};
  };
  expect("upper half of clip space", afterHalf);

  // A screen rectangle over the whole frame is cut to the viewport.
  DrawScreenRect(0, 0, float(W()), float(H()), 0xFF0000FF);
  expect("screen rectangle", [&](int x, int y) { return inside(x, y) ? Rgb{0, 0, 255} : Rgb{0, 0, 0}; });

  // Screen-space coordinates are frame pixels: the last pixel of the frame, and no other.
  ASSERT_EQ(dev->SetViewport(Viewport{0, 0, w, h, 0, 1}), S_OK);
  DrawScreenRect(float(W() - 1), float(H() - 1), 1, 1, 0xFFFFFFFF);
  Reread();
  EXPECT_RGB_NEAR(At(W() - 1, H() - 1), 255, 255, 255, 0);
  if (W() > 1) {
    EXPECT_NE(At(W() - 2, H() - 1).r, 255);
  }
  if (H() > 1) {
    EXPECT_NE(At(W() - 1, H() - 2).r, 255);
  }

  // Back to the full frame, a clear reaches every corner.
  dev->Clear(0, nullptr, CLEAR_TARGET, 0xFF336699, 1, 0);
  Reread();
  for (auto [x, y] : {std::pair{0, 0}, {W() - 1, 0}, {0, H() - 1}, {W() - 1, H() - 1}}) {
    EXPECT_RGB_NEAR(At(x, y), 0x33, 0x66, 0x99, 0) << x << "," << y;
  }
  EXPECT_EQ(FrameBytes(), size_t(w) * h * 3);
}

// ---- choosing and changing the frame ----

TEST(DeviceFrames, OnlyFramesOfOneTo8192PixelsASideWithOneToEightSamples) {
  struct Row {
    FrameDesc frame;
    bool accepted;
  } rows[] = {
      {{800, 600, 1}, true},     {{1, 1, 1}, true},          {{8192, 8192, 8}, true},   {{8192, 1, 2}, true},
      {{640, 480, 4}, true},     {{0, 600, 1}, false},       {{800, 0, 1}, false},      {{8193, 600, 1}, false},
      {{800, 8193, 1}, false},   {{800, 600, 0}, false},     {{800, 600, 3}, false},    {{800, 600, 16}, false},
  };
  for (const Row& r : rows) {
    const std::string name = std::to_string(r.frame.width) + "x" + std::to_string(r.frame.height) + " with " +
                             std::to_string(r.frame.samples) + " samples";
    EXPECT_EQ(FrameProblem(r.frame).empty(), r.accepted) << name << ": " << FrameProblem(r.frame);
    auto dev = CreateNullDevice(r.frame);
    EXPECT_EQ(dev != nullptr, r.accepted) << name;
    if (dev) {
      EXPECT_EQ(dev->GetFrame(), r.frame) << name;
    }
  }
}

TEST_F(GlDeviceTest, ContextsAndDevicesAreMadeForTheirFrame) {
  std::string error;
  EXPECT_EQ(CreateGlDevice(PresentSink{}, &error, FrameDesc{800, 600, 5}), nullptr);
  EXPECT_NE(error.find("samples"), std::string::npos) << error;
  {
    HeadlessGl gl;
    EXPECT_FALSE(gl.Create(FrameDesc{0, 600, 1}, &error));
    EXPECT_NE(error.find("pixels a side"), std::string::npos) << error;
    ASSERT_TRUE(gl.Create(FrameDesc{1280, 960, 8}, &error)) << error;
    EXPECT_EQ(gl.Frame(), (FrameDesc{1280, 960, 8}));
    auto other = CreateGlDevice(PresentSink{}, &error, gl.Frame());
    ASSERT_NE(other, nullptr) << error;
    EXPECT_EQ(other->GetFrame(), gl.Frame());
    EXPECT_EQ(other->ReadFrame().size(), size_t{1280} * 960 * 3);
  }
  RestoreContext();
}

TEST_F(GlDeviceTest, ResetMakesTheFrameAnewAndKeepsEverythingElse) {
  Texture* red = Picture(1, 1, {255, 0, 0, 255}, false);
  dev->SetRenderState(RS_LIGHTING, 0);
  dev->SetRenderState(RS_ZENABLE, 0);
  dev->SetRenderState(RS_ALPHABLENDENABLE, 1);
  dev->SetRenderState(RS_SRCBLEND, BLEND_ONE);
  dev->SetRenderState(RS_DESTBLEND, BLEND_ONE);
  ASSERT_EQ(dev->BeginStateBlock(), S_OK);
  dev->SetViewport(Viewport{5, 400, 180, 135, 0, 1});  // will no longer fit
  dev->SetRenderState(RS_CULLMODE, CULL_NONE);
  StateBlockHandle block = 0;
  ASSERT_EQ(dev->EndStateBlock(&block), S_OK);
  ASSERT_EQ(dev->SetViewport(Viewport{5, 5, 100, 100, 0, 1}), S_OK);
  ClearTo(0xFFFFFFFF);

  EXPECT_EQ(dev->Reset(FrameDesc{320, 200, 0}), ERR_INVALIDCALL);
  EXPECT_EQ(dev->Reset(FrameDesc{9000, 200, 1}), ERR_INVALIDCALL);
  ASSERT_EQ(dev->BeginStateBlock(), S_OK);
  EXPECT_EQ(dev->Reset(FrameDesc{320, 200, 1}), ERR_INVALIDCALL) << "not while a block is recorded";
  StateBlockHandle unused = 0;
  ASSERT_EQ(dev->EndStateBlock(&unused), S_OK);
  EXPECT_EQ(dev->GetFrame(), FrameDesc{}) << "a refused reset changes nothing";
  EXPECT_RGB_NEAR(At(10, 10), 255, 255, 255, 0);

  ASSERT_EQ(dev->Reset(FrameDesc{320, 200, 1}), S_OK);
  EXPECT_EQ(dev->GetFrame(), (FrameDesc{320, 200, 1}));
  Viewport vp;
  ASSERT_EQ(dev->GetViewport(&vp), S_OK);
  EXPECT_EQ(vp, (Viewport{0, 0, 320, 200, 0, 1}));
  uint32_t value = 0;
  ASSERT_EQ(dev->GetRenderState(RS_DESTBLEND, &value), S_OK);
  EXPECT_EQ(value, uint32_t{BLEND_ONE});
  Reread();
  ASSERT_EQ(dev->ReadFrame().size(), size_t{320} * 200 * 3);
  EXPECT_RGB_NEAR(At(10, 10), 0, 0, 0, 0) << "the new frame starts black";
  EXPECT_RGB_NEAR(At(319, 199), 0, 0, 0, 0);

  // The texture, the state and the new viewport draw on: a red clip-space square added twice.
  dev->SetTexture(0, red);
  Draw(std::vector<QuadVertex>{{-1, 1, 0.5f, 0xFF808080, 0, 0}, {1, 1, 0.5f, 0xFF808080, 1, 0},
                               {-1, -1, 0.5f, 0xFF808080, 0, 1}, {1, -1, 0.5f, 0xFF808080, 1, 1}},
       kQuadFvf, PT_TRIANGLESTRIP);
  ASSERT_EQ(dev->DrawPrimitive(PT_TRIANGLESTRIP, 0, 2), S_OK);
  Reread();
  for (auto [x, y] : {std::pair{0, 0}, {319, 199}, {160, 100}}) EXPECT_RGB_NEAR(At(x, y), 255, 0, 0, 2) << x << "," << y;

  // A block's viewport that no longer fits is refused on the way; the rest of the block applies.
  ASSERT_EQ(dev->ApplyStateBlock(block), S_OK);
  ASSERT_EQ(dev->GetViewport(&vp), S_OK);
  EXPECT_EQ(vp, (Viewport{0, 0, 320, 200, 0, 1}));
  ASSERT_EQ(dev->GetRenderState(RS_CULLMODE, &value), S_OK);
  EXPECT_EQ(value, uint32_t{CULL_NONE});

  // And back to the show's frame, now with samples: the red texture still modulates what is drawn.
  ASSERT_EQ(dev->Reset(FrameDesc{800, 600, 4}), S_OK);
  EXPECT_EQ(dev->GetFrame(), (FrameDesc{800, 600, 4}));
  DrawScreenRect(0, 0, 800, 600, 0xFF204060);
  Reread();
  EXPECT_RGB_NEAR(At(799, 599), 0x20, 0, 0, 0);
}

}  // namespace
}  // namespace devtest
