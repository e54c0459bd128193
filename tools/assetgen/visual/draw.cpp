/*
 * Puts lettering masks, glows and a line-drawn face onto float pictures. TextMask makes a mask,
 * and PaintMask blends colour through it while AddMask and AddGlow add light instead. The face is
 * described once as a signed distance in units of the head radius; DrawFace fills and outlines it
 * on a picture and FaceLines renders the same strokes as a mask, so the two line up when given the
 * same centre and radius.
 */
#include "draw.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

Mask TextMask(Pack& pack, const std::string& text, Font font, float pixelHeight, float tracking, int pad) {
    // Once the pack has failed, no more text is rendered; callers still get a mask of non-zero
    // size to work with.
    if (!pack.Ok()) return Mask(1, 1);
    std::string err;
    TextStyle st;
    st.font = font;
    st.pixelHeight = pixelHeight;
    st.tracking = tracking;
    Mask m = RenderText(text, st, pad, err);
    if (m.Width() == 0) {
        pack.Fail("lettering \"" + text + "\": " + err);
        return Mask(1, 1);
    }
    return m;
}

void PaintMask(Image& img, const Mask& m, float cx, float cy, RGBA colour) {
    // Top-left corner that centres the mask, rounded to whole pixels: a mask 31 wide at cx 100
    // starts at 84.5, rounded to 85.
    int ox = static_cast<int>(std::lround(cx - m.Width() * 0.5f));
    int oy = static_cast<int>(std::lround(cy - m.Height() * 0.5f));
    for (int y = 0; y < m.Height(); ++y)
        for (int x = 0; x < m.Width(); ++x) {
            float c = m.Get(x, y) * colour.a;
            if (c <= 0) continue;
            int tx = x + ox, ty = y + oy;
            if (tx < 0 || ty < 0 || tx >= img.Width() || ty >= img.Height()) continue;
            RGBA d = img.Get(tx, ty);
            // Pictures keep straight alpha, so the blend weights each colour by its alpha and
            // divides by the result's. Red at c = 0.5 over black with alpha 0.5 gives alpha 0.75
            // and red 0.5 / 0.75, about 0.67.
            float oa = c + d.a * (1 - c);
            RGBA o;
            if (oa > 0) {
                o.r = (colour.r * c + d.r * d.a * (1 - c)) / oa;
                o.g = (colour.g * c + d.g * d.a * (1 - c)) / oa;
                o.b = (colour.b * c + d.b * d.a * (1 - c)) / oa;
            }
            o.a = oa;
            img.Set(tx, ty, o);
        }
}

void AddMask(Image& img, const Mask& m, float cx, float cy, RGBA colour, float gain) {
    int ox = static_cast<int>(std::lround(cx - m.Width() * 0.5f));
    int oy = static_cast<int>(std::lround(cy - m.Height() * 0.5f));
    for (int y = 0; y < m.Height(); ++y)
        for (int x = 0; x < m.Width(); ++x) {
            float c = m.Get(x, y) * gain;
            if (c <= 0) continue;
            int tx = x + ox, ty = y + oy;
            if (tx < 0 || ty < 0 || tx >= img.Width() || ty >= img.Height()) continue;
            RGBA d = img.Get(tx, ty);
            // Sums may pass 1 and are left so; ToByte clamps them at encoding. The picture's alpha
            // stays as it was, and colour.a is not used.
            d.r += colour.r * c;
            d.g += colour.g * c;
            d.b += colour.b * c;
            img.Set(tx, ty, d);
        }
}

void AddGlow(Image& img, const Mask& m, float cx, float cy, RGBA colour, float radius, float gain) {
    // Room for the blur to spread past the mask's edges. The kernel reaches about 1.5 * radius, so
    // radius 8 needs 12 pixels and gets 18. Padding both sides equally keeps the centre at (cx,
    // cy).
    int pad = static_cast<int>(std::ceil(radius * 2)) + 2;
    Mask big(m.Width() + 2 * pad, m.Height() + 2 * pad);
    big.Max(m, pad, pad);
    Mask b = big.Blurred(radius, false);
    AddMask(img, b, cx, cy, colour, gain);
}

namespace {

// Signed distance of the face's outline strokes, in units of r (negative inside a stroke).
float FaceStrokeDistance(float x, float y, float w) {
    // head outline
    float d = std::fabs(std::hypot(x, y) - 1.0f) - w;
    // eyes
    d = std::min(d, std::fabs(std::hypot(x + 0.36f, y + 0.08f) - 0.27f) - w);
    d = std::min(d, std::fabs(std::hypot(x - 0.36f, y + 0.08f) - 0.27f) - w);
    // pupils (filled)
    d = std::min(d, std::hypot(x + 0.31f, y + 0.04f) - 0.11f);
    d = std::min(d, std::hypot(x - 0.41f, y + 0.04f) - 0.11f);
    // smile: lower arc of a circle
    float sd = std::fabs(std::hypot(x, y + 0.05f) - 0.55f) - w;
    // Keeps only the part of the circle from y = 0.27 down, a mouth about 0.9 wide; the large
    // distance takes the rest out of the minimum.
    if (y + 0.05f < 0.32f) sd = 1e3f;
    d = std::min(d, sd);
    // antenna stalk and ball
    d = std::min(d, SdSegment(x, y, 0.05f, -1.0f, 0.3f, -1.45f) - w);
    d = std::min(d, std::hypot(x - 0.32f, y + 1.5f) - 0.13f);
    return d;
}

}  // namespace

// Layers go from back to front: fills, then strokes, then pupils. r must be above zero, as it
// divides everywhere.
void DrawFace(Image& img, float cx, float cy, float r, const FaceStyle& s) {
    float px = 1.0f / r;  // one pixel in face units
    if (!s.outlineOnly) {
        img.Paint(
            [&](float u, float v) {
                // Paint passes pixel centres as fractions of the picture; this turns them back
                // into pixels and then into head radii, with the head's centre at 0, 0.
                float x = (u * img.Width() - cx) / r, y = (v * img.Height() - cy) / r;
                return Coverage(std::hypot(x, y) - 1.0f, px);
            },
            s.body);
        img.Paint(
            [&](float u, float v) {
                float x = (u * img.Width() - cx) / r, y = (v * img.Height() - cy) / r;
                float d = std::min(std::hypot(x + 0.36f, y + 0.08f), std::hypot(x - 0.36f, y + 0.08f)) - 0.27f;
                return Coverage(d, px);
            },
            s.eye);
        img.Paint(
            [&](float u, float v) {
                float x = (u * img.Width() - cx) / r, y = (v * img.Height() - cy) / r;
                return Coverage(std::hypot(x - 0.32f, y + 1.5f) - 0.13f, px);
            },
            s.body);
    }
    img.Paint(
        [&](float u, float v) {
            float x = (u * img.Width() - cx) / r, y = (v * img.Height() - cy) / r;
            return Coverage(FaceStrokeDistance(x, y, s.lineWidth * 0.5f), px);
        },
        s.line);
    // The stroke pass has already filled the pupils in the line colour; here they are painted over
    // in their own. With outlineOnly they keep the line colour.
    if (!s.outlineOnly)
        img.Paint(
            [&](float u, float v) {
                float x = (u * img.Width() - cx) / r, y = (v * img.Height() - cy) / r;
                float d = std::min(std::hypot(x + 0.31f, y + 0.04f), std::hypot(x - 0.41f, y + 0.04f)) - 0.11f;
                return Coverage(d, px);
            },
            s.pupil);
}

Mask FaceLines(int w, int h, float cx, float cy, float r, float lineWidthPx) {
    Mask m(w, h);
    float px = 1.0f / r;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float fx = (x + 0.5f - cx) / r, fy = (y + 0.5f - cy) / r;
            // The width is in pixels here, not a fraction of r as in FaceStyle: 6 pixels at r =
            // 100 gives the half width 0.03, the same as the default style.
            m.Set(x, y, Coverage(FaceStrokeDistance(fx, fy, lineWidthPx * 0.5f / r), px));
        }
    return m;
}

}  // namespace assetgen
