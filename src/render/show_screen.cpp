/*
 * Fits the 4:3 show screen centred into a frame, then maps viewports given in show pixels through
 * that rectangle to whole frame pixels.
 */
#include "render/show_screen.h"

#include <cmath>

namespace render {

ShowScreen ShowScreen::InFrame(uint32_t frameWidth, uint32_t frameHeight) {
  ShowScreen s;
  const uint64_t w = frameWidth, h = frameHeight;
  // Cross-multiplied in 64 bits, so the ratios compare exactly. For 1920x1080, 1152000 > 864000:
  // the width becomes 1440 and x 240.
  if (w * kShowHeight > h * kShowWidth) {  // wider than 4:3: bars left and right
    s.height = frameHeight;
    s.width = static_cast<uint32_t>((h * kShowWidth + kShowHeight / 2) / kShowHeight);
  } else {  // taller (or exactly 4:3): bars above and below
    s.width = frameWidth;
    s.height = static_cast<uint32_t>((w * kShowHeight + kShowWidth / 2) / kShowWidth);
  }
  s.width = s.width == 0 ? 1 : s.width;
  s.height = s.height == 0 ? 1 : s.height;
  s.x = (frameWidth - s.width) / 2;
  s.y = (frameHeight - s.height) / 2;
  return s;
}

gpu::Viewport ShowScreen::FrameViewport(uint32_t showX, uint32_t showY, uint32_t showWidth,
                                        uint32_t showHeight) const {
  auto edgeX = [&](uint32_t v) { return static_cast<uint32_t>(std::lround(FrameX(static_cast<float>(v)))); };
  auto edgeY = [&](uint32_t v) { return static_cast<uint32_t>(std::lround(FrameY(static_cast<float>(v)))); };
  gpu::Viewport vp;
  vp.X = edgeX(showX);
  vp.Y = edgeY(showY);
  // Sizes are differences of rounded edges, so viewports that touch in show pixels still touch in
  // the frame, without gap or overlap.
  vp.Width = edgeX(showX + showWidth) - vp.X;
  vp.Height = edgeY(showY + showHeight) - vp.Y;
  vp.MinZ = 0.0f;
  vp.MaxZ = 1.0f;
  return vp;
}

}  // namespace render
