// The triangles of a small textured draw as the rasteriser sees them, for the checks that look at a
// draw's geometry before it goes out (magnification.h, draw_reach.h).
//
// Each vertex is kept in homogeneous window coordinates (X, Y, W) = (x w, y w, w), x and y in frame
// pixels, with its texture coordinates (s, t) after the texture transform, scaled by a size the caller
// picks (texels, or 1 for the coordinates themselves). Every quantity the rasteriser interpolates
// across a triangle is an affine function of the triangle's points in these terms, so a triangle can
// be clipped against any affine condition on them and keep its exact interpolation.
#pragma once

#include <cstdint>

#include "platform/gpu/backend.h"
#include "platform/gpu/device_state.h"

namespace gpu {

struct HomVertex {
  double X, Y, W, s, t;
};

// Draws of more vertices (meshes are never examined) are not looked at.
constexpr uint32_t kMaxExaminedVertices = 64;
// The most corners a triangle clipped by a handful of conditions can have.
constexpr int kMaxPolygon = 16;

// The call's vertices as HomVertex, `texScaleS`/`texScaleT` multiplying the texture coordinates (of
// set 0, through the texture transform when `texMatrix`). False when the draw is not one that can be
// examined: a mesh, more than kMaxExaminedVertices vertices, no triangles, no texture coordinates,
// vertices past the end of the buffer or a value that is not finite.
bool ExamineVertices(const DrawCall& call, const DeviceState& s, bool texMatrix, double texScaleS, double texScaleT,
                     HomVertex* out);

// Calls `fn(a, b, c)` for each triangle of `count` vertices of a list, strip or fan, in order, until it
// returns false; false then.
template <class Fn>
bool ForEachTriangle(PrimitiveType type, const HomVertex* v, uint32_t count, Fn fn) {
  if (type == PT_TRIANGLELIST) {
    for (uint32_t i = 0; i + 2 < count; i += 3) {
      if (!fn(v[i], v[i + 1], v[i + 2])) return false;
    }
  } else if (type == PT_TRIANGLESTRIP) {
    for (uint32_t i = 0; i + 2 < count; ++i) {
      if (!fn(v[i], v[i + 1], v[i + 2])) return false;
    }
  } else {
    for (uint32_t i = 1; i + 1 < count; ++i) {
      if (!fn(v[0], v[i], v[i + 1])) return false;
    }
  }
  return true;
}

// An affine condition X*x + Y*y + W*w + S*s + T*t + one >= 0 on the points of a triangle.
struct HalfSpace {
  double X, Y, W, S, T, one;
};

// Clips the convex polygon `poly` (`count` corners, room for kMaxPolygon) to the half space, in place;
// returns the corners left.
int ClipPolygon(HomVertex* poly, int count, const HalfSpace& h);

// The half spaces of the viewport grown by `margin` pixels on every side: inside all four, a point has
// w > 0 (what lies behind the eye is clipped away with them).
void ViewportHalfSpaces(const Viewport& vp, double margin, HalfSpace out[4]);

}  // namespace gpu
