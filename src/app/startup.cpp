// Start-up and the frame. The platform layer creates the window and the device; the show then sets the
// three states it relies on, builds its device objects, loads everything and starts the music.
#include "app/demo_app.h"
#include "render/text_font.h"

int32_t DemoApp::InitDevice() {
  device.SetRenderState(gpu::RS_ZENABLE, gpu::ZB_TRUE);
  device.SetRenderState(gpu::RS_LIGHTING, 1);
  device.SetRenderState(gpu::RS_AMBIENT, 0xFFFFFFFFu);
  return 0;
}

int32_t DemoApp::InitShow() {
  // The asset store exists from construction with every slot empty.
  CreateDeviceObjects();
  LoadShow();
  assets.LogError();
  assets.ReportLoadProblems(soundtrackFound);
  device.SetRenderState(gpu::RS_LIGHTING, 1);
  return 0;
}

void DemoApp::RenderFrame() {
  device.BeginScene();
  RenderShow();
  device.EndScene();
  device.Present();
}

void DemoApp::Shutdown() {
  // The device itself belongs to the platform layer and goes with it; nothing else needs releasing
  // before the process ends, but drop the GPU objects while the device is still alive.
  assets.Release();
  font.reset();
  batchVertexBuffer.reset();
  quadVertexBuffer.reset();
  screenQuadBuffer.reset();
}
