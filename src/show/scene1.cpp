// Scene 1: wireframe tube and logos.
#include "show/scene1.h"

#include <algorithm>

#include "assets/show_files.h"
#include "platform/math/crt_random.h"
#include "render/toolkit.h"
#include "show/show_math.h"
#include "show/show_state.h"

namespace scene1 {

// The pieces meet at their borders: 0.000025 * 2000 = 0.05, held until 8000, then rising twice as
// fast, so t = 10000 gives 0.15.
float TubeTint(int32_t t) {
  const int64_t T = t;
  if (T < 2000) return 0.000025f * static_cast<float>(T);
  if (T < 8000) return 0.05f;
  return 0.05f + 0.00005f * static_cast<float>(T - 8000);
}

float FirstLogoLevel(int32_t t) {
  const int64_t T = t;
  if (T < 2000) return 0.00005f * static_cast<float>(T);
  if (T < 8000) return 0.1f;
  return 0.1f - 0.00005f * static_cast<float>(T - 8000);
}

// Starts 1000 ms after the first logo, reaches 0.1 at t = 5000, and shares its fade, which arrives
// at 0 at t = 10000.
float SecondLogoLevel(int32_t t) {
  const int64_t T = t;
  if (T < 3000) return 0.0f;
  if (T < 5000) return 0.00005f * static_cast<float>(T - 3000);
  if (T < 8000) return 0.1f;
  return 0.1f - 0.00005f * static_cast<float>(T - 8000);
}

// Widening before the addition keeps t + 4700 from overflowing int32_t.
float TubeSwing(int32_t t) { return show::Sin(static_cast<float>(int64_t{t} + 4700) * 0.0002f); }

float TubeRoll(int32_t t) { return 0.001f * static_cast<float>(t); }

bool FlakesDrawn(int32_t t) { return t > 8000; }

float FlakeSpeed(int32_t t) {
  // 0.0033333334 is 1/300 in single precision.
  return static_cast<float>(int64_t{t} - 8000) * 0.0033333334f;
}

float FlakeGain(int32_t t) { return static_cast<float>(int64_t{t} - 8500) * 0.01f; }

// The first logo recedes from depth 20 while the second approaches from 220; at t = 5000, c is 100
// and both stand at 120.
LogoDepths LogoDepthsAt(int32_t t) {
  const float c = 0.02f * static_cast<float>(t);  // computed once, shared by both logos
  return {c + 20.0f, (200.0f - c) + 20.0f};
}

bool StepFlake(RandomPoint& flake, float speed) {
  bool reseeded = false;
  // The negated comparison also reseeds a NaN. It tests the z left by the previous step, so a
  // flake may end a call below -2 and is replaced on the next one.
  if (!(flake.z >= -2.0f)) {
    const int r1 = m3d::Rand();
    const int r2 = m3d::Rand();
    flake.x = static_cast<float>(r1 % 80 - 40);
    flake.y = static_cast<float>(r2 % 80 - 40);
    flake.z = 150.0f;
    reseeded = true;
  }
  // A reseeded flake moves in the same call, so it leaves at 150 - speed.
  flake.z = flake.z - speed;
  return reseeded;
}

// With d as the flake's z, opacity grows as z falls: 0.3 of the gain at d = 100, the full gain at
// d = 0.
float FlakeOpacity(float gain, float d) { return gain * (1.0f - 0.007f * d); }

}  // namespace scene1

// Draws x, y, z in that order for each point, which fixes how the shared random sequence is
// consumed. z spans -10 to 139, so points starting below -2 are reseeded on their first step.
void Flakes::CreateRandomPoints() {
  randomPoints.assign(kRandomPoints, RandomPoint{});
  for (RandomPoint& p : randomPoints) {
    p.x = static_cast<float>(m3d::Rand() % 100 - 50);
    p.y = static_cast<float>(m3d::Rand() % 100 - 50);
    p.z = static_cast<float>(m3d::Rand() % 150 - 10);
  }
}

mem::PagedCopy Flakes::CopyTable(const mem::PagedCopy* previous) const {
  return mem::PagedCopy::Of(reinterpret_cast<const uint8_t*>(randomPoints.data()),
                            randomPoints.size() * sizeof(RandomPoint), previous);
}

void Flakes::RestoreTable(const mem::PagedCopy& copy) {
  // The byte count sets the record count, so the table must be resized before the write; an empty
  // copy leaves an empty table.
  randomPoints.resize(copy.Size() / sizeof(RandomPoint));
  copy.WriteTo(reinterpret_cast<uint8_t*>(randomPoints.data()), randomPoints.size() * sizeof(RandomPoint));
}

void DrawScene1(SceneContext& ctx, int32_t start) {
  Toolkit& tk = ctx.toolkit;
  const int32_t t = show::LocalTime(ctx.showTimeMs, start);

  tk.UseLinearFiltering();
  tk.ClearFrame(0.65f);
  tk.UseAdditiveBlend();

  const float f = scene1::TubeTint(t);
  tk.SetMaterialColor(0, f, f);
  tk.SetWireframe(true);
  const float s = scene1::TubeSwing(t);
  const float roll = scene1::TubeRoll(t);
  tk.SetWorldMatrix({.x = 0, .y = 0, .z = 50, .rx = 0, .ry = -s, .rz = roll});
  tk.DrawMeshSubset(slots::kTubeMesh, 0);
  // Same place and roll as the first tube but the opposite swing, so the two wireframes cross and
  // add up.
  tk.SetWorldMatrix({.x = 0, .y = 0, .z = 50, .rx = 0, .ry = s, .rz = roll});
  tk.DrawMeshSubset(slots::kTubeMesh, 0);
  tk.SetWireframe(false);

  if (scene1::FlakesDrawn(t)) {
    DrawFlakeFlight(tk, ctx.state.flakes, 25, scene1::FlakeSpeed(t), scene1::FlakeGain(t), 2.0f);
  }

  // Set after the tubes and flakes, which are drawn under the view already in force.
  tk.SetViewMatrix({.x = 0, .y = 0, .z = 0, .rx = 0, .ry = 0, .rz = 0});
  const scene1::LogoDepths z = scene1::LogoDepthsAt(t);
  const float m = scene1::FirstLogoLevel(t);
  const float l = scene1::SecondLogoLevel(t);
  tk.DrawQuad({.slot = slots::kFirstLogo, .x = 0, .y = 0, .z = z.first, .rx = 0, .ry = 0, .rz = 0, .alpha = 1,
               .scale = 0.25f, .r = m, .g = m, .b = m});
  tk.DrawQuad({.slot = slots::kSecondLogo, .x = 0, .y = 0, .z = z.second, .rx = 0, .ry = 0, .rz = 0, .alpha = 1,
               .scale = 0.25f, .r = l, .g = l, .b = l});
}

// Each call advances the flakes by speed once before drawing them, so their motion depends on the
// number of frames as well as on time. Depth is 150 - z: a fresh flake starts near 0 and recedes.
void DrawFlakeFlight(Toolkit& tk, Flakes& flakes, uint32_t count, float speed, float gain, float size) {
  if (count == 0) return;
  const float q = size * 0.002f;
  // The flight's state is the first `count` records of the shared random table.
  const size_t n = std::min<size_t>(count, flakes.randomPoints.size());
  for (size_t i = 0; i < n; ++i) {
    RandomPoint& flake = flakes.randomPoints[i];
    scene1::StepFlake(flake, speed);
    tk.DrawQuad({.slot = slots::kFlake, .x = flake.x, .y = flake.y, .z = 150.0f - flake.z, .rx = 0, .ry = 0, .rz = 0,
                 .alpha = scene1::FlakeOpacity(gain, flake.z), .scale = q, .r = 0.5f, .g = 0.5f, .b = 0.5f});
  }
}
