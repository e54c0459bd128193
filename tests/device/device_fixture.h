// Small scenes on the OpenGL device (llvmpipe through a surfaceless EGL context) and their pixels.
//
// Expected colours in the tests come from the fixed-function rules written out in each test, never
// from what the device drew before.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/gpu/egl_headless.h"

namespace devtest {

using namespace gpu;

constexpr int kW = kFrameWidth, kH = kFrameHeight;  // the default frame

// The layouts the show draws with.
struct QuadVertex {  // 0x142
  float x, y, z;
  uint32_t diffuse;
  float u, v;
};
struct ScreenVertex {  // 0x44
  float x, y, z, rhw;
  uint32_t diffuse;
};
struct TextVertex {  // 0x112
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};
constexpr uint32_t kQuadFvf = FVF_XYZ | FVF_DIFFUSE | FVF_TEX1;
constexpr uint32_t kScreenFvf = FVF_XYZRHW | FVF_DIFFUSE;
constexpr uint32_t kTextFvf = FVF_XYZ | FVF_NORMAL | FVF_TEX1;

struct Rgb {
  int r = 0, g = 0, b = 0;
};
inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

inline uint32_t Argb(int a, int r, int g, int b) {
  return (uint32_t(a & 0xFF) << 24) | (uint32_t(r & 0xFF) << 16) | (uint32_t(g & 0xFF) << 8) | uint32_t(b & 0xFF);
}
// A float as the bits of a render-state value.
inline uint32_t Bits(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}
inline int To8(double v) { return static_cast<int>(std::lround(std::min(1.0, std::max(0.0, v)) * 255.0)); }

// The 60-degree projection, identity view and the toolkit's square, as the show sets them up.
inline m3d::Mat4 ShowProjection() { return m3d::PerspectiveFovLH(60.0f * 0.017453292f, 1.0f, 0.5f, 10000.0f); }

// The toolkit's square: side 500 in the plane z = 0, clockwise seen from -z, white.
inline std::vector<QuadVertex> ToolkitSquare(uint32_t diffuse = 0xFFFFFFFF) {
  return {{250, 250, 0, diffuse, 1, 0},   {-250, -250, 0, diffuse, 0, 1}, {-250, 250, 0, diffuse, 0, 0},
          {250, 250, 0, diffuse, 1, 0},   {250, -250, 0, diffuse, 1, 1},  {-250, -250, 0, diffuse, 0, 1}};
}

// A screen rectangle as the toolkit's strip: bottom-left, top-left, bottom-right, top-right.
inline std::vector<ScreenVertex> ScreenRect(float x, float y, float w, float h, uint32_t color) {
  return {{x, y + h, 0, 1, color}, {x, y, 0, 1, color}, {x + w, y + h, 0, 1, color}, {x + w, y, 0, 1, color}};
}

class GlDeviceTest : public ::testing::Test {
 public:
  static void DestroyContext();

 protected:
  static void SetUpTestSuite() {
    if (gl_ == nullptr) {
      gl_ = new HeadlessGl();
      if (!gl_->Create(&glError_)) {
        delete gl_;
        gl_ = nullptr;
      }
    }
  }

  void SetUp() override {
    ASSERT_NE(gl_, nullptr) << "no headless OpenGL context: " << glError_;
    UseFrame(InitialFrame());
  }

  // Makes the suite's context current again after a test used a context of its own.
  static void RestoreContext() { gl_->MakeCurrent(); }

  // The frame of the device each test starts with.
  virtual FrameDesc InitialFrame() const { return FrameDesc{}; }

  // Replaces the device with one drawing into `frame` (objects made so far go with the old one).
  void UseFrame(const FrameDesc& frame) {
    buffers_.clear();
    textures_.clear();
    dev.reset();
    frame_.clear();
    std::string error;
    dev = CreateGlDevice(PresentSink{}, &error, frame);
    ASSERT_NE(dev, nullptr) << error;
  }

  void TearDown() override {
    buffers_.clear();
    textures_.clear();
    dev.reset();
  }

  template <typename V>
  VertexBuffer* Buffer(const std::vector<V>& vertices, uint32_t fvf) {
    std::unique_ptr<VertexBuffer> vb;
    const uint32_t bytes = static_cast<uint32_t>(vertices.size() * sizeof(V));
    EXPECT_EQ(dev->CreateVertexBuffer(bytes, 0, fvf, POOL_DEFAULT, &vb), S_OK);
    uint8_t* p = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, &p, 0), S_OK);
    std::memcpy(p, vertices.data(), bytes);
    EXPECT_EQ(vb->Unlock(), S_OK);
    buffers_.push_back(std::move(vb));
    return buffers_.back().get();
  }

  template <typename V>
  void Draw(const std::vector<V>& vertices, uint32_t fvf, PrimitiveType type) {
    VertexBuffer* vb = Buffer(vertices, fvf);
    dev->SetVertexShader(fvf);
    dev->SetStreamSource(0, vb, sizeof(V));
    const uint32_t n = static_cast<uint32_t>(vertices.size());
    const uint32_t prims = type == PT_TRIANGLELIST ? n / 3 : n - 2;
    ASSERT_EQ(dev->DrawPrimitive(type, 0, prims), S_OK);
  }

  void DrawScreenRect(float x, float y, float w, float h, uint32_t color) {
    Draw(ScreenRect(x, y, w, h, color), kScreenFvf, PT_TRIANGLESTRIP);
  }

  // RGBA8 texels, row 0 first.
  Texture* Picture(int w, int h, const std::vector<uint8_t>& rgba, bool hasAlpha) {
    std::unique_ptr<Texture> t;
    EXPECT_EQ(dev->CreateTextureFromPixels({rgba.data()}, w, h, hasAlpha, &t), S_OK);
    textures_.push_back(std::move(t));
    return textures_.back().get();
  }
  Texture* WhitePicture() { return Picture(1, 1, {255, 255, 255, 255}, false); }

  void ClearTo(uint32_t color) { dev->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, color, 1.0f, 0); }

  // The scene set-up of a frame: 60-degree projection, identity view, no depth test.
  void ShowCamera() {
    dev->SetTransform(TS_PROJECTION, ShowProjection());
    dev->SetTransform(TS_VIEW, m3d::Identity());
  }

  // A pixel of the frame as read at the first call after a Reread.
  Rgb At(int x, int y) {
    if (frame_.empty()) {
      frame_ = dev->ReadFrame();
      frameWidth_ = dev->GetFrame().width;
    }
    const size_t i = (size_t(y) * frameWidth_ + x) * 3;
    return Rgb{frame_[i], frame_[i + 1], frame_[i + 2]};
  }
  void Reread() { frame_.clear(); }
  // Bytes of the frame as last read by At.
  size_t FrameBytes() const { return frame_.size(); }

  std::unique_ptr<Device> dev;

 private:
  static HeadlessGl* gl_;
  static std::string glError_;
  std::vector<std::unique_ptr<VertexBuffer>> buffers_;
  std::vector<std::unique_ptr<Texture>> textures_;
  std::vector<uint8_t> frame_;
  size_t frameWidth_ = 0;
};

inline ::testing::AssertionResult RgbNear(const Rgb& a, int r, int g, int b, int tol) {
  if (std::abs(a.r - r) <= tol && std::abs(a.g - g) <= tol && std::abs(a.b - b) <= tol) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "got " << a << ", expected (" << r << ", " << g << ", " << b << ") +-"
                                       << tol;
}
#define EXPECT_RGB_NEAR(actual, er, eg, eb, tol) EXPECT_TRUE(::devtest::RgbNear((actual), (er), (eg), (eb), (tol)))

}  // namespace devtest
