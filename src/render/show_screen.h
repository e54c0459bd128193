// Where the show's screen lies in the device's frame. The scenes draw in the show's own 800x600
// screen pixels (pre-transformed rectangles, overlays, viewports); on a frame of another size the
// show's screen is the largest 4:3 rectangle that fits, centred, with black bars beside it (wider
// frames) or above and below it (taller ones), and those pixels are scaled into it. The 3D view keeps
// its field of view because its viewport keeps the 4:3 shape. On 800x600 every mapping is the identity.
#pragma once

#include <cstdint>

#include "platform/gpu/device.h"

namespace render {

inline constexpr int kShowWidth = 800;
inline constexpr int kShowHeight = 600;

struct ShowScreen {
  // The picture in frame pixels: its top-left corner and its size.
  uint32_t x = 0, y = 0;
  uint32_t width = kShowWidth, height = kShowHeight;

  // The screen on a frame of this size.
  static ShowScreen InFrame(uint32_t frameWidth, uint32_t frameHeight);

  // A point of show pixels in frame pixels (pre-transformed vertices).
  float FrameX(float showX) const { return static_cast<float>(x) + showX * static_cast<float>(width) / kShowWidth; }
  float FrameY(float showY) const { return static_cast<float>(y) + showY * static_cast<float>(height) / kShowHeight; }
  // Frame pixels per show pixel (1 on 800x600, 2 on 1600x1200): how much larger the picture is drawn.
  float Scale() const { return static_cast<float>(height) / kShowHeight; }
  // The whole number of times larger a picture made in show pixels (the font's glyphs) is made so that
  // it is never magnified: Scale() rounded up (1 up to 800x600).
  uint32_t GlyphScale() const { return (height + kShowHeight - 1) / kShowHeight; }
  // A rectangle of show pixels in whole frame pixels, its edges rounded to the nearest (viewports).
  gpu::Viewport FrameViewport(uint32_t showX, uint32_t showY, uint32_t showWidth, uint32_t showHeight) const;
};

}  // namespace render
