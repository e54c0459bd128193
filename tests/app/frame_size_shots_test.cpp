// The show on frames of other sizes and sample counts, as --size and --msaa give them: a larger 4:3
// frame is the same picture, sharper; a wider one puts black bars beside that picture; more samples per
// pixel change the picture only along edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/headless_run.h"
#include "show/timeline.h"
#include "support/data_dirs.h"

namespace {

struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(uint32_t x, uint32_t y) const { return &rgb[(size_t{y} * width + x) * 3]; }
};

// The show's frame at `ms` on a frame of this size and sample count (the show started at `ms`).
Picture Shot(uint32_t width, uint32_t height, uint32_t samples, int32_t ms) {
  ShowEnvironment env;
  env.dataDir = testdirs::PackDir();
  env.startMs = ms;
  gpu::FrameDesc frame;
  frame.width = width;
  frame.height = height;
  frame.samples = samples;
  HeadlessShow show;
  std::string error;
  EXPECT_TRUE(show.Open(env, 60, &error, HeadlessDevice::kOpenGl, frame)) << error;
  show.RunTo(ms);
  return Picture{width, height, show.Frame()};
}

// Each block of factor x factor pixels averaged into one.
Picture Downscale(const Picture& p, uint32_t factor) {
  Picture out{p.width / factor, p.height / factor, {}};
  out.rgb.resize(size_t{out.width} * out.height * 3);
  for (uint32_t y = 0; y < out.height; ++y)
    for (uint32_t x = 0; x < out.width; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (uint32_t dy = 0; dy < factor; ++dy)
          for (uint32_t dx = 0; dx < factor; ++dx) sum += p.At(x * factor + dx, y * factor + dy)[c];
        out.rgb[(size_t{y} * out.width + x) * 3 + c] = static_cast<uint8_t>(sum / static_cast<int>(factor * factor));
      }
  return out;
}

// The columns [x0, x0 + width) of every row.
Picture Crop(const Picture& p, uint32_t x0, uint32_t width) {
  Picture out{width, p.height, {}};
  for (uint32_t y = 0; y < p.height; ++y) out.rgb.insert(out.rgb.end(), p.At(x0, y), p.At(x0 + width, y));
  return out;
}

double MeanAbsDiff(const Picture& a, const Picture& b) {
  EXPECT_EQ(a.rgb.size(), b.rgb.size());
  double sum = 0;
  for (size_t i = 0; i < std::min(a.rgb.size(), b.rgb.size()); ++i) sum += std::abs(a.rgb[i] - b.rgb[i]);
  return a.rgb.empty() ? 0 : sum / static_cast<double>(a.rgb.size());
}

int MaxChannel(const Picture& p) { return p.rgb.empty() ? 0 : *std::max_element(p.rgb.begin(), p.rgb.end()); }

// Moments with 3D scenes, the screen overlay, Scene 7's inset viewport and a full-screen fade rectangle.
struct Moment {
  const char* what;
  int32_t ms;
};
const Moment kMoments[] = {
    {"city under the overlay", 33000},
    {"tunnel with its inset viewport", timeline::Row(7).start + 5000},
    {"fade-out rectangle", timeline::Row(9).start + 20400},
};

TEST(FrameSizeShots, TwiceTheSizeIsTheSamePictureDownscaled) {
  SKIP_WITHOUT_PACK();
  for (const Moment& m : kMoments) {
    SCOPED_TRACE(m.what);
    const Picture small = Shot(800, 600, 1, m.ms);
    const Picture large = Shot(1600, 1200, 1, m.ms);
    ASSERT_EQ(large.rgb.size(), 1600u * 1200u * 3u);
    const double diff = MeanAbsDiff(Downscale(large, 2), small);
    std::printf("[ size     ] %-32s 1600x1200 downscaled differs by %.2f per channel\n", m.what, diff);
    EXPECT_LT(diff, 4.0);
    EXPECT_GT(MaxChannel(small), 30) << "a picture to compare";
  }
}

// 16:9 at 1600x900: a 1200x900 picture between two black bars of 200 columns, the very picture of a
// 1200x900 (4:3) frame.
TEST(FrameSizeShots, WideFramePutsBarsBesideTheFourThreePicture) {
  SKIP_WITHOUT_PACK();
  const int32_t ms = kMoments[0].ms;
  const Picture wide = Shot(1600, 900, 1, ms);
  const Picture fourThree = Shot(1200, 900, 1, ms);
  ASSERT_EQ(wide.rgb.size(), 1600u * 900u * 3u);
  EXPECT_LE(MaxChannel(Crop(wide, 0, 200)), 0);
  EXPECT_LE(MaxChannel(Crop(wide, 1400, 200)), 0);
  const Picture middle = Crop(wide, 200, 1200);
  EXPECT_GT(MaxChannel(middle), 30);
  EXPECT_LT(MeanAbsDiff(middle, fourThree), 0.05);
}

// With 4 samples a pixel the picture changes along edges (they are smoothed) and hardly anywhere else.
TEST(FrameSizeShots, SamplesChangeThePictureOnlyNearEdges) {
  SKIP_WITHOUT_PACK();
  for (const Moment& m : kMoments) {
    SCOPED_TRACE(m.what);
    const Picture plain = Shot(800, 600, 1, m.ms);
    const Picture smooth = Shot(800, 600, 4, m.ms);
    ASSERT_EQ(smooth.rgb.size(), plain.rgb.size());
    // Edges: pixels within two pixels of a step of more than 24 in any channel of the plain picture.
    const uint32_t w = plain.width, h = plain.height;
    std::vector<uint8_t> step(size_t{w} * h, 0), nearEdge(size_t{w} * h, 0);
    for (uint32_t y = 0; y + 1 < h; ++y)
      for (uint32_t x = 0; x + 1 < w; ++x)
        for (int c = 0; c < 3; ++c) {
          const int here = plain.At(x, y)[c];
          if (std::abs(here - plain.At(x + 1, y)[c]) > 24 || std::abs(here - plain.At(x, y + 1)[c]) > 24)
            step[size_t{y} * w + x] = 1;
        }
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        if (!step[size_t{y} * w + x]) continue;
        for (uint32_t yy = y >= 2 ? y - 2 : 0; yy <= std::min(h - 1, y + 2); ++yy)
          for (uint32_t xx = x >= 2 ? x - 2 : 0; xx <= std::min(w - 1, x + 2); ++xx) nearEdge[size_t{yy} * w + xx] = 1;
      }
    int64_t changedAway = 0, away = 0, changedNear = 0;
    for (uint32_t y = 0; y < h; ++y)
      for (uint32_t x = 0; x < w; ++x) {
        int d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(plain.At(x, y)[c] - smooth.At(x, y)[c]));
        const bool changed = d > 12;
        if (nearEdge[size_t{y} * w + x]) {
          changedNear += changed;
        } else {
          ++away;
          changedAway += changed;
        }
      }
    std::printf("[ msaa     ] %-32s %lld pixels changed near edges, %.3f %% of the others\n", m.what,
                static_cast<long long>(changedNear), 100.0 * changedAway / std::max<int64_t>(away, 1));
    EXPECT_GT(changedNear, 100) << "4 samples smooth the edges";
    EXPECT_LT(static_cast<double>(changedAway) / std::max<int64_t>(away, 1), 0.01);
  }
}

}  // namespace
