// The part of the frame a draw can change, for a draw whose texture is zero over part of its area.
//
// A blended draw whose fragments take their colour (or alpha) from the texel multiplied by something,
// with nothing added after the texture (fog only if its colour is black), that writes no depth, leaves
// a pixel exactly as it was wherever it samples only zero texels: adding black adds nothing, and an
// alpha of zero keeps the whole of the frame's colour. Only the screen area where the texture's
// non-zero texels (texel_bounds.h) can be sampled can change. The executor draws the same geometry
// under a scissor rectangle around that area, so every pixel it draws is interpolated and shaded as
// before and every pixel it skips would have been left as it was.
//
// The area is worked out per triangle: the triangle, in homogeneous window coordinates, is clipped to
// the texture coordinates where a non-zero texel can be read (a texel of margin for the filter's
// neighbour and for rounding; every repeat of a wrapped texture the triangle covers; every level the
// sampler may read) and to the viewport, and the clipped corners are projected; the rectangle around
// them grows by two pixels (pixel centres, the offsets of sample layers, rounding).
#pragma once

#include <cstdint>

#include "platform/gpu/backend.h"
#include "platform/gpu/device_state.h"
#include "platform/gpu/gl_programs.h"

namespace gpu {

enum class Reach : uint8_t {
  kAnywhere,  // the draw may change any pixel it covers (or we cannot tell)
  kInside,    // only pixels inside the rectangle
  kNowhere,   // no pixel: it samples zeros only
};

// `key`: the program the draw is shaded with; `levelsRead`: the sampler reads levels 0 to levelsRead - 1
// at most. For kInside, `rect` receives the rectangle (inside the viewport, smaller than it).
Reach ReachOfDraw(const DrawCall& call, const DeviceState& s, const ProgramKey& key, const TextureBase& tex,
                  uint32_t levelsRead, PixelRect* rect);

}  // namespace gpu
