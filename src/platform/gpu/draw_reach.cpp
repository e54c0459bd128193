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
constexpr uint64_t kRefineFraction = 8;  // areas of more than an eighth of the viewport are cut into strips
constexpr uint32_t kMaxLevels = 16;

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

// Whether the bands hold every texel of a level of `width` x `height`: a draw reading it may then change
// any pixel it covers.
bool EveryTexel(const std::array<TexelBox, kBoundBands>& bands, uint32_t width, uint32_t height) {
  for (int i = 0; i < kBoundBands; ++i) {
    const TexelBox full = FullBand(i, static_cast<int32_t>(width), static_cast<int32_t>(height));
    if (!full.Empty() && !(bands[i] == full)) return false;
  }
  return true;
}

double Area(const TexelBox& b) { return b.Empty() ? 0.0 : double(b.x1 - b.x0 + 1) * double(b.y1 - b.y0 + 1); }

// Triangle abc clipped to the viewport's half spaces and to s in [u.lo, u.hi], t in [v.lo, v.hi]
// (infinite ends are not clipped), into `poly`; returns its corners.
int ClipToSpans(const HomVertex& a, const HomVertex& b, const HomVertex& c, const HalfSpace (&viewport)[4],
                const Span& u, const Span& v, HomVertex* poly) {
  poly[0] = a, poly[1] = b, poly[2] = c;
  int n = 3;
  for (const HalfSpace& h : viewport) n = ClipPolygon(poly, n, h);
  if (std::isfinite(u.lo)) n = ClipPolygon(poly, n, {0, 0, 0, 1, 0, -u.lo});
  if (std::isfinite(u.hi)) n = ClipPolygon(poly, n, {0, 0, 0, -1, 0, u.hi});
  if (std::isfinite(v.lo)) n = ClipPolygon(poly, n, {0, 0, 0, 0, 1, -v.lo});
  if (std::isfinite(v.hi)) n = ClipPolygon(poly, n, {0, 0, 0, 0, -1, v.hi});
  return n;
}

// The repeats k of a wrapped span that [from, to] meets: [first, last].
void Repeats(const Span& span, double from, double to, double* first, double* last) {
  *first = std::ceil(from - span.hi);
  *last = std::floor(to - span.lo);
}

// The screen rows of the first rectangle cut into strips, each narrowed to the columns its part of the
// area reaches.
class Strips {
 public:
  Strips(const PixelRect& rect) : rect_(rect) {
    count_ = std::min<uint32_t>(kMaxReachRects, rect.height);
    for (uint32_t i = 0; i < count_; ++i) {
      top_[i] = rect.y + rect.height * i / count_;
      x0_[i] = HUGE_VAL, x1_[i] = -HUGE_VAL;
    }
    top_[count_] = rect.y + rect.height;
  }

  // Adds a convex polygon of screen points: each strip takes the columns of the part of it that lies
  // within the strip's rows grown by the margin.
  void Add(const double* xs, const double* ys, int n) {
    for (uint32_t i = 0; i < count_; ++i) {
      const double ya = top_[i] - kPixelMargin, yb = top_[i + 1] + kPixelMargin;
      double lo = x0_[i], hi = x1_[i];
      for (int k = 0; k < n; ++k) {
        const int j = (k + 1) % n;
        if (ys[k] >= ya && ys[k] <= yb) lo = std::min(lo, xs[k]), hi = std::max(hi, xs[k]);
        for (const double line : {ya, yb}) {
          if ((ys[k] < line && ys[j] > line) || (ys[k] > line && ys[j] < line)) {
            const double x = xs[k] + (xs[j] - xs[k]) * (line - ys[k]) / (ys[j] - ys[k]);
            lo = std::min(lo, x), hi = std::max(hi, x);
          }
        }
      }
      x0_[i] = lo, x1_[i] = hi;
    }
  }

  // The strips as rectangles inside the first one, neighbours of the same columns joined; false when
  // they do not save a tenth of its area.
  bool Rects(ReachRects* out) const {
    ReachRects r;
    uint64_t area = 0;
    for (uint32_t i = 0; i < count_; ++i) {
      if (!(x1_[i] >= x0_[i])) continue;
      const double rx = rect_.x, rr = rx + rect_.width;
      const double left = std::max(rx, std::floor(x0_[i] - kPixelMargin));
      const double right = std::min(rr, std::ceil(x1_[i] + kPixelMargin));
      if (!(right > left)) continue;
      const PixelRect strip{static_cast<uint32_t>(left), top_[i], static_cast<uint32_t>(right - left),
                            top_[i + 1] - top_[i]};
      PixelRect* last = r.count > 0 ? &r.rects[r.count - 1] : nullptr;
      if (last != nullptr && last->x == strip.x && last->width == strip.width && last->y + last->height == strip.y) {
        last->height += strip.height;
      } else {
        r.rects[r.count++] = strip;
      }
      area += uint64_t{strip.width} * strip.height;
    }
    if (area * 10 > uint64_t{rect_.width} * rect_.height * 9) return false;
    *out = r;
    return true;
  }

 private:
  PixelRect rect_;
  uint32_t count_ = 0;
  uint32_t top_[kMaxReachRects + 1];
  double x0_[kMaxReachRects], x1_[kMaxReachRects];
};

// What must be zero in the texels for a fragment to keep its pixel: black (colour), clear (alpha), or
// either; neither when the draw's state keeps no pixel for a zero texel.
ZeroRule TexelZeroRule(const DeviceState& s, const ProgramKey& key) {
  if (!key.sampleTexture || !key.texcoord) return {};
  if (s.rs(RS_FILLMODE) != FILL_SOLID) return {};
  if (s.rs(RS_ZENABLE) != ZB_FALSE && s.rs(RS_ZWRITEENABLE) != BOOL_FALSE) return {};
  auto clampsOrWraps = [](uint32_t mode) {
    return mode == TADDRESS_WRAP || mode == TADDRESS_CLAMP || mode == TADDRESS_MIRRORONCE;  // drawn as CLAMP
  };
  if (!clampsOrWraps(s.tss0(TSS_ADDRESSU)) || !clampsOrWraps(s.tss0(TSS_ADDRESSV))) return {};
  const ZeroRule blend = BlendZeroRule(s);
  const bool fogAddsColor = key.fog != kNoFog && (s.rs(RS_FOGCOLOR) & 0xFFFFFFu) != 0;
  return {blend.black && !fogAddsColor && TakesTexture(key.colorOp, key.colorArg1, key.colorArg2),
          blend.clear && TakesTexture(key.alphaOp, key.alphaArg1, key.alphaArg2)};
}

}  // namespace

bool MayNarrow(const DeviceState& s, const ProgramKey& key, const TextureBase& tex) {
  if (tex.Bounds().size() != tex.Levels()) return false;
  const ZeroRule rule = TexelZeroRule(s, key);
  return rule.black || rule.clear;
}

Reach ReachOfDraw(const DrawCall& call, const DeviceState& s, const ProgramKey& key, const TextureBase& tex,
                  uint32_t levelsRead, ReachRects* out) {
  const std::vector<LevelBounds>& bounds = tex.Bounds();
  if (bounds.size() != tex.Levels()) return Reach::kAnywhere;
  const ZeroRule rule = TexelZeroRule(s, key);
  const bool black = rule.black, clear = rule.clear;
  if (!black && !clear) return Reach::kAnywhere;
  const bool wrapU = s.tss0(TSS_ADDRESSU) == TADDRESS_WRAP, wrapV = s.tss0(TSS_ADDRESSV) == TADDRESS_WRAP;

  // The coordinates where a non-zero texel can be read, over the levels the sampler may read. Where
  // either zero keeps the frame, either kind of texel bounds what can change: per level the one of the
  // smaller box.
  Span u, v;
  const uint32_t levels = std::min(std::clamp(levelsRead, 1u, tex.Levels()), kMaxLevels);
  bool useColor[kMaxLevels] = {};
  for (uint32_t level = 0; level < levels; ++level) {
    const LevelBounds& b = bounds[level];
    useColor[level] = black && (!clear || Area(b.color) <= Area(b.alpha));
    const TexelBox& box = useColor[level] ? b.color : b.alpha;
    if (box.Empty()) continue;
    if (EveryTexel(useColor[level] ? b.colorBands : b.alphaBands, tex.LevelWidth(level), tex.LevelHeight(level))) {
      return Reach::kAnywhere;
    }
    u.Add(SpanOf(box.x0, box.x1, tex.LevelWidth(level), wrapU));
    v.Add(SpanOf(box.y0, box.y1, tex.LevelHeight(level), wrapV));
  }
  if (u.Empty()) return Reach::kNowhere;
  // A wrapped span of a whole repeat or more covers every coordinate.
  auto unwrapped = [](Span span, bool wraps) { return wraps && span.hi - span.lo >= 1.0 ? Span{-HUGE_VAL, HUGE_VAL} : span; };
  u = unwrapped(u, wrapU);
  v = unwrapped(v, wrapV);

  HomVertex vertices[kMaxExaminedVertices];
  if (!ExamineVertices(call, s, key.texMatrix, 1.0, 1.0, vertices)) return Reach::kAnywhere;
  const Viewport& vp = s.viewport;
  HalfSpace viewport[4];
  ViewportHalfSpaces(vp, kPixelMargin, viewport);

  // Calls add(xs, ys, n) with the screen corners of each triangle clipped to each repeat of the spans
  // it meets; false when a corner reaches the eye.
  auto forEachPiece = [&](const Span& su, const Span& sv, auto add) {
    return ForEachTriangle(call.type, vertices, call.vertexCount, [&](const HomVertex& a, const HomVertex& b,
                                                                      const HomVertex& c) {
      double ku0 = 0, ku1 = 0, kv0 = 0, kv1 = 0;
      if (wrapU && std::isfinite(su.lo)) Repeats(su, std::min({a.s, b.s, c.s}), std::max({a.s, b.s, c.s}), &ku0, &ku1);
      if (wrapV && std::isfinite(sv.lo)) Repeats(sv, std::min({a.t, b.t, c.t}), std::max({a.t, b.t, c.t}), &kv0, &kv1);
      const bool many = (ku1 - ku0 + 1) * (kv1 - kv0 + 1) > kMaxRepeats;  // then the whole triangle
      if (many) ku1 = ku0, kv1 = kv0;
      for (double ku = ku0; ku <= ku1; ++ku) {
        for (double kv = kv0; kv <= kv1; ++kv) {
          const Span pu = many ? Span{-HUGE_VAL, HUGE_VAL} : Span{su.lo + ku, su.hi + ku};
          const Span pv = many ? Span{-HUGE_VAL, HUGE_VAL} : Span{sv.lo + kv, sv.hi + kv};
          HomVertex poly[kMaxPolygon];
          const int n = ClipToSpans(a, b, c, viewport, pu, pv, poly);
          double xs[kMaxPolygon], ys[kMaxPolygon];
          for (int i = 0; i < n; ++i) {
            if (!(poly[i].W > 1e-9)) return false;  // reaches the eye
            xs[i] = poly[i].X / poly[i].W, ys[i] = poly[i].Y / poly[i].W;
          }
          if (n > 0) add(xs, ys, n);
        }
      }
      return true;
    });
  };

  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  const bool seen = forEachPiece(u, v, [&](const double* xs, const double* ys, int n) {
    for (int i = 0; i < n; ++i) {
      x0 = std::min(x0, xs[i]), x1 = std::max(x1, xs[i]);
      y0 = std::min(y0, ys[i]), y1 = std::max(y1, ys[i]);
    }
  });
  if (!seen) return Reach::kAnywhere;

  const double vx = vp.X, vy = vp.Y, vr = vx + vp.Width, vb = vy + vp.Height;
  const double left = std::max(vx, std::floor(x0 - kPixelMargin));
  const double top = std::max(vy, std::floor(y0 - kPixelMargin));
  const double right = std::min(vr, std::ceil(x1 + kPixelMargin));
  const double bottom = std::min(vb, std::ceil(y1 + kPixelMargin));
  if (!(right > left) || !(bottom > top)) return Reach::kNowhere;
  const PixelRect rect{static_cast<uint32_t>(left), static_cast<uint32_t>(top), static_cast<uint32_t>(right - left),
                       static_cast<uint32_t>(bottom - top)};
  out->count = 1;
  out->rects[0] = rect;

  // A large area is cut into strips of rows, each narrowed to what the texture's bands of rows reach
  // in it: a round glow then leaves out the corners of its box.
  const uint64_t rectArea = uint64_t{rect.width} * rect.height;
  if (rectArea * kRefineFraction >= uint64_t{vp.Width} * vp.Height) {
    Strips strips(rect);
    bool banded = true;
    for (uint32_t level = 0; level < levels && banded; ++level) {
      for (const TexelBox& box : useColor[level] ? bounds[level].colorBands : bounds[level].alphaBands) {
        if (box.Empty()) continue;
        const Span bu = unwrapped(SpanOf(box.x0, box.x1, tex.LevelWidth(level), wrapU), wrapU);
        const Span bv = unwrapped(SpanOf(box.y0, box.y1, tex.LevelHeight(level), wrapV), wrapV);
        banded = forEachPiece(bu, bv, [&](const double* xs, const double* ys, int n) { strips.Add(xs, ys, n); });
        if (!banded) break;
      }
    }
    if (banded) strips.Rects(out);
  }
  if (out->count == 1 && out->rects[0] == PixelRect{vp.X, vp.Y, vp.Width, vp.Height}) return Reach::kAnywhere;
  return Reach::kInside;
}

}  // namespace gpu
