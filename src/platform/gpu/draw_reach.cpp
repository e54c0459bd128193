// The part of the frame a draw can change (platform/gpu/draw_reach.h).
#include "platform/gpu/draw_reach.h"

#include <algorithm>
#include <cmath>

#include "platform/gpu/draw_geometry.h"

namespace gpu {
namespace {

constexpr double kPixelMargin = 2.0;  // pixels round the projected area
constexpr double kTexelMargin = 1.0;  // texels round the non-zero ones
constexpr int kMaxRepeats = 16;       // repeats of a wrapped texture per triangle before we stop looking

// Which zero of a fragment leaves its pixel as it was under the draw's blend. The frame's alpha is
// never written (it stays 1), so only the colour channels count: new = src * S + frame * D (or a
// difference of the two). A black fragment makes the first term zero whatever S is; it keeps the
// frame where D is 1 for it. A fragment of alpha zero makes it zero for S = SRCALPHA (or ZERO) and
// keeps the frame for D = ONE or INVSRCALPHA.
struct ZeroRule {
  bool black = false;
  bool clear = false;  // alpha zero
};

ZeroRule BlendZeroRule(const DeviceState& s) {
  if (s.rs(RS_ALPHABLENDENABLE) == BOOL_FALSE) return {};
  const uint32_t op = s.rs(RS_BLENDOP);
  if (op != BLENDOP_ADD && op != BLENDOP_SUBTRACT && op != BLENDOP_REVSUBTRACT) return {};
  const uint32_t src = s.rs(RS_SRCBLEND), dst = s.rs(RS_DESTBLEND);
  ZeroRule r;
  r.black = dst == BLEND_ONE || dst == BLEND_INVSRCCOLOR;
  r.clear = (src == BLEND_SRCALPHA || src == BLEND_ZERO) && (dst == BLEND_ONE || dst == BLEND_INVSRCALPHA);
  return r;
}

bool TakesTexture(uint8_t op, uint8_t arg1, uint8_t arg2) {
  switch (op) {
    case TOP_MODULATE: return arg1 == TA_TEXTURE || arg2 == TA_TEXTURE;
    case TOP_SELECTARG1: return arg1 == TA_TEXTURE;
    case TOP_SELECTARG2: return arg2 == TA_TEXTURE;
    default: return false;
  }
}

// Texture coordinates [lo, hi] (in units of the texture's size) along one axis where a level's
// non-zero texels [first, last] can be read; `wraps` when the axis repeats.
struct Span {
  double lo = HUGE_VAL, hi = -HUGE_VAL;  // empty
  bool Empty() const { return lo > hi; }
  void Add(const Span& o) {
    lo = std::min(lo, o.lo);
    hi = std::max(hi, o.hi);
  }
};

Span SpanOf(int32_t first, int32_t last, uint32_t size, bool wraps) {
  Span span{(first - kTexelMargin) / size, (last + 1 + kTexelMargin) / size};
  if (!wraps) {  // clamped: beyond an edge texel its value goes on for ever
    if (first == 0) span.lo = -HUGE_VAL;
    if (last + 1 == static_cast<int32_t>(size)) span.hi = HUGE_VAL;
  }
  return span;
}

double Area(const TexelBox& b) { return b.Empty() ? 0.0 : double(b.x1 - b.x0 + 1) * double(b.y1 - b.y0 + 1); }

struct Bounds2 {
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  bool Add(const HomVertex& p) {
    if (!(p.W > 1e-9)) return false;  // reaches the eye
    const double x = p.X / p.W, y = p.Y / p.W;
    x0 = std::min(x0, x), x1 = std::max(x1, x);
    y0 = std::min(y0, y), y1 = std::max(y1, y);
    return true;
  }
};

// Adds to `area` the screen points of triangle abc clipped to the viewport's half spaces and to
// s in [u.lo, u.hi], t in [v.lo, v.hi] (infinite ends are not clipped); false when a point reaches
// the eye.
bool AddClipped(const HomVertex& a, const HomVertex& b, const HomVertex& c, const HalfSpace (&viewport)[4],
                const Span& u, const Span& v, Bounds2* area) {
  HomVertex poly[kMaxPolygon] = {a, b, c};
  int n = 3;
  for (const HalfSpace& h : viewport) n = ClipPolygon(poly, n, h);
  if (std::isfinite(u.lo)) n = ClipPolygon(poly, n, {0, 0, 0, 1, 0, -u.lo});
  if (std::isfinite(u.hi)) n = ClipPolygon(poly, n, {0, 0, 0, -1, 0, u.hi});
  if (std::isfinite(v.lo)) n = ClipPolygon(poly, n, {0, 0, 0, 0, 1, -v.lo});
  if (std::isfinite(v.hi)) n = ClipPolygon(poly, n, {0, 0, 0, 0, -1, v.hi});
  for (int i = 0; i < n; ++i) {
    if (!area->Add(poly[i])) return false;
  }
  return true;
}

// The repeats k of a wrapped span that [from, to] meets: [first, last].
void Repeats(const Span& span, double from, double to, double* first, double* last) {
  *first = std::ceil(from - span.hi);
  *last = std::floor(to - span.lo);
}

}  // namespace

Reach ReachOfDraw(const DrawCall& call, const DeviceState& s, const ProgramKey& key, const TextureBase& tex,
                  uint32_t levelsRead, PixelRect* rect) {
  const std::vector<LevelBounds>& bounds = tex.Bounds();
  if (bounds.size() != tex.Levels() || !key.sampleTexture || !key.texcoord) return Reach::kAnywhere;
  if (s.rs(RS_FILLMODE) != FILL_SOLID) return Reach::kAnywhere;
  if (s.rs(RS_ZENABLE) != ZB_FALSE && s.rs(RS_ZWRITEENABLE) != BOOL_FALSE) return Reach::kAnywhere;

  // What must be zero in the texels: black (colour), clear (alpha), or both.
  const ZeroRule blend = BlendZeroRule(s);
  const bool fogAddsColor = key.fog != kNoFog && (s.rs(RS_FOGCOLOR) & 0xFFFFFFu) != 0;
  const bool black = blend.black && !fogAddsColor && TakesTexture(key.colorOp, key.colorArg1, key.colorArg2);
  const bool clear = blend.clear && TakesTexture(key.alphaOp, key.alphaArg1, key.alphaArg2);
  if (!black && !clear) return Reach::kAnywhere;

  const uint32_t addressU = s.tss0(TSS_ADDRESSU), addressV = s.tss0(TSS_ADDRESSV);
  auto clampsOrWraps = [](uint32_t mode) {
    return mode == TADDRESS_WRAP || mode == TADDRESS_CLAMP || mode == TADDRESS_MIRRORONCE;  // drawn as CLAMP
  };
  if (!clampsOrWraps(addressU) || !clampsOrWraps(addressV)) return Reach::kAnywhere;
  const bool wrapU = addressU == TADDRESS_WRAP, wrapV = addressV == TADDRESS_WRAP;

  // The coordinates where a non-zero texel can be read, over the levels the sampler may read.
  Span u, v;
  const uint32_t levels = std::clamp(levelsRead, 1u, tex.Levels());
  for (uint32_t level = 0; level < levels; ++level) {
    const LevelBounds& b = bounds[level];
    // Where either zero keeps the frame, either box bounds what can change: the smaller one.
    const TexelBox& box = black && clear ? (Area(b.color) <= Area(b.alpha) ? b.color : b.alpha)
                                         : black ? b.color : b.alpha;
    if (box.Empty()) continue;
    u.Add(SpanOf(box.x0, box.x1, tex.LevelWidth(level), wrapU));
    v.Add(SpanOf(box.y0, box.y1, tex.LevelHeight(level), wrapV));
  }
  if (u.Empty()) return Reach::kNowhere;
  // A wrapped span of a whole repeat or more covers every coordinate.
  if (wrapU && u.hi - u.lo >= 1.0) u = {-HUGE_VAL, HUGE_VAL};
  if (wrapV && v.hi - v.lo >= 1.0) v = {-HUGE_VAL, HUGE_VAL};
  if (!std::isfinite(u.lo) && !std::isfinite(u.hi) && !std::isfinite(v.lo) && !std::isfinite(v.hi)) {
    return Reach::kAnywhere;
  }

  HomVertex vertices[kMaxExaminedVertices];
  if (!ExamineVertices(call, s, key.texMatrix, 1.0, 1.0, vertices)) return Reach::kAnywhere;
  const Viewport& vp = s.viewport;
  HalfSpace viewport[4];
  ViewportHalfSpaces(vp, kPixelMargin, viewport);
  Bounds2 area;
  const bool seen = ForEachTriangle(call.type, vertices, call.vertexCount, [&](const HomVertex& a, const HomVertex& b,
                                                                               const HomVertex& c) {
    double ku0 = 0, ku1 = 0, kv0 = 0, kv1 = 0;
    if (wrapU && std::isfinite(u.lo)) {
      Repeats(u, std::min({a.s, b.s, c.s}), std::max({a.s, b.s, c.s}), &ku0, &ku1);
    }
    if (wrapV && std::isfinite(v.lo)) {
      Repeats(v, std::min({a.t, b.t, c.t}), std::max({a.t, b.t, c.t}), &kv0, &kv1);
    }
    if ((ku1 - ku0 + 1) * (kv1 - kv0 + 1) > kMaxRepeats) {  // many repeats: the whole triangle
      return AddClipped(a, b, c, viewport, Span{-HUGE_VAL, HUGE_VAL}, Span{-HUGE_VAL, HUGE_VAL}, &area);
    }
    for (double ku = ku0; ku <= ku1; ++ku) {
      for (double kv = kv0; kv <= kv1; ++kv) {
        if (!AddClipped(a, b, c, viewport, Span{u.lo + ku, u.hi + ku}, Span{v.lo + kv, v.hi + kv}, &area)) {
          return false;
        }
      }
    }
    return true;
  });
  if (!seen) return Reach::kAnywhere;

  const double vx = vp.X, vy = vp.Y, vr = vx + vp.Width, vb = vy + vp.Height;
  const double left = std::max(vx, std::floor(area.x0 - kPixelMargin));
  const double top = std::max(vy, std::floor(area.y0 - kPixelMargin));
  const double right = std::min(vr, std::ceil(area.x1 + kPixelMargin));
  const double bottom = std::min(vb, std::ceil(area.y1 + kPixelMargin));
  if (!(right > left) || !(bottom > top)) return Reach::kNowhere;
  if (left == vx && top == vy && right == vr && bottom == vb) return Reach::kAnywhere;
  *rect = {static_cast<uint32_t>(left), static_cast<uint32_t>(top), static_cast<uint32_t>(right - left),
           static_cast<uint32_t>(bottom - top)};
  return Reach::kInside;
}

}  // namespace gpu
