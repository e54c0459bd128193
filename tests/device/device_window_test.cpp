// The device on a real window (run under Xvfb, see CMakeLists.txt): the window takes the frame's size
// and sample count, and Present puts the frame into it, scaled with its shape kept.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gpu/device.h"
#include "platform/gpu/gl_api.h"
#include "platform/window/window.h"

namespace {

using namespace gpu;

struct Pixel {
  int r, g, b;
};

// A pixel of the window's back buffer, x from the left, y from the top.
Pixel WindowPixel(int x, int y, int windowHeight) {
  uint8_t p[4] = {};
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glReadPixels(x, windowHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (the test runs under xvfb-run)";
    // Video stays initialised from one window to the next, as it does for the show's one window.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    videoHeld_ = true;
  }
  void TearDown() override {
    if (videoHeld_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

 private:
  bool videoHeld_ = false;
};

TEST_F(WindowTest, RefusesFramesTheDeviceCannotMake) {
  win::Window window;
  win::WindowOptions options;
  options.fullscreen = false;
  options.frame = FrameDesc{800, 600, 3};
  std::string error;
  EXPECT_FALSE(window.Create(options, &error));
  EXPECT_NE(error.find("samples"), std::string::npos) << error;
}

TEST_F(WindowTest, TakesTheFramesSizeAndShowsItWhole) {
  struct Row {
    FrameDesc frame;
    int maxWidth, maxHeight;  // the screen is 1024x768
  } rows[] = {{{320, 200, 4}, 320, 200}, {{2048, 1024, 1}, 1024, 768}};
  for (const Row& r : rows) {
    win::Window window;
    win::WindowOptions options;
    options.fullscreen = false;
    options.frame = r.frame;
    std::string error;
    ASSERT_TRUE(window.Create(options, &error)) << error;
    EXPECT_EQ(window.Frame(), r.frame);
    const PresentSink sink = window.Sink();
    int w = 0, h = 0;
    sink.drawableSize(&w, &h);
    // The frame's own size where the screen holds it, else scaled down with its shape kept.
    EXPECT_LE(w, r.maxWidth);
    EXPECT_LE(h, r.maxHeight);
    EXPECT_NEAR(double(w) / h, double(r.frame.width) / r.frame.height, 0.01) << w << "x" << h;
    if (r.frame.width <= uint32_t(r.maxWidth)) {
      EXPECT_EQ(w, int(r.frame.width));
      EXPECT_EQ(h, int(r.frame.height));
    }

    // What Present put into the window, read just before the swap.
    Pixel centre{}, topLeft{};
    PresentSink reading = sink;
    reading.swap = [&] {
      centre = WindowPixel(w / 2, h / 2, h);
      topLeft = WindowPixel(0, 0, h);
      sink.swap();
    };
    auto device = CreateGlDevice(reading, &error, window.Frame());
    ASSERT_NE(device, nullptr) << error;
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF3366CC, 1, 0);
    Rect corner{0, 0, 10, 10};
    device->Clear(1, &corner, CLEAR_TARGET, 0xFFFF0000, 1, 0);
    ASSERT_EQ(device->Present(), S_OK);
    EXPECT_EQ(centre.r, 0x33);
    EXPECT_EQ(centre.g, 0x66);
    EXPECT_EQ(centre.b, 0xCC);
    EXPECT_GT(topLeft.r, 128) << "the frame's top-left corner shows at the window's";
    EXPECT_LT(topLeft.b, 128);
    device.reset();
  }
}

}  // namespace
