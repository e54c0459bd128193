// The application as the tests run it: DemoApp on the null device or on OpenGL in a headless context of
// its own, seen through a spy, on a virtual clock, with nothing started until the test asks; and the
// steps of the headless shot tests, which run the show through HeadlessShow as the program does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/demo_app.h"
#include "app/headless_run.h"
#include "platform/gpu/device.h"
#include "platform/gpu/egl_headless.h"
#include "show/scene_context.h"
#include "show/timeline.h"
#include "support/spy_device.h"

namespace testapp {

enum class On { kNullDevice, kOpenGl };

class AppFixture {
 public:
  // False with the reason in *why when no headless OpenGL 3.3 context can be made here.
  bool Open(const std::string& dataDir, On on, std::string* why) {
    if (on == On::kOpenGl) {
      gl_ = std::make_unique<HeadlessGl>();
      if (!gl_->Create(why)) return false;
      inner_ = gpu::CreateGlDevice(gpu::PresentSink{}, why);
      if (!inner_) return false;
    } else {
      inner_ = gpu::CreateNullDevice();
    }
    spy_ = std::make_unique<testsupport::SpyDevice>(*inner_);
    ShowEnvironment env;
    env.dataDir = dataDir;
    app_ = std::make_unique<DemoApp>(*spy_, clock_, env);
    return true;
  }
  ~AppFixture() {
    app_.reset();
    spy_.reset();
    inner_.reset();
    gl_.reset();
  }

  DemoApp& App() { return *app_; }
  testsupport::SpyDevice& Spy() { return *spy_; }
  VirtualClock& Clock() { return clock_; }
  // Draws recorded since the last call (null device only).
  std::vector<gpu::DrawRecord> Draws() { return inner_->TakeDrawRecords(); }
  // The frame as it stands: 800x600 RGB, top row first (OpenGL only).
  std::vector<uint8_t> Frame() { return inner_->ReadFrame(); }

 private:
  std::unique_ptr<HeadlessGl> gl_;
  std::unique_ptr<gpu::Device> inner_;
  std::unique_ptr<testsupport::SpyDevice> spy_;
  VirtualClock clock_;
  std::unique_ptr<DemoApp> app_;
};

// Opens `show` at 60 frames a second on `dataDir`. False with the reason in `error`.
inline bool OpenShots(HeadlessShow& show, const std::string& dataDir, std::string* error) {
  ShowEnvironment env;
  env.dataDir = dataDir;
  return show.Open(env, 60, error);
}

// What a scene drawn alone lies on: the show's own previous frame, or that frame cleared to black with the
// view reset to the origin.
enum class Backdrop { kShowFrame, kBlack };

// The frame of scene n (1..10) alone at show time `ms`, after the show's own frame at ms - 1 has left its
// state.
inline std::vector<uint8_t> SceneAlone(HeadlessShow& show, int scene, int32_t ms, Backdrop backdrop) {
  show.RenderFrameAt(ms - 1);
  DemoApp& app = show.App();
  Toolkit& tk = app.Tools();
  gpu::Device& device = show.Device();
  device.BeginScene();
  if (backdrop == Backdrop::kBlack) tk.ClearFrame(0);
  tk.SetProjection(60);
  if (backdrop == Backdrop::kBlack) tk.SetViewMatrix({.x = 0, .y = 0, .z = 0, .rx = 0, .ry = 0, .rz = 0});
  const timeline::SceneWindow& row = timeline::Row(scene);
  SceneContext ctx{tk, app.Assets(), app.Path(), app.TheShow().State(), ms};
  row.draw(ctx, row.start);
  device.EndScene();
  return device.ReadFrame();
}

}  // namespace testapp
