// Shared steps of the headless shot tests of the scenes: opening the show without sound, and drawing one
// scene alone at a show time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/headless_run.h"

namespace shots {

// Opens `show` at 60 frames a second on `dataDir`, without sound. False with the reason in `error`.
inline bool OpenSilent(HeadlessShow& show, const std::string& dataDir, std::string* error) {
  ShowEnvironment env;
  env.dataDir = dataDir;
  return show.Open(env, 60, error);
}

// What a scene drawn alone lies on: the show's own previous frame, or that frame cleared to black with the
// view reset to the origin.
enum class Backdrop { kShowFrame, kBlack };

// The frame of one scene alone at show time `ms`, after the show's own frame at ms - 1 has left its state.
inline std::vector<uint8_t> SceneAlone(HeadlessShow& show, void (DemoApp::*draw)(int32_t), int32_t start,
                                       int32_t ms, Backdrop backdrop) {
  show.RenderFrameAt(ms - 1);
  DemoApp& app = show.App();
  gpu::Device& device = show.Device();
  device.BeginScene();
  if (backdrop == Backdrop::kBlack) app.ClearFrame(0);
  app.showTimeMs = ms;
  app.SetProjection(60);
  if (backdrop == Backdrop::kBlack) app.SetViewMatrix(0, 0, 0, 0, 0, 0);
  (app.*draw)(start);
  device.EndScene();
  return device.ReadFrame();
}

}  // namespace shots
