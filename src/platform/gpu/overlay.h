// Solid rectangles over the window's picture (a player's time bar). The window draws them at present
// time, after the device copied its frame into the window's framebuffer and before the swap, so that
// nothing of them reaches the device's frame: the show keeps that frame from one frame to the next and
// fades it, and anything drawn into it would leave traces in later frames. Scissored clears: no
// program, no vertices, nothing of the device's state touched.
#pragma once

#include <cstdint>
#include <vector>

namespace gpu {

struct OverlayRect {
  int x = 0, y = 0, width = 0, height = 0;  // window pixels, from the top left
  uint32_t rgb = 0;                         // 0xRRGGBB
};

// Fills the rectangles in order (a later one over an earlier one) on the window framebuffer (0) of
// this size, on the OpenGL context current on this thread; what lies outside the window is left
// out. Leaves the draw framebuffer binding, the scissor, the clear colour and the colour mask as it
// found them.
void DrawOverlay(const std::vector<OverlayRect>& rects, int windowWidth, int windowHeight);

}  // namespace gpu
