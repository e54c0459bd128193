// RenderShow: one frame of the show, picked by the show clock.
#include "show/show.h"

#include "assets/show_files.h"
#include "render/toolkit.h"
#include "show/timeline.h"

Show::Show(Toolkit& toolkit, const AssetStore& assets, const CameraPath& cameraPath)
    : toolkit_(toolkit), assets_(assets), cameraPath_(cameraPath) {}

void Show::CreateSceneState() {
  state_.flakes.CreateRandomPoints();
  state_.tuning = StartupTuning();
}

void Show::SpawnLoadingParticles() {
  // Particles 0..19999 over the square -1000..1000 in x and z at height 1000, floor 0, size 1.5,
  // falling 0.02 per step.
  state_.rain.SpawnParticles(0, 20000, 0, 1000, 0, 1000, 1000, 0, 1.5f, 0.02f);
}

Show::Checkpoint Show::SaveCheckpoint(const Checkpoint* previous) const {
  Checkpoint cp;
  cp.flakes = state_.flakes.CopyTable(previous != nullptr ? &previous->flakes : nullptr);
  cp.ringTrail = state_.ringTrail;
  cp.carExplosion = state_.carExplosion;
  cp.rain = state_.rain.CopyTable(previous != nullptr ? &previous->rain : nullptr);
  cp.tuning = state_.tuning;
  cp.cameraPosition = state_.cameraPosition;
  return cp;
}

void Show::RestoreCheckpoint(const Checkpoint& cp) {
  state_.flakes.RestoreTable(cp.flakes);
  state_.ringTrail = cp.ringTrail;
  state_.carExplosion = cp.carExplosion;
  state_.rain.RestoreTable(cp.rain);
  state_.tuning = cp.tuning;
  state_.cameraPosition = cp.cameraPosition;
}

bool Show::RenderShow(int32_t showTimeMs) {
  Toolkit& tk = toolkit_;
  tk.SetProjection(60.0f);

  // Every scene whose window holds the clock, in table order; a negative clock matches none.
  SceneContext ctx{toolkit_, assets_, cameraPath_, state_, showTimeMs};
  const timeline::SceneCalls calls = timeline::ScenesAt(showTimeMs);
  for (int n = 0; n < calls.count; ++n) {
    const timeline::SceneWindow& row = *calls.rows[static_cast<size_t>(n)];
    row.draw(ctx, row.start);
  }

  // The frame at the end time is still completed and presented; the loop ends on its next pass.
  const bool ended = showTimeMs >= timeline::kShowEndMs;

  // What the next frame's scenes and the overlay expect to find.
  tk.UseAlphaBlend();
  tk.SetDepthTest(false);
  tk.SetViewMatrix({.x = 0, .y = 0, .z = 0, .rx = 0, .ry = 0, .rz = 0});
  tk.DisableTextureTransform();

  bool overlayDrawn = false;
  const float s = timeline::OverlayScale(showTimeMs, &overlayDrawn);
  if (overlayDrawn) {
    tk.DrawQuadXY({.slot = slots::kLetterbox, .x = 0, .y = 0, .z = 100, .rx = TuningTilt(state_.tuning), .ry = 0,
                   .rz = 0, .alpha = 1.0f, .scaleY = s, .scaleX = s, .r = 1, .g = 1, .b = 1});
  }
  return ended;
}
