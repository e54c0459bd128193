// Where the show's 800x600 screen lands in frames of other sizes: the largest 4:3 picture, centred,
// and show pixels (points, viewports) scaled into it; the identity on 800x600.
#include <gtest/gtest.h>

#include "render/show_screen.h"

namespace {

TEST(ShowScreen, PlacesTheFourThreePictureAndScalesIntoIt) {
  struct Case {
    uint32_t frameW, frameH;
    uint32_t x, y, w, h;  // the picture in the frame
  } cases[] = {
      {800, 600, 0, 0, 800, 600},       // the show's own frame
      {1600, 1200, 0, 0, 1600, 1200},   // 4:3, larger
      {1920, 1080, 240, 0, 1440, 1080}, // wider: bars left and right
      {1280, 720, 160, 0, 960, 720},
      {800, 800, 0, 100, 800, 600},     // taller: bars above and below
      {1366, 768, 171, 0, 1024, 768},   // a side that does not divide evenly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.frameW) + "x" + std::to_string(c.frameH));
    const render::ShowScreen s = render::ShowScreen::InFrame(c.frameW, c.frameH);
    EXPECT_EQ(s.x, c.x);
    EXPECT_EQ(s.y, c.y);
    EXPECT_EQ(s.width, c.w);
    EXPECT_EQ(s.height, c.h);
    // The show's corners are the picture's corners.
    EXPECT_FLOAT_EQ(s.FrameX(0), static_cast<float>(c.x));
    EXPECT_FLOAT_EQ(s.FrameY(0), static_cast<float>(c.y));
    EXPECT_FLOAT_EQ(s.FrameX(800), static_cast<float>(c.x + c.w));
    EXPECT_FLOAT_EQ(s.FrameY(600), static_cast<float>(c.y + c.h));
    // The full viewport is the picture, and Scene 7's inset keeps its place and shape.
    const gpu::Viewport full = s.FrameViewport(0, 0, 800, 600);
    EXPECT_EQ(full.X, c.x);
    EXPECT_EQ(full.Y, c.y);
    EXPECT_EQ(full.Width, c.w);
    EXPECT_EQ(full.Height, c.h);
    const gpu::Viewport inset = s.FrameViewport(5, 400, 180, 135);
    const double scale = c.w / 800.0;
    EXPECT_NEAR(inset.X, c.x + 5 * scale, 0.5);
    EXPECT_NEAR(inset.Y, c.y + 400 * scale, 0.5);
    EXPECT_NEAR(inset.Width, 180 * scale, 1.0);
    EXPECT_NEAR(inset.Height, 135 * scale, 1.0);
    EXPECT_LE(inset.X + inset.Width, c.x + c.w);
    EXPECT_LE(inset.Y + inset.Height, c.y + c.h);
  }
}

}  // namespace
