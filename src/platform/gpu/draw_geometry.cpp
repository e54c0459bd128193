// The triangles of a small textured draw as the rasteriser sees them (platform/gpu/draw_geometry.h).
#include "platform/gpu/draw_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gpu {

// `out` needs room for call.vertexCount entries, at most kMaxExaminedVertices; a false return may
// leave some already written.
bool ExamineVertices(const DrawCall& call, const DeviceState& s, bool texMatrix, double texScaleS, double texScaleT,
                     HomVertex* out) {
  if (call.mesh != nullptr || call.vertexBuffer == nullptr || call.layout.texCount == 0) return false;
  if (call.vertexCount < 3 || call.vertexCount > kMaxExaminedVertices) return false;
  if (call.type != PT_TRIANGLELIST && call.type != PT_TRIANGLESTRIP && call.type != PT_TRIANGLEFAN) return false;
  const FvfLayout& l = call.layout;
  const uint64_t first = uint64_t{call.startVertex} * call.stride;
  // The last vertex counts only its layout's bytes, not a whole stride: 3 vertices of stride 32
  // and layout 24 need 2 * 32 + 24 = 88 bytes past `first`.
  const uint64_t end = first + uint64_t{call.vertexCount - 1} * call.stride + l.stride;
  if (end > call.vertexBuffer->Size()) return false;
  const uint8_t* data = call.vertexBuffer->Data() + first;
  const Viewport& vp = s.viewport;
  const m3d::Mat4 toClip = m3d::Multiply(
      m3d::Multiply(s.transforms[kTransformSlotWorld], s.transforms[kTransformSlotView]),
      s.transforms[kTransformSlotProjection]);
  const m3d::Mat4& tm = s.transforms[kTransformSlotTexture0];

  for (uint32_t i = 0; i < call.vertexCount; ++i) {
    const uint8_t* vertex = data + size_t{i} * call.stride;
    float pos[4] = {0, 0, 0, 1}, uv[2];
    std::memcpy(pos, vertex, (l.pretransformed ? 4 : 3) * sizeof(float));
    std::memcpy(uv, vertex + l.texOffset, sizeof uv);
    HomVertex& o = out[i];
    if (l.pretransformed) {
      // A pretransformed position carries 1/w in its fourth float. With x = 100 and 0.5 there, W =
      // 2 and X = 200, so X / W gives 100 again.
      o.W = pos[3] == 0.0f ? 1.0 : 1.0 / pos[3];
      o.X = pos[0] * o.W;
      o.Y = pos[1] * o.W;
    } else {
      const m3d::Vec4 c = m3d::Transform(m3d::Vec4{pos[0], pos[1], pos[2], 1.0f}, toClip);
      o.W = c.w;
      // The division by w is left out, so corners with w <= 0 can still be clipped. Clip y points
      // up and window rows run down, hence c.w - c.y.
      o.X = vp.X * o.W + 0.5 * vp.Width * (c.x + c.w);
      o.Y = vp.Y * o.W + 0.5 * vp.Height * (c.w - c.y);
    }
    double u = uv[0], v = uv[1];
    if (texMatrix) {
      // The coordinates act as the row vector (u, v, 1), so the translation sits in the third row.
      const double tu = tm.m[0][0] * u + tm.m[1][0] * v + tm.m[2][0];
      const double tv = tm.m[0][1] * u + tm.m[1][1] * v + tm.m[2][1];
      u = tu;
      v = tv;
    }
    o.s = u * texScaleS;
    o.t = v * texScaleT;
    if (!std::isfinite(o.X) || !std::isfinite(o.Y) || !std::isfinite(o.W) || !std::isfinite(o.s) ||
        !std::isfinite(o.t)) {
      return false;
    }
  }
  return true;
}

// Walks the edges p to q, keeping each corner inside and adding a point where an edge crosses. A
// corner exactly on the boundary is kept once, since the crossing test is strict.
int ClipPolygon(HomVertex* poly, int count, const HalfSpace& h) {
  auto side = [&h](const HomVertex& p) { return h.X * p.X + h.Y * p.Y + h.W * p.W + h.S * p.s + h.T * p.t + h.one; };
  HomVertex out[kMaxPolygon];
  int m = 0;
  for (int i = 0; i < count && m + 2 <= kMaxPolygon; ++i) {
    const HomVertex& p = poly[i];
    const HomVertex& q = poly[(i + 1) % count];
    const double dp = side(p), dq = side(q);
    if (dp >= 0) out[m++] = p;
    if ((dp < 0 && dq > 0) || (dp > 0 && dq < 0)) {
      // The signs differ here, so the divisor is not zero: dp = 3 and dq = -1 give f = 0.75.
      const double f = dp / (dp - dq);
      out[m++] = {p.X + (q.X - p.X) * f, p.Y + (q.Y - p.Y) * f, p.W + (q.W - p.W) * f, p.s + (q.s - p.s) * f,
                  p.t + (q.t - p.t) * f};
    }
  }
  // Copied only now because the last edge reads poly[0] again.
  std::copy(out, out + m, poly);
  return m;
}

// Each side is multiplied through by w: x >= left becomes X - left * W >= 0. Left and right
// together give (right - left) * W >= 0, which rules out negative w.
void ViewportHalfSpaces(const Viewport& vp, double margin, HalfSpace out[4]) {
  const double left = vp.X - margin, right = vp.X + vp.Width + margin;
  const double top = vp.Y - margin, bottom = vp.Y + vp.Height + margin;
  out[0] = {1, 0, -left, 0, 0, 0};
  out[1] = {-1, 0, right, 0, 0, 0};
  out[2] = {0, 1, -top, 0, 0, 0};
  out[3] = {0, -1, bottom, 0, 0, 0};
}

}  // namespace gpu
