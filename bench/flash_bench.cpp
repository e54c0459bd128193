// Time per frame of the photosensitivity analyser and the reduce-flashing filter on one core, on
// synthetic 800 x 600 clips (made up front, so making them costs nothing during the run):
//   still    the same textured picture every frame (the unchanged-block path)
//   moving   the texture scrolling a pixel a frame (every pixel changes, nothing flashes)
//   flicker  the picture and its negative by turns, 6 frames each (5 Hz: transitions everywhere,
//            and the filter holding back most frames)
//   strobe   the picture and its negative every other frame (30 Hz: the filter's worst case, every
//            pixel held toward a new input every frame)
//
//   bench_flash [--frames N] [--size WxH] [--clip still|moving|flicker|strobe]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/flash/flash_analysis.h"
#include "platform/flash/flash_filter.h"

namespace {

using Frame = std::vector<uint8_t>;

// A smooth colour field with fine noise, shifted `dx` pixels, negated when `negative`.
Frame Picture(int width, int height, int dx, bool negative) {
  Frame f(size_t(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int u = x + dx;
      uint32_t h = uint32_t(u) * 2654435761u ^ uint32_t(y) * 40503u;
      h ^= h >> 15;
      uint8_t* p = &f[(size_t(y) * width + x) * 4];
      p[0] = uint8_t(u * 255 / (width * 2) + (h & 15));
      p[1] = uint8_t(y * 255 / height / 2 + ((h >> 4) & 31));
      p[2] = uint8_t(128 + ((h >> 9) & 63));
      p[3] = 255;
      if (negative) p[0] ^= 255, p[1] ^= 255, p[2] ^= 255;
    }
  }
  return f;
}

struct Clip {
  const char* name;
  std::vector<Frame> frames;  // cycled
};

struct Timing {
  double mean, worst;  // ms per frame
};

template <typename Step>
Timing TimeFrames(const Clip& clip, int frames, Step step) {
  Frame work;
  Timing t{0, 0};
  for (int i = 0; i < frames; ++i) {
    work = clip.frames[i % clip.frames.size()];  // the filter works in place
    const auto t0 = std::chrono::steady_clock::now();
    step(work.data());
    const double ms = 1000.0 * std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    t.mean += ms / frames;
    t.worst = std::max(t.worst, ms);
  }
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 600, width = 800, height = 600;
  std::string only;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--frames")) frames = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--size")) std::sscanf(argv[i + 1], "%dx%d", &width, &height);
    else if (!std::strcmp(argv[i], "--clip")) only = argv[i + 1];
  }
  if (frames < 1 || width < 1 || height < 1) {
    std::fprintf(stderr, "bench_flash [--frames N] [--size WxH] [--clip still|moving|flicker|strobe]\n");
    return 2;
  }
  std::vector<Clip> clips(4);
  clips[0] = {"still", {Picture(width, height, 0, false)}};
  clips[1].name = "moving";
  for (int i = 0; i < 60; ++i) clips[1].frames.push_back(Picture(width, height, i, false));
  clips[2].name = "flicker";
  for (int i = 0; i < 12; ++i) clips[2].frames.push_back(Picture(width, height, 0, i >= 6));
  clips[3] = {"strobe", {Picture(width, height, 0, false), Picture(width, height, 0, true)}};

  std::printf("%dx%d, %d frames; ms per frame, mean and worst\n%-8s %17s %17s %8s\n", width, height, frames, "clip",
              "analyser", "filter", "changed");
  for (const Clip& clip : clips) {
    if (!only.empty() && only != clip.name) continue;
    flash::FlashAnalyser analyser(width, height);
    const Timing analysis = TimeFrames(clip, frames, [&](uint8_t* f) { analyser.AddFrame(f); });
    flash::FlashFilter filter(width, height);
    int changed = 0;
    const Timing filtering = TimeFrames(clip, frames, [&](uint8_t* f) { changed += filter.Apply(f); });
    std::printf("%-8s %8.3f %8.3f %8.3f %8.3f %8d\n", clip.name, analysis.mean, analysis.worst, filtering.mean,
                filtering.worst, changed);
  }
  return 0;
}
