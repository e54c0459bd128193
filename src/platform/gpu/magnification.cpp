// Whether a draw magnifies stage 0's texture everywhere it can touch (platform/gpu/magnification.h).
#include "platform/gpu/magnification.h"

#include <algorithm>
#include <cmath>

#include "platform/gpu/draw_geometry.h"

namespace gpu {
namespace {

// We prove it per triangle: on screen the texel coordinate is a ratio of affine functions,
// s(p) = (a.p) / (e.p) with p = (x, y, 1) and e.p > 0 on the triangle, so ds/dx = (a_x (e.p) - e_x
// (a.p)) / (e.p)^2 has an affine numerator over a positive affine denominator squared. Over a convex
// region both reach their extremes at its corners. The region is the triangle clipped to the viewport,
// grown by two pixels each way for the neighbours a pixel quad reads; where that bound is too coarse
// the region is cut into cells and bounded cell by cell. The texel step per pixel, (ds, dt) along x and
// along y, must stay under kMagnifiedTexelsPerPixel: a level of detail clearly below 0, with room for
// the rasteriser's approximate logarithm.
constexpr double kMagnifiedTexelsPerPixel = 0.85;
constexpr double kQuadReach = 2.0;              // pixels
constexpr int kCells = 6;                       // cells per side when the whole-region bound fails

struct Point2 {
  double x, y;
};

// Clips a convex polygon to the half plane where dot((x, y), n) <= limit.
int ClipPoints(const Point2* in, int count, double nx, double ny, double limit, Point2* out) {
  int n = 0;
  for (int i = 0; i < count && n + 2 <= kMaxPolygon; ++i) {
    const Point2& a = in[i];
    const Point2& b = in[(i + 1) % count];
    const double da = a.x * nx + a.y * ny - limit, db = b.x * nx + b.y * ny - limit;
    if (da <= 0) out[n++] = a;
    if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
      const double f = da / (da - db);
      out[n++] = {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
    }
  }
  return n;
}

// Clips `poly` (in `a`, `n` corners) to the rectangle [x0, x1] x [y0, y1]; the result is in `a`.
int ClipToRect(Point2* a, int n, double x0, double y0, double x1, double y1) {
  Point2 b[kMaxPolygon];
  n = ClipPoints(a, n, -1, 0, -x0, b);
  n = ClipPoints(b, n, 1, 0, x1, a);
  n = ClipPoints(a, n, 0, -1, -y0, b);
  return ClipPoints(b, n, 0, 1, y1, a);
}

// The texel coordinates over the screen, as the ratios above.
struct ProjectiveMap {
  double e[3], as[3], at[3];

  // Upper bound of the squared texel step per pixel over a convex polygon grown by the quad reach;
  // infinity where e.p may reach 0.
  double StepBound2(const Point2* poly, int n) const {
    double minQ = 1e300, nsx = 0, nsy = 0, ntx = 0, nty = 0;
    for (int i = 0; i < n; ++i) {
      for (int corner = 0; corner < 4; ++corner) {
        const double x = poly[i].x + ((corner & 1) ? kQuadReach : -kQuadReach);
        const double y = poly[i].y + ((corner & 2) ? kQuadReach : -kQuadReach);
        const double q = e[0] * x + e[1] * y + e[2];
        const double ps = as[0] * x + as[1] * y + as[2];
        const double pt = at[0] * x + at[1] * y + at[2];
        minQ = std::min(minQ, q);
        nsx = std::max(nsx, std::fabs(as[0] * q - e[0] * ps));
        nsy = std::max(nsy, std::fabs(as[1] * q - e[1] * ps));
        ntx = std::max(ntx, std::fabs(at[0] * q - e[0] * pt));
        nty = std::max(nty, std::fabs(at[1] * q - e[1] * pt));
      }
    }
    if (!(minQ > 0.0)) return HUGE_VAL;
    const double q4 = minQ * minQ * minQ * minQ;
    return std::max(nsx * nsx + ntx * ntx, nsy * nsy + nty * nty) / q4;
  }
};

// An upper bound of the squared texel step per pixel over the triangle where it can be seen: 0 where
// nothing of it can be seen, infinity (or NaN) where it reaches the eye. A bound over the whole region
// above `refineAbove` but under 16 times it is refined cell by cell (with `refineAbove` 0, any bound
// above 0).
double TriangleStep2(const HomVertex& v0, const HomVertex& v1, const HomVertex& v2, const Viewport& vp,
                     double refineAbove) {
  // Clip to the viewport grown by the quad reach, in homogeneous coordinates: what lies behind the eye
  // goes too, and every corner left has w > 0.
  HalfSpace planes[4];
  ViewportHalfSpaces(vp, kQuadReach, planes);
  HomVertex a[kMaxPolygon] = {v0, v1, v2};
  int n = 3;
  for (const HalfSpace& h : planes) n = ClipPolygon(a, n, h);
  if (n < 3) return 0.0;  // off the viewport
  Point2 region[kMaxPolygon];
  for (int i = 0; i < n; ++i) {
    if (!(a[i].W > 1e-9)) return HUGE_VAL;  // reaches the eye
    region[i] = {a[i].X / a[i].W, a[i].Y / a[i].W};
  }
  // The map from the polygon's largest fan triangle: lambda = L^-1 p with L's columns (x_i, y_i, 1);
  // e.p = sum lambda_i / w_i, a.p = sum lambda_i s_i / w_i (likewise for t).
  int best = 1;
  double det = 0;
  for (int i = 1; i + 1 < n; ++i) {
    const double d = (region[i].x - region[0].x) * (region[i + 1].y - region[0].y) -
                     (region[i + 1].x - region[0].x) * (region[i].y - region[0].y);
    if (std::fabs(d) > std::fabs(det)) det = d, best = i;
  }
  if (det == 0.0) return 0.0;  // no area, no pixels
  const int corner[3] = {0, best, best + 1};
  ProjectiveMap map{};
  for (int i = 0; i < 3; ++i) {
    const Point2& pb = region[corner[(i + 1) % 3]];
    const Point2& pc = region[corner[(i + 2) % 3]];
    const HomVertex& v = a[corner[i]];
    const double r[3] = {(pb.y - pc.y) / det, (pc.x - pb.x) / det, (pb.x * pc.y - pc.x * pb.y) / det};
    for (int k = 0; k < 3; ++k) {
      map.e[k] += r[k] / v.W;
      map.as[k] += r[k] / v.W * v.s;
      map.at[k] += r[k] / v.W * v.t;
    }
  }
  const double whole = map.StepBound2(region, n);
  if (!(whole > refineAbove)) return whole;
  if (refineAbove > 0.0 && !(whole < 16.0 * refineAbove)) return whole;  // not worth a closer look
  double x0 = region[0].x, x1 = x0, y0 = region[0].y, y1 = y0;
  for (int i = 1; i < n; ++i) {
    x0 = std::min(x0, region[i].x), x1 = std::max(x1, region[i].x);
    y0 = std::min(y0, region[i].y), y1 = std::max(y1, region[i].y);
  }
  const double cw = (x1 - x0) / kCells, ch = (y1 - y0) / kCells;
  double most = 0.0;
  for (int cy = 0; cy < kCells; ++cy) {
    for (int cx = 0; cx < kCells; ++cx) {
      Point2 cell[kMaxPolygon];
      std::copy(region, region + n, cell);
      const int m = ClipToRect(cell, n, x0 + cw * cx, y0 + ch * cy, x0 + cw * (cx + 1), y0 + ch * (cy + 1));
      if (m == 0) continue;
      const double bound = map.StepBound2(cell, m);
      if (!(bound < HUGE_VAL)) return HUGE_VAL;
      most = std::max(most, bound);
    }
  }
  return most;
}

}  // namespace

bool DrawMagnifiesTexture(const DrawCall& call, const DeviceState& s, const ProgramKey& key, const TextureBase& tex) {
  if (!key.texcoord) return false;
  HomVertex sv[kMaxExaminedVertices];
  if (!ExamineVertices(call, s, key.texMatrix, tex.Width(), tex.Height(), sv)) return false;
  const Viewport& vp = s.viewport;
  constexpr double kLimit2 = kMagnifiedTexelsPerPixel * kMagnifiedTexelsPerPixel;
  return ForEachTriangle(call.type, sv, call.vertexCount, [&vp](const HomVertex& a, const HomVertex& b,
                                                                const HomVertex& c) {
    return TriangleStep2(a, b, c, vp, kLimit2) <= kLimit2;
  });
}

double MaxLevelOfDetail(const DrawCall& call, const DeviceState& s, const ProgramKey& key, const TextureBase& tex) {
  if (!key.texcoord) return HUGE_VAL;
  HomVertex sv[kMaxExaminedVertices];
  if (!ExamineVertices(call, s, key.texMatrix, tex.Width(), tex.Height(), sv)) return HUGE_VAL;
  const Viewport& vp = s.viewport;
  double most = 0.0;
  const bool bounded = ForEachTriangle(call.type, sv, call.vertexCount, [&](const HomVertex& a, const HomVertex& b,
                                                                            const HomVertex& c) {
    const double step2 = TriangleStep2(a, b, c, vp, HUGE_VAL);  // the bound over the whole, not refined
    if (!(step2 < HUGE_VAL)) return false;
    most = std::max(most, step2);
    return true;
  });
  if (!bounded) return HUGE_VAL;
  return most > 0.0 ? 0.5 * std::log2(most) : -HUGE_VAL;
}

}  // namespace gpu
