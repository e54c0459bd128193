// Loaded pictures and meshes as they reach the frame on llvmpipe, from the fixtures in tests/data.
#include <filesystem>

#include "platform/math/crt_random.h"
#include "show/toolkit_gl_app.h"

using toolkit_show::GlApp;
using toolkit_show::Near;
using toolkit_show::Rgb;
namespace fs = std::filesystem;

namespace {

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0};
const Rgb kOrange{199, 60, 29};  // Pics\orange.jpg

}  // namespace

TEST(AssetsPixels, PictureIsUprightAndUnmirroredOnTheQuad) {
  GlApp gl;
  std::string why;
  ASSERT_TRUE(gl.Open(&why, BRINDLE_TEST_DATA)) << why;
  gl.app().assets.LoadTexture("Pics\\quadrants.png", 5);
  ASSERT_TRUE(gl.app().assets.MissingFiles().empty());
  gl.app().ClearFrame(0);
  gl.app().UseNoFiltering();
  gl.app().DrawQuad(5, 0, 0, 400, 0, 0, 0, 1, 1, 0.5f, 0.5f, 0.5f);  // lit 2 x 0.5: the picture as it is
  gl.Capture();
  EXPECT_TRUE(Near(gl.At(200, 150), kRed));
  EXPECT_TRUE(Near(gl.At(600, 150), kGreen));
  EXPECT_TRUE(Near(gl.At(200, 450), kBlue));
  EXPECT_TRUE(Near(gl.At(600, 450), kWhite));
}

TEST(AssetsPixels, JpegAndTgaWithAlpha) {
  GlApp gl;
  std::string why;
  ASSERT_TRUE(gl.Open(&why, BRINDLE_TEST_DATA)) << why;
  gl.app().assets.LoadTexture("Pics\\orange.jpg", 6);
  gl.app().assets.LoadTexture("Pics\\half_alpha.tga", 7);
  ASSERT_TRUE(gl.app().assets.MissingFiles().empty());
  gl.app().UseNoFiltering();
  gl.app().ClearFrame(0);
  gl.app().DrawQuad(6, 0, 0, 400, 0, 0, 0, 1, 1, 0.5f, 0.5f, 0.5f);
  gl.Capture();
  EXPECT_TRUE(Near(gl.At(400, 300), kOrange));

  // Over a blue frame with alpha blending: the picture's own alpha decides the coverage.
  gl.app().DrawScreenRect(0, 0, 800, 600, 255, 0, 0, 255);
  gl.app().UseAlphaBlend();
  gl.app().DrawQuad(7, 0, 0, 400, 0, 0, 0, 1, 1, 0.5f, 0.5f, 0.5f);
  gl.Capture();
  EXPECT_TRUE(Near(gl.At(200, 300), {255, 255, 0}));
  EXPECT_TRUE(Near(gl.At(600, 300), kBlue));
}

TEST(AssetsPixels, MeshSubsetsDrawWithTheirTextures) {
  GlApp gl;
  std::string why;
  ASSERT_TRUE(gl.Open(&why, BRINDLE_TEST_DATA)) << why;
  gl.app().assets.LoadMesh(4, "three_materials.x");
  ASSERT_EQ(gl.app().assets.SubsetCount(4), 3u);
  gl.app().ClearFrame(0);
  gl.app().UseOpaque();
  gl.app().UseNoFiltering();
  gl.app().SetMaterialColor(1, 1, 1);  // no normals: lit colour = material ambient x white ambient light
  gl.app().SetWorldMatrix(0, 0, 300, 0, 0, 0);
  gl.app().DrawMesh(4);
  gl.app().DrawMesh(7);  // empty slot: nothing
  gl.Capture();
  // Subset 0 (x -150..-50) shows the quadrant picture; subsets 1 and 2 are untextured.
  EXPECT_TRUE(Near(gl.At(111, 257), kRed));
  EXPECT_TRUE(Near(gl.At(227, 257), kGreen));
  EXPECT_TRUE(Near(gl.At(111, 343), kBlue));
  EXPECT_TRUE(Near(gl.At(227, 343), kWhite));
  EXPECT_TRUE(Near(gl.At(400, 300), kWhite));
  EXPECT_TRUE(Near(gl.At(631, 300), kWhite));
  EXPECT_TRUE(Near(gl.At(400, 100), kBlack));
  EXPECT_TRUE(Near(gl.At(400, 420), kBlack));

  // One subset alone.
  gl.app().ClearFrame(0);
  gl.app().DrawMeshSubset(4, 2);
  gl.Capture();
  EXPECT_TRUE(Near(gl.At(111, 257), kBlack));
  EXPECT_TRUE(Near(gl.At(631, 300), kWhite));
}

TEST(AssetsPixels, LoadingFrameShowsThePictureAndTheLetters) {
  const fs::path dir = fs::temp_directory_path() / "brindle-loading-frame";
  fs::remove_all(dir);
  fs::create_directories(dir / "Data" / "GFX2D");
  fs::copy_file(fs::path(BRINDLE_TEST_DATA) / "Pics" / "orange.jpg", dir / "Data" / "GFX2D" / "loading.jpg");
  GlApp gl;
  std::string why;
  ASSERT_TRUE(gl.Open(&why, dir.string())) << why;
  gl.app().assets.LoadTexture("Data\\GFX2D\\loading.jpg", 90);
  fs::remove_all(dir);
  ASSERT_TRUE(gl.app().assets.MissingFiles().empty());
  m3d::SharedRandom().SetState(1);  // the second letter then lands near (788, 127)
  gl.app().DrawLoadingScreen();
  gl.Capture();
  // The picture just fills the frame; the letters lie at x, y >= 2 and z <= 10, so in the upper right.
  for (auto [x, y] : {std::pair{0, 0}, {0, 599}, {799, 599}, {200, 300}, {400, 300}})
    EXPECT_TRUE(Near(gl.At(x, y), kOrange)) << x << "," << y;
  int letterPixels = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 400; x < 800; ++x) letterPixels += gl.At(x, y).g > 200;
  EXPECT_GT(letterPixels, 20);
  EXPECT_EQ(gl.app().loadingFramesPresented, 1);
}
