// Headless shots of the show with the generated pack: at chosen times each scene's main object must
// fill a good share of the picture (not black, not one flat colour); the car must explode in view;
// the sand figure and its flag must both be seen in Scene 10.
//
// Judged by simple statistics of the frame, on the luminance scale 0..255: a black region has a mean
// near 0, a region of one colour (empty fog, an untextured quad) a standard deviation near 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/headless_run.h"
#include "assets/show_files.h"
#include "assets/camera.h"
#include "render/camera_poses.h"
#include "pack_fixture.h"
#include "platform/math/math3d.h"
#include "platform/mesh/xmesh.h"
#include "show/scene10.h"
#include "show/scene4.h"
#include "show/show_math.h"
#include "show/timeline.h"

namespace {

using packtest::ChangedShare;
using packtest::KeepFrame;
using packtest::kPicture;
using packtest::Measure;
using packtest::PackView;
using packtest::Region;
using packtest::Stats;

// A show on the pack (read through a private view), on the virtual clock from `startMs`.
class PackShow {
 public:
  PackShow(int fps, int32_t startMs) : view_(testdirs::PackDir()) {
    if (!view_.Ok()) {
      error_ = "cannot link the pack into " + view_.Dir();
      return;
    }
    ShowEnvironment env;
    env.dataDir = view_.Dir();
    env.startMs = startMs;
    open_ = show_.Open(env, fps, &error_);
    if (open_ && !show_.App().Assets().MissingFiles().empty())
      error_ = std::string("the pack is incomplete: ") + show_.App().Assets().MissingFiles().front() + " did not load";
  }
  bool Ok() const { return open_ && error_.empty(); }
  const std::string& Error() const { return error_; }
  HeadlessShow& Show() { return show_; }
  DemoApp& App() { return show_.App(); }

 private:
  PackView view_;
  HeadlessShow show_;
  std::string error_;
  bool open_ = false;
};

// Where a world point falls on the 800x600 frame for the camera path's view at `pathTime` and the
// show's 60-degree projection. False when the point is behind the camera.
bool ProjectOnPath(const DemoApp& app, float pathTime, m3d::Vec3 p, double* px, double* py) {
  const camera::PathPose pose = app.Path().Sample(pathTime);
  const float d = render::kDegreesPerRadianCamera;
  const m3d::Mat4 view = render::PoseViewMatrix(pose.position.x, pose.position.y, pose.position.z,
                                                pose.rotation.x * d, pose.rotation.y * d, pose.rotation.z * d);
  const m3d::Mat4 projection = m3d::PerspectiveFovLH(60.0f * 0.017453292f, 1.0f, 1.0f, 10000.0f);
  const m3d::Vec4 clip = m3d::Transform(m3d::Vec4{p.x, p.y, p.z, 1.0f}, m3d::Multiply(view, projection));
  if (clip.w <= 0.0f) return false;
  *px = (clip.x / clip.w + 1.0) * 0.5 * packtest::kWidth;
  *py = (1.0 - clip.y / clip.w) * 0.5 * packtest::kHeight;
  return true;
}

bool Inside(Region r, double x, double y) { return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1; }

Region Around(double x, double y, int half) {
  const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
  return packtest::Clip(Region{cx - half, cy - half, cx + half, cy + half});
}

std::string Describe(const Stats& s) {
  char text[96];
  std::snprintf(text, sizeof text, "mean %.1f, std-dev %.1f, bright share %.3f", s.mean, s.stdDev, s.brightShare);
  return text;
}

// ------------------------------------------------------------------------------------------------
// Each scene's main object at a few times.

struct ContentCase {
  int32_t ms;
  const char* what;
  Region region;
  double minMean;
  double minStdDev;
  // For a moving object over a still background: the least share of the region that changed (by more
  // than 24 in some channel) since the frame one second earlier; 0 when not checked.
  double minChanged;
};

constexpr Region kCentre{200, 150, 600, 450};
constexpr Region kBelowCentre{200, 375, 600, 525};
constexpr Region kModel{250, 250, 550, 450};
constexpr Region kLeftOfScale{0, 75, 250, 525};
constexpr Region kMosaic{100, 150, 550, 400};

const ContentCase kContent[] = {
    // Scene 1: the two tube wireframes, 50 units in front, fill the middle as they brighten.
    {10000, "Scene 1: tube wireframes", kCentre, 45, 30, 0},
    {10500, "Scene 1: tube wireframes", kCentre, 45, 30, 0},
    // Scene 2: the rings of flakes wind through the picture; the faint picture alone stands still.
    {14000, "Scene 2: ring trail", kPicture, 15, 25, 0.05},
    {17000, "Scene 2: ring trail", kPicture, 15, 25, 0.05},
    {20000, "Scene 2: ring trail", kPicture, 15, 25, 0.05},
    // Scene 3: the title picture fills the background.
    {26000, "Scene 3: title picture", kPicture, 15, 25, 0},
    {29000, "Scene 3: title picture", kPicture, 15, 25, 0},
    // Scene 4: the fogged city street and its traffic.
    {40000, "Scene 4: street with traffic", kPicture, 40, 25, 0},
    {55000, "Scene 4: street with traffic", kPicture, 40, 25, 0},
    // Scene 5, second view: the town section and an aircraft below the centre, over the grass.
    {82000, "Scene 5: town section and aircraft", kBelowCentre, 40, 15, 0},
    {84000, "Scene 5: town section and aircraft", kBelowCentre, 40, 15, 0},
    // Scene 6: the model turning in the middle, before the green glows.
    {93000, "Scene 6: the model", kModel, 70, 20, 0},
    {97000, "Scene 6: the model", kModel, 70, 20, 0},
    // Scene 7: the tunnel's walls around the view, left of the scale.
    {104000, "Scene 7: tunnel", kLeftOfScale, 30, 15, 0},
    {108000, "Scene 7: tunnel", kLeftOfScale, 30, 15, 0},
    // Scene 8: the town in the rain; without it the frame is black.
    {118000, "Scene 8: town", kPicture, 10, 8, 0},
    {124000, "Scene 8: town", kPicture, 10, 8, 0},
    {140000, "Scene 8: town", kPicture, 10, 8, 0},
    // Scene 9: the mosaic in front of the dim backdrop, assembling and then whole.
    {160000, "Scene 9: mosaic assembling", kMosaic, 30, 25, 0},
    {168000, "Scene 9: whole mosaic", kMosaic, 30, 25, 0},
    // Scene 10: the sand figure and the flag (which the test below looks at more closely).
    {178000, "Scene 10: figure and flag", kPicture, 10, 10, 0},
    {186000, "Scene 10: figure and flag", kPicture, 10, 10, 0},
    {196000, "Scene 10: figure and flag", kPicture, 10, 10, 0},
};

// One run through the show at 20 frames per second, stopping at each time of the table.
TEST(PackShots, EverySceneShowsItsMainObject) {
  SKIP_WITHOUT_PACK();
  PackShow run(20, 0);
  ASSERT_TRUE(run.Ok()) << run.Error();
  int32_t previous = -1;
  for (const ContentCase& c : kContent) {
    const bool moving = c.minChanged > 0;
    ASSERT_GT(moving ? c.ms - 1000 : c.ms, previous) << "the table runs forward in time";
    previous = c.ms;
    std::vector<uint8_t> earlier;
    if (moving) {
      run.Show().RunTo(c.ms - 1000);
      earlier = run.Show().Frame();
    }
    run.Show().RunTo(c.ms);
    const std::vector<uint8_t> frame = run.Show().Frame();
    KeepFrame("content-" + std::to_string(c.ms), frame);
    const Stats s = Measure(frame, c.region);
    const double changed = moving ? ChangedShare(earlier, frame, c.region, 24) : 0.0;
    std::printf("%6d ms %-36s %s, changed %.3f\n", c.ms, c.what, Describe(s).c_str(), changed);
    EXPECT_GE(s.mean, c.minMean) << c.ms << " ms, " << c.what << ": too dark (" << Describe(s) << ")";
    EXPECT_GE(s.stdDev, c.minStdDev) << c.ms << " ms, " << c.what << ": flat (" << Describe(s) << ")";
    EXPECT_GE(changed, c.minChanged) << c.ms << " ms, " << c.what << ": still (changed " << changed << ")";
  }
}

// ------------------------------------------------------------------------------------------------
// Scene 4: the third parked car explodes at show time 65500 in view of the camera.

TEST(PackShots, CarExplodesInView) {
  SKIP_WITHOUT_PACK();
  // The explosion advances a step per frame: the show's own 60 frames per second, from a second and
  // a half before it.
  PackShow run(60, 64000);
  ASSERT_TRUE(run.Ok()) << run.Error();
  const m3d::Vec3 car{-554.0f, 99.5f, 309.0f};

  auto shot = [&](int32_t ms, Stats* stats, Region* box) {
    run.Show().RunTo(ms);
    const std::vector<uint8_t> frame = run.Show().Frame();
    KeepFrame("explosion-" + std::to_string(ms), frame);
    double x = 0, y = 0;
    const float pathTime = static_cast<float>(ms - 31000 + scene4::kPathTimeOffset);
    ASSERT_TRUE(ProjectOnPath(run.App(), pathTime, car, &x, &y)) << "the car is behind the camera at " << ms;
    EXPECT_TRUE(Inside(kPicture, x, y)) << "the car is out of the picture at " << ms << " ms: (" << x << ", " << y
                                        << ")";
    *box = Around(x, y, 60);
    *stats = Measure(frame, *box);
    std::printf("%6d ms car at (%.0f, %.0f): %s\n", ms, x, y, Describe(*stats).c_str());
  };

  Stats before, after;
  Region boxBefore{}, boxAfter{};
  shot(65400, &before, &boxBefore);
  shot(66000, &after, &boxAfter);
  // Flames are added light: around the car the picture brightens and bright pixels appear.
  EXPECT_GE(after.mean, before.mean + 15) << "before: " << Describe(before) << "; after: " << Describe(after);
  EXPECT_GE(after.brightShare, before.brightShare + 0.05)
      << "before: " << Describe(before) << "; after: " << Describe(after);
}

// ------------------------------------------------------------------------------------------------
// Scene 10: the sand figure and its flag in view along the camera's circle.

// The centre of the standing figure, about 30 units tall, from the mesh itself: the subsets of that
// height with a footprint of a figure (not the wide ground, not the thin pole).
bool FigureCentre(const std::string& file, m3d::Vec3* centre, std::string* error) {
  meshx::MeshData data;
  if (!meshx::LoadXFile(file, data, *error)) return false;
  bool found = false;
  m3d::Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  for (const meshx::Subset& s : data.subsets) {
    if (s.indexCount == 0 || static_cast<size_t>(s.firstIndex) + s.indexCount > data.indices.size()) continue;
    m3d::Vec3 a{1e9f, 1e9f, 1e9f}, b{-1e9f, -1e9f, -1e9f};
    for (uint32_t k = s.firstIndex; k < s.firstIndex + s.indexCount; ++k) {
      const meshx::Vertex& v = data.vertices.at(data.indices[k]);
      a = {std::min(a.x, v.px), std::min(a.y, v.py), std::min(a.z, v.pz)};
      b = {std::max(b.x, v.px), std::max(b.y, v.py), std::max(b.z, v.pz)};
    }
    const float height = b.y - a.y, width = std::max(b.x - a.x, b.z - a.z);
    if (height < 20 || height > 45 || width < 4 || width > 40) continue;
    found = true;
    lo = {std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z)};
    hi = {std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z)};
  }
  if (!found) {
    *error = "no part of the mesh is a figure about 30 units tall";
    return false;
  }
  *centre = {(lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f};
  return true;
}

TEST(PackShots, FigureAndFlagAreSeenInSceneTen) {
  SKIP_WITHOUT_PACK();
  m3d::Vec3 figure;
  std::string error;
  ASSERT_TRUE(FigureCentre(testdirs::PackDir() + "/zorb_sable.x", &figure, &error)) << error;
  PackShow run(60, timeline::Row(10).start);
  ASSERT_TRUE(run.Ok()) << run.Error();
  HeadlessShow& show = run.Show();
  DemoApp& app = run.App();
  // The scene keeps nothing from frame to frame but the camera position its light takes from the
  // frame before; so a frame at 60 frames per second is that frame and the one 17 ms earlier.
  auto frameAt = [&show](int32_t ms) {
    show.RenderFrameAt(ms - 17);
    show.RenderFrameAt(ms);
    return show.Frame();
  };

  // A fully transparent picture: with it the flag is drawn but nothing of it is seen.
  const uint8_t clear[4] = {0, 0, 0, 0};
  std::unique_ptr<gpu::Texture> invisible;
  ASSERT_EQ(show.Device().CreateTextureFromPixels({clear}, 1, 1, true, &invisible), gpu::S_OK);

  for (int32_t ms : {178000, 182000, 186000, 194000, 197000}) {
    SCOPED_TRACE(std::to_string(ms) + " ms");
    // The frame, and the frame without the flag and without the figure: they differ only by what was
    // taken away.
    const std::vector<uint8_t> whole = frameAt(ms);
    invisible = app.Assets().PutTexture(slots::kFlag, std::move(invisible));
    const std::vector<uint8_t> noFlag = frameAt(ms);
    invisible = app.Assets().PutTexture(slots::kFlag, std::move(invisible));
    MeshSlot figureMesh = app.Assets().PutMesh(slots::kSandFigureMesh, MeshSlot{});
    const std::vector<uint8_t> noFigure = frameAt(ms);
    app.Assets().PutMesh(slots::kSandFigureMesh, std::move(figureMesh));
    KeepFrame("scene10-" + std::to_string(ms), whole);
    KeepFrame("scene10-" + std::to_string(ms) + "-no-flag", noFlag);
    KeepFrame("scene10-" + std::to_string(ms) + "-no-figure", noFigure);

    // The flag covers a good share of the picture.
    const double flagShare = ChangedShare(whole, noFlag, kPicture, 24);
    EXPECT_GE(flagShare, 0.04) << "the flag covers only " << flagShare << " of the picture";

    // The figure stands where the camera looks, and is seen there.
    double x = 0, y = 0;
    const float pathTime = static_cast<float>(ms - timeline::Row(10).start + scene10::kPathOffset);
    ASSERT_TRUE(ProjectOnPath(app, pathTime, figure, &x, &y)) << "the figure is behind the camera";
    EXPECT_TRUE(Inside(kPicture, x, y)) << "the figure is out of the picture: (" << x << ", " << y << ")";
    const double figureShare = ChangedShare(whole, noFigure, Around(x, y, 12), 12);
    std::printf("%6d ms flag share %.3f, figure at (%.0f, %.0f) share %.3f\n", ms, flagShare, x, y, figureShare);
    EXPECT_GE(figureShare, 0.5) << "the figure is hardly seen at (" << x << ", " << y << ")";
  }
}

}  // namespace
