// bench_show: the whole show (or a part of it) rendered headless at 800x600 on a 60 fps virtual clock,
// with frame times and device counters per scene. Run through bench/bench_show.sh.
//
//   bench_show DATA_DIR [--scene N] [--from MS] [--to MS] [--fps N] [--json FILE] [--no-floor]
//              [--slow MS]   (also lists each frame slower than MS)
//
// Frame time is the time to draw a frame and finish it (glFinish): what a frame costs the machine,
// with nothing queued behind it. A frame belongs to the last scene whose window holds its show time
// (so the frames where scenes 5 and 6 overlap count for scene 6). Counters are per frame, from the
// device's statistics: draw calls, OpenGL state changes, programs bound, uniform groups uploaded and
// vertex bytes copied into buffers.
//
// The floor of a frame is the fill work it cannot avoid: every sample it shades (counted with an
// occlusion query over the frame, in a second pass over the same frames) drawn as full-screen passes
// with the simplest shader there is, one texture sample blended onto the frame. The cost of such a
// pass is measured in the same run. A scene whose floor exceeds 16.7 ms needs fewer or smaller passes,
// not faster shaders; a scene far above its floor spends its time per draw or per vertex.
//
// "cpu" is the median processor time of a frame, all the process's threads (llvmpipe's included): on a
// loaded machine it is the steadier figure. Start-up is the time from the start of main() to the first show frame finished; peak memory is the
// process's peak resident size.
#include <sys/resource.h>
#include <time.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/headless_run.h"
#include "platform/memory/heap_arenas.h"
#include "show/timeline.h"
#include "show_part.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Processor time used by this process so far, all threads. On a shared machine it moves much less
// with the load than wall time does.
double ProcessCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

struct FrameSample {
  double ms = 0;
  double cpuMs = 0;       // processor time of the whole process (llvmpipe's threads included)
  double fillPasses = 0;  // shaded samples / frame pixels (floor pass only)
  uint64_t draws = 0, stateChanges = 0, programs = 0, uniforms = 0, vertexBytes = 0;
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const double pos = p * static_cast<double>(v.size() - 1);
  const size_t i = static_cast<size_t>(pos);
  const double f = pos - static_cast<double>(i);
  return i + 1 < v.size() ? v[i] * (1 - f) + v[i + 1] * f : v[i];
}

template <typename Field>
std::vector<double> Column(const std::vector<FrameSample>& frames, Field field) {
  std::vector<double> out;
  out.reserve(frames.size());
  for (const FrameSample& f : frames) out.push_back(static_cast<double>(f.*field));
  return out;
}

// A full-screen pass with the simplest shader: one texture sample, blended onto the frame. Draws into
// whatever framebuffer is bound (the device's frame) and leaves the GL state the device relies on as
// it found it, apart from what the device re-applies from its own cache (it is used after the show's
// frames only).
class FillPass {
 public:
  bool Create() {
    const char* vs =
        "#version 330 core\n"
        "out vec2 uv;\n"
        "void main() {\n"
        "  vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
        "  uv = p;\n"
        "  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
        "}\n";
    const char* fs =
        "#version 330 core\n"
        "uniform sampler2D tex;\n"
        "in vec2 uv;\n"
        "out vec4 color;\n"
        "void main() { color = texture(tex, uv); }\n";
    program_ = glCreateProgram();
    for (const auto& [type, src] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
      const GLuint s = glCreateShader(type);
      glShaderSource(s, 1, &src, nullptr);
      glCompileShader(s);
      glAttachShader(program_, s);
      glDeleteShader(s);
    }
    glLinkProgram(program_);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) return false;
    glGenVertexArrays(1, &vao_);
    // A 256x256 texture, magnified over the frame as a full-screen layer of the show is.
    std::vector<uint8_t> texels(256 * 256 * 4);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
    glGenTextures(1, &texture_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    return true;
  }

  // Median time of `passes` full-screen passes, finished, over `repeats` runs.
  double TimePasses(int passes, int repeats) {
    glUseProgram(program_);
    glBindVertexArray(vao_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture_);
    glBindSampler(0, 0);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glViewport(0, 0, gpu::kFrameWidth, gpu::kFrameHeight);
    glFinish();
    std::vector<double> runs;
    for (int r = 0; r < repeats; ++r) {
      const Clock::time_point t0 = Clock::now();
      for (int i = 0; i < passes; ++i) glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
      glFinish();
      runs.push_back(MsSince(t0));
    }
    return Percentile(runs, 0.5);
  }

 private:
  GLuint program_ = 0, vao_ = 0, texture_ = 0;
};

struct Options : ShowPartOptions {
  bool floor = true;
  int32_t slowMs = 0;  // list the frames that took longer (0: none)
};

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const Taken taken = TakeShowPartOption(argc, argv, &i, o);
    if (taken == Taken::kBad) return false;
    if (taken == Taken::kYes) continue;
    const std::string a = argv[i];
    if (a == "--slow" && TakeIntValue(argc, argv, &i, &o->slowMs)) {
      continue;
    } else if (a == "--no-floor") {
      o->floor = false;
    } else {
      return false;
    }
  }
  return o->Complete();
}

}  // namespace

int main(int argc, char** argv) {
  mem::UseOneHeapArena();  // as the program runs (platform/memory/heap_arenas.h)
  const Clock::time_point processStart = Clock::now();
  Options opt;
  if (!ParseOptions(argc, argv, &opt)) {
    std::fprintf(stderr,
                 "usage: bench_show DATA_DIR [--scene N] [--from MS] [--to MS] [--fps N] [--json FILE] "
                 "[--no-floor] [--slow MS]\n");
    return 2;
  }
  ShowEnvironment env;
  env.dataDir = opt.dataDir;
  env.startMs = opt.from;
  auto show = std::make_unique<HeadlessShow>();
  std::string error;
  if (!show->Open(env, opt.fps, &error)) {
    std::fprintf(stderr, "bench_show: %s\n", error.c_str());
    return 1;
  }

  // The frames of the range on the virtual clock, as the headless runs step it.
  std::vector<int32_t> times;
  for (int64_t i = 0;; ++i) {
    const int64_t t = opt.from + i * 1000 / opt.fps;
    if (t > opt.to) break;
    times.push_back(static_cast<int32_t>(t));
  }

  auto renderTimed = [&](int32_t t, FrameSample* s) {
    const gpu::DrawStats before = show->Device().Stats();
    const Clock::time_point t0 = Clock::now();
    const double cpu0 = ProcessCpuMs();
    show->RenderFrameAt(t);
    glFinish();
    s->ms = MsSince(t0);
    s->cpuMs = ProcessCpuMs() - cpu0;
    const gpu::DrawStats& after = show->Device().Stats();
    s->draws = after.drawCalls - before.drawCalls;
    s->stateChanges = after.stateChanges - before.stateChanges;
    s->programs = after.programBinds - before.programBinds;
    s->uniforms = after.uniformUploads - before.uniformUploads;
    s->vertexBytes = after.vertexBytesUploaded - before.vertexBytesUploaded;
  };

  std::vector<FrameSample> frames(times.size());
  const Clock::time_point runStart = Clock::now();
  double startupMs = 0;
  for (size_t i = 0; i < times.size(); ++i) {
    renderTimed(times[i], &frames[i]);
    if (i == 0) startupMs = MsSince(processStart);
    if (i % 600 == 0) std::fprintf(stderr, "\rbench_show: show time %d ms", times[i]);
  }
  const double runMs = MsSince(runStart);
  std::fprintf(stderr, "\n");
  if (opt.slowMs > 0) {
    for (size_t i = 0; i < times.size(); ++i) {
      if (frames[i].ms > opt.slowMs) {
        std::printf("slow frame: show time %d ms, %.1f ms (processor %.1f ms, %.0f draws)\n", times[i], frames[i].ms,
                    frames[i].cpuMs, static_cast<double>(frames[i].draws));
      }
    }
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;

  // Floor: the same frames again from the same start, each wrapped in an occlusion query. One show
  // (and its context) at a time.
  show.reset();
  double passMs = 0;
  if (opt.floor) {
    HeadlessShow again;
    if (!again.Open(env, opt.fps, &error)) {
      std::fprintf(stderr, "bench_show: %s\n", error.c_str());
      return 1;
    }
    GLuint query = 0;
    glGenQueries(1, &query);
    for (size_t i = 0; i < times.size(); ++i) {
      glBeginQuery(GL_SAMPLES_PASSED, query);
      again.RenderFrameAt(times[i]);
      glEndQuery(GL_SAMPLES_PASSED);
      GLuint64 samples = 0;
      glGetQueryObjectui64v(query, GL_QUERY_RESULT, &samples);
      frames[i].fillPasses = static_cast<double>(samples) / (gpu::kFrameWidth * gpu::kFrameHeight);
      if (i % 600 == 0) std::fprintf(stderr, "\rbench_show: floor, show time %d ms", times[i]);
    }
    std::fprintf(stderr, "\n");
    glDeleteQueries(1, &query);
    FillPass fill;
    if (fill.Create()) {
      // The slope between 2 and 10 passes: the cost of one more pass, without the fixed cost of a
      // frame.
      const double two = fill.TimePasses(2, 15), ten = fill.TimePasses(10, 15);
      passMs = std::max(0.0, (ten - two) / 8.0);
    }
  }

  // Per scene.
  struct Row {
    int scene = 0;
    size_t count = 0;
    double median = 0, p99 = 0, worst = 0, mean = 0, cpu = 0;
    double draws = 0, states = 0, programs = 0, uniforms = 0, vertexKb = 0, passes = 0, floorMs = 0;
  };
  std::vector<Row> rows;
  for (size_t n = 1; n <= timeline::kScenes.size(); ++n) {
    if (opt.scene != 0 && static_cast<int>(n) != opt.scene) continue;
    std::vector<FrameSample> mine;
    for (size_t i = 0; i < times.size(); ++i) {
      if (timeline::CountedScene(times[i]) == static_cast<int>(n)) mine.push_back(frames[i]);
    }
    if (mine.empty()) continue;
    Row r;
    r.scene = static_cast<int>(n);
    r.count = mine.size();
    const std::vector<double> ms = Column(mine, &FrameSample::ms);
    r.median = Percentile(ms, 0.5);
    r.p99 = Percentile(ms, 0.99);
    r.worst = *std::max_element(ms.begin(), ms.end());
    for (double v : ms) r.mean += v / static_cast<double>(ms.size());
    r.cpu = Percentile(Column(mine, &FrameSample::cpuMs), 0.5);
    r.draws = Percentile(Column(mine, &FrameSample::draws), 0.5);
    r.states = Percentile(Column(mine, &FrameSample::stateChanges), 0.5);
    r.programs = Percentile(Column(mine, &FrameSample::programs), 0.5);
    r.uniforms = Percentile(Column(mine, &FrameSample::uniforms), 0.5);
    r.vertexKb = Percentile(Column(mine, &FrameSample::vertexBytes), 0.5) / 1024.0;
    r.passes = Percentile(Column(mine, &FrameSample::fillPasses), 0.5);
    r.floorMs = r.passes * passMs;
    rows.push_back(r);
  }

  double loadAverage = 0;
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &loadAverage) != 1) loadAverage = 0;
    std::fclose(f);
  }

  std::printf("bench_show: %zu frames at %d fps from %d to %d ms, 800x600, load average %.1f\n", times.size(),
              opt.fps, opt.from, opt.to, loadAverage);
  std::printf("%5s %6s %7s %7s %7s %6s %6s %6s %6s %5s %5s %7s %6s %7s %6s\n", "scene", "frames", "median", "p99",
              "worst", "mean", "cpu", "draws", "states", "progs", "unifs", "vert_kb", "passes", "floor", "x_flr");
  for (const Row& r : rows) {
    std::printf("%5d %6zu %7.2f %7.2f %7.2f %6.2f %6.2f %6.0f %6.0f %5.0f %5.0f %7.1f %6.2f %7.2f %6.2f\n", r.scene,
                r.count, r.median, r.p99, r.worst, r.mean, r.cpu, r.draws, r.states, r.programs, r.uniforms, r.vertexKb,
                r.passes, r.floorMs, r.floorMs > 0 ? r.median / r.floorMs : 0.0);
  }
  std::printf("show time %.1f s rendered in %.1f s of wall time (%.2f of real time); start-up to the first frame "
              "%.0f ms; peak resident %.0f MB; one full-screen pass %.2f ms\n",
              static_cast<double>(opt.to - opt.from) / 1000.0, runMs / 1000.0,
              runMs / std::max(1.0, static_cast<double>(opt.to - opt.from)), startupMs, peakMb, passMs);

  if (!opt.json.empty()) {
    std::FILE* f = std::fopen(opt.json.c_str(), "w");
    if (f == nullptr) {
      std::fprintf(stderr, "bench_show: cannot write %s\n", opt.json.c_str());
      return 1;
    }
    std::fprintf(f,
                 "{\n  \"fps\": %d, \"from_ms\": %d, \"to_ms\": %d, \"frames\": %zu, \"load_average\": %.2f,\n"
                 "  \"wall_s\": %.3f, \"startup_ms\": %.1f, \"peak_resident_mb\": %.1f, \"fill_pass_ms\": %.3f,\n"
                 "  \"scenes\": [\n",
                 opt.fps, opt.from, opt.to, times.size(), loadAverage, runMs / 1000.0, startupMs, peakMb, passMs);
    for (size_t i = 0; i < rows.size(); ++i) {
      const Row& r = rows[i];
      std::fprintf(f,
                   "    {\"scene\": %d, \"frames\": %zu, \"median_ms\": %.3f, \"p99_ms\": %.3f, \"worst_ms\": %.3f, "
                   "\"mean_ms\": %.3f, \"cpu_ms\": %.3f, \"draw_calls\": %.0f, \"state_changes\": %.0f, \"programs_bound\": %.0f, "
                   "\"uniform_uploads\": %.0f, \"vertex_kb\": %.1f, \"fill_passes\": %.3f, \"floor_ms\": %.3f}%s\n",
                   r.scene, r.count, r.median, r.p99, r.worst, r.mean, r.cpu, r.draws, r.states, r.programs, r.uniforms,
                   r.vertexKb, r.passes, r.floorMs, i + 1 < rows.size() ? "," : "");
    }
    std::fprintf(f, "  ]\n}\n");
    std::fclose(f);
  }
  return 0;
}
