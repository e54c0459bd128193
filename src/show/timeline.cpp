// RenderShow: one frame of the show, picked by the show clock.
#include "show/timeline.h"

#include <iterator>

#include "app/demo_app.h"
#include "show/show_math.h"

namespace timeline {

SceneCalls ScenesAt(int32_t showTimeMs) {
  SceneCalls calls;
  for (const SceneWindow& row : kScenes) {
    if (InWindow(row, showTimeMs)) calls.rows[static_cast<size_t>(calls.count++)] = &row;
  }
  return calls;
}

float OverlayScale(int32_t showTimeMs, bool* drawn) {
  *drawn = showTimeMs > kOverlayStartMs;
  if (!*drawn) return 0.0f;
  // Shrinks from 0.34 just after 31000 ms to 0.24 at 33000 ms, then stays.
  if (showTimeMs < 33000) return 0.1f - static_cast<float>(showTimeMs - kOverlayStartMs) * 0.00005f + 0.24f;
  return 0.24f;
}

}  // namespace timeline

namespace {

using SceneOperation = void (DemoApp::*)(int32_t);

constexpr SceneOperation kSceneOperations[] = {
    &DemoApp::DrawScene1, &DemoApp::DrawScene2, &DemoApp::DrawScene3, &DemoApp::DrawScene4, &DemoApp::DrawScene5,
    &DemoApp::DrawScene6, &DemoApp::DrawScene7, &DemoApp::DrawScene8, &DemoApp::DrawScene9, &DemoApp::DrawScene10,
};
static_assert(std::size(kSceneOperations) == timeline::kScenes.size());

}  // namespace

void DemoApp::RenderShow() {
  SetProjection(60.0f);
  showTimeMs = clock.GetShowTime();

  // Every scene whose window holds the clock, in table order; a negative clock matches none.
  const timeline::SceneCalls calls = timeline::ScenesAt(showTimeMs);
  for (int n = 0; n < calls.count; ++n) {
    const timeline::SceneWindow& row = *calls.rows[static_cast<size_t>(n)];
    (this->*kSceneOperations[row.scene - 1])(row.start);
  }

  // The frame at the end time is still completed and presented; the loop ends on its next pass.
  if (showTimeMs >= kShowEndMs) PostQuit();

  // What the next frame's scenes and the overlay expect to find.
  UseAlphaBlend();
  SetDepthTest(false);
  SetViewMatrix(0, 0, 0, 0, 0, 0);
  device.SetTextureStageState(0, gpu::TSS_TEXTURETRANSFORMFLAGS, gpu::TTFF_DISABLE);

  bool overlayDrawn = false;
  const float s = timeline::OverlayScale(showTimeMs, &overlayDrawn);
  if (overlayDrawn) {
    const float tilt = static_cast<float>(tuning[1]) * show::kRadiansPerDegree;
    DrawQuadXY(timeline::kOverlaySlot, 0, 0, 100, tilt, 0, 0, 1.0f, s, s, 1, 1, 1);
  }
}
