// Clear: the whole viewport, or rectangles cut to it, by the rules of the count and the pointer.
#include "device_fixture.h"

namespace devtest {
namespace {

// Each test clears part of a small frame on the device, reads the picture back and compares every
// pixel with expectations written as half-open boxes. Colour clears are seen directly; a depth
// clear is made visible by drawing a square that the depth test then lets through or stops. Pixels
// come from a cached copy of the frame, so a test that draws again after reading must drop that
// copy first.
struct Box {
  int x1, y1, x2, y2;  // pixels x1 .. x2 - 1, y1 .. y2 - 1
  bool Holds(int x, int y) const { return x >= x1 && x < x2 && y >= y1 && y < y2; }
};

class ClearTest : public GlDeviceTest {
 protected:
  // A small frame: every pixel is checked.
  FrameDesc InitialFrame() const override { return FrameDesc{64, 48, 1}; }
};

TEST_F(ClearTest, RectanglesAreCutToTheViewport) {
  const Viewport vp{8, 6, 40, 30, 0, 1};  // pixels 8..47 x 6..35
  const Box viewport{8, 6, 48, 36};
  const std::vector<Rect> none;
  // `count` and `pointer` are separate so that a row can pair a null pointer with a count of 3, or
  // real rectangles with a count of 0. `cleared` lists the boxes expected after cutting: {40, 30,
  // 60, 45} ends at the viewport's edges, 48 and 36.
  struct Row {
    const char* name;
    uint32_t count;
    bool pointer;
    std::vector<Rect> rects;
    std::vector<Box> cleared;
  } rows[] = {
      {"no rectangles: the viewport", 0, false, none, {viewport}},
      {"no rectangles, a count: the viewport", 3, false, none, {viewport}},
      {"rectangles, count 0: nothing", 0, true, {{10, 10, 20, 20}}, {}},
      {"one inside", 1, true, {{10, 10, 20, 20}}, {{10, 10, 20, 20}}},
      {"one over the viewport's corner", 1, true, {{40, 30, 60, 45}}, {{40, 30, 48, 36}}},
      {"one over the whole frame and beyond", 1, true, {{-5, -5, 100, 100}}, {viewport}},
      {"one outside the viewport", 1, true, {{0, 0, 8, 48}}, {}},
      {"inverted across", 1, true, {{20, 10, 10, 20}}, {}},
      {"inverted down", 1, true, {{10, 20, 20, 10}}, {}},
      {"empty", 1, true, {{10, 10, 10, 20}}, {}},
      {"two overlapping and an inverted one", 3, true,
       {{10, 10, 20, 20}, {15, 15, 30, 25}, {40, 30, 20, 10}}, {{10, 10, 20, 20}, {15, 15, 30, 25}}},
      {"only the first of two counted", 1, true, {{10, 10, 20, 20}, {30, 10, 40, 20}}, {{10, 10, 20, 20}}},
  };
  for (const Row& r : rows) {
    // Clear is cut to the viewport, so the whole frame must be the viewport while it is reset to
    // black; otherwise pixels outside `vp` would not be reset between rows.
    ASSERT_EQ(dev->SetViewport(Viewport{0, 0, 64, 48, 0, 1}), S_OK);
    ClearTo(0xFF000000);
    ASSERT_EQ(dev->SetViewport(vp), S_OK);
    ASSERT_EQ(dev->Clear(r.count, r.pointer ? r.rects.data() : nullptr, CLEAR_TARGET, 0xFFFF8000, 1, 0), S_OK)
        << r.name;
    Reread();
    int wrong = 0;
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        bool expected = false;
        // A pixel is expected to change if any box holds it, so overlapping rectangles count as
        // their union.
        for (const Box& b : r.cleared) expected = expected || b.Holds(x, y);
        const Rgb c = At(x, y);
        const bool cleared = c.r == 255 && c.g == 128 && c.b == 0;
        const bool untouched = c.r == 0 && c.g == 0 && c.b == 0;
        // `wrong` goes up only on a mismatch, and just the first three in a row are printed; the
        // total is checked after the loops.
        if ((expected ? !cleared : !untouched) && ++wrong <= 3) {
          ADD_FAILURE() << r.name << ": pixel " << x << "," << y << " is " << c;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << r.name;
  }
}

TEST_F(ClearTest, DepthIsClearedInTheRectanglesOnly) {
  ClearTo(0xFF000000);
  const Rect near{10, 10, 30, 30};
  // Only the depth flag is given, so the colour 0 has no effect and the picture stays black; depth
  // becomes 0 inside 10..29 both ways and stays 1 elsewhere.
  ASSERT_EQ(dev->Clear(1, &near, CLEAR_ZBUFFER, 0, 0.0f, 0), S_OK);
  // A square over the whole frame at depth 0.5 passes the test (LESSEQUAL) only where the depth is 1.
  dev->SetRenderState(RS_LIGHTING, 0);
  dev->SetRenderState(RS_ZENABLE, 1);
  const uint32_t c = 0xFFFFFFFF;
  Draw(std::vector<QuadVertex>{{-1, 1, 0.5f, c, 0, 0}, {1, 1, 0.5f, c, 0, 0}, {-1, -1, 0.5f, c, 0, 0},
                               {1, -1, 0.5f, c, 0, 0}},
       kQuadFvf, PT_TRIANGLESTRIP);
  // Inside the rectangle 0.5 is not <= 0, so black remains; outside 0.5 <= 1 holds and white is
  // drawn. No Reread is needed, as the first At comes after the draw.
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      const bool inside = x >= 10 && x < 30 && y >= 10 && y < 30;
      ASSERT_EQ(At(x, y).r, inside ? 0 : 255) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace devtest
