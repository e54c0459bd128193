// The player's bar over the picture: a thin time bar along the bottom of the window, filled up to the
// show time, with the scene's number before it in block digits, two upright strokes while paused, and
// the looped scene's stretch marked across the bar. Built as solid rectangles in window pixels, which
// the window draws over the picture at each present (platform/gpu/overlay.h): never in the device's
// frame.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gpu/overlay.h"

struct TimeBarView {
  int32_t showTimeMs = 0;
  int scene = 1;  // 1..10
  bool paused = false;
  bool looping = false;
  int32_t loopStartMs = 0, loopEndMs = 0;  // the looped scene's window
};

namespace time_bar {
inline constexpr uint32_t kPanel = 0x101010;  // the dark backing of the whole bar
inline constexpr uint32_t kTrack = 0x505050;  // the bar still to play
inline constexpr uint32_t kFill = 0xF0F0F0;   // the bar played, the digits and the pause strokes
inline constexpr uint32_t kLoop = 0xE0A020;   // the looped stretch, above and below the bar
}  // namespace time_bar

// The rectangles for a window of this size, in drawing order. In a window too small for all of it, what
// does not fit lies outside (DrawOverlay leaves it out).
std::vector<gpu::OverlayRect> TimeBarRects(const TimeBarView& view, int windowWidth, int windowHeight);
