// Additive quads folded into one pass.
//
// A draw that adds one textured quad to the frame (blend ONE, ONE, add; no depth test; one colour for
// the whole quad; nothing clipped away in depth) is a layer: per pixel, where the pixel falls on the
// quad (s, t in 0..1) and the texel there, times the quad's colour. A run of such draws over one
// texture can then be shaded by one pass over the viewport that sums the layers instead of one pass
// per quad: the GL backend does that. Each layer's colour is rounded to 8 bits before it is summed, as
// the frame rounds it after each separate pass, and saturating sums of non-negative values equal one
// saturated sum, so the result is the separate passes' except where a texel coordinate worked out per
// pixel reads a filtered texel one rounding step away from the rasteriser's interpolated one, and on
// pixels whose centre lies exactly on a quad's edge.
#pragma once

#include "platform/gpu/backend.h"
#include "platform/gpu/device_state.h"
#include "platform/gpu/gl_programs.h"

namespace gpu {

struct FoldLayer {
  // Screen point (x, y, 1), pixel centres on integers -> (s q, t q, q), q > 0 on the quad's plane in
  // front of the eye. Rows first.
  float toQuad[9];
  // Texture coordinates at (s, t): origin + s * alongS + t * alongT (the texture transform included).
  float texOrigin[2], texAlongS[2], texAlongT[2];
  float colour[3];
  // The quad's screen bounds, in pixels.
  float left, top, right, bottom;
};

// Whether `call` under `s` draws a layer as above (into a frame of one sample layer); then fills `layer`
// and `key`, the program the draw would use. Quads that would be culled, cut by the near or far plane or
// that have no area are not layers.
bool MakeFoldLayer(const DrawCall& call, const DeviceState& s, FoldLayer* layer, ProgramKey* key);

}  // namespace gpu
