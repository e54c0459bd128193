// Pictures in memory for the asset generator: straight-alpha RGBA in floats 0..1, rows from
// the top. Drawing helpers work per pixel with coverage so that every edge is anti-aliased.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace assetgen {

struct RGBA {
    float r = 0, g = 0, b = 0, a = 1;
};

inline RGBA Rgb(float r, float g, float b, float a = 1) { return {r, g, b, a}; }
RGBA Mix(RGBA a, RGBA b, float t);
RGBA Scale(RGBA c, float s);  // colour channels only
float Clamp01(float v);
float SmoothStep(float e0, float e1, float x);

class Image {
public:
    Image() = default;
    Image(int width, int height, RGBA fill = {0, 0, 0, 1});

    int Width() const { return w_; }
    int Height() const { return h_; }
    bool Empty() const { return w_ == 0 || h_ == 0; }

    RGBA Get(int x, int y) const;         // clamped to the edges
    RGBA GetWrapped(int x, int y) const;  // wraps around both edges
    void Set(int x, int y, RGBA c);       // ignored outside
    // Bilinear sample at u, v in 0..1 (pixel centres at (i + 0.5) / size).
    RGBA Sample(float u, float v, bool wrap) const;

    // Fill every pixel from a function of the pixel centre in 0..1 coordinates.
    void Shade(const std::function<RGBA(float u, float v)>& f);
    // Paint colour over the picture where coverage(u, v) > 0 (source-over, straight alpha).
    void Paint(const std::function<float(float u, float v)>& coverage, RGBA colour);
    // Add light: c += colour * amount(u, v), alpha untouched.
    void AddLight(const std::function<float(float u, float v)>& amount, RGBA colour);

    // Source-over of `top` placed with its top-left corner at (x, y), scaled by opacity.
    void Over(const Image& top, int x, int y, float opacity = 1);
    // Additive composition of `top`'s colour times its alpha.
    void AddImage(const Image& top, int x, int y, float gain = 1);

    float* Data() { return px_.data(); }
    const float* Data() const { return px_.data(); }

private:
    int w_ = 0, h_ = 0;
    std::vector<float> px_;
};

// Single-channel coverage or height maps.
class Mask {
public:
    Mask() = default;
    Mask(int width, int height, float fill = 0);
    int Width() const { return w_; }
    int Height() const { return h_; }
    float Get(int x, int y) const;  // 0 outside
    float GetWrapped(int x, int y) const;
    void Set(int x, int y, float v);
    float& At(int x, int y) { return v_[static_cast<size_t>(y) * w_ + x]; }
    float Sample(float u, float v, bool wrap) const;
    // Separable Gaussian blur with the given radius in pixels (sigma = radius / 2).
    Mask Blurred(float radius, bool wrap) const;
    // max with the other mask placed at (x, y)
    void Max(const Mask& other, int x, int y, float gain = 1);

private:
    int w_ = 0, h_ = 0;
    std::vector<float> v_;
};

// Box-filter a supersampled picture down by an integer factor.
Image Downsample(const Image& src, int factor);
// Bilinear resize (used to squash a banner into a square texture).
Image Resize(const Image& src, int width, int height);
// Gaussian blur of all four channels.
Image Blurred(const Image& src, float radius, bool wrap);

// Signed-distance helpers in pixel units for anti-aliased shapes: coverage of a shape whose
// signed distance (negative inside) is d, with a one-pixel soft edge.
inline float Coverage(float d, float pixel) { return Clamp01(0.5f - d / pixel); }
float SdCircle(float x, float y, float cx, float cy, float r);
float SdBox(float x, float y, float cx, float cy, float hx, float hy, float round = 0);
float SdSegment(float x, float y, float ax, float ay, float bx, float by);

}  // namespace assetgen
