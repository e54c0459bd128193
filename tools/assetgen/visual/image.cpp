/*
 * Stores float pictures with straight alpha and single-channel masks, and provides the sampling,
 * blending, blurring and resizing that work on them. Procedural drawing goes through Shade, Paint
 * and AddLight, which call a function at pixel centres given as fractions of the size; distance
 * functions at the end supply shapes for it. Writes outside the bounds are dropped, while reads
 * outside them repeat the edge in a picture and give 0 in a mask unless wrapping is asked for.
 * Channel values are not clamped when stored, so added light may exceed 1.
 */
#include "image.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

// NaN passes through unchanged, since both comparisons fail.
float Clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// The edges must differ, as their difference divides. They may be reversed for a falling ramp:
// edges 1 and 0 at x = 0.25 give t = 0.75 and a result of about 0.84.
float SmoothStep(float e0, float e1, float x) {
    float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// t is not clamped, so values outside 0..1 extrapolate.
RGBA Mix(RGBA a, RGBA b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
            a.a + (b.a - a.a) * t};
}

// Changes brightness only; alpha is kept.
RGBA Scale(RGBA c, float s) { return {c.r * s, c.g * s, c.b * s, c.a}; }

// Negative sizes become 0. Pixels are stored row by row, four floats each.
Image::Image(int width, int height, RGBA fill)
    : w_(std::max(0, width)), h_(std::max(0, height)), px_(static_cast<size_t>(w_) * h_ * 4) {
    for (size_t i = 0; i < px_.size(); i += 4) {
        px_[i] = fill.r;
        px_[i + 1] = fill.g;
        px_[i + 2] = fill.b;
        px_[i + 3] = fill.a;
    }
}

RGBA Image::Get(int x, int y) const {
    // Must come before the clamps, whose upper limit would be -1 for an empty picture.
    if (Empty()) return {};
    x = std::clamp(x, 0, w_ - 1);
    y = std::clamp(y, 0, h_ - 1);
    const float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

RGBA Image::GetWrapped(int x, int y) const {
    if (Empty()) return {};
    // The remainder of a negative number is negative in C++, so the width is added and the
    // remainder taken again: x = -1 at width 8 gives -1, then 7.
    x = ((x % w_) + w_) % w_;
    y = ((y % h_) + h_) % h_;
    const float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Image::Set(int x, int y, RGBA c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

RGBA Image::Sample(float u, float v, bool wrap) const {
    // Pixel centres lie at half positions, hence the -0.5: at width 4, u = 0.5 gives 1.5, an even
    // blend of pixels 1 and 2. At u = 0 the position is -0.5, and floor gives pixel -1 where a
    // plain cast would give 0; Get or GetWrapped then resolves it.
    float fx = u * w_ - 0.5f, fy = v * h_ - 0.5f;
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    float tx = fx - x0, ty = fy - y0;
    auto g = [&](int x, int y) { return wrap ? GetWrapped(x, y) : Get(x, y); };
    RGBA a = Mix(g(x0, y0), g(x0 + 1, y0), tx);
    RGBA b = Mix(g(x0, y0 + 1), g(x0 + 1, y0 + 1), tx);
    return Mix(a, b, ty);
}

void Image::Shade(const std::function<RGBA(float, float)>& f) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) Set(x, y, f((x + 0.5f) / w_, (y + 0.5f) / h_));
}

void Image::Paint(const std::function<float(float, float)>& coverage, RGBA colour) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            // Coverage is clamped before alpha scales it, so a shape function may overshoot 0..1
            // without making the paint more opaque than its colour.
            float c = Clamp01(coverage((x + 0.5f) / w_, (y + 0.5f) / h_)) * colour.a;
            if (c <= 0) continue;
            RGBA d = Get(x, y);
            // Over an opaque pixel this stays 1 and the blend reduces to a plain mix of the two
            // colours.
            float oa = c + d.a * (1 - c);
            RGBA o;
            if (oa > 0) {
                o.r = (colour.r * c + d.r * d.a * (1 - c)) / oa;
                o.g = (colour.g * c + d.g * d.a * (1 - c)) / oa;
                o.b = (colour.b * c + d.b * d.a * (1 - c)) / oa;
            }
            o.a = oa;
            Set(x, y, o);
        }
}

void Image::AddLight(const std::function<float(float, float)>& amount, RGBA colour) {
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            float k = amount((x + 0.5f) / w_, (y + 0.5f) / h_);
            // Only exact zero is skipped, so a negative amount takes light away. Alpha is not
            // touched.
            if (k == 0) continue;
            RGBA d = Get(x, y);
            d.r += colour.r * k;
            d.g += colour.g * k;
            d.b += colour.b * k;
            Set(x, y, d);
        }
}

// (ox, oy) is where the top-left corner of `top` lands and may be negative; parts that hang over
// the edge are cropped.
void Image::Over(const Image& top, int ox, int oy, float opacity) {
    for (int y = 0; y < top.Height(); ++y)
        for (int x = 0; x < top.Width(); ++x) {
            int tx = x + ox, ty = y + oy;
            if (tx < 0 || ty < 0 || tx >= w_ || ty >= h_) continue;
            RGBA s = top.Get(x, y);
            float c = s.a * opacity;
            if (c <= 0) continue;
            RGBA d = Get(tx, ty);
            float oa = c + d.a * (1 - c);
            RGBA o;
            if (oa > 0) {
                o.r = (s.r * c + d.r * d.a * (1 - c)) / oa;
                o.g = (s.g * c + d.g * d.a * (1 - c)) / oa;
                o.b = (s.b * c + d.b * d.a * (1 - c)) / oa;
            }
            o.a = oa;
            Set(tx, ty, o);
        }
}

void Image::AddImage(const Image& top, int ox, int oy, float gain) {
    for (int y = 0; y < top.Height(); ++y)
        for (int x = 0; x < top.Width(); ++x) {
            int tx = x + ox, ty = y + oy;
            if (tx < 0 || ty < 0 || tx >= w_ || ty >= h_) continue;
            RGBA s = top.Get(x, y);
            RGBA d = Get(tx, ty);
            // The added picture's alpha acts as its brightness, so its transparent pixels add
            // nothing; the alpha underneath is kept.
            float k = s.a * gain;
            d.r += s.r * k;
            d.g += s.g * k;
            d.b += s.b * k;
            Set(tx, ty, d);
        }
}

Mask::Mask(int width, int height, float fill)
    : w_(std::max(0, width)), h_(std::max(0, height)), v_(static_cast<size_t>(w_) * h_, fill) {}

float Mask::Get(int x, int y) const {
    // Zero outside rather than the nearest edge value, so that unwrapped blurs treat the
    // surroundings as empty.
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0;
    return v_[static_cast<size_t>(y) * w_ + x];
}

float Mask::GetWrapped(int x, int y) const {
    if (w_ == 0 || h_ == 0) return 0;
    x = ((x % w_) + w_) % w_;
    y = ((y % h_) + h_) % h_;
    return v_[static_cast<size_t>(y) * w_ + x];
}

void Mask::Set(int x, int y, float v) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    v_[static_cast<size_t>(y) * w_ + x] = v;
}

float Mask::Sample(float u, float v, bool wrap) const {
    float fx = u * w_ - 0.5f, fy = v * h_ - 0.5f;
    int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    float tx = fx - x0, ty = fy - y0;
    auto g = [&](int x, int y) {
        if (wrap) return GetWrapped(x, y);
        // Clamped here because Get gives 0 outside, which would fade samples within half a pixel
        // of the border.
        return Get(std::clamp(x, 0, w_ - 1), std::clamp(y, 0, h_ - 1));
    };
    float a = g(x0, y0) + (g(x0 + 1, y0) - g(x0, y0)) * tx;
    float b = g(x0, y0 + 1) + (g(x0 + 1, y0 + 1) - g(x0, y0 + 1)) * tx;
    return a + (b - a) * ty;
}

namespace {
std::vector<float> GaussKernel(float radius) {
    // Sigma is half the radius, with a floor that keeps the division below away from zero. The
    // kernel is cut at three sigmas: radius 8 gives sigma 4, a reach of 12 and 25 weights.
    float sigma = std::max(0.3f, radius * 0.5f);
    int r = std::max(1, static_cast<int>(std::ceil(sigma * 3)));
    std::vector<float> k(2 * r + 1);
    float sum = 0;
    for (int i = -r; i <= r; ++i) {
        k[i + r] = std::exp(-(i * i) / (2 * sigma * sigma));
        sum += k[i + r];
    }
    // Scaled to sum to 1, so blurring an even area keeps its level.
    for (float& v : k) v /= sum;
    return k;
}
}  // namespace

// A Gaussian splits into a horizontal and a vertical pass: at radius 8 that is 50 reads per pixel
// instead of 625. The first pass needs its own buffer, since writing in place would feed blurred
// values back in. Without wrap, the zeros outside darken the border: an all-ones mask drops to
// about 0.55 along its edges at radius 8. With wrap, opposite edges blend into each other, so a
// tile stays seamless.
Mask Mask::Blurred(float radius, bool wrap) const {
    auto k = GaussKernel(radius);
    int r = static_cast<int>(k.size() / 2);
    Mask tmp(w_, h_), out(w_, h_);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            float s = 0;
            for (int i = -r; i <= r; ++i) s += k[i + r] * (wrap ? GetWrapped(x + i, y) : Get(x + i, y));
            tmp.Set(x, y, s);
        }
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            float s = 0;
            for (int i = -r; i <= r; ++i)
                s += k[i + r] * (wrap ? tmp.GetWrapped(x, y + i) : tmp.Get(x, y + i));
            out.Set(x, y, s);
        }
    return out;
}

void Mask::Max(const Mask& other, int ox, int oy, float gain) {
    for (int y = 0; y < other.Height(); ++y)
        for (int x = 0; x < other.Width(); ++x) {
            int tx = x + ox, ty = y + oy;
            if (tx < 0 || ty < 0 || tx >= w_ || ty >= h_) continue;
            float v = other.Get(x, y) * gain;
            // Keeps the larger value instead of adding, so overlapping shapes do not build up. The
            // bounds check above covers both uses of At.
            if (v > At(tx, ty)) At(tx, ty) = v;
        }
}

Image Downsample(const Image& src, int f) {
    if (f <= 1) return src;
    // Whole blocks only: at width 10 and f = 4 the result is 2 wide and the last two columns are
    // not read.
    Image out(src.Width() / f, src.Height() / f);
    float n = static_cast<float>(f * f);
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) {
            RGBA s{0, 0, 0, 0};
            float ra = 0, ga = 0, ba = 0;
            for (int j = 0; j < f; ++j)
                for (int i = 0; i < f; ++i) {
                    RGBA c = src.Get(x * f + i, y * f + j);
                    // Colour is weighted by alpha so that transparent pixels do not tint the
                    // result. One opaque red pixel among three transparent black ones gives full
                    // red at alpha 0.25; a plain average would darken the red to 0.25 as well.
                    ra += c.r * c.a;
                    ga += c.g * c.a;
                    ba += c.b * c.a;
                    s.r += c.r;
                    s.g += c.g;
                    s.b += c.b;
                    s.a += c.a;
                }
            RGBA o;
            o.a = s.a / n;
            if (s.a > 1e-6f) {
                o.r = ra / s.a;
                o.g = ga / s.a;
                o.b = ba / s.a;
            } else {
                // With almost no alpha there is nothing to weight by, so the plain average keeps
                // the colour stored under transparent pixels.
                o.r = s.r / n;
                o.g = s.g / n;
                o.b = s.b / n;
            }
            out.Set(x, y, o);
        }
    return out;
}

Image Resize(const Image& src, int width, int height) {
    Image out(width, height);
    // Each new pixel blends at most four source pixels, so strong shrinking skips some: from 8 to
    // 2 wide, only columns 1, 2, 5 and 6 count. Downsample averages whole blocks instead.
    out.Shade([&](float u, float v) { return src.Sample(u, v, false); });
    return out;
}

// Runs the channels one at a time through Mask::Blurred, so colour is not weighted by alpha, and
// without wrap both colour and alpha fade towards the border.
Image Blurred(const Image& src, float radius, bool wrap) {
    Image out(src.Width(), src.Height());
    for (int ch = 0; ch < 4; ++ch) {
        Mask m(src.Width(), src.Height());
        for (int y = 0; y < src.Height(); ++y)
            for (int x = 0; x < src.Width(); ++x) {
                RGBA c = src.Get(x, y);
                m.Set(x, y, ch == 0 ? c.r : ch == 1 ? c.g : ch == 2 ? c.b : c.a);
            }
        Mask b = m.Blurred(radius, wrap);
        for (int y = 0; y < src.Height(); ++y)
            for (int x = 0; x < src.Width(); ++x) {
                RGBA c = out.Get(x, y);
                float v = b.Get(x, y);
                if (ch == 0) c.r = v;
                if (ch == 1) c.g = v;
                if (ch == 2) c.b = v;
                if (ch == 3) c.a = v;
                out.Set(x, y, c);
            }
    }
    return out;
}

float SdCircle(float x, float y, float cx, float cy, float r) {
    return std::hypot(x - cx, y - cy) - r;
}

// hx and hy are half sizes that include the rounded corners, so round must not exceed either. The
// first term measures outside the inner box, the second inside it. With half sizes 10 and round 2
// about the origin, the point (13, 0) gives 5 + 0 - 2 = 3, and the centre gives -10.
float SdBox(float x, float y, float cx, float cy, float hx, float hy, float round) {
    float dx = std::fabs(x - cx) - (hx - round), dy = std::fabs(y - cy) - (hy - round);
    float ox = std::max(dx, 0.0f), oy = std::max(dy, 0.0f);
    return std::hypot(ox, oy) + std::min(std::max(dx, dy), 0.0f) - round;
}

float SdSegment(float x, float y, float ax, float ay, float bx, float by) {
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    float l2 = dx * dx + dy * dy;
    // Position of the nearest point along the segment, clamped to its ends, which makes them
    // round. A segment of zero length counts as the point (ax, ay). The distance is not negative;
    // callers subtract half a width to get a stroke, as FaceStrokeDistance does.
    float h = l2 > 0 ? std::clamp((px * dx + py * dy) / l2, 0.0f, 1.0f) : 0;
    return std::hypot(px - dx * h, py - dy * h);
}

}  // namespace assetgen
