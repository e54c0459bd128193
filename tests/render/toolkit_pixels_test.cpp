// The drawing toolkit on llvmpipe: what quads, the fading clear, the screen overlays and 3D text put in
// the frame. Expected colours follow from the lighting and blending rules, not from earlier output.
#include <algorithm>

#include "support/gl_toolkit.h"

using toolkit_show::Near;
using toolkit_show::Rgb;

namespace {

constexpr int kWhiteSlot = 18;

using ToolkitPixels = toolkit_show::GlToolkitTest;

}  // namespace

TEST_F(ToolkitPixels, QuadAtDepth400FillsTheViewportWithTwiceItsTint) {
  gl.SolidTexture(kWhiteSlot, 255, 255, 255);
  gl.toolkit().ClearFrame(0);
  gl.toolkit().UseOpaque();
  // Lit colour = emissive + ambient x white ambient light = 2 x alpha x rgb: 2 x 0.25 = 0.5.
  gl.toolkit().DrawQuad({.slot = kWhiteSlot, .x = 0, .y = 0, .z = 400, .rx = 0, .ry = 0, .rz = 0, .alpha = 1,
                         .scale = 1, .r = 0.25f, .g = 0.25f, .b = 0.25f});
  gl.Capture();
  for (auto [x, y] : {std::pair{0, 0}, {799, 0}, {0, 599}, {799, 599}, {400, 300}})
    EXPECT_TRUE(Near(gl.At(x, y), {128, 128, 128})) << x << "," << y;
  // Saturated at 1 per channel.
  gl.toolkit().DrawQuad({.slot = kWhiteSlot, .x = 0, .y = 0, .z = 400, .rx = 0, .ry = 0, .rz = 0, .alpha = 1,
                         .scale = 1, .r = 0.75f, .g = 0.5f, .b = 0.1f});
  gl.Capture();
  EXPECT_TRUE(Near(gl.At(400, 300), {255, 255, 51}));
}

TEST_F(ToolkitPixels, HalfScaleQuadAtDepth250ReachesPoint866OfTheWay) {
  gl.SolidTexture(kWhiteSlot, 255, 255, 255);
  gl.toolkit().ClearFrame(0);
  gl.toolkit().DrawQuad({.slot = kWhiteSlot, .x = 0, .y = 0, .z = 250, .rx = 0, .ry = 0, .rz = 0, .alpha = 1,
                         .scale = 0.5f, .r = 1, .g = 1, .b = 1});
  gl.Capture();
  // Edges at +-125 units: 0.866 of the way to the frame's edge, horizontally (53.6 .. 746.4 pixels) and
  // vertically (40.2 .. 559.8 pixels) alike.
  const Rgb black{0, 0, 0}, white{255, 255, 255};
  EXPECT_TRUE(Near(gl.At(52, 300), black));
  EXPECT_TRUE(Near(gl.At(56, 300), white));
  EXPECT_TRUE(Near(gl.At(744, 300), white));
  EXPECT_TRUE(Near(gl.At(748, 300), black));
  EXPECT_TRUE(Near(gl.At(400, 38), black));
  EXPECT_TRUE(Near(gl.At(400, 43), white));
  EXPECT_TRUE(Near(gl.At(400, 557), white));
  EXPECT_TRUE(Near(gl.At(400, 562), black));
}

TEST_F(ToolkitPixels, ClearFrameFadesClearsOrLeaves) {
  gl.SolidTexture(kWhiteSlot, 255, 255, 255);
  gl.toolkit().ClearFrame(0);
  gl.toolkit().DrawScreenRect({.x = 0, .y = 0, .width = 800, .height = 600, .alpha = 255, .r = 200, .g = 100, .b = 40});
  gl.toolkit().ClearFrame(0.65f);  // keeps min(1, 2 x 0.65^2) = 84.5 %
  gl.Capture();
  for (auto [x, y] : {std::pair{0, 0}, {799, 599}, {400, 300}})
    EXPECT_TRUE(Near(gl.At(x, y), {169, 85, 34})) << x << "," << y;
  gl.toolkit().ClearFrame(-1);
  gl.Capture();
  EXPECT_TRUE(Near(gl.At(400, 300), {169, 85, 34}));
  gl.toolkit().ClearFrame(0);
  gl.Capture();
  EXPECT_TRUE(Near(gl.At(400, 300), {0, 0, 0}, 0));
}

TEST_F(ToolkitPixels, ScreenRectanglesAndInversion) {
  gl.toolkit().DrawScreenRect({.x = 0, .y = 0, .width = 800, .height = 600, .alpha = 255, .r = 255, .g = 255,
                               .b = 255});
  gl.toolkit().DrawScreenRect({.x = 0, .y = 0, .width = 400, .height = 600, .alpha = 255, .r = 0, .g = 0, .b = 0});
  gl.Capture();
  EXPECT_TRUE(Near(gl.At(0, 0), {0, 0, 0}, 0));
  EXPECT_TRUE(Near(gl.At(399, 599), {0, 0, 0}, 0));  // exactly the pixels it names
  EXPECT_TRUE(Near(gl.At(400, 0), {255, 255, 255}, 0));

  // The screen quad keeps the last rectangle: only the left half is lightened, to 128/255.
  gl.toolkit().DrawScreenQuad(128, 255, 255, 255);
  gl.Capture();
  EXPECT_TRUE(Near(gl.At(200, 300), {128, 128, 128}, 2));
  EXPECT_TRUE(Near(gl.At(600, 300), {255, 255, 255}, 0));

  // White inverts (alpha plays no part), black leaves the frame as it is.
  gl.toolkit().InvertScreenRect({.x = 0, .y = 0, .width = 800, .height = 600, .alpha = 0, .r = 255, .g = 255,
                                 .b = 255});
  gl.Capture();
  EXPECT_TRUE(Near(gl.At(200, 300), {127, 127, 127}, 2));
  EXPECT_TRUE(Near(gl.At(600, 300), {0, 0, 0}, 0));
  gl.toolkit().InvertScreenRect({.x = 0, .y = 0, .width = 800, .height = 600, .alpha = 255, .r = 0, .g = 0, .b = 0});
  gl.Capture();
  EXPECT_TRUE(Near(gl.At(200, 300), {127, 127, 127}, 2));
  EXPECT_TRUE(Near(gl.At(600, 300), {0, 0, 0}, 0));
}

TEST_F(ToolkitPixels, ClockwiseCullingHidesTheFrontOfTheSquareAndTheScreenQuad) {
  gl.SolidTexture(kWhiteSlot, 255, 255, 255);
  gl.toolkit().ClearFrame(0);
  gl.toolkit().SetDoubleSided(false);
  gl.toolkit().DrawQuad({.slot = kWhiteSlot, .x = 0, .y = 0, .z = 400, .rx = 0, .ry = 0, .rz = 0, .alpha = 1,
                         .scale = 1, .r = 1, .g = 1, .b = 1});
  gl.toolkit().DrawScreenRect({.x = 0, .y = 0, .width = 800, .height = 600, .alpha = 255, .r = 255, .g = 255,
                               .b = 255});
  gl.Capture();
  EXPECT_TRUE(Near(gl.At(400, 300), {0, 0, 0}, 0));
  // Seen from behind it shows.
  gl.toolkit().DrawQuad({.slot = kWhiteSlot, .x = 0, .y = 0, .z = 400, .rx = 0, .ry = 3.1415927f, .rz = 0, .alpha = 1,
                         .scale = 1, .r = 1, .g = 1, .b = 1});
  gl.Capture();
  EXPECT_TRUE(Near(gl.At(400, 300), {255, 255, 255}));
}

TEST_F(ToolkitPixels, RenderedLetterZShowsItsStrokes) {
  gl.toolkit().ClearFrame(0);
  gl.toolkit().SetMaterialColor(1, 1, 1);
  gl.toolkit().Draw3DText({.x = 0, .y = 0, .z = 5, .rx = 0, .ry = 0, .rz = 0, .text = "Z"});
  gl.Capture();

  int left = 800, right = -1, top = 600, bottom = -1;
  auto lit = [&](int x, int y) { return gl.At(x, y).g > 128; };
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x)
      if (lit(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, 0) << "no glyph pixels";
  // An 11-pixel cell 0.1 units per texel at distance 5 is about 110 pixels high, centred.
  EXPECT_GT(bottom - top, 40);
  EXPECT_GT(right - left, 40);
  EXPECT_LT(std::abs((left + right) / 2 - 400), 60);
  EXPECT_LT(std::abs((top + bottom) / 2 - 300), 60);
  // A Z: full-width bars at the top and the bottom, a single diagonal stroke in the middle.
  auto span = [&](int y) {
    int n = 0;
    for (int x = left; x <= right; ++x) n += lit(x, y);
    return n;
  };
  const int width = right - left + 1;
  EXPECT_GT(span(top + 2), width * 6 / 10);
  EXPECT_GT(span(bottom - 2), width * 6 / 10);
  EXPECT_LT(span((top + bottom) / 2), width * 4 / 10);
  EXPECT_GT(span((top + bottom) / 2), 0);
}
