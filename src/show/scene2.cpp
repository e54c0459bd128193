// Scene 2: ring trail.
#include "show/scene2.h"

#include "assets/show_files.h"
#include "render/toolkit.h"
#include "show/show_math.h"
#include "show/show_state.h"

namespace scene2 {

// Draws one frame of a ring trail from the show clock. DrawScene2 turns local time into the
// shifted time u, and small functions of u give the view, the oscillation clock and the closing
// wash. The trail itself has memory: each DrawRingTrail call pushes six new values into
// ringHistory, so its look depends on how many frames were drawn as well as on the time. Rings
// further out read older entries, which makes them lag behind the inner ones.
bool PictureDrawn(int32_t u) { return 2000 < u && u < 12000; }

// The three pieces join without a jump: at u = 5000 the ramp has reached -0.01 * 3000 = -30, the
// value held from then on.
float ViewDriftX(int32_t u) {
  if (u < 2000) return 0.0f;
  if (u < 5000) return -0.01f * static_cast<float>(u - 2000);
  return -30.0f;
}

float ViewDepth(int32_t u) { return static_cast<float>(int64_t{show::Div(u, 400)} - 100); }

float ViewRoll(int32_t u) { return 0.000125f * static_cast<float>(u); }

// The division is whole, so p moves in steps: u = 1500 gives 93 + 420 = 513. Frames that fall
// within the same 16 ms push the same six values again.
float Clock(int32_t u) { return static_cast<float>(int64_t{show::Div(u, 16)} + 420); }

// The level is computed even when nothing is to be drawn and is negative before 12500, so the
// caller must test drawn first. At u = 13200 it is 700 / 7000 = 0.1.
float WashLevel(int32_t u, bool* drawn) {
  *drawn = u > 12500;
  // 0.00014285714 is 1/7000 in single precision.
  return static_cast<float>(int64_t{u} - 12500) * 0.00014285714f;
}

// Each value swings at its own rate, so the rings keep changing shape and place. The phases reach
// 90, 30 and 40 degrees either way, the centres 50, 50 and 150 units.
std::array<float, 6> NewHistoryValues(float p) {
  const float k = show::kRadiansPerDegree;
  std::array<float, 6> v{};
  v[kPhaseX] = 90.0f * show::Cos(1.0115859f * p * k);
  v[kPhaseY] = 30.0f * show::Cos(0.21648f * p * k);
  // This one runs in double: both of its constants are double-precision.
  v[kPhaseZ] = static_cast<float>(40.0 * std::cos(0.742456 * static_cast<double>(p) * 0.017453293));
  v[kCentreX] = 50.0f * show::Cos(0.8453f * p * k);
  v[kCentreY] = 50.0f * show::Sin(0.35f * p * k);
  v[kCentreZ] = 150.0f * show::Sin((0.435f * p + 90.0f) * k);
  return v;
}

// Ring 0 reads entry 10 with radius 5 and opacity 0.9; ring 8 reads entry 90 with radius 45 and
// opacity 0.1. Opacity and scale would both reach zero at a tenth ring.
Ring RingAt(int j) {
  const int n = j + 1;
  return {10 * n, 5.0f * static_cast<float>(n), 1.0f - 0.1f * static_cast<float>(n),
          0.02f - 0.002f * static_cast<float>(n)};
}

}  // namespace scene2

void DrawScene2(SceneContext& ctx, int32_t start) {
  Toolkit& tk = ctx.toolkit;
  const int32_t t = show::LocalTime(ctx.showTimeMs, start);
  const int32_t u = scene2::ShiftedTime(t);

  tk.UseLinearFiltering();
  tk.ClearFrame(0.65f);
  tk.UseAdditiveBlend();

  if (scene2::PictureDrawn(u)) {
    // The picture is drawn under a zero view, so it stays still while the rings drift and roll.
    tk.SetViewMatrix({.x = 0, .y = 0, .z = 0, .rx = 0, .ry = 0, .rz = 0});
    tk.DrawQuad({.slot = slots::kZorb2Picture, .x = 0, .y = 0, .z = 100, .rx = 0, .ry = 0, .rz = 0, .alpha = 1,
                 .scale = 0.25f, .r = 0.1f, .g = 0.1f, .b = 0.1f});
  }

  tk.SetViewMatrix({.x = scene2::ViewDriftX(u), .y = 0, .z = scene2::ViewDepth(u), .rx = 0, .ry = 0,
                    .rz = scene2::ViewRoll(u)});
  DrawRingTrail(tk, ctx.state.ringTrail, scene2::Clock(u));
  // Back to the zero view, or the wash quad would move and roll with the rings.
  tk.SetViewMatrix({.x = 0, .y = 0, .z = 0, .rx = 0, .ry = 0, .rz = 0});

  bool washDrawn = false;
  const float w = scene2::WashLevel(u, &washDrawn);
  if (washDrawn) {
    tk.UseAdditiveBlend();
    tk.DrawQuad({.slot = slots::kWhite, .x = 0, .y = 0, .z = 10, .rx = 0, .ry = 0, .rz = 0, .alpha = 1, .scale = 0.25f,
                 .r = w, .g = w, .b = w});
  }
}

void DrawRingTrail(Toolkit& tk, RingTrail& trail, float p) {
  auto& ringHistory = trail.ringHistory;
  // Shift every history by one frame: entries 1..201 take the previous 0..200; above 201 stay.
  for (auto& history : ringHistory) {
    // Runs from the top down so that each entry is read before it is overwritten; counting upwards
    // would smear entry 0 over the whole history.
    for (int i = 200; i >= 0; --i) history[static_cast<size_t>(i) + 1] = history[static_cast<size_t>(i)];
  }
  const std::array<float, 6> fresh = scene2::NewHistoryValues(p);
  // Entry 0 is replaced only after the shift has saved its old value in entry 1. The order of
  // fresh must match the History indices.
  for (size_t h = 0; h < fresh.size(); ++h) ringHistory[h][0] = fresh[h];

  const float k = show::kRadiansPerDegree;
  for (int j = 0; j < 9; ++j) {
    const scene2::Ring ring = scene2::RingAt(j);
    // Entry n holds the values of n calls ago. From a zeroed history, a ring stays centred on x =
    // y = 0 until the trail has been drawn more than n times.
    const size_t n = static_cast<size_t>(ring.entry);
    const float phaseX = ringHistory[scene2::kPhaseX][n];
    const float phaseY = ringHistory[scene2::kPhaseY][n];
    const float phaseZ = ringHistory[scene2::kPhaseZ][n];
    const float centreX = ringHistory[scene2::kCentreX][n];
    const float centreY = ringHistory[scene2::kCentreY][n];
    const float centreZ = ringHistory[scene2::kCentreZ][n];
    for (int step = 0; step < 10; ++step) {
      const float theta = static_cast<float>(36 * step);
      // Equal x and y phases give a circle seen from the front; the further they differ, the
      // flatter the ellipse, down to a line at 90 degrees.
      const float x = ring.radius * show::Cos((theta + phaseX) * k) + centreX;
      const float y = ring.radius * show::Sin((theta + phaseY) * k) + centreY;
      const float z = ring.radius * show::Cos((theta + phaseZ + 60.0f) * k) + centreZ + 200.0f;
      tk.DrawQuad({.slot = slots::kFlake, .x = x, .y = y, .z = z, .rx = 0, .ry = 0, .rz = 0, .alpha = ring.opacity,
                   .scale = ring.scale, .r = 0.5f, .g = 0.5f, .b = 0.5f});
      // The mirrored copies flip x and y but share z, so one frame draws 9 * 10 * 4 = 360 quads.
      tk.DrawQuad({.slot = slots::kFlake, .x = -x, .y = y, .z = z, .rx = 0, .ry = 0, .rz = 0, .alpha = ring.opacity,
                   .scale = ring.scale, .r = 0.5f, .g = 0.5f, .b = 0.5f});
      tk.DrawQuad({.slot = slots::kFlake, .x = -x, .y = -y, .z = z, .rx = 0, .ry = 0, .rz = 0, .alpha = ring.opacity,
                   .scale = ring.scale, .r = 0.5f, .g = 0.5f, .b = 0.5f});
      tk.DrawQuad({.slot = slots::kFlake, .x = x, .y = -y, .z = z, .rx = 0, .ry = 0, .rz = 0, .alpha = ring.opacity,
                   .scale = ring.scale, .r = 0.5f, .g = 0.5f, .b = 0.5f});
    }
  }
}
