// Encoder throughput of the video writer on this machine: synthetic frames (not the show's renders)
// pushed as fast as the writer takes them, so the figure is the encoding side alone.
//
//   bench_video [--frames N] [--size WxH] [--fps N] [--preset NAME] [--crf N] [--threads N]
//               [--soundtrack FILE.mp3] [--out FILE.mp4|.mkv] [--keep]
//
// The frames are a scrolling noise texture under a slowly turning colour field with a moving block,
// i.e. detail that moves as a textured 3D scene under a moving camera does (a flat test card would
// flatter the encoder). 60 distinct frames are made up front and cycled, so making them costs nothing
// during the run.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/video/video_writer.h"

namespace {

std::vector<std::vector<uint8_t>> MakeFrames(int count, int width, int height) {
  std::vector<uint8_t> noise(static_cast<size_t>(width) * height);
  uint32_t seed = 12345;
  for (uint8_t& n : noise) {
    seed = seed * 1664525u + 1013904223u;
    n = static_cast<uint8_t>(seed >> 24);
  }
  std::vector<std::vector<uint8_t>> frames;
  for (int f = 0; f < count; ++f) {
    std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
    const double t = f / 60.0;
    const int dx = 2 * f, dy = f;  // the texture scrolls as under a moving camera
    const int bx = (f * 9) % (width - 96), by = height / 3;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const double u = x / static_cast<double>(width), v = y / static_cast<double>(height);
        const double field = std::sin(6 * u + t) + std::sin(5 * v - 1.3 * t) + std::sin(4 * (u + v) + 0.7 * t);
        const int texel = noise[static_cast<size_t>((y + dy) % height) * width + (x + dx) % width] / 4;
        const bool block = x >= bx && x < bx + 96 && y >= by && y < by + 96;
        uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        p[0] = static_cast<uint8_t>(block ? 240 : 90 + 35 * field + texel);
        p[1] = static_cast<uint8_t>(block ? 200 : 110 + 30 * std::cos(field) + texel);
        p[2] = static_cast<uint8_t>(block ? 40 : 120 - 30 * field + texel / 2);
      }
    }
    frames.push_back(std::move(rgb));
  }
  return frames;
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool ParseSize(const char* text, int* w, int* h) { return std::sscanf(text, "%dx%d", w, h) == 2; }

}  // namespace

int main(int argc, char** argv) {
  int frames = 1200, width = 800, height = 600, fps = 60, crf = 18, threads = 0;
  std::string preset = "veryfast", soundtrackPath;
  std::string out = (std::filesystem::temp_directory_path() / ("bench_video_" + std::to_string(getpid()) + ".mp4")).string();
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    if (a == "--keep") {
      keep = true;
      continue;
    }
    if (!next) {
      std::fprintf(stderr, "bench_video: %s needs a value\n", a.c_str());
      return 2;
    }
    ++i;
    if (a == "--frames") frames = std::atoi(next);
    else if (a == "--size" && ParseSize(next, &width, &height)) {}
    else if (a == "--fps") fps = std::atoi(next);
    else if (a == "--preset") preset = next;
    else if (a == "--crf") crf = std::atoi(next);
    else if (a == "--threads") threads = std::atoi(next);
    else if (a == "--soundtrack") soundtrackPath = next;
    else if (a == "--out") out = next;
    else {
      std::fprintf(stderr, "bench_video: unknown option %s\n", a.c_str());
      return 2;
    }
  }

  std::vector<uint8_t> soundtrack;
  if (!soundtrackPath.empty()) {
    std::ifstream in(soundtrackPath, std::ios::binary);
    soundtrack.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (soundtrack.empty()) {
      std::fprintf(stderr, "bench_video: cannot read %s\n", soundtrackPath.c_str());
      return 1;
    }
  }
  std::fprintf(stderr, "bench_video: making the source frames...\n");
  const std::vector<std::vector<uint8_t>> source = MakeFrames(60, width, height);

  video::VideoSettings settings;
  settings.width = width;
  settings.height = height;
  settings.fps = fps;
  settings.crf = crf;
  settings.preset = preset;
  settings.encoderThreads = threads;
  settings.soundtrack = soundtrack;
  settings.fromMs = 0;
  settings.toMs = static_cast<int64_t>(frames) * 1000 / fps;
  std::string error;
  const double cpuStart = CpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  auto writer = video::VideoWriter::Open(out, settings, &error);
  if (!writer) {
    std::fprintf(stderr, "bench_video: %s\n", error.c_str());
    return 1;
  }
  for (int i = 0; i < frames; ++i) {
    std::vector<uint8_t> frame = writer->TakeBuffer();
    std::memcpy(frame.data(), source[static_cast<size_t>(i) % source.size()].data(), frame.size());
    if (!writer->Push(std::move(frame), &error)) {
      std::fprintf(stderr, "bench_video: %s\n", error.c_str());
      return 1;
    }
  }
  if (!writer->Close(&error)) {
    std::fprintf(stderr, "bench_video: %s\n", error.c_str());
    return 1;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = CpuSeconds() - cpuStart;
  const long cores = sysconf(_SC_NPROCESSORS_ONLN);
  const video::WriterStats st = writer->Stats();
  const double bytes = static_cast<double>(std::filesystem::file_size(out));
  const double seconds = static_cast<double>(frames) / fps;
  std::printf("video writer: %d frames %dx%d at %d fps, x264 preset %s, CRF %d, %s threads, %s\n", frames, width,
              height, fps, preset.c_str(), crf, threads ? std::to_string(threads).c_str() : "auto",
              soundtrack.empty() ? "no sound" : "MP3 sound copied");
  std::printf("  wall time        %8.2f s for %.1f s of video\n", wall, seconds);
  std::printf("  throughput       %8.1f frames/s = %.2f x real time\n", frames / wall, seconds / wall);
  // The machine may be shared: CPU time per frame does not depend on what else runs, and bounds what
  // the writer would do with every core to itself.
  std::printf("  CPU time         %8.2f s = %.2f ms/frame; with all %ld cores to itself at most %.0f frames/s\n", cpu,
              1000 * cpu / frames, cores, frames / cpu * static_cast<double>(cores));
  std::printf("  worker: convert  %8.2f s (%.2f ms/frame)\n", st.convertSeconds, 1000 * st.convertSeconds / frames);
  std::printf("          encode   %8.2f s (%.2f ms/frame, libx264 incl. its threads)\n", st.encodeSeconds,
              1000 * st.encodeSeconds / frames);
  std::printf("          mux      %8.2f s\n", st.muxSeconds);
  std::printf("  caller waited    %8.2f s in Push (the queue was full)\n", st.waitSeconds);
  std::printf("  file             %8.2f MB, %.0f kbit/s\n", bytes / 1e6, bytes * 8 / seconds / 1000);
  if (!keep) std::filesystem::remove(out);
  else std::printf("  kept %s\n", out.c_str());
  return 0;
}
