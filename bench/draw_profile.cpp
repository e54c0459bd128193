// draw_profile: where a part of the show spends its fragment shading, draw by draw. The show is
// rendered headless at 800x600 on the virtual clock as bench_show renders it (every frame of the range,
// one after another); in one frame in K every OpenGL draw is wrapped in queries:
//
//   passed   samples that passed the depth and alpha tests (GL_SAMPLES_PASSED);
//   inv      fragment-shader invocations (ARB_pipeline_statistics_query). llvmpipe shades 4x4 blocks
//            and counts every lane of a block the triangle touches, so inv - cover is the cost of
//            partly covered blocks;
//   cover    samples the draw covers with the depth test set to pass (drawn a second time, writing
//            nothing, for depth-tested draws only; equal to passed otherwise). cover - passed is what
//            the depth test threw away after shading it.
//
// Counts do not depend on the machine's load. Per scene: a line of per-frame figures (overdraw =
// passed / 480000, inv / 480000, the share of invocations in draws that sample with mip levels, and
// the share rejected after shading), then the draws: by index when the frames have the same draws,
// otherwise by kind in the order of first appearance, with means per sampled frame.
//
//   draw_profile DATA_DIR [--scene N | --from MS --to MS] [--every K] [--top N] [--fps N] [--json FILE]
//
// --every K: probe one frame in K (10 by default); --top N: show only the N rows of each table with the
// most invocations (in their order) and sum the others in one line; --json FILE: every probed draw.
#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/headless_run.h"
#include "platform/gpu/draw_probe.h"
#include "show/timeline.h"
#include "show_part.h"

namespace {

constexpr double kFramePixels = double{gpu::kFrameWidth} * gpu::kFrameHeight;

// What a draw is, as far as its fill cost goes. `prims` and `repeat` vary from frame to frame and are
// not part of its kind.
struct DrawKind {
  bool mesh = false;
  bool screen = false;  // pretransformed vertices
  GLenum mode = GL_TRIANGLES;
  bool blend = false;
  GLint blendSrc = GL_ONE, blendDst = GL_ZERO;
  bool depthTest = false, depthWrite = false;
  GLint minFilter = 0;  // of the sampler in use; 0 when the draw samples no texture
  uint32_t texWidth = 0, texHeight = 0;
  uint8_t fog = 0;        // a gpu::FogKind
  uint8_t alphaFunc = 0;  // 0: no alpha test
};

struct DrawSample {
  DrawKind kind;
  uint32_t prims = 0, repeat = 1;
  uint64_t passed = 0, invocations = 0, covered = 0;
};

const char* ModeName(GLenum m) {
  switch (m) {
    case GL_POINTS: return "points";
    case GL_LINES: return "lines";
    case GL_LINE_STRIP: return "linestrip";
    case GL_TRIANGLE_STRIP: return "tristrip";
    case GL_TRIANGLE_FAN: return "trifan";
    default: return "tris";
  }
}

const char* FactorName(GLint f) {
  switch (f) {
    case GL_ZERO: return "0";
    case GL_ONE: return "1";
    case GL_SRC_COLOR: return "sc";
    case GL_ONE_MINUS_SRC_COLOR: return "1-sc";
    case GL_SRC_ALPHA: return "sa";
    case GL_ONE_MINUS_SRC_ALPHA: return "1-sa";
    case GL_DST_COLOR: return "dc";
    case GL_ONE_MINUS_DST_COLOR: return "1-dc";
    case GL_DST_ALPHA: return "da";
    case GL_ONE_MINUS_DST_ALPHA: return "1-da";
    default: return "?";
  }
}

const char* FilterName(GLint f) {
  switch (f) {
    case 0: return "-";
    case GL_NEAREST: return "near";
    case GL_LINEAR: return "lin";
    case GL_NEAREST_MIPMAP_NEAREST: return "near-mn";
    case GL_LINEAR_MIPMAP_NEAREST: return "lin-mn";
    case GL_NEAREST_MIPMAP_LINEAR: return "near-ml";
    case GL_LINEAR_MIPMAP_LINEAR: return "trilin";
    default: return "?";
  }
}

bool Mipmapped(GLint f) { return f != 0 && f != GL_NEAREST && f != GL_LINEAR; }

const char* FogName(uint8_t fog) {
  switch (fog) {
    case gpu::kPixelFog: return "pixel";
    case gpu::kVertexFog: return "vertex";
    case gpu::kSpecularFog: return "spec";
    default: return "-";
  }
}

// The kind as text; equal kinds give equal text (the key of a draw in a frame's signature).
std::string KindText(const DrawKind& k) {
  char blend[24] = "opaque";
  if (k.blend) std::snprintf(blend, sizeof blend, "%s,%s", FactorName(k.blendSrc), FactorName(k.blendDst));
  char tex[24] = "-";
  if (k.minFilter != 0) std::snprintf(tex, sizeof tex, "%ux%u", k.texWidth, k.texHeight);
  char out[160];
  std::snprintf(out, sizeof out, "%-4s %-2s %-9s %-9s %-5s %-7s %-9s %-6s %d", k.mesh ? "mesh" : "vb",
                k.screen ? "2d" : "3d", ModeName(k.mode), blend,
                k.depthTest ? (k.depthWrite ? "tw" : "t") : (k.depthWrite ? "w" : "-"), FilterName(k.minFilter), tex,
                FogName(k.fog), k.alphaFunc);
  return out;
}

// Wraps each draw in two queries (samples passed, fragment-shader invocations) and, for depth-tested
// draws, draws it again with the depth test passing and nothing written to count what it covers. The
// GL state it changes for that second draw is put back as it found it, so the executor's cache of the
// state stays true.
class Profiler final : public gpu::DrawProbe {
 public:
  explicit Profiler(bool invocations) : invocations_(invocations) {}
  ~Profiler() {
    if (!pool_.empty()) glDeleteQueries(static_cast<GLsizei>(pool_.size()), pool_.data());
  }

  void BeginFrame() {
    draws_.clear();
    used_ = 0;
  }

  void Before(const gpu::ProbedDraw& d) override {
    DrawSample s;
    DrawKind& k = s.kind;
    k.mesh = d.call.mesh != nullptr;
    k.screen = d.call.layout.pretransformed;
    k.mode = d.mode;
    k.blend = glIsEnabled(GL_BLEND) == GL_TRUE;
    if (k.blend) {
      glGetIntegerv(GL_BLEND_SRC_RGB, &k.blendSrc);
      glGetIntegerv(GL_BLEND_DST_RGB, &k.blendDst);
    }
    k.depthTest = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    k.depthWrite = mask == GL_TRUE;
    if (d.program.sampleTexture && d.state.textures[0] != nullptr) {
      GLint unit = GL_TEXTURE0, sampler = 0;
      glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
      glActiveTexture(GL_TEXTURE0);
      glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
      if (sampler != 0) {
        glGetSamplerParameteriv(static_cast<GLuint>(sampler), GL_TEXTURE_MIN_FILTER, &k.minFilter);
      } else {
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &k.minFilter);
      }
      glActiveTexture(static_cast<GLenum>(unit));
      k.texWidth = d.state.textures[0]->Width();
      k.texHeight = d.state.textures[0]->Height();
    }
    k.fog = d.program.fog;
    k.alphaFunc = d.program.alphaFunc;
    s.prims = d.call.primitiveCount;
    s.repeat = d.repeat;
    draws_.push_back(s);
    glBeginQuery(GL_SAMPLES_PASSED, Query(0));
    if (invocations_) glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, Query(1));
  }

  void After(const gpu::ProbedDraw& d) override {
    glEndQuery(GL_SAMPLES_PASSED);
    if (invocations_) glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
    if (draws_.back().kind.depthTest) {
      GLint func = GL_LESS;
      GLboolean depthMask = GL_FALSE, colorMask[4] = {};
      glGetIntegerv(GL_DEPTH_FUNC, &func);
      glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
      glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
      glDepthFunc(GL_ALWAYS);
      glDepthMask(GL_FALSE);
      glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      glBeginQuery(GL_SAMPLES_PASSED, Query(2));
      DrawAgain(d);
      glEndQuery(GL_SAMPLES_PASSED);
      glDepthFunc(static_cast<GLenum>(func));
      glDepthMask(depthMask);
      glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
    }
    used_ += 3;
  }

  // The frame's draws with their counts (waits for the queries).
  std::vector<DrawSample> EndFrame() {
    for (size_t i = 0; i < draws_.size(); ++i) {
      DrawSample& s = draws_[i];
      glGetQueryObjectui64v(pool_[3 * i], GL_QUERY_RESULT, &s.passed);
      if (invocations_) glGetQueryObjectui64v(pool_[3 * i + 1], GL_QUERY_RESULT, &s.invocations);
      s.covered = s.passed;
      if (s.kind.depthTest) glGetQueryObjectui64v(pool_[3 * i + 2], GL_QUERY_RESULT, &s.covered);
    }
    return std::move(draws_);
  }

 private:
  GLuint Query(size_t slot) {
    while (pool_.size() < used_ + 3) {
      GLuint q[3] = {};
      glGenQueries(3, q);
      pool_.insert(pool_.end(), q, q + 3);
    }
    return pool_[used_ + slot];
  }

  static void DrawAgain(const gpu::ProbedDraw& d) {
    const auto layers = static_cast<GLsizei>(d.layers);
    const auto count = static_cast<GLsizei>(d.call.vertexCount);
    if (d.call.mesh != nullptr) {
      const auto* first = reinterpret_cast<const void*>(static_cast<uintptr_t>(d.call.firstIndex) * sizeof(uint32_t));
      glDrawElementsInstanced(d.mode, count, GL_UNSIGNED_INT, first, layers);
    } else {
      glDrawArraysInstanced(d.mode, static_cast<GLint>(d.call.startVertex), count, layers);
    }
  }

  bool invocations_;
  std::vector<GLuint> pool_;
  size_t used_ = 0;
  std::vector<DrawSample> draws_;
};

bool HasExtension(const char* name) {
  GLint n = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &n);
  for (GLint i = 0; i < n; ++i) {
    const auto* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (e != nullptr && std::strcmp(e, name) == 0) return true;
  }
  return false;
}

struct Frame {
  int32_t ms = 0;
  std::vector<DrawSample> draws;
  std::string signature;  // the kinds of its draws in order
  uint64_t passed = 0, invocations = 0, covered = 0, mipInvocations = 0, trilinearInvocations = 0;
};

Frame Summarise(int32_t ms, std::vector<DrawSample> draws) {
  Frame f;
  f.ms = ms;
  for (const DrawSample& d : draws) {
    f.signature += KindText(d.kind) + "\n";
    f.passed += d.passed;
    f.invocations += d.invocations;
    f.covered += d.covered;
    if (Mipmapped(d.kind.minFilter)) f.mipInvocations += d.invocations;
    if (d.kind.minFilter == GL_LINEAR_MIPMAP_LINEAR) f.trilinearInvocations += d.invocations;
  }
  f.draws = std::move(draws);
  return f;
}

// Means over the frames of a row of the draw table.
struct Row {
  std::string kind;
  double count = 0;  // draws of this row per frame (1 by index)
  double prims = 0, repeat = 0, passed = 0, invocations = 0, covered = 0;
};

double Share(double part, double whole) { return whole > 0 ? 100.0 * part / whole : 0.0; }

// Prints the rows in order; with `top` > 0 only the `top` rows with the most invocations, and one line
// for the others.
void PrintRows(const std::vector<Row>& rows, double frameInvocations, bool byKind, size_t top) {
  std::vector<bool> keep(rows.size(), true);
  if (top > 0 && top < rows.size()) {
    std::vector<size_t> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return rows[a].invocations > rows[b].invocations; });
    for (size_t i = top; i < order.size(); ++i) keep[order[i]] = false;
  }
  Row others;
  size_t left = 0;
  std::printf("  %3s %-63s %5s %7s %6s %8s %8s %8s %5s %5s\n", "#", "kind", byKind ? "n" : "", "prims", "rep",
              "passed_k", "inv_k", "cover_k", "inv%", "rej%");
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& r = rows[i];
    if (!keep[i]) {
      ++left;
      others.passed += r.passed;
      others.invocations += r.invocations;
      others.covered += r.covered;
      continue;
    }
    char n[16] = "";
    if (byKind) std::snprintf(n, sizeof n, "%.2f", r.count);
    std::printf("  %3zu %-63s %5s %7.0f %6.1f %8.1f %8.1f %8.1f %5.1f %5.1f\n", i, r.kind.c_str(), n, r.prims,
                r.repeat, r.passed / 1e3, r.invocations / 1e3, r.covered / 1e3, Share(r.invocations, frameInvocations),
                Share(r.invocations - r.passed, r.invocations));
  }
  if (left > 0) {
    std::printf("  %3s %-63s %5s %7s %6s %8.1f %8.1f %8.1f %5.1f %5.1f\n", "", ("the " + std::to_string(left) + " others").c_str(),
                "", "", "", others.passed / 1e3, others.invocations / 1e3, others.covered / 1e3,
                Share(others.invocations, frameInvocations), Share(others.invocations - others.passed, others.invocations));
  }
}

struct Options : ShowPartOptions {
  int every = 10;
  int top = 0;  // draw rows shown per table (0: all)
};

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const Taken taken = TakeShowPartOption(argc, argv, &i, o);
    if (taken == Taken::kBad) return false;
    if (taken == Taken::kYes) continue;
    const std::string a = argv[i];
    int32_t v = 0;
    if (a == "--every" && TakeIntValue(argc, argv, &i, &v)) {
      o->every = std::max(1, v);
    } else if (a == "--top" && TakeIntValue(argc, argv, &i, &v)) {
      o->top = std::max(0, v);
    } else {
      return false;
    }
  }
  return o->Complete();
}

void WriteJson(std::FILE* f, const Options& opt, const std::vector<Frame>& frames) {
  std::fprintf(f, "{\n  \"fps\": %d, \"every\": %d, \"from_ms\": %d, \"to_ms\": %d, \"frame_pixels\": %.0f,\n",
               opt.fps, opt.every, opt.from, opt.to, kFramePixels);
  std::fprintf(f, "  \"frames\": [\n");
  for (size_t i = 0; i < frames.size(); ++i) {
    const Frame& fr = frames[i];
    std::fprintf(f,
                 "    {\"ms\": %d, \"scene\": %d, \"passed\": %" PRIu64 ", \"invocations\": %" PRIu64
                 ", \"covered\": %" PRIu64 ", \"mip_invocations\": %" PRIu64 ", \"trilinear_invocations\": %" PRIu64
                 ", \"draws\": [\n",
                 fr.ms, timeline::CountedScene(fr.ms), fr.passed, fr.invocations, fr.covered, fr.mipInvocations,
                 fr.trilinearInvocations);
    for (size_t j = 0; j < fr.draws.size(); ++j) {
      const DrawSample& d = fr.draws[j];
      const DrawKind& k = d.kind;
      std::fprintf(f,
                   "      {\"mesh\": %s, \"pretransformed\": %s, \"mode\": \"%s\", \"prims\": %u, \"repeat\": %u, "
                   "\"blend\": %s, \"blend_src\": \"%s\", \"blend_dst\": \"%s\", \"depth_test\": %s, "
                   "\"depth_write\": %s, \"min_filter\": \"%s\", \"texture\": [%u, %u], \"fog\": \"%s\", "
                   "\"alpha_func\": %d, \"passed\": %" PRIu64 ", \"invocations\": %" PRIu64 ", \"covered\": %" PRIu64
                   "}%s\n",
                   k.mesh ? "true" : "false", k.screen ? "true" : "false", ModeName(k.mode), d.prims, d.repeat,
                   k.blend ? "true" : "false", FactorName(k.blendSrc), FactorName(k.blendDst),
                   k.depthTest ? "true" : "false", k.depthWrite ? "true" : "false", FilterName(k.minFilter),
                   k.texWidth, k.texHeight, FogName(k.fog), k.alphaFunc, d.passed, d.invocations, d.covered,
                   j + 1 < fr.draws.size() ? "," : "");
    }
    std::fprintf(f, "    ]}%s\n", i + 1 < frames.size() ? "," : "");
  }
  std::fprintf(f, "  ]\n}\n");
}

// Frames whose draw signature is shared by at least this share of a scene's frames are shown draw by
// draw; the rest are summed by kind.
constexpr double kGroupShare = 0.2;

void PrintScene(int scene, const std::vector<const Frame*>& frames, int every, size_t top) {
  double passed = 0, inv = 0, covered = 0, mip = 0, tri = 0;
  for (const Frame* f : frames) {
    passed += static_cast<double>(f->passed);
    inv += static_cast<double>(f->invocations);
    covered += static_cast<double>(f->covered);
    mip += static_cast<double>(f->mipInvocations);
    tri += static_cast<double>(f->trilinearInvocations);
  }
  const double n = static_cast<double>(frames.size());
  std::printf("\nscene %d: %zu frames (one in %d) from %d to %d ms\n", scene, frames.size(), every, frames.front()->ms,
              frames.back()->ms);
  std::printf("  per frame: overdraw %.2f, invocations %.2f, covered %.2f (per pixel); invocations with mip "
              "levels %.1f%% (trilinear %.1f%%); rejected after shading %.1f%% (depth test %.1f%%, partly covered "
              "blocks %.1f%%)\n",
              passed / n / kFramePixels, inv / n / kFramePixels, covered / n / kFramePixels, Share(mip, inv),
              Share(tri, inv), Share(inv - passed, inv), Share(covered - passed, inv), Share(inv - covered, inv));

  std::map<std::string, std::vector<const Frame*>> groups;
  for (const Frame* f : frames) groups[f->signature].push_back(f);
  std::vector<const std::vector<const Frame*>*> shown;
  std::vector<const Frame*> rest;
  for (const auto& [signature, members] : groups) {
    if (static_cast<double>(members.size()) >= kGroupShare * n) {
      shown.push_back(&members);
    } else {
      rest.insert(rest.end(), members.begin(), members.end());
    }
  }
  std::sort(shown.begin(), shown.end(), [](auto* a, auto* b) { return a->size() > b->size(); });
  const double perFrameInv = inv / n;
  for (const std::vector<const Frame*>* members : shown) {
    const double m = static_cast<double>(members->size());
    std::vector<Row> rows(members->front()->draws.size());
    for (const Frame* f : *members) {
      for (size_t i = 0; i < f->draws.size(); ++i) {
        const DrawSample& d = f->draws[i];
        Row& r = rows[i];
        r.kind = KindText(d.kind);
        r.count = 1;
        r.prims += d.prims / m;
        r.repeat += d.repeat / m;
        r.passed += static_cast<double>(d.passed) / m;
        r.invocations += static_cast<double>(d.invocations) / m;
        r.covered += static_cast<double>(d.covered) / m;
      }
    }
    std::printf("  %zu frames with the same %zu draws (%d to %d ms), by draw:\n", members->size(), rows.size(),
                members->front()->ms, members->back()->ms);
    PrintRows(rows, perFrameInv, false, top);
  }
  if (!rest.empty()) {
    const double m = static_cast<double>(rest.size());
    std::vector<Row> rows;
    std::map<std::string, size_t> index;
    std::vector<const Frame*> ordered = rest;
    std::sort(ordered.begin(), ordered.end(), [](const Frame* a, const Frame* b) { return a->ms < b->ms; });
    for (const Frame* f : ordered) {
      for (const DrawSample& d : f->draws) {
        const std::string kind = KindText(d.kind);
        auto [it, added] = index.emplace(kind, rows.size());
        if (added) rows.push_back(Row{kind});
        Row& r = rows[it->second];
        r.count += 1 / m;
        r.prims += d.prims / m;
        r.repeat += d.repeat / m;
        r.passed += static_cast<double>(d.passed) / m;
        r.invocations += static_cast<double>(d.invocations) / m;
        r.covered += static_cast<double>(d.covered) / m;
      }
    }
    for (Row& r : rows) r.repeat /= std::max(r.count, 1e-9);  // a mean per draw, as prims is a sum
    std::printf("  %zu frames with other draws (%d to %d ms), by kind (n: draws per frame; sums per frame):\n",
                rest.size(), ordered.front()->ms, ordered.back()->ms);
    PrintRows(rows, perFrameInv, true, top);
  }
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseOptions(argc, argv, &opt)) {
    std::fprintf(stderr,
                 "usage: draw_profile DATA_DIR [--scene N] [--from MS] [--to MS] [--every K] [--top N] "
                 "[--fps N] [--json FILE]\n");
    return 2;
  }
  ShowEnvironment env;
  env.dataDir = opt.dataDir;
  env.startMs = opt.from;
  HeadlessShow show;
  std::string error;
  if (!show.Open(env, opt.fps, &error)) {
    std::fprintf(stderr, "draw_profile: %s\n", error.c_str());
    return 1;
  }
  const bool invocations = HasExtension("GL_ARB_pipeline_statistics_query");
  if (!invocations) std::fprintf(stderr, "draw_profile: no ARB_pipeline_statistics_query, invocations read 0\n");

  // Every frame of the range on the virtual clock, as bench_show draws them; one in `every` is probed.
  std::vector<Frame> frames;
  Profiler profiler(invocations);
  for (int64_t i = 0;; ++i) {
    const int64_t t = opt.from + i * 1000 / opt.fps;
    if (t > opt.to) break;
    const auto ms = static_cast<int32_t>(t);
    if (i % opt.every != 0) {
      show.RenderFrameAt(ms);
      continue;
    }
    profiler.BeginFrame();
    gpu::glDrawProbe = &profiler;
    show.RenderFrameAt(ms);
    gpu::glDrawProbe = nullptr;
    frames.push_back(Summarise(ms, profiler.EndFrame()));
    if (frames.size() % 20 == 1) std::fprintf(stderr, "\rdraw_profile: show time %d ms", ms);
  }
  std::fprintf(stderr, "\n");

  std::printf("draw_profile: %zu frames probed (one in %d at %d fps) from %d to %d ms, 800x600\n", frames.size(),
              opt.every, opt.fps, opt.from, opt.to);
  std::printf("kind: source (mesh or vertex buffer), 2d/3d, primitives, blend (opaque or src,dst factors), depth "
              "(t test, w write), min filter, texture size, fog, alpha test function (0 none)\n");
  std::printf("columns: prims and rep (draws one held additive draw stands for) are means; passed, inv(ocations) "
              "and cover(ed) are means in thousands; inv%% is the share of the frame's invocations; rej%% = "
              "(inv - passed) / inv\n");
  for (const timeline::SceneWindow& w : timeline::kScenes) {
    std::vector<const Frame*> mine;
    for (const Frame& f : frames) {
      if (timeline::CountedScene(f.ms) == w.scene) mine.push_back(&f);
    }
    if (!mine.empty()) PrintScene(w.scene, mine, opt.every, static_cast<size_t>(opt.top));
  }

  if (!opt.json.empty()) {
    std::FILE* f = std::fopen(opt.json.c_str(), "w");
    if (f == nullptr) {
      std::fprintf(stderr, "draw_profile: cannot write %s\n", opt.json.c_str());
      return 1;
    }
    WriteJson(f, opt, frames);
    std::fclose(f);
  }
  return 0;
}
