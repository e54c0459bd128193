// bench_memory: resident memory of a headless run over many frames. A whole show renders about 12,000
// frames at 60 fps; what a frame leaves behind must not add up. Renders 3000 frames of the show on the
// virtual clock from --start (default 0) and prints the resident size after loading, after 600 frames
// and after 3000; exits 1 when the last two differ by 20 MB or more.
//
//   bench_memory DATA_DIR [START_MS]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/headless_run.h"
#include "platform/memory/heap_arenas.h"

namespace {

double ResidentMb() {
  long pages = 0, resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return -1;
  const int got = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  if (got != 2) return -1;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
  mem::UseOneHeapArena();  // as the program runs (platform/memory/heap_arenas.h)
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_memory DATA_DIR [START_MS]\n");
    return 2;
  }
  ShowEnvironment env;
  env.dataDir = argv[1];
  env.startMs = argc > 2 ? std::atoi(argv[2]) : 0;
  HeadlessShow show;
  std::string error;
  if (!show.Open(env, 60, &error)) {
    std::fprintf(stderr, "bench_memory: %s\n", error.c_str());
    return 1;
  }
  const double loaded = ResidentMb();
  double at600 = 0;
  for (int frame = 1; frame <= 3000; ++frame) {
    show.RenderFrameAt(env.startMs + frame * 1000 / 60);
    if (frame == 600) at600 = ResidentMb();
  }
  const double at3000 = ResidentMb();
  const double growth = at3000 - at600;
  std::printf("resident MB: after loading %.1f, after 600 frames %.1f, after 3000 frames %.1f (growth %.1f)\n",
              loaded, at600, at3000, growth);
  if (growth >= 20.0) {
    std::printf("FAIL: resident memory grew by %.1f MB between frame 600 and frame 3000 (limit 20)\n", growth);
    return 1;
  }
  std::printf("ok: growth under 20 MB\n");
  return 0;
}
