// The device on a real window (run under Xvfb, see CMakeLists.txt): the window takes the frame's size
// and sample count, and Present puts the frame into it, scaled with its shape kept, with the window's
// overlay over it and never in the device's frame.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/gpu/gl_api.h"
#include "platform/gpu/overlay.h"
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
  // Video stays initialised from one window to the next, and from one test to the next, as it does
  // for the show's one window: SDL made to connect to the X server anew after letting go of it now
  // and then finds no display (about one run in four under a busy Xvfb) and falls back to its
  // invisible driver.
  static void SetUpTestSuite() {
    if (std::getenv("DISPLAY") != nullptr) videoHeld_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  static void TearDownTestSuite() {
    if (videoHeld_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoHeld_ = false;
  }
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (the test runs under xvfb-run)";
    ASSERT_TRUE(videoHeld_) << SDL_GetError();
  }

 private:
  static inline bool videoHeld_ = false;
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

// A filter of the presenting side changes what reaches the window, never the frame: the next frame
// still fades what the show drew. A filter that changes nothing leaves the frame's own picture.
TEST_F(WindowTest, APictureFilterChangesThePresentedPictureNotTheFrame) {
  win::Window window;
  win::WindowOptions options;
  options.fullscreen = false;
  options.frame = FrameDesc{320, 240, 1};
  std::string error;
  ASSERT_TRUE(window.Create(options, &error)) << error;
  for (const bool changes : {true, false}) {
    SCOPED_TRACE(changes ? "inverting filter" : "filter that changes nothing");
    int calls = 0;
    const PresentSink sink = window.Sink([&](uint8_t* rgba, int w, int h) {
      ++calls;
      EXPECT_EQ(w, 320);
      EXPECT_EQ(h, 240);
      EXPECT_EQ(rgba[0], 0xFF) << "the filter sees the frame's top-left pixel first";
      if (!changes) return false;
      for (size_t i = 0; i < size_t(w) * h * 4; i += 4) {
        for (int c = 0; c < 3; ++c) rgba[i + c] = uint8_t(255 - rgba[i + c]);
      }
      return true;
    });
    int w = 0, h = 0;
    sink.drawableSize(&w, &h);
    Pixel centre{}, topLeft{};
    PresentSink reading = sink;
    reading.swap = [&] {
      centre = WindowPixel(w / 2, h / 2, h);
      topLeft = WindowPixel(1, 1, h);
      sink.swap();
    };
    auto device = CreateGlDevice(reading, &error, window.Frame());
    ASSERT_NE(device, nullptr) << error;
    device->Clear(0, nullptr, CLEAR_TARGET, 0xFF3366CC, 1, 0);
    Rect corner{0, 0, 10, 10};
    device->Clear(1, &corner, CLEAR_TARGET, 0xFFFF0000, 1, 0);
    ASSERT_EQ(device->Present(), S_OK);
    EXPECT_EQ(calls, 1);
    const Pixel want = changes ? Pixel{0xCC, 0x99, 0x33} : Pixel{0x33, 0x66, 0xCC};
    EXPECT_EQ(centre.r, want.r);
    EXPECT_EQ(centre.g, want.g);
    EXPECT_EQ(centre.b, want.b);
    EXPECT_EQ(topLeft.r, changes ? 0 : 255) << "the filtered picture is not upside down";
    const std::vector<uint8_t> frame = device->ReadFrame();
    ASSERT_FALSE(frame.empty());
    const size_t middle = (size_t(120) * 320 + 160) * 3;
    EXPECT_EQ(frame[middle], 0x33) << "the frame keeps what the show drew";
    EXPECT_EQ(frame[middle + 2], 0xCC);
    device.reset();
  }
}

// Reads the window just before each swap: the picture's corners and centre, where the window says it
// lies, and the middle of the bars beside or above it.
struct Seen {
  int width = 0, height = 0;
  Pixel topLeft, bottomRight, centre, bar;
};

// A frame blue with a red top-left and a green bottom-right corner (10 pixels), presented twice (a
// window system may take a swap to give the back buffer a new size).
void PresentCorners(Device& device, const FrameDesc& frame) {
  device.Clear(0, nullptr, CLEAR_TARGET, 0xFF3366CC, 1, 0);
  Rect topLeft{0, 0, 10, 10};
  device.Clear(1, &topLeft, CLEAR_TARGET, 0xFFFF0000, 1, 0);
  Rect bottomRight{int32_t(frame.width) - 10, int32_t(frame.height) - 10, int32_t(frame.width),
                   int32_t(frame.height)};
  device.Clear(1, &bottomRight, CLEAR_TARGET, 0xFF00FF00, 1, 0);
  EXPECT_EQ(device.Present(), S_OK);
  EXPECT_EQ(device.Present(), S_OK);
}

// A sink that records what Present put into the window: the picture fitted with its shape kept.
PresentSink ReadingSink(const PresentSink& sink, const FrameDesc& frame, Seen* seen) {
  PresentSink reading = sink;
  reading.swap = [sink, frame, seen] {
    int w = 0, h = 0;
    sink.drawableSize(&w, &h);
    int pw = w, ph = h;
    if (int64_t{w} * frame.height > int64_t{h} * frame.width) {
      pw = int(int64_t{h} * frame.width / frame.height);
    } else {
      ph = int(int64_t{w} * frame.height / frame.width);
    }
    const int px = (w - pw) / 2, py = (h - ph) / 2;
    seen->width = w;
    seen->height = h;
    seen->topLeft = WindowPixel(px + 1, py + 1, h);
    seen->bottomRight = WindowPixel(px + pw - 2, py + ph - 2, h);
    seen->centre = WindowPixel(w / 2, h / 2, h);
    seen->bar = px > 0 ? WindowPixel(px / 2, h / 2, h) : py > 0 ? WindowPixel(w / 2, py / 2, h) : Pixel{-1, -1, -1};
    sink.swap();
  };
  return reading;
}

void ExpectWholePicture(const Seen& seen, const char* where) {
  SCOPED_TRACE(where);
  EXPECT_EQ(seen.centre.b, 0xCC);
  EXPECT_EQ(seen.centre.r, 0x33);
  EXPECT_GT(seen.topLeft.r, 200) << "the frame's top-left corner shows at the picture's";
  EXPECT_LT(seen.topLeft.b, 100);
  EXPECT_GT(seen.bottomRight.g, 200) << "the frame's bottom-right corner shows at the picture's";
  EXPECT_LT(seen.bottomRight.b, 100);
  if (seen.bar.r >= 0) {
    EXPECT_EQ(seen.bar.r + seen.bar.g + seen.bar.b, 0) << "black bars beside the picture";
  }
}

// Full screen on the desktop's mode is not always granted: without a window manager the window keeps
// the size it was made with (the frame's), in the middle of a larger screen. The picture fills the
// window it has, not the screen asked for; and it follows the window's later sizes.
TEST_F(WindowTest, ThePictureFillsTheWindowTheSystemGives) {
  struct Row {
    FrameDesc frame;
    bool wholeScreen;  // the screen is 1024x768
  } rows[] = {{{800, 600, 1}, false}, {{1024, 768, 1}, true}, {{640, 480, 2}, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.frame.width) + "x" + std::to_string(r.frame.height));
    win::Window window;
    win::WindowOptions options;
    options.fullscreen = true;
    options.frame = r.frame;
    std::string error;
    ASSERT_TRUE(window.Create(options, &error)) << error;
    // What the window system gave the drawable, as OpenGL took it when the context was first made
    // current on it.
    GLint granted[4] = {};
    glGetIntegerv(GL_VIEWPORT, granted);
    window.Show();
    while (window.PumpOne()) {
    }
    Seen seen;
    const PresentSink sink = window.Sink();
    auto device = CreateGlDevice(ReadingSink(sink, r.frame, &seen), &error, window.Frame());
    ASSERT_NE(device, nullptr) << error;
    PresentCorners(*device, r.frame);
    EXPECT_EQ(seen.width, granted[2]);
    EXPECT_EQ(seen.height, granted[3]);
    if (r.wholeScreen) {
      EXPECT_EQ(seen.width, 1024);
      EXPECT_EQ(seen.height, 768);
    } else {
      EXPECT_EQ(seen.width, int(r.frame.width)) << "no window manager: full screen is not granted";
      EXPECT_EQ(seen.height, int(r.frame.height));
    }
    ExpectWholePicture(seen, "full screen");

    // Later sizes, wider and taller than 4:3, as a window manager would give them (no event taken).
    ASSERT_TRUE(window.SetFullScreen(false, &error)) << error;
    for (auto [w, h] : {std::pair{500, 200}, std::pair{300, 420}}) {
      SDL_SetWindowSize(SDL_GL_GetCurrentWindow(), w, h);
      PresentCorners(*device, r.frame);
      EXPECT_EQ(seen.width, w);
      EXPECT_EQ(seen.height, h);
      ExpectWholePicture(seen, "resized");
    }
    device.reset();
  }
}

TEST_F(WindowTest, TheOverlayLiesOverThePictureAndNeverInTheDevicesFrame) {
  win::Window window;
  win::WindowOptions options;
  options.fullscreen = false;
  std::string error;
  ASSERT_TRUE(window.Create(options, &error)) << error;
  const PresentSink sink = window.Sink();
  int w = 0, h = 0;
  sink.drawableSize(&w, &h);
  ASSERT_EQ(w, 800);
  ASSERT_EQ(h, 600);
  window.SetOverlay([](int width, int height) {
    return std::vector<OverlayRect>{
        {.x = 100, .y = 50, .width = 40, .height = 20, .rgb = 0xFF8000},
        {.x = 110, .y = 55, .width = 10, .height = 10, .rgb = 0x00FF00},            // over the first
        {.x = -20, .y = height - 8, .width = 60, .height = 30, .rgb = 0xFFFFFF},  // reaching outside
    };
  });

  // What the window's swap drew, read just after it: Mesa's software swap under Xvfb copies the back
  // buffer to the window and keeps it as it was.
  struct Seen {
    Pixel inFirst, inSecond, cornerIn, beside, centre;
  } seen{};
  PresentSink reading = sink;
  reading.swap = [&] {
    sink.swap();
    seen = {WindowPixel(135, 65, h), WindowPixel(115, 60, h), WindowPixel(0, h - 1, h),
            WindowPixel(145, 65, h), WindowPixel(w / 2, h / 2, h)};
  };
  auto device = CreateGlDevice(reading, &error, window.Frame());
  ASSERT_NE(device, nullptr) << error;
  device->Clear(0, nullptr, CLEAR_TARGET, 0xFF3366CC, 1, 0);
  ASSERT_EQ(device->Present(), S_OK);
  EXPECT_EQ(seen.inFirst.r, 0xFF);
  EXPECT_EQ(seen.inFirst.g, 0x80);
  EXPECT_EQ(seen.inFirst.b, 0x00);
  EXPECT_EQ(seen.inSecond.g, 0xFF) << "a later rectangle lies over an earlier one";
  EXPECT_EQ(seen.inSecond.r, 0x00);
  EXPECT_EQ(seen.cornerIn.r, 0xFF) << "what lies inside the window is drawn";
  EXPECT_EQ(seen.beside.b, 0xCC) << "beside the rectangles the picture shows";

  // The device's frame holds none of it.
  const std::vector<uint8_t> frame = device->ReadFrame();
  const size_t inFirst = (size_t{65} * 800 + 135) * 3;
  EXPECT_EQ(frame[inFirst], 0x33);
  EXPECT_EQ(frame[inFirst + 2], 0xCC);

  // Without the overlay the next present shows the frame alone, and the device's own clears, on the
  // state the overlay changed and put back, cover what they should.
  window.SetOverlay(nullptr);
  device->Clear(0, nullptr, CLEAR_TARGET, 0xFF20A040, 1, 0);
  ASSERT_EQ(device->Present(), S_OK);
  EXPECT_EQ(seen.inFirst.g, 0xA0) << "no trace of the overlay";
  EXPECT_EQ(seen.centre.g, 0xA0) << "the whole frame was cleared";
  EXPECT_EQ(seen.cornerIn.g, 0xA0);
  device.reset();
}

}  // namespace
