// The 43 pictures the show loads into its texture slots, each made for the way the scenes
// draw it: light on black for everything added to the frame, straight alpha where a picture
// is blended over the frame, seamless edges where a picture is repeated.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "draw.h"
#include "noise.h"
#include "pack.h"

namespace assetgen {

namespace {

constexpr float kPi = 3.14159265f;

float Frac(float x) { return x - std::floor(x); }

RGBA Ramp(float t, const RGBA* stops, int n) {
    t = Clamp01(t) * (n - 1);
    int i = std::min(n - 2, static_cast<int>(t));
    return Mix(stops[i], stops[i + 1], t - i);
}

// ---------------------------------------------------------------- sprites and flares

// Slot 0: a six-armed snow flake glowing on black; its rim is exactly black so that the
// sprite adds nothing outside its disc, even when it is drawn 1000 units wide.
Image Flake() {
    const int n = 256;
    Image img(n, n, Rgb(0, 0, 0));
    img.Shade([](float u, float v) {
        float x = (u - 0.5f) * 2, y = (v - 0.5f) * 2;  // -1..1
        float r = std::hypot(x, y);
        float a = std::atan2(y, x);
        // arms: distance to the nearest of six spokes, with small side branches
        float sector = kPi / 3;
        float aa = std::fmod(a + 2 * kPi + sector * 0.5f, sector) - sector * 0.5f;
        float along = r * std::cos(aa), across = std::fabs(r * std::sin(aa));
        float arm = std::exp(-across * across / 0.0009f) * SmoothStep(0.78f, 0.35f, along);
        float branchPos = Frac(along * 5.0f);
        float branch = std::exp(-std::pow((across - (branchPos * 0.18f)), 2) / 0.0006f) *
                       SmoothStep(0.7f, 0.2f, along) * SmoothStep(0.05f, 0.2f, along) *
                       (branchPos < 0.55f ? 1.0f : 0.0f);
        float core = std::exp(-r * r / 0.012f);
        float halo = 0.45f * std::exp(-r * r / 0.09f);
        float v2 = core + halo + 0.75f * arm + 0.35f * branch;
        v2 *= SmoothStep(0.98f, 0.7f, r);
        return Rgb(Clamp01(v2 * 0.92f), Clamp01(v2 * 0.97f), Clamp01(v2));
    });
    return img;
}

// Slots 50 to 65: a loop of sixteen fire-ball frames, light on black.
Image Explosion(int frame) {
    const int n = 128;
    Image img(n, n, Rgb(0, 0, 0));
    const float period = 4;  // noise period along the loop axis
    float z = period * static_cast<float>(frame % 15) / 15.0f;
    static const RGBA fire[] = {Rgb(0, 0, 0), Rgb(0.35f, 0.04f, 0.01f), Rgb(0.85f, 0.25f, 0.03f),
                                Rgb(1.0f, 0.6f, 0.15f), Rgb(1.0f, 0.9f, 0.55f), Rgb(1, 1, 0.92f)};
    img.Shade([&](float u, float v) {
        float x = (u - 0.5f) * 2, y = (v - 0.5f) * 2;
        float r = std::hypot(x, y);
        float turb = Fbm3(x * 2.2f + 10, y * 2.2f + 10, z, 17u, 4, 0, 0, static_cast<int>(period));
        float billow = std::fabs(Fbm3(x * 4.5f, y * 4.5f, z * 2, 91u, 3, 0, 0, static_cast<int>(period) * 2));
        float d = r + 0.35f * turb - 0.15f * billow;
        float heat = SmoothStep(0.85f, 0.05f, d);
        heat *= 0.75f + 0.5f * billow;
        heat *= SmoothStep(0.99f, 0.75f, r);
        return Ramp(heat, fire, 6);
    });
    return img;
}

// Slot 8: a filled white disc with a soft rim on transparent.
Image FilledCircle() {
    Image img(128, 128, Rgb(1, 1, 1, 0));
    img.Paint([](float u, float v) { return Coverage(SdCircle(u * 128, v * 128, 64, 64, 60), 1.5f); },
              Rgb(1, 1, 1));
    return img;
}

// Slot 14: a drop of water with alpha.
Image Drop() {
    Image img(64, 64, Rgb(0.75f, 0.85f, 1.0f, 0));
    img.Shade([](float u, float v) {
        float x = (u - 0.5f) * 64, y = v * 64;
        // round bottom, pointed top
        float body = std::hypot(x, y - 42) - 17;
        float w = (y - 6) / 36 * 17;
        float cone = (y < 42 && y > 6) ? std::fabs(x) - w : 1e3f;
        float d = std::min(body, cone);
        float a = Coverage(d, 1.2f);
        float shine = std::exp(-(std::pow(x + 6, 2) + std::pow(y - 38, 2)) / 18.0f);
        float shade = 0.55f + 0.45f * (1 - (y / 64));
        return Rgb(Clamp01(0.6f * shade + shine), Clamp01(0.72f * shade + shine), Clamp01(0.95f * shade + shine),
                   a * (0.55f + 0.45f * SmoothStep(0, 10, -d)));
    });
    return img;
}

// ---------------------------------------------------------------- screen textures

// Slot 1: grey static that repeats seamlessly (it is shifted by whole units every frame).
Image Noise() {
    const int n = 256;
    Image img(n, n);
    img.Shade([](float u, float v) {
        int x = static_cast<int>(u * 256), y = static_cast<int>(v * 256);
        float grain = HashUnit(x, y, 7u);
        float line = HashUnit(0, y, 8u);
        float blot = 0.5f + 0.5f * Fbm2(u * 8, v * 8, 9u, 3, 8, 8);
        float g = grain * (0.55f + 0.45f * blot) * (0.75f + 0.25f * line);
        g = g * g * 1.2f;
        return Rgb(Clamp01(g), Clamp01(g), Clamp01(g));
    });
    return img;
}

// Slot 2: the scan band: a bright line across the middle with an after-glow above it (the
// band moves down the screen) and fine scan lines inside the glow.
Image ScanBand() {
    const int n = 256;
    Image img(n, n);
    img.Shade([](float, float v) {
        float y = v * 256;
        float line = std::exp(-std::pow(y - 160, 2) / 3.0f);
        float trail = (y < 160) ? std::exp(-(160 - y) / 38.0f) * 0.45f : std::exp(-(y - 160) / 4.0f) * 0.3f;
        float lines = (static_cast<int>(y) % 3 == 0) ? 1.0f : 0.55f;
        float g = line + trail * lines;
        g *= SmoothStep(0, 20, y) * SmoothStep(256, 236, y);
        return Rgb(Clamp01(g * 0.85f), Clamp01(g), Clamp01(g * 0.85f));
    });
    return img;
}

// Slot 3: a column of read-out lines that repeats without a seam from bottom to top.
Image TextColumn(Pack& pack) {
    const int n = 512;
    Image img(n, n, Rgb(0, 0, 0));
    static const char* lines[32] = {
        "BRINDLE  /  TALLOWMOTH  RUNTIME",
        "",
        "channel 04 ............ open",
        "lattice drift ...... 0.00317",
        "carrier phase ....... 212.6",
        "",
        "0x3F 0x1C 0xA0 0x07 0xE9 0x44",
        "0x90 0x2B 0x6D 0x11 0xC8 0x5A",
        "",
        "> sweep band ........... ok",
        "> glow row ............. ok",
        "> twin model ....... locked",
        "",
        "frame clock   85.9 / 100.1",
        "mirror plane ...... -41.50",
        "scroll rate ...... -0.0005",
        "",
        "QUENCHFIELD  HANDSHAKE  ACK",
        "MARROWKIN    HANDSHAKE  ACK",
        "",
        "signal  |||||||||||.......",
        "noise   ||||..............",
        "",
        "0110 1001 0111 0010 1100",
        "1010 0011 1110 0101 0001",
        "",
        "route: street > town > tube",
        "route: rain > cubes > sand",
        "",
        "keep the lights low",
        "",
        "- - - - - - - - - - - - - -",
    };
    for (int i = 0; i < 32; ++i) {
        if (!lines[i][0]) continue;
        Mask m = TextMask(pack, lines[i], i == 0 ? Font::MonoBold : Font::Mono, 13.0f, 0.5f, 1);
        float cy = i * 16.0f + 8.0f;
        AddGlow(img, m, n * 0.5f, cy, Rgb(0.5f, 1, 0.6f), 3.0f, 0.35f);
        AddMask(img, m, n * 0.5f, cy, Rgb(0.85f, 1, 0.85f), 1.0f);
    }
    return img;
}

// Slot 10: grid lines on black that tile in both directions.
Image GridPicture() {
    const int n = 256;
    Image img(n, n);
    img.Shade([](float u, float v) {
        auto lineAt = [](float t, float cells, float width) {
            float f = Frac(t * cells);
            float d = std::min(f, 1 - f) / cells * 256;  // pixels to the nearest line
            return Clamp01(1 - d / width);
        };
        float major = std::max(lineAt(u, 4, 1.6f), lineAt(v, 4, 1.6f));
        float minor = std::max(lineAt(u, 16, 0.8f), lineAt(v, 16, 0.8f));
        float g = std::max(major * 0.75f, minor * 0.22f);
        return Rgb(g * 0.3f, g * 0.85f, g);
    });
    return img;
}

// Slot 11: a graduated scale: ticks on the left with labels, repeating from top to bottom.
Image Graduation(Pack& pack) {
    const int n = 256;
    Image img(n, n);
    RGBA ink = Rgb(0.55f, 1.0f, 0.65f);
    for (int k = 0; k < 32; ++k) {
        float y = k * 8.0f + 4.0f;
        float len = (k % 8 == 4) ? 70 : (k % 4 == 0) ? 44 : 22;
        float bright = (k % 8 == 4) ? 1.0f : 0.7f;
        img.AddLight(
            [&](float u, float v) {
                float px = u * n, py = v * n;
                float d = SdBox(px, py, 8 + len * 0.5f, y, len * 0.5f, 0.9f);
                return Coverage(d, 1.0f) * bright;
            },
            ink);
    }
    // a spine line
    img.AddLight([&](float u, float) { return Coverage(std::fabs(u * n - 6) - 1.0f, 1.0f) * 0.8f; }, ink);
    const char* labels[4] = {"00", "25", "50", "75"};
    for (int i = 0; i < 4; ++i) {
        Mask m = TextMask(pack, labels[i], Font::MonoBold, 20.0f, 1, 2);
        float y = (8 * i + 4) * 8.0f + 4.0f;
        AddGlow(img, m, 104, y, ink, 3, 0.35f);
        AddMask(img, m, 104, y, ink, 1.0f);
    }
    return img;
}

// Slot 23: the letterbox. At the overlay's final size (the picture 120 units square, 100
// units in front of the eye, tilted by one degree about x) the opaque rows cover exactly
// the top and bottom 75 pixels of the 800 x 600 frame, leaving a 16:9 picture between.
Image Letterbox() {
    const int n = 512;
    const float tilt = 1.0f * 0.017453292f;
    const float half = 0.24f * 250.0f;  // 60 units
    const float cot30 = 1.7320508f;
    auto edgeV = [&](float ndcY) {
        float ys = 100.0f * ndcY / (cot30 * std::cos(tilt) - ndcY * std::sin(tilt));
        return (half - ys) / (2 * half);  // texture v of that height
    };
    const float vTop = edgeV(0.75f), vBottom = edgeV(-0.75f);
    Image img(n, n, Rgb(0, 0, 0, 0));
    for (int y = 0; y < n; ++y) {
        float v0 = static_cast<float>(y) / n, v1 = static_cast<float>(y + 1) / n;
        float top = Clamp01((vTop - v0) / (v1 - v0));
        float bottom = Clamp01((v1 - vBottom) / (v1 - v0));
        float a = std::max(top, bottom);
        for (int x = 0; x < n; ++x) img.Set(x, y, Rgb(0, 0, 0, a));
    }
    return img;
}

// ---------------------------------------------------------------- tiling surfaces

// Slot 9: grass seen from high above, repeating seamlessly.
Image Grass() {
    const int n = 512;
    Image img(n, n);
    img.Shade([](float u, float v) {
        float big = Fbm2(u * 4, v * 4, 31u, 4, 4, 4);
        float mid = Fbm2(u * 16, v * 16, 32u, 3, 16, 16);
        float blades = Fbm2(u * 96, v * 24, 33u, 2, 96, 24);
        float fine = HashUnit(static_cast<int>(u * 512), static_cast<int>(v * 512), 34u);
        float dry = SmoothStep(0.15f, 0.55f, big + 0.3f * mid);
        RGBA lush = Rgb(0.16f, 0.38f, 0.09f), light = Rgb(0.35f, 0.55f, 0.16f), hay = Rgb(0.52f, 0.5f, 0.22f);
        RGBA c = Mix(lush, light, Clamp01(0.5f + 0.8f * mid));
        c = Mix(c, hay, dry * 0.6f);
        float k = 0.8f + 0.25f * blades + 0.15f * (fine - 0.5f);
        // a few clover-coloured flecks
        float fleck = Cells2(u * 40, v * 40, 35u, 40, 40);
        if (fleck < 0.07f) c = Mix(c, Rgb(0.85f, 0.85f, 0.6f), 0.5f);
        return Scale(c, k);
    });
    return img;
}

// Slot 4: soft drifting cloud layer (loaded, not drawn by any scene).
Image CloudLayer() {
    Image img(256, 256);
    img.Shade([](float u, float v) {
        float c = 0.5f + 0.5f * Fbm2(u * 4, v * 4, 41u, 5, 4, 4);
        c = SmoothStep(0.35f, 0.85f, c);
        return Rgb(0.25f + 0.6f * c, 0.3f + 0.6f * c, 0.45f + 0.55f * c);
    });
    return img;
}

// ---------------------------------------------------------------- lettered pictures

void Vignette(Image& img, float strength) {
    img.Shade([&](float u, float v) {
        RGBA c = img.Get(static_cast<int>(u * img.Width()), static_cast<int>(v * img.Height()));
        float r = std::hypot(u - 0.5f, v - 0.5f) * 1.41f;
        return Scale(c, 1 - strength * r * r);
    });
}

// Slot 6: the show's logo, light on black, for additive drawing.
Image LogoShow(Pack& pack) {
    const int n = 512;
    Image img(n, n);
    Mask word = TextMask(pack, "brindle", Font::SansBold, 100, -2);
    AddGlow(img, word, 256, 238, Rgb(0.2f, 0.7f, 1.0f), 14, 0.9f);
    AddGlow(img, word, 256, 238, Rgb(0.5f, 0.9f, 1.0f), 4, 0.6f);
    AddMask(img, word, 256, 238, Rgb(0.9f, 0.97f, 1.0f), 1.0f);
    // rules above and below
    img.AddLight([](float u, float v) {
        float x = u * 512, y = v * 512;
        float a = Coverage(std::fabs(y - 160) - 0.8f, 1) + Coverage(std::fabs(y - 318) - 0.8f, 1);
        return a * SmoothStep(40, 140, x) * SmoothStep(472, 372, x) * 0.8f;
    }, Rgb(0.4f, 0.8f, 1.0f));
    Mask sub = TextMask(pack, "a  real-time  show  in  ten  scenes", Font::Sans, 19, 1.5f);
    AddMask(img, sub, 256, 348, Rgb(0.6f, 0.85f, 1.0f), 0.9f);
    return img;
}

// Slot 7: "tallowmoth presents", light on black.
Image LogoGroup(Pack& pack) {
    const int n = 512;
    Image img(n, n);
    Mask name = TextMask(pack, "tallowmoth", Font::SerifBold, 76, 0);
    AddGlow(img, name, 256, 236, Rgb(1.0f, 0.55f, 0.15f), 12, 0.8f);
    AddMask(img, name, 256, 236, Rgb(1.0f, 0.92f, 0.75f), 1.0f);
    Mask pres = TextMask(pack, "p r e s e n t s", Font::SerifItalic, 30, 2);
    AddMask(img, pres, 256, 300, Rgb(1.0f, 0.75f, 0.45f), 0.95f);
    // a moth-wing ornament: two mirrored arcs
    img.AddLight([](float u, float v) {
        float x = u * 512 - 256, y = v * 512 - 160;
        float d1 = std::fabs(std::hypot(std::fabs(x) - 28, y) - 22) - 1.2f;
        float a = Coverage(d1, 1) * (y < 8 ? 1.0f : 0.0f);
        float body = Coverage(SdBox(x, y, 0, 0, 2.5f, 18, 2.5f), 1);
        return (a + body) * 0.9f;
    }, Rgb(1.0f, 0.7f, 0.35f));
    return img;
}

// Slot 5: the mascot's face as glowing line art (drawn faint in the middle of Scene 2).
Image MascotGlow() {
    const int n = 256;
    Image img(n, n);
    Mask lines = FaceLines(n, n, 128, 142, 72, 3.0f);
    AddGlow(img, lines, 128, 128, Rgb(0.9f, 0.5f, 1.0f), 8, 1.0f);
    AddMask(img, lines, 128, 128, Rgb(1.0f, 0.85f, 1.0f), 1.0f);
    img.AddLight([](float u, float v) {
        float r = std::hypot(u - 0.5f, v - 0.55f) * 256;
        float rings = Coverage(std::fabs(r - 96) - 0.7f, 1) * 0.5f + Coverage(std::fabs(r - 110) - 0.5f, 1) * 0.3f;
        return rings;
    }, Rgb(0.6f, 0.4f, 1.0f));
    return img;
}

// Slot 12: the title picture, light on black (it is added faintly behind Scene 3's object).
Image Title(Pack& pack) {
    const int n = 512;
    Image img(n, n);
    // a low horizon glow and a few stars
    img.Shade([](float u, float v) {
        float glow = std::exp(-std::pow((v - 0.68f) * 9, 2)) * 0.35f;
        float star = HashUnit(static_cast<int>(u * 512), static_cast<int>(v * 512), 51u);
        float s = (star > 0.996f && v < 0.62f) ? (star - 0.996f) * 200 : 0;
        return Rgb(glow * 0.9f + s, glow * 0.45f + s, glow * 0.8f + s);
    });
    Mask word = TextMask(pack, "BRINDLE", Font::SansBold, 74, 9);
    AddGlow(img, word, 256, 300, Rgb(1.0f, 0.45f, 0.8f), 16, 0.8f);
    AddMask(img, word, 256, 300, Rgb(1.0f, 0.92f, 0.97f), 1.0f);
    Mask sub = TextMask(pack, "tallowmoth  *  quenchfield", Font::Sans, 22, 3);
    AddMask(img, sub, 256, 366, Rgb(0.9f, 0.7f, 1.0f), 0.85f);
    // the mascot above the word
    FaceStyle fs;
    fs.outlineOnly = true;
    fs.line = Rgb(1.0f, 0.75f, 0.9f);
    fs.lineWidth = 0.07f;
    DrawFace(img, 256, 176, 52, fs);
    Vignette(img, 0.4f);
    return img;
}

// Slot 13: electric arcs around a bright centre on a dim plasma.
Image Electro() {
    const int n = 512;
    Image img(n, n);
    img.Shade([](float u, float v) {
        float x = (u - 0.5f) * 2, y = (v - 0.5f) * 2;
        float r = std::hypot(x, y), a = std::atan2(y, x);
        float plasma = 0.5f + 0.5f * Fbm2(x * 2.5f, y * 2.5f, 61u, 5);
        float g = plasma * plasma * 0.25f * SmoothStep(1.4f, 0.2f, r);
        // arcs: thin bright ridges of a warped angular noise
        float warp = Fbm2(x * 3 + 5, y * 3 + 5, 62u, 4);
        float arcs = 0;
        for (int k = 0; k < 7; ++k) {
            float ak = a * 1.0f + k * 0.8976f + warp * 0.9f * r;
            float s = std::fabs(std::sin(ak * 3.5f));
            arcs += std::exp(-s * s / (0.0025f + 0.004f * r)) * SmoothStep(1.1f, 0.15f, r) * 0.35f;
        }
        float core = std::exp(-r * r / 0.01f) * 1.2f + std::exp(-r * r / 0.08f) * 0.4f;
        float e = g + arcs + core;
        return Rgb(Clamp01(e * 0.65f), Clamp01(e * 0.7f), Clamp01(e * 1.15f));
    });
    return img;
}

// Slot 19: a wide banner for Scene 4 (115 by 25 units when small; stretched across far more
// than the view at first, when only its middle is seen: that part is a faint tint).
Image StreetBanner(Pack& pack) {
    const int cw = 2048, ch = 448;  // the banner's own 4.6 : 1 proportions
    Image c(cw, ch, Rgb(0.05f, 0.1f, 0.2f, 0));
    // backing: dark glass at both ends, a faint tint across the middle
    c.Shade([&](float u, float v) {
        float ends = std::max(SmoothStep(0.36f, 0.2f, u), SmoothStep(0.64f, 0.8f, u));
        float a = 0.12f + 0.55f * ends;
        float edge = SmoothStep(0.0f, 0.05f, v) * SmoothStep(1.0f, 0.95f, v);
        return Rgb(0.03f, 0.07f, 0.16f, a * edge);
    });
    // frame lines along top and bottom, brackets at the ends
    c.Paint([&](float u, float v) {
        float x = u * cw, y = v * ch;
        float d = std::min(std::fabs(y - 30), std::fabs(y - (ch - 30))) - 3.0f;
        float lines = Coverage(d, 1.2f) * SmoothStep(20, 80, x) * SmoothStep(cw - 20.0f, cw - 80.0f, x);
        float br = std::min(std::fabs(x - 40) - 4, std::fabs(x - (cw - 40)) - 4);
        float brackets = Coverage(br, 1.2f) * SmoothStep(ch * 0.5f - 120, ch * 0.5f - 60, std::fabs(y - ch * 0.5f));
        return std::max(lines, brackets);
    }, Rgb(0.55f, 0.85f, 1.0f, 0.95f));
    Mask left = TextMask(pack, "brindle", Font::SansBold, 150, -2);
    Mask right = TextMask(pack, "tallowmoth", Font::NarrowBold, 104, 4);
    Image glow(cw, ch, Rgb(0.3f, 0.7f, 1.0f, 0));
    Mask gl(cw, ch);
    gl.Max(left, static_cast<int>(360 - left.Width() * 0.5f), static_cast<int>(ch * 0.5f - left.Height() * 0.5f));
    Mask glb = gl.Blurred(26, false);
    c.Paint([&](float u, float v) { return glb.Get(static_cast<int>(u * cw), static_cast<int>(v * ch)) * 0.6f; },
            Rgb(0.2f, 0.6f, 1.0f));
    PaintMask(c, left, 360, ch * 0.5f, Rgb(0.92f, 0.97f, 1.0f));
    PaintMask(c, right, cw - 360.0f, ch * 0.5f, Rgb(1.0f, 0.78f, 0.35f));
    Image small = Downsample(c, 4);          // 512 x 112
    return Resize(small, 512, 512);          // stored square, stretched back by the scene
}

// Slot 85: a credits band for Scene 8, light on black, centred in a picture that the scene
// scrolls vertically (the rest is black so the band alone wraps around).
Image CreditsBand(Pack& pack) {
    const int n = 512;
    Image img(n, n);
    Mask big = TextMask(pack, "tallowmoth", Font::SansBold, 64, 2);
    AddGlow(img, big, 256, 236, Rgb(0.6f, 1.0f, 0.5f), 10, 0.7f);
    AddMask(img, big, 256, 236, Rgb(0.92f, 1.0f, 0.85f), 1.0f);
    Mask names = TextMask(pack, "vornhalt   quillibrix   semmelkorn", Font::Sans, 22, 2);
    AddMask(img, names, 256, 292, Rgb(0.7f, 0.95f, 0.6f), 0.9f);
    img.AddLight([](float u, float v) {
        float y = v * 512, x = u * 512;
        return Coverage(std::fabs(y - 190) - 0.8f, 1) * SmoothStep(60, 200, x) * SmoothStep(452, 312, x) * 0.6f;
    }, Rgb(0.6f, 1.0f, 0.5f));
    return img;
}

// Slot 90: the loading picture, opaque and fully lit.
Image Loading(Pack& pack) {
    const int n = 512;
    Image img(n, n);
    img.Shade([](float u, float v) {
        float g = 0.06f + 0.08f * (1 - v) + 0.03f * Fbm2(u * 6, v * 6, 71u, 3);
        return Rgb(g * 0.7f, g * 0.8f, g * 1.3f);
    });
    FaceStyle fs;
    fs.body = Rgb(0.95f, 0.72f, 0.3f);
    fs.line = Rgb(0.12f, 0.07f, 0.04f);
    DrawFace(img, 130, 262, 62, fs);
    Mask word = TextMask(pack, "brindle", Font::SansBold, 64, -1);
    AddGlow(img, word, 332, 246, Rgb(0.3f, 0.6f, 1.0f), 10, 0.5f);
    PaintMask(img, word, 332, 246, Rgb(0.95f, 0.97f, 1.0f));
    Mask load = TextMask(pack, "loading", Font::Mono, 24, 4);
    PaintMask(img, load, 332, 298, Rgb(0.55f, 0.75f, 1.0f));
    // a row of pips under the word
    img.Paint([](float u, float v) {
        float x = u * 512, y = v * 512;
        float d = 1e3f;
        for (int i = 0; i < 7; ++i) d = std::min(d, SdCircle(x, y, 272 + i * 20.0f, 332, 4));
        return Coverage(d, 1);
    }, Rgb(0.4f, 0.65f, 1.0f));
    Mask by = TextMask(pack, "tallowmoth", Font::NarrowBold, 22, 3);
    PaintMask(img, by, 256, 470, Rgb(0.6f, 0.6f, 0.7f));
    return img;
}

// ---------------------------------------------------------------- blended pictures

// Slot 20: the flag. u runs away from the pole (85 world units), v down along it (40 units);
// the emblem is drawn in world proportions and the free edge frays into transparency.
Image Flag() {
    const int n = 512;
    Image img(n, n);
    const float W = 92, H = 40;
    img.Shade([&](float u, float v) {
        float x = u * W, y = v * H;
        RGBA field = Mix(Rgb(0.08f, 0.22f, 0.32f), Rgb(0.05f, 0.14f, 0.22f), v);
        // two sand-coloured stripes on the fly half, parallel to the hoist
        float band = std::min(std::fabs(x - 56) - 2.2f, std::fabs(x - 63) - 1.1f);
        RGBA c = Mix(field, Rgb(0.9f, 0.74f, 0.42f), Coverage(band, 0.3f));
        // emblem disc
        float ex = 30, ey = 20.5f;
        float disc = std::hypot(x - ex, y - ey) - 12.5f;
        c = Mix(c, Rgb(0.96f, 0.93f, 0.85f), Coverage(disc, 0.2f));
        float ring = std::fabs(std::hypot(x - ex, y - ey) - 13.7f) - 0.5f;
        c = Mix(c, Rgb(0.9f, 0.74f, 0.42f), Coverage(ring, 0.2f));
        // cloth weave
        float weave = 0.92f + 0.08f * std::sin(u * 512 * 1.6f) * std::sin(v * 512 * 1.6f);
        c = Scale(c, weave);
        // frayed free edge and a slight wear
        float tear = 0.9f + 0.06f * Fbm2(v * 14, 3.0f, 81u, 3);
        float a = SmoothStep(tear, tear - 0.04f, u);
        a *= 0.92f + 0.08f * Fbm2(u * 20, v * 20, 82u, 2);
        c.a = Clamp01(a);
        return c;
    });
    // the mascot on the disc, squeezed so it looks round on the 85 x 40 cloth
    Image face(n, n, Rgb(0, 0, 0, 0));
    FaceStyle fs;
    fs.body = Rgb(0.93f, 0.7f, 0.3f);
    fs.line = Rgb(0.12f, 0.08f, 0.05f);
    DrawFace(face, 256, 256, 150, fs);
    // map: a head of radius 9.5 units centred on the disc (the antenna reaches up to 13
    // units above its centre)
    Image squeezed(n, n, Rgb(0, 0, 0, 0));
    squeezed.Shade([&](float u, float v) {
        float x = u * W, y = v * H;
        float fx = (x - 30) / 9.5f, fy = (y - 21.5f) / 9.5f;  // -1..1 over the head
        if (std::fabs(fx) > 1.7f || std::fabs(fy) > 1.7f) return Rgb(0, 0, 0, 0);
        return face.Sample(0.5f + fx * 150 / 512.0f, 0.5f + fy * 150 / 512.0f, false);
    });
    img.Shade([&](float u, float v) {
        RGBA base = img.Sample(u, v, false);
        RGBA top = squeezed.Sample(u, v, false);
        RGBA o = Mix(base, top, top.a);
        o.a = base.a;
        return o;
    });
    return img;
}

// Slot 21: a sight for the tunnel flight: glowing rings and ticks on transparent, with the
// mascot's outline small in the middle.
Image TunnelSight() {
    const int n = 256;
    Image img(n, n, Rgb(0.6f, 0.95f, 1.0f, 0));
    img.Shade([](float u, float v) {
        float x = (u - 0.5f) * 256, y = (v - 0.5f) * 256;
        float r = std::hypot(x, y), a = std::atan2(y, x);
        float ring = Coverage(std::fabs(r - 112) - 1.6f, 1);
        float inner = Coverage(std::fabs(r - 86) - 0.8f, 1) * (std::fmod(a + 7 * kPi, kPi / 8) < kPi / 12 ? 1.0f : 0.0f);
        float ticks = 0;
        for (int k = 0; k < 4; ++k) {
            float ang = k * kPi * 0.5f;
            float tx = std::cos(ang), ty = std::sin(ang);
            ticks = std::max(ticks, Coverage(SdSegment(x, y, tx * 96, ty * 96, tx * 124, ty * 124) - 1.6f, 1));
        }
        float glow = std::exp(-std::pow(r - 112, 2) / 60.0f) * 0.35f;
        float alpha = Clamp01(std::max({ring, inner * 0.8f, ticks}) + glow);
        return Rgb(0.6f, 0.95f, 1.0f, alpha * 0.9f);
    });
    FaceStyle fs;
    fs.outlineOnly = true;
    fs.line = Rgb(0.7f, 1.0f, 1.0f, 0.85f);
    fs.lineWidth = 0.08f;
    DrawFace(img, 128, 136, 30, fs);
    return img;
}

// Slot 22: the mascot in a round badge on transparent.
Image MascotBadge() {
    const int n = 256;
    Image img(n, n, Rgb(0.1f, 0.2f, 0.35f, 0));
    img.Paint([](float u, float v) { return Coverage(SdCircle(u * 256, v * 256, 128, 128, 86), 1.2f); },
              Rgb(0.1f, 0.2f, 0.35f, 0.85f));
    img.Paint([](float u, float v) {
        return Coverage(std::fabs(SdCircle(u * 256, v * 256, 128, 128, 83)) - 2.5f, 1.2f);
    }, Rgb(0.95f, 0.8f, 0.45f));
    FaceStyle fs;
    DrawFace(img, 128, 141, 46, fs);
    return img;
}

// ---------------------------------------------------------------- plain pictures

Image Solid(RGBA c) { return Image(64, 64, c); }

// "mouse.jpg": an arrow pointer picture.
Image MousePicture() {
    Image img(64, 64, Rgb(0.1f, 0.1f, 0.12f));
    img.Paint([](float u, float v) {
        float x = u * 64, y = v * 64;
        // triangle arrow with a tail
        float inside = (x > 12 && y > 8 && y < 48 && (x - 12) < (y - 8) * 0.75f) ? 1.0f : 0.0f;
        float tail = Coverage(SdSegment(x, y, 20, 36, 32, 56) - 3.5f, 1);
        return std::max(inside, tail);
    }, Rgb(0.95f, 0.95f, 0.95f));
    return img;
}

// "barre.jpg": a bar with a bevel, light to dark.
Image BarPicture() {
    Image img(256, 64);
    img.Shade([](float u, float v) {
        float g = 0.35f + 0.5f * (1 - v) * (1 - v);
        float edge = Coverage(SdBox(u * 256, v * 64, 128, 32, 124, 28, 8), 1);
        RGBA c = Mix(Rgb(0.05f, 0.05f, 0.08f), Rgb(g * 0.6f, g * 0.8f, g), edge);
        return c;
    });
    return img;
}

// "tesvar.JPG": a test card: colour bars, a grey ramp, the show's name.
Image TestCard(Pack& pack) {
    Image img(256, 256);
    static const RGBA bars[7] = {Rgb(0.75f, 0.75f, 0.75f), Rgb(0.75f, 0.75f, 0), Rgb(0, 0.75f, 0.75f),
                                 Rgb(0, 0.75f, 0), Rgb(0.75f, 0, 0.75f), Rgb(0.75f, 0, 0), Rgb(0, 0, 0.75f)};
    img.Shade([](float u, float v) {
        if (v < 0.6f) return bars[std::min(6, static_cast<int>(u * 7))];
        if (v < 0.7f) return Rgb(u, u, u);
        return Rgb(0.08f, 0.08f, 0.1f);
    });
    Mask m = TextMask(pack, "brindle test", Font::MonoBold, 22, 1);
    PaintMask(img, m, 128, 216, Rgb(0.9f, 0.9f, 0.9f));
    img.Paint([](float u, float v) {
        return Coverage(std::fabs(SdCircle(u * 256, v * 256, 128, 76, 60)) - 1.5f, 1);
    }, Rgb(1, 1, 1));
    return img;
}

}  // namespace

void MakePictures(Pack& pack) {
    pack.AddPicture("Data\\GFX2D\\loading.jpg", Loading(pack), false);
    pack.AddPicture("Data\\EFFETS\\flocon1.jpg", Flake(), false);
    pack.AddPicture("Data\\EFFETS\\bruit.png", Noise(), false);
    pack.AddPicture("Data\\EFFETS\\scan.png", ScanBand(), false);
    pack.AddPicture("Data\\TEXTE\\texte.png", TextColumn(pack), false);
    pack.AddPicture("Data\\EFFETS\\layer1.jpg", CloudLayer(), false);
    pack.AddPicture("Data\\GFX2D\\zorb2.jpg", MascotGlow(), false);
    pack.AddPicture("Data\\GFX2D\\logo1.jpg", LogoShow(pack), false);
    pack.AddPicture("Data\\TEXTE\\logo2.jpg", LogoGroup(pack), false);
    pack.AddPicture("Data\\EFFETS\\cercle_plein.png", FilledCircle(), true);
    pack.AddPicture("Data\\EFFETS\\GRASS.JPG", Grass(), false);
    pack.AddPicture("Data\\EFFETS\\cadriage.png", GridPicture(), false);
    pack.AddPicture("Data\\EFFETS\\graduation.png", Graduation(pack), false);
    pack.AddPicture("Data\\GFX2D\\titre.jpg", Title(pack), false);
    pack.AddPicture("Data\\EFFETS\\electro.jpg", Electro(), false);
    pack.AddPicture("Data\\EFFETS\\goutte.png", Drop(), true);
    pack.AddPicture("Data\\EFFETS\\noir.png", Solid(Rgb(0, 0, 0)), false);
    pack.AddPicture("Data\\EFFETS\\blanc.png", Solid(Rgb(1, 1, 1)), false);
    pack.AddPicture("Data\\GFX2D\\zorb1.tga", StreetBanner(pack), true);
    pack.AddPicture("Data\\EFFETS\\drapeau.tga", Flag(), true);
    pack.AddPicture("Data\\GFX2D\\tete1.tga", TunnelSight(), true);
    pack.AddPicture("Data\\GFX2D\\tete2.tga", MascotBadge(), true);
    pack.AddPicture("Data\\EFFETS\\16_9.tga", Letterbox(), true);
    pack.AddPicture("mouse.jpg", MousePicture(), false);
    pack.AddPicture("barre.jpg", BarPicture(), false);
    pack.AddPicture("tesvar.JPG", TestCard(pack), false);
    pack.AddPicture("Data\\GFX2D\\Nick_name.jpg", CreditsBand(pack), false);
    for (int i = 1; i <= 16; ++i) {
        char name[64];
        std::snprintf(name, sizeof(name), "Data\\EFFETS\\exp%02d.JPG", i);
        pack.AddPicture(name, Explosion(i - 1), false);
    }
}

}  // namespace assetgen
