// The loading frame as it reaches the screen on llvmpipe: the loading picture over the whole frame and
// the two letters of the loading animation.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/math/crt_random.h"
#include "support/app_fixture.h"
#include "support/data_dirs.h"
#include "support/gl_toolkit.h"

using testapp::AppFixture;
using testapp::On;
using toolkit_show::Near;
using toolkit_show::Rgb;
namespace fs = std::filesystem;

namespace {

const Rgb kOrange{199, 60, 29};  // Pics\orange.jpg

}  // namespace

TEST(LoadingFramePixels, ThePictureFillsTheFrameAndTheLettersLieUpperRight) {
  testdirs::TempDir dir;
  const fs::path root(dir.Path());
  fs::create_directories(root / "Data" / "GFX2D");
  fs::copy_file(fs::path(testdirs::FixtureDir()) / "Pics" / "orange.jpg", root / "Data" / "GFX2D" / "loading.jpg");
  AppFixture gl;
  std::string why;
  ASSERT_TRUE(gl.Open(dir.Path(), On::kOpenGl, &why)) << why;
  DemoApp& app = gl.App();
  app.InitDevice();
  app.CreateDeviceObjects();
  app.Tools().SetViewMatrix({.x = 0, .y = 0, .z = 0, .rx = 0, .ry = 0, .rz = 0});
  app.Assets().LoadTexture(90, "Data\\GFX2D\\loading.jpg");
  ASSERT_TRUE(app.Assets().MissingFiles().empty());
  m3d::SharedRandom().SetState(1);  // the second letter then lands near (788, 127)
  app.DrawLoadingScreen();
  const std::vector<uint8_t> frame = gl.Frame();
  auto At = [&frame](int x, int y) {
    const size_t i = (static_cast<size_t>(y) * 800 + static_cast<size_t>(x)) * 3;
    return Rgb{frame[i], frame[i + 1], frame[i + 2]};
  };
  // The picture just fills the frame; the letters lie at x, y >= 2 and z <= 10, so in the upper right.
  for (auto [x, y] : {std::pair{0, 0}, {0, 599}, {799, 599}, {200, 300}, {400, 300}})
    EXPECT_TRUE(Near(At(x, y), kOrange)) << x << "," << y;
  int letterPixels = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 400; x < 800; ++x) letterPixels += At(x, y).g > 200;
  EXPECT_GT(letterPixels, 20);
  EXPECT_EQ(app.LoadingFramesPresented(), 1);
}
