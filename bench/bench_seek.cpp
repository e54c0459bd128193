// bench_seek: how long exact seeks take, and what the checkpoints hold.
//
//   bench_seek DATA_DIR [--window]
//
// Opens the show headless (800x600, 60 fps), then seeks as a viewer would: to each tenth of the show
// from the start, back and forth by 5 and 60 seconds, to scene starts, and into the fades' history.
// Prints each seek's time and what it did (frames stepped without drawing, frames drawn, whether it
// went through a picture), then the checkpoints' count and memory and the process's peak resident
// memory. --window seeks as the window does (the fades' history cut to 20 frames where no picture is
// kept close by); the default is exact, as shots and captures are. Without BRINDLE_CACHE_DIR no
// pictures are kept on disk, so the figures are those of a first run.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/headless_run.h"
#include "app/picture_cache.h"
#include "platform/memory/heap_arenas.h"

int main(int argc, char** argv) {
  mem::UseOneHeapArena();  // as the program runs (platform/memory/heap_arenas.h)
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_seek DATA_DIR [--window]\n");
    return 2;
  }
  const bool window = argc > 2 && std::strcmp(argv[2], "--window") == 0;
  ShowEnvironment env;
  env.dataDir = argv[1];
  HeadlessShow show;
  std::string error;
  const auto opened = std::chrono::steady_clock::now();
  if (!show.Open(env, 60, &error)) {
    std::fprintf(stderr, "bench_seek: %s\n", error.c_str());
    return 1;
  }
  if (window) show.Seeker().SetMaxHistoryFrames(20);
  if (const char* cache = std::getenv("BRINDLE_CACHE_DIR"); cache != nullptr && *cache != '\0') {
    show.UsePictureCache(cache);
  }
  std::printf("start-up: %.0f ms\n",
              std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - opened).count());
  struct Step {
    const char* what;
    int32_t ms;
  };
  const std::vector<Step> steps = {
      {"tenth 1", 20307},  {"tenth 5", 101535},  {"tenth 9", 182763},  {"tenth 3", 60921}, {"+5 s", 65921},
      {"+5 s", 70921},     {"-5 s", 65921},      {"-60 s", 5921},      {"+60 s", 65921},   {"scene 2", 11000},
      {"scene 3", 23000},  {"scene 8", 110950},  {"scene 1", 0},       {"fades", 28000},   {"fades", 15000},
      {"end", 203070},     {"fades", 30000},     {"scene 6", 85900},
  };
  std::printf("%-8s %7s %9s %8s %8s %7s %7s\n", "seek", "to_ms", "time_ms", "stepped", "drawn", "history", "approx");
  double worst = 0;
  for (const Step& s : steps) {
    const ShowSeeker::Stats before = show.Seeker().GetStats();
    const auto t0 = std::chrono::steady_clock::now();
    if (!show.SeekTo(s.ms)) {
      std::fprintf(stderr, "bench_seek: %d ms could not be reached\n", static_cast<int>(s.ms));
      return 1;
    }
    const std::vector<uint8_t> picture = show.Frame();  // read back, as a shot is
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const ShowSeeker::Stats after = show.Seeker().GetStats();
    std::string difference;
    if (after.approximateSeeks > before.approximateSeeks) {
      // How far the quick frame is from the exact one: the same seek again, exact (not timed).
      show.Seeker().SetMaxHistoryFrames(-1);
      show.SeekTo(s.ms);
      const std::vector<uint8_t> exact = show.Frame();
      show.Seeker().SetMaxHistoryFrames(20);
      double sum = 0;
      int most = 0;
      size_t off = 0;
      for (size_t i = 0; i < exact.size() && i < picture.size(); ++i) {
        const int d = std::abs(static_cast<int>(exact[i]) - static_cast<int>(picture[i]));
        sum += d;
        most = std::max(most, d);
        off += d > 8 ? 1 : 0;
      }
      char text[96];
      std::snprintf(text, sizeof text, "  off the exact frame: mean %.2f/255, max %d/255, %.2f%% of values by more than 8",
                    sum / static_cast<double>(exact.size()), most, 100.0 * static_cast<double>(off) / exact.size());
      difference = text;
    }
    worst = std::max(worst, ms);
    std::printf("%-8s %7d %9.1f %8lld %8lld %7lld %7lld%s\n", s.what, static_cast<int>(s.ms), ms,
                static_cast<long long>(after.framesStepped - before.framesStepped),
                static_cast<long long>(after.framesRasterised - before.framesRasterised),
                static_cast<long long>(after.historySeeks - before.historySeeks),
                static_cast<long long>(after.approximateSeeks - before.approximateSeeks), difference.c_str());
  }
  const ShowSeeker::Stats& st = show.Seeker().GetStats();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("worst seek: %.1f ms\ncheckpoints: %zu holding %.1f MB\npeak resident: %.1f MB\n", worst,
              st.checkpoints, static_cast<double>(st.checkpointBytes) / (1 << 20),
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}
