// The toolkit on the OpenGL device in a headless context (llvmpipe), with the start-up states the show
// relies on (depth test, lighting, white ambient light) and its device objects, for pixel tests of the
// drawing toolkit and of what the asset store loads.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "assets/asset_store.h"
#include "platform/gpu/device.h"
#include "platform/gpu/egl_headless.h"
#include "render/toolkit.h"

namespace toolkit_show {

struct Rgb {
  int r, g, b;
};

inline std::ostream& operator<<(std::ostream& o, const Rgb& c) {
  return o << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class GlToolkit {
 public:
  // False (with the reason in *why) when no headless OpenGL 3.3 context can be made here.
  bool Open(std::string* why, std::string dataDir = ".") {
    gl_ = std::make_unique<HeadlessGl>();
    if (!gl_->Create(why)) return false;
    device_ = gpu::CreateGlDevice(gpu::PresentSink{}, why);
    if (!device_) return false;
    assets_ = std::make_unique<AssetStore>(*device_, std::move(dataDir));
    toolkit_ = std::make_unique<Toolkit>(*device_, *assets_);
    device_->SetRenderState(gpu::RS_ZENABLE, gpu::ZB_TRUE);
    device_->SetRenderState(gpu::RS_LIGHTING, 1);
    device_->SetRenderState(gpu::RS_AMBIENT, 0xFFFFFFFFu);
    toolkit_->CreateDeviceObjects();
    toolkit_->SetProjection(60);
    toolkit_->SetViewMatrix({.x = 0, .y = 0, .z = 0, .rx = 0, .ry = 0, .rz = 0});
    return true;
  }
  ~GlToolkit() {
    toolkit_.reset();
    assets_.reset();
    device_.reset();
    gl_.reset();
  }

  Toolkit& toolkit() { return *toolkit_; }
  AssetStore& assets() { return *assets_; }
  gpu::Device& device() { return *device_; }

  // A one-texel picture of the given colour in a texture slot.
  void SolidTexture(int slot, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255, bool hasAlpha = false) {
    const uint8_t texel[4] = {r, g, b, a};
    std::unique_ptr<gpu::Texture> texture;
    device_->CreateTextureFromPixels({texel}, 1, 1, hasAlpha, &texture);
    assets_->PutTexture(slot, std::move(texture));
  }

  void Capture() { frame_ = device_->ReadFrame(); }
  Rgb At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * gpu::kFrameWidth + x) * 3;
    return {frame_[i], frame_[i + 1], frame_[i + 2]};
  }
  const std::vector<uint8_t>& frame() const { return frame_; }

 private:
  std::unique_ptr<HeadlessGl> gl_;
  std::unique_ptr<gpu::Device> device_;
  std::unique_ptr<AssetStore> assets_;
  std::unique_ptr<Toolkit> toolkit_;
  std::vector<uint8_t> frame_;
};

// The fixture of the toolkit's pixel tests: the toolkit on OpenGL, opened on DataDir() before each test
// (a context that cannot be made fails the test).
class GlToolkitTest : public ::testing::Test {
 protected:
  virtual std::string DataDir() const { return "."; }
  void SetUp() override {
    std::string why;
    ASSERT_TRUE(gl.Open(&why, DataDir())) << why;
  }

  GlToolkit gl;
};

inline ::testing::AssertionResult Near(const Rgb& got, const Rgb& want, int tolerance = 3) {
  if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
      std::abs(got.b - want.b) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << got << ", want " << want;
}

}  // namespace toolkit_show
