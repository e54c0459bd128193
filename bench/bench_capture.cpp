// Capture throughput on this machine: the show rendered headless and written to a video file, against
// the same frames rendered alone, so the figure is what reading back and encoding add to rendering.
//
//   bench_capture DATA_DIR [--from MS] [--to MS] [--fps N] [--size WxH] [--msaa N] [--out FILE]
//
// Defaults: 31000 to 41000 ms (600 frames of the city, the tunnel's approach and their overlays) at
// 60 fps, 800x600, into a temporary .mp4 that is removed afterwards. Both runs start the show at
// --from, so they draw exactly the same frames. Goal: the capture takes at most 15 % longer than
// rendering alone.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/capture_run.h"
#include "app/headless_run.h"

namespace {

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// Seconds to render the request's frames alone (no read-back, no encoding), after start-up; the last
// read waits until every frame queued in OpenGL is drawn. Then the read-back alone: seconds a frame to
// queue and collect the copy of a frame already drawn (into *readback).
double RenderAlone(const ShowEnvironment& env, const CaptureRequest& r, double* cpu, double* readback) {
  HeadlessShow show;
  std::string error;
  if (!show.Open(env, r.fps, &error, HeadlessDevice::kOpenGl, r.frame)) {
    std::fprintf(stderr, "bench_capture: %s\n", error.c_str());
    std::exit(1);
  }
  const int64_t frames = CaptureFrameCount(r.fromMs, r.toMs, r.fps);
  const double cpu0 = CpuSeconds(), t0 = Now();
  for (int64_t i = 0; i < frames; ++i) show.RenderFrameAt(CaptureFrameTime(r.fromMs, i, r.fps));
  (void)show.Frame();
  *cpu = CpuSeconds() - cpu0;
  const double alone = Now() - t0;

  constexpr int kCopies = 60;
  std::vector<uint8_t> buffer(size_t{r.frame.width} * r.frame.height * 4);
  const double r0 = Now();
  for (int i = 0; i < kCopies; ++i) {
    if (!show.Device().QueueFrameCopy() || !show.Device().TakeFrameCopy(buffer.data(), buffer.size())) std::exit(1);
  }
  *readback = (Now() - r0) / kCopies;
  return alone;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_capture DATA_DIR [--from MS] [--to MS] [--fps N] [--size WxH] [--msaa N] [--out FILE]\n");
    return 2;
  }
  ShowEnvironment env;
  env.dataDir = argv[1];
  CaptureRequest r;
  r.fromMs = 31000;
  r.toMs = 41000;
  r.fps = 60;
  std::string out;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    const char* v = argv[i + 1];
    if (a == "--from") r.fromMs = std::atoi(v);
    else if (a == "--to") r.toMs = std::atoi(v);
    else if (a == "--fps") r.fps = std::atoi(v);
    else if (a == "--msaa") r.frame.samples = static_cast<uint32_t>(std::atoi(v));
    else if (a == "--out") out = v;
    else if (a == "--size" && std::sscanf(v, "%ux%u", &r.frame.width, &r.frame.height) == 2) {}
    else {
      std::fprintf(stderr, "bench_capture: unknown option %s\n", a.c_str());
      return 2;
    }
  }
  env.startMs = r.fromMs;
  const bool keep = !out.empty();
  r.path = keep ? out : (std::filesystem::temp_directory_path() / ("bench_capture_" + std::to_string(getpid()) + ".mp4")).string();
  const int64_t frames = CaptureFrameCount(r.fromMs, r.toMs, r.fps);
  std::printf("bench_capture: %lld frames (%d..%d ms) at %d fps, %ux%u, %u sample(s) per pixel, %ld cores\n",
              static_cast<long long>(frames), r.fromMs, r.toMs, r.fps, r.frame.width, r.frame.height, r.frame.samples,
              sysconf(_SC_NPROCESSORS_ONLN));

  double renderCpu = 0, readback = 0;
  const double alone = RenderAlone(env, r, &renderCpu, &readback);

  CaptureReport report;
  std::string error;
  const double cpu0 = CpuSeconds();
  if (Capture(env, r, nullptr, nullptr, &report, &error) != CaptureOutcome::kWritten) {
    std::fprintf(stderr, "bench_capture: %s\n", error.c_str());
    return 1;
  }
  const double captureCpu = CpuSeconds() - cpu0;
  const double size = static_cast<double>(std::filesystem::file_size(r.path));
  if (!keep) std::filesystem::remove(r.path);

  const double loop = report.loopSeconds;
  const double videoSeconds = static_cast<double>(frames) / r.fps;
  auto share = [&](double s) { return 100.0 * s / loop; };
  std::printf("rendering alone   %7.2f s  %6.1f fps  %5.2fx real time  (%.1f ms CPU a frame)\n", alone,
              frames / alone, videoSeconds / alone, 1000 * renderCpu / frames);
  std::printf("capture           %7.2f s  %6.1f fps  %5.2fx real time  (%.1f ms CPU a frame, %.1f MB file)\n",
              loop, frames / loop, videoSeconds / loop, 1000 * captureCpu / frames, size / 1e6);
  // Shares of the capture's time: rendering as it takes alone, reading back as it takes alone, and
  // what is left: encoding, whose thread shares the cores with llvmpipe's.
  const double renderShare = share(alone), readbackShare = share(readback * frames);
  std::printf("  shares of the capture: rendering %.1f %%, read-back %.1f %% (%.2f ms a frame), encoding %.1f %%\n",
              renderShare, readbackShare, 1000 * readback, 100.0 - renderShare - readbackShare);
  std::printf("  encoder thread: RGB->YUV %.1f ms, H.264 %.1f ms, writing %.2f ms a frame (busy %.0f %% of the capture)\n",
              1000 * report.writer.convertSeconds / frames, 1000 * report.writer.encodeSeconds / frames,
              1000 * report.writer.muxSeconds / frames,
              share(report.writer.convertSeconds + report.writer.encodeSeconds + report.writer.muxSeconds));
  std::printf("  frame loop: drawing calls %.1f %%, queueing and collecting copies %.1f %% (waits for llvmpipe to finish "
              "each frame), waiting for the encoder %.1f %%, closing %.1f %%\n",
              share(report.renderSeconds), share(report.collectSeconds), share(report.pushWaitSeconds),
              share(report.closeSeconds));
  const double overhead = 100.0 * (loop / alone - 1.0);
  std::printf("read-back and encoding add %.1f %% to rendering alone (goal: at most 15 %%): %s\n", overhead,
              overhead <= 15.0 ? "met" : "NOT met");
  return 0;
}
