// show_reference: the whole show's reference, drawn from 0 frame by frame without seeking, for
// tests/reference/show_reference.txt (see that file's opening lines).
//
//   show_reference DATA_DIR > tests/reference/show_reference.txt
//
// Lines, after comments (#):
//   null10 T RANDOM DRAWS DIGEST   every frame of the whole show at 10 fps on the null device: the shared
//                                  random state after it, its draw count and the digest of its draws
//   null60 T RANDOM DRAWS DIGEST   the same at chosen times of the whole show at 60 fps
//   gl60 T DIGEST                  the OpenGL frame (llvmpipe) at those times of the whole show at 60 fps
// A time on the frame grid of 60 fps is reached in one run through all of them; each other time by a
// run of its own from 0, so that it is the frame the whole show draws there.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/headless_run.h"
#include "app/virtual_steps.h"
#include "platform/math/crt_random.h"
#include "support/frame_digest.h"

namespace {

constexpr int32_t kEndMs = 203070;

// Where history matters most: inside Scene 1's flakes and Scene 2's ring trail, the car explosion, the
// rain, the flag, the fades and trails, every scene boundary, the frames Scenes 5 and 6 share, the end.
const std::vector<int32_t> kOnGrid = {
    0,      50,     3000,   5000,   8500,   9000,   10500,  10950,  11000,  11050,  12000,  15000,
    20000,  22000,  22950,  23000,  23050,  25000,  28000,  30950,  31000,  31050,  40000,  55000,
    65550,  66000,  67500,  70900,  75000,  85900,  86500,  87500,  87900,  95000,  100100, 105000,
    110950, 120000, 140000, 149950, 160000, 170950, 171000, 180000, 195000, 203050};
// Off the 60 fps grid: the frame the whole show draws there is an extra frame after the grid's.
const std::vector<int32_t> kOffGrid = {1001, 31017, 170970, kEndMs};

struct Line {
  uint32_t random = 0;
  size_t draws = 0;
  uint64_t records = 0;
  uint64_t picture = 0;
};

// The frames at `times` (ascending) of one run from 0 at `fps`, on the device asked for.
bool Run(const std::string& dataDir, int fps, HeadlessDevice kind, const std::vector<int32_t>& times,
         std::map<int32_t, Line>* out) {
  m3d::SharedRandom().SetState(1);
  HeadlessShow show;
  std::string error;
  ShowEnvironment env;
  env.dataDir = dataDir;
  if (!show.Open(env, fps, &error, kind)) {
    std::fprintf(stderr, "show_reference: %s\n", error.c_str());
    return false;
  }
  digest::TextureNames names;
  show.Device().TakeDrawRecords();
  VirtualSteps steps(0, fps);
  for (int32_t t : times) {
    // The frames on the grid before t, then t itself; only t's draws are kept.
    for (int32_t frame = 0; steps.Next(t, &frame);) {
      show.Device().TakeDrawRecords();
      show.RenderFrameAt(frame);
    }
    Line& line = (*out)[t];
    line.random = m3d::SharedRandom().State();
    if (kind == HeadlessDevice::kNull) {
      const std::vector<gpu::DrawRecord> records = show.Device().TakeDrawRecords();
      line.draws = records.size();
      line.records = digest::OfRecords(records, names);
    } else {
      line.picture = digest::OfPicture(show.Frame());
    }
    std::fprintf(stderr, "\rshow_reference: %s %d fps, %d ms   ", kind == HeadlessDevice::kNull ? "null" : "OpenGL", fps,
                 static_cast<int>(t));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: show_reference DATA_DIR > show_reference.txt\n");
    return 2;
  }
  const std::string dataDir = argv[1];
  std::vector<int32_t> every10;
  for (int64_t i = 0; i * 100 < kEndMs; ++i) every10.push_back(static_cast<int32_t>(i * 100));
  every10.push_back(kEndMs);
  std::map<int32_t, Line> null10, null60, gl60;
  if (!Run(dataDir, 10, HeadlessDevice::kNull, every10, &null10)) return 1;
  for (HeadlessDevice kind : {HeadlessDevice::kNull, HeadlessDevice::kOpenGl}) {
    std::map<int32_t, Line>* out = kind == HeadlessDevice::kNull ? &null60 : &gl60;
    if (!Run(dataDir, 60, kind, kOnGrid, out)) return 1;
    for (int32_t t : kOffGrid) {
      if (!Run(dataDir, 60, kind, {t}, out)) return 1;
    }
  }
  std::fprintf(stderr, "\n");
  for (const auto& [t, l] : null10) {
    std::printf("null10 %d %08x %zu %016llx\n", static_cast<int>(t), l.random, l.draws,
                static_cast<unsigned long long>(l.records));
  }
  for (const auto& [t, l] : null60) {
    std::printf("null60 %d %08x %zu %016llx\n", static_cast<int>(t), l.random, l.draws,
                static_cast<unsigned long long>(l.records));
  }
  for (const auto& [t, l] : gl60) {
    std::printf("gl60 %d %016llx\n", static_cast<int>(t), static_cast<unsigned long long>(l.picture));
  }
  return 0;
}
