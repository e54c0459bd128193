// show_digest: one line per frame of the whole show, with a digest of what the frame drew, for checking
// that a change to the code leaves every frame as it was.
//
// The show runs twice on the virtual clock at FPS frames per second (default 10) from 0 to the end:
// once on the null device, whose draw records (primitive, layout, count, texture contents, the three
// transforms, material and render-state table) are digested, and once on the OpenGL device (llvmpipe
// when headless), whose frame is read back and digested. The shared random generator is put back to
// its first state before each run; its state after every frame is printed too. The first line is the
// start-up (its loading frames), the last one the states the device reported as not reproduced.
//
//   show_digest DATA_DIR [--fps N] [--device null|gl|both] > digests.txt
//
// Two outputs are compared with diff or cmp: equal files mean equal frames.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/headless_run.h"
#include "platform/gpu/device.h"
#include "platform/math/crt_random.h"
#include "support/frame_digest.h"

namespace {

constexpr int32_t kEndMs = 203070;

// The frame times: the frame grid at fps from 0, then the end time itself.
std::vector<int32_t> FrameTimes(int fps) {
  std::vector<int32_t> times;
  for (int64_t i = 0;; ++i) {
    const int64_t t = i * 1000 / fps;
    if (t >= kEndMs) break;
    times.push_back(static_cast<int32_t>(t));
  }
  times.push_back(kEndMs);
  return times;
}

struct FrameLine {
  uint32_t random = 0;
  size_t draws = 0;
  uint64_t null = 0;
  uint64_t gl = 0;
  uint32_t glRandom = 0;
};

ShowEnvironment Environment(const std::string& dataDir) {
  ShowEnvironment env;
  env.dataDir = dataDir;
  return env;
}

// The show on the null device: start-up, then one frame per time. Fills lines[0] (start-up) and
// lines[1 + i]; returns the states reported as not reproduced, or false when the show did not start.
bool RunNull(const std::string& dataDir, int fps, const std::vector<int32_t>& times, std::vector<FrameLine>& lines,
             std::vector<std::string>* unsupported) {
  m3d::SharedRandom().SetState(1);
  HeadlessShow show;
  std::string error;
  if (!show.Open(Environment(dataDir), fps, &error, HeadlessDevice::kNull)) return false;
  gpu::Device& device = show.Device();
  digest::TextureNames names;
  auto record = [&](FrameLine& line) {
    const std::vector<gpu::DrawRecord> records = device.TakeDrawRecords();
    line.random = m3d::SharedRandom().State();
    line.draws = records.size();
    line.null = digest::OfRecords(records, names);
  };
  record(lines[0]);
  for (size_t i = 0; i < times.size(); ++i) {
    show.RenderFrameAt(times[i]);
    record(lines[1 + i]);
  }
  *unsupported = device.UnsupportedStatesSeen();
  return true;
}

// The show on the OpenGL device, frame by frame at the same times.
bool RunGl(const std::string& dataDir, int fps, const std::vector<int32_t>& times, std::vector<FrameLine>& lines,
           std::string* error) {
  m3d::SharedRandom().SetState(1);
  HeadlessShow show;
  if (!show.Open(Environment(dataDir), fps, error)) return false;
  lines[0].gl = digest::OfPicture(show.Frame());
  lines[0].glRandom = m3d::SharedRandom().State();
  for (size_t i = 0; i < times.size(); ++i) {
    show.RenderFrameAt(times[i]);
    lines[1 + i].gl = digest::OfPicture(show.Frame());
    lines[1 + i].glRandom = m3d::SharedRandom().State();
    if (i % 200 == 0) std::fprintf(stderr, "\rshow_digest: OpenGL frame %zu/%zu", i, times.size());
  }
  std::fprintf(stderr, "\n");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dataDir;
  int fps = 10;
  std::string which = "both";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--fps" && i + 1 < argc) {
      fps = std::atoi(argv[++i]);
    } else if (a == "--device" && i + 1 < argc) {
      which = argv[++i];
    } else if (dataDir.empty() && a.rfind("--", 0) != 0) {
      dataDir = a;
    } else {
      dataDir.clear();
      break;
    }
  }
  if (dataDir.empty() || fps <= 0 || (which != "null" && which != "gl" && which != "both")) {
    std::fprintf(stderr, "usage: show_digest DATA_DIR [--fps N] [--device null|gl|both]\n");
    return 2;
  }
  const bool runNull = which != "gl", runGl = which != "null";

  const std::vector<int32_t> times = FrameTimes(fps);
  std::vector<FrameLine> lines(times.size() + 1);
  std::vector<std::string> unsupported;
  if (runNull && !RunNull(dataDir, fps, times, lines, &unsupported)) {
    std::fprintf(stderr, "show_digest: the show did not start on the null device\n");
    return 1;
  }
  std::string error;
  if (runGl && !RunGl(dataDir, fps, times, lines, &error)) {
    std::fprintf(stderr, "show_digest: %s\n", error.c_str());
    return 1;
  }

  std::printf("# show_digest fps=%d frames=%zu\n", fps, times.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const FrameLine& l = lines[i];
    const uint32_t random = runNull ? l.random : l.glRandom;
    if (i == 0) {
      std::printf("start-up");
    } else {
      std::printf("%zu t=%d", i - 1, static_cast<int>(times[i - 1]));
    }
    std::printf(" rand=%08x", random);
    if (runNull) std::printf(" draws=%zu null=%016llx", l.draws, static_cast<unsigned long long>(l.null));
    if (runGl) std::printf(" gl=%016llx", static_cast<unsigned long long>(l.gl));
    if (runNull && runGl && l.glRandom != l.random) std::printf(" gl-rand=%08x", l.glRandom);
    std::printf("\n");
  }
  if (runNull) {
    std::printf("not reproduced:");
    for (const std::string& s : unsupported) std::printf(" %s", s.c_str());
    std::printf("\n");
  }
  return 0;
}
