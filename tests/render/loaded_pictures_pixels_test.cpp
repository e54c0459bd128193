// Loaded pictures and meshes as they reach the frame on llvmpipe, from the fixtures in tests/data.

#include "support/data_dirs.h"
#include "support/gl_toolkit.h"

using toolkit_show::Near;
using toolkit_show::Rgb;

namespace {

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0};
const Rgb kOrange{199, 60, 29};  // Pics\orange.jpg

// On the fixtures' data folder.
class LoadedPicturesPixels : public toolkit_show::GlToolkitTest {
 protected:
  std::string DataDir() const override { return testdirs::FixtureDir(); }
};

}  // namespace

TEST_F(LoadedPicturesPixels, PictureIsUprightAndUnmirroredOnTheQuad) {
  gl.assets().LoadTexture(5, "Pics\\quadrants.png");
  ASSERT_TRUE(gl.assets().MissingFiles().empty());
  gl.toolkit().ClearFrame(0);
  gl.toolkit().UseNoFiltering();
  gl.toolkit().DrawQuad({.slot = 5, .x = 0, .y = 0, .z = 400, .rx = 0, .ry = 0, .rz = 0, .alpha = 1, .scale = 1,
                         .r = 0.5f, .g = 0.5f, .b = 0.5f});  // lit 2 x 0.5: the picture as it is
  gl.Capture();
  EXPECT_TRUE(Near(gl.At(200, 150), kRed));
  EXPECT_TRUE(Near(gl.At(600, 150), kGreen));
  EXPECT_TRUE(Near(gl.At(200, 450), kBlue));
  EXPECT_TRUE(Near(gl.At(600, 450), kWhite));
}

TEST_F(LoadedPicturesPixels, JpegAndTgaWithAlpha) {
  gl.assets().LoadTexture(6, "Pics\\orange.jpg");
  gl.assets().LoadTexture(7, "Pics\\half_alpha.tga");
  ASSERT_TRUE(gl.assets().MissingFiles().empty());
  gl.toolkit().UseNoFiltering();
  gl.toolkit().ClearFrame(0);
  gl.toolkit().DrawQuad({.slot = 6, .x = 0, .y = 0, .z = 400, .rx = 0, .ry = 0, .rz = 0, .alpha = 1, .scale = 1,
                         .r = 0.5f, .g = 0.5f, .b = 0.5f});
  gl.Capture();
  EXPECT_TRUE(Near(gl.At(400, 300), kOrange));

  // Over a blue frame with alpha blending: the picture's own alpha decides the coverage.
  gl.toolkit().DrawScreenRect({.x = 0, .y = 0, .width = 800, .height = 600, .alpha = 255, .r = 0, .g = 0, .b = 255});
  gl.toolkit().UseAlphaBlend();
  gl.toolkit().DrawQuad({.slot = 7, .x = 0, .y = 0, .z = 400, .rx = 0, .ry = 0, .rz = 0, .alpha = 1, .scale = 1,
                         .r = 0.5f, .g = 0.5f, .b = 0.5f});
  gl.Capture();
  EXPECT_TRUE(Near(gl.At(200, 300), {255, 255, 0}));
  EXPECT_TRUE(Near(gl.At(600, 300), kBlue));
}

TEST_F(LoadedPicturesPixels, MeshSubsetsDrawWithTheirTextures) {
  gl.assets().LoadMesh(4, "three_materials.x");
  ASSERT_EQ(gl.assets().SubsetCount(4), 3u);
  gl.toolkit().ClearFrame(0);
  gl.toolkit().UseOpaque();
  gl.toolkit().UseNoFiltering();
  gl.toolkit().SetMaterialColor(1, 1, 1);  // no normals: lit colour = material ambient x white ambient light
  gl.toolkit().SetWorldMatrix({.x = 0, .y = 0, .z = 300, .rx = 0, .ry = 0, .rz = 0});
  gl.toolkit().DrawMesh(4);
  gl.toolkit().DrawMesh(7);  // empty slot: nothing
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
  gl.toolkit().ClearFrame(0);
  gl.toolkit().DrawMeshSubset(4, 2);
  gl.Capture();
  EXPECT_TRUE(Near(gl.At(111, 257), kBlack));
  EXPECT_TRUE(Near(gl.At(631, 300), kWhite));
}
