// bench_device: the cost of a frame of 400 toolkit quads through the device, next to a bare OpenGL
// loop drawing the same 400 quads with one uniform update each. Headless (EGL surfaceless).
//
//   bench_device [frames [samples]]   (default 400 measured frames of each, after 30 warm-up frames;
//                                      the device's frame is 800x600 with 1 sample unless asked)
//
// Each quad is what DrawQuad issues: its own material (saved and restored) and world matrix, the
// texture, stream source and format, one draw of two triangles; additive blending without depth,
// linear filtering, the 60-degree projection. Both loops wait for the frame to finish (glFinish).
// The two run in separate contexts, alternating in bursts of 10 frames so that both see the same
// machine load; the report gives the median and the fastest tenth of the frame times. The bare loop
// always draws one sample per pixel, so with more samples the ratio is what they cost.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/gpu/egl_headless.h"
#include "platform/gpu/gl_api.h"
#include "platform/math/math3d.h"

namespace {

constexpr int kQuads = 400;
constexpr int kWarmUp = 30;

struct QuadVertex {
  float x, y, z;
  uint32_t diffuse;
  float u, v;
};

const QuadVertex kSquare[6] = {{250, 250, 0, 0xFFFFFFFF, 1, 0},   {-250, -250, 0, 0xFFFFFFFF, 0, 1},
                               {-250, 250, 0, 0xFFFFFFFF, 0, 0},  {250, 250, 0, 0xFFFFFFFF, 1, 0},
                               {250, -250, 0, 0xFFFFFFFF, 1, 1},  {-250, -250, 0, 0xFFFFFFFF, 0, 1}};

struct QuadPlacement {
  float x, y, z, rz, scale, alpha, r, g, b;
};

// Ring-trail-like flakes: nine rings of radius 5 to 45 at depth 150, squares of 9 down to 1 unit
// (9 to 1 pixels wide on screen up to about 40), each turned and tinted.
std::vector<QuadPlacement> Placements(int frame) {
  std::vector<QuadPlacement> q(kQuads);
  for (int i = 0; i < kQuads; ++i) {
    const int ring = i % 9;
    const float a = static_cast<float>(i) * 0.157f + static_cast<float>(frame) * 0.01f;
    const float radius = 5.0f * static_cast<float>(ring + 1);
    q[i] = {radius * std::cos(a), radius * std::sin(a) * 0.75f, 150.0f, a, 0.02f - 0.002f * static_cast<float>(ring + 1),
            1.0f - 0.1f * static_cast<float>(ring + 1), 0.5f, 0.5f, 0.5f};
  }
  return q;
}

m3d::Mat4 World(const QuadPlacement& p) {
  // S * Rz * Rx * Ry * T, as SetWorldMatrixScaled builds it (no x or y turn here).
  return m3d::Multiply(m3d::Multiply(m3d::Scaling(p.scale, p.scale, 1.0f), m3d::RotationZ(p.rz)),
                       m3d::Translation(p.x, p.y, p.z));
}

m3d::Mat4 Projection() { return m3d::PerspectiveFovLH(60.0f * 0.017453292f, 1.0f, 0.5f, 10000.0f); }

// A 64x64 picture with a full mip chain (a soft spot).
std::vector<std::vector<uint8_t>> SpotLevels() {
  std::vector<std::vector<uint8_t>> levels;
  for (int side = 64; side >= 1; side /= 2) {
    std::vector<uint8_t> texels(size_t(side) * side * 4);
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        const float dx = (x + 0.5f) / side - 0.5f, dy = (y + 0.5f) / side - 0.5f;
        const float v = std::max(0.0f, 1.0f - 2.0f * std::sqrt(dx * dx + dy * dy));
        uint8_t* t = &texels[(size_t(y) * side + x) * 4];
        t[0] = t[1] = t[2] = static_cast<uint8_t>(v * 255.0f);
        t[3] = 255;
      }
    }
    levels.push_back(std::move(texels));
  }
  return levels;
}

// CPU time: of the calling thread (issuing the frame) and of the whole process (issuing plus the
// rasteriser threads). Unlike wall time, neither counts time lost to other processes.
double CpuMs(clockid_t clock) {
  timespec ts{};
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---- through the device ----

class DeviceScene {
 public:
  bool Create(uint32_t samples, std::string* error) {
    const gpu::FrameDesc frame{gpu::kFrameWidth, gpu::kFrameHeight, samples};
    if (!gl_.Create(frame, error)) return false;
    dev_ = gpu::CreateGlDevice(gpu::PresentSink{}, error, gl_.Frame());
    if (!dev_) return false;
    const auto levels = SpotLevels();
    std::vector<const uint8_t*> levelPtrs;
    for (const auto& l : levels) levelPtrs.push_back(l.data());
    dev_->CreateTextureFromPixels(levelPtrs, 64, 64, false, &tex_);
    dev_->CreateVertexBuffer(sizeof kSquare, 0, 0x142, gpu::POOL_DEFAULT, &vb_);
    uint8_t* p = nullptr;
    vb_->Lock(0, 0, &p, 0);
    std::memcpy(p, kSquare, sizeof kSquare);
    vb_->Unlock();
    dev_->SetRenderState(gpu::RS_AMBIENT, 0xFFFFFFFF);
    // UseAdditiveBlend, UseLinearFiltering.
    dev_->SetRenderState(gpu::RS_ALPHABLENDENABLE, 1);
    dev_->SetRenderState(gpu::RS_ZWRITEENABLE, 0);
    dev_->SetRenderState(gpu::RS_ZENABLE, 0);
    dev_->SetRenderState(gpu::RS_SRCBLEND, gpu::BLEND_ONE);
    dev_->SetRenderState(gpu::RS_DESTBLEND, gpu::BLEND_ONE);
    dev_->SetTextureStageState(0, gpu::TSS_MINFILTER, gpu::TEXF_LINEAR);
    dev_->SetTextureStageState(0, gpu::TSS_MAGFILTER, gpu::TEXF_LINEAR);
    dev_->SetTextureStageState(0, gpu::TSS_MIPFILTER, gpu::TEXF_LINEAR);
    return tex_ && vb_;
  }

  void MakeCurrent() { gl_.MakeCurrent(); }

  void Frame(int f) {
    dev_->SetTransform(gpu::TS_PROJECTION, Projection());
    dev_->SetTransform(gpu::TS_VIEW, m3d::Identity());
    dev_->Clear(0, nullptr, gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    for (const QuadPlacement& q : Placements(f)) {
      // DrawQuad.
      gpu::Material saved;
      dev_->GetMaterial(&saved);
      const gpu::ColorValue c{q.alpha * q.r, q.alpha * q.g, q.alpha * q.b, q.alpha};
      dev_->SetMaterial(gpu::Material{c, c, c, c, q.alpha});
      dev_->SetTransform(gpu::TS_WORLD, World(q));
      dev_->SetTexture(0, tex_.get());
      dev_->SetStreamSource(0, vb_.get(), sizeof(QuadVertex));
      dev_->SetVertexShader(0x142);
      dev_->DrawPrimitive(gpu::PT_TRIANGLELIST, 0, 2);
      dev_->SetMaterial(saved);
    }
    dev_->Present();
    glFinish();
  }

  uint64_t DrawCalls() const { return dev_->Stats().drawCalls; }

  ~DeviceScene() {
    if (!dev_) return;
    gl_.MakeCurrent();
    tex_.reset();
    vb_.reset();
    dev_.reset();
  }

 private:
  HeadlessGl gl_;
  std::unique_ptr<gpu::Device> dev_;
  std::unique_ptr<gpu::Texture> tex_;
  std::unique_ptr<gpu::VertexBuffer> vb_;
};

// ---- bare OpenGL ----

GLuint Compile(GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    std::fprintf(stderr, "bench_device: bare shader: %s\n", log);
    std::exit(1);
  }
  return s;
}

// The same quads with one program, one texture and one matrix upload per quad.
class BareScene {
 public:
  bool Create(std::string* error) {
    if (!gl_.Create(error)) return false;
    const char* vs = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec2 aTexCoord;
uniform mat4 uWorldViewProj;
out vec2 vTexCoord;
void main() {
  vec4 c = uWorldViewProj * vec4(aPosition, 1.0);
  gl_Position = vec4(c.x + c.w / 800.0, c.w / 600.0 - c.y, 2.0 * c.z - c.w, c.w);
  vTexCoord = aTexCoord;
})";
    const char* fs = R"(#version 330 core
uniform sampler2D uTexture;
in vec2 vTexCoord;
out vec4 fragColor;
void main() { fragColor = texture(uTexture, vTexCoord) * vec4(0.8, 0.48, 0.72, 1.0); })";
    program_ = glCreateProgram();
    glAttachShader(program_, Compile(GL_VERTEX_SHADER, vs));
    glAttachShader(program_, Compile(GL_FRAGMENT_SHADER, fs));
    glLinkProgram(program_);
    wvp_ = glGetUniformLocation(program_, "uWorldViewProj");

    GLuint color, depth;
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 800, 600);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, 800, 600);
    GLuint fbo;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);

    GLuint tex;
    glGenTextures(1, &tex);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, tex);
    const auto levels = SpotLevels();
    for (size_t i = 0; i < levels.size(); ++i) {
      const int side = 64 >> i;
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   levels[i].data());
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels.size() - 1));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

    GLuint vao, vbo;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &vbo);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof kSquare, kSquare, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), nullptr);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), reinterpret_cast<const void*>(16));

    glUseProgram(program_);
    glViewport(0, 0, 800, 600);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    return glGetError() == GL_NO_ERROR;
  }

  void MakeCurrent() { gl_.MakeCurrent(); }

  void Frame(int f) {
    const m3d::Mat4 viewProj = m3d::Multiply(m3d::Identity(), Projection());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (const QuadPlacement& q : Placements(f)) {
      const m3d::Mat4 m = m3d::Multiply(World(q), viewProj);
      glUniformMatrix4fv(wvp_, 1, GL_FALSE, &m.m[0][0]);
      glDrawArrays(GL_TRIANGLES, 0, 6);
    }
    glFinish();
  }

 private:
  HeadlessGl gl_;
  GLuint program_ = 0;
  GLint wvp_ = -1;
};

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 400;
  const uint32_t samples = argc > 2 ? static_cast<uint32_t>(std::max(1, std::atoi(argv[2]))) : 1;
  constexpr int kBurst = 10;
  std::string error;
  BareScene bare;
  if (!bare.Create(&error)) {
    std::fprintf(stderr, "bench_device: bare loop set-up failed: %s\n", error.c_str());
    return 1;
  }
  std::printf("renderer: %s\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  DeviceScene device;
  if (!device.Create(samples, &error)) {
    std::fprintf(stderr, "bench_device: device set-up failed: %s\n", error.c_str());
    return 1;
  }
  for (int f = 0; f < kWarmUp; ++f) device.Frame(f);
  bare.MakeCurrent();
  for (int f = 0; f < kWarmUp; ++f) bare.Frame(f);

  struct Samples {
    std::vector<double> wall, thread, process;
  } bareS, deviceS;
  auto measure = [](Samples& s, auto&& frame) {
    const double t = Now(), c = CpuMs(CLOCK_THREAD_CPUTIME_ID), p = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    frame();
    s.wall.push_back(Now() - t);
    s.thread.push_back(CpuMs(CLOCK_THREAD_CPUTIME_ID) - c);
    s.process.push_back(CpuMs(CLOCK_PROCESS_CPUTIME_ID) - p);
  };
  for (int done = 0; done < frames; done += kBurst) {
    bare.MakeCurrent();
    for (int f = done; f < done + kBurst; ++f) measure(bareS, [&] { bare.Frame(f); });
    device.MakeCurrent();
    for (int f = done; f < done + kBurst; ++f) measure(deviceS, [&] { device.Frame(f); });
  }
  auto row = [](const char* name, const Samples& s) {
    std::printf("%s %8.3f %8.3f   %8.3f %8.3f\n", name, Percentile(s.wall, 0.5), Percentile(s.wall, 0.1),
                Percentile(s.thread, 0.5), Percentile(s.process, 0.5));
  };
  std::printf("%d quads per frame (%llu draws through the device, %u sample%s), %zu frames each, alternating in "
              "bursts of %d\n",
              kQuads, static_cast<unsigned long long>(device.DrawCalls() / static_cast<uint64_t>(kWarmUp + frames)),
              samples, samples == 1 ? "" : "s", bareS.wall.size(), kBurst);
  std::printf("ms per frame      wall: median  fastest10%%  CPU: issuing  all threads (medians)\n");
  row("bare OpenGL loop ", bareS);
  row("device           ", deviceS);
  const double wallRatio = Percentile(deviceS.wall, 0.5) / Percentile(bareS.wall, 0.5);
  const double cpuRatio = Percentile(deviceS.process, 0.5) / Percentile(bareS.process, 0.5);
  std::printf("device / bare: %.2f wall (median), %.2f CPU of all threads; goal at most 1.5\n", wallRatio, cpuRatio);
  device.MakeCurrent();
  return 0;
}
