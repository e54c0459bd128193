// Whether a draw magnifies stage 0's texture everywhere it can touch, by a clear margin.
//
// Under magnification a sampler whose minifying and magnifying filters agree reads level 0 with that
// filter whatever its mip filter says, so the GL backend can skip the level-of-detail work for such a
// draw. The check is conservative: true only when every triangle of the draw, clipped to the viewport
// grown by the two pixels a pixel quad reads (what lies behind the eye is clipped away with it), steps
// less than 0.85 texel per pixel along x and along y. Draws of meshes, of more than 64 vertices or
// without texture coordinates are never called magnified.
#pragma once

#include "platform/gpu/backend.h"
#include "platform/gpu/device_state.h"
#include "platform/gpu/gl_programs.h"

namespace gpu {

bool DrawMagnifiesTexture(const DrawCall& call, const DeviceState& s, const ProgramKey& key, const TextureBase& tex);

// The highest level of detail the rasteriser can compute anywhere on the draw (log2 of the texel step
// per pixel, level 0's texels), by the same bound: infinity when it cannot be bounded (a draw that is
// not examined, or that reaches the eye), minus infinity when nothing of it can be seen.
double MaxLevelOfDetail(const DrawCall& call, const DeviceState& s, const ProgramKey& key, const TextureBase& tex);

}  // namespace gpu
