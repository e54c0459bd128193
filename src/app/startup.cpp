// Start-up, the frame and shut-down. The platform layer creates the window and the device; the show then
// sets the three states it relies on, builds its device objects, loads everything and starts the music.
#include "app/demo_app.h"

int32_t DemoApp::InitDevice() {
  for (const gpu::HRESULT hr : {device_.SetRenderState(gpu::RS_ZENABLE, gpu::ZB_TRUE),
                                device_.SetRenderState(gpu::RS_LIGHTING, 1),
                                device_.SetRenderState(gpu::RS_AMBIENT, 0xFFFFFFFFu)}) {
    if (hr < 0) return hr;
  }
  return gpu::S_OK;
}

int32_t DemoApp::InitShow() {
  // The asset store exists from construction with every slot empty.
  if (!CreateDeviceObjects()) return gpu::E_FAIL;
  LoadShow();
  assets_.LogError();
  assets_.ReportLoadProblems(soundtrackFound_);
  toolkit_.SetLighting(true);
  return 0;
}

bool DemoApp::CreateDeviceObjects() {
  const bool made = toolkit_.CreateDeviceObjects();
  show_.CreateSceneState();
  // The hidden cursor's move to the top-left corner belongs to the window layer.
  return made;
}

void DemoApp::RenderFrame(int32_t showTimeMs) {
  device_.BeginScene();
  // Every scene of the frame sees the same show time.
  if (show_.RenderShow(showTimeMs)) quitRequested_ = true;
  device_.EndScene();
  device_.Present();
}

void DemoApp::Shutdown() {
  // The device itself belongs to the platform layer and goes with it; nothing else needs releasing
  // before the process ends, but drop the GPU objects while the device is still alive.
  assets_.Release();
  toolkit_.ReleaseDeviceObjects();
}
