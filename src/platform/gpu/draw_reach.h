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
// them grows by two pixels (pixel centres, the offsets of sample layers, rounding). A large area is
// worked out again with the texture's bands of rows (texel_bounds.h), into strips of screen rows.
#pragma once

#include <cstdint>

#include "platform/gpu/backend.h"
#include "platform/gpu/device_state.h"
#include "platform/gpu/gl_programs.h"

namespace gpu {

enum class Reach : uint8_t {
  kAnywhere,  // the draw may change any pixel it covers (or we cannot tell)
  kInside,    // only pixels inside the rectangles
  kNowhere,   // no pixel: it samples zeros only
};

constexpr uint32_t kMaxReachRects = 16;

// Disjoint rectangles of the frame, inside the viewport.
struct ReachRects {
  uint32_t count = 0;
  PixelRect rects[kMaxReachRects];
};

// Whether a draw with this state, shaded with `key`, of this texture can be narrowed at all: the cheap
// part of ReachOfDraw, before the work of finding out which levels the draw reads.
bool MayNarrow(const DeviceState& s, const ProgramKey& key, const TextureBase& tex);

// `key`: the program the draw is shaded with; `levelsRead`: the sampler reads levels 0 to levelsRead - 1
// at most. For kInside, `out` receives the rectangles: one around the whole area, or for a large area,
// strips of rows each narrowed to the columns the area reaches in it (drawn one by one, every pixel in
// at most one of them).
Reach ReachOfDraw(const DrawCall& call, const DeviceState& s, const ProgramKey& key, const TextureBase& tex,
                  uint32_t levelsRead, ReachRects* out);

}  // namespace gpu
