/*
 * Paints the mesh textures from formulas and stores them in the pack under their keys. Each
 * picture function fills an Image through Shade, computing a colour from u and v with v running
 * downward, and later layers are mixed over earlier ones. Patterns mostly repeat a whole number of
 * times per picture so that opposite edges meet, and the repeat counts should stay whole. Noise
 * calls with two trailing numbers repeat the factors of u and v there, so both belong together in
 * a change. AddMeshTextures runs all the painters, and a few of them also draw lettering through
 * the pack.
 */
#include "mesh_textures.h"

#include <algorithm>
#include <cmath>

#include "draw.h"
#include "noise.h"

namespace assetgen::meshtex {

namespace {

constexpr float kPi = 3.14159265f;

// Rounds down rather than toward zero, so negative input continues the pattern: -0.25 gives 0.75.
float Frac(float x) { return x - std::floor(x); }

// Distance in 0..0.5 from u to the nearest multiple of 1/n.
float GridDist(float u, float n) {
    // Dividing by n turns the cell fraction back into u units, so the result is at most 0.5 / n.
    // For u = 0.13 and n = 8, f is 0.04 and the distance 0.005, which is 1.28 pixels in a
    // 256-pixel picture.
    float f = Frac(u * n);
    return std::min(f, 1 - f) / n;
}

RGBA Hsv(float h, float s, float v) {
    h = Frac(h) * 6;
    int i = static_cast<int>(h);
    float f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0: return Rgb(v, t, p);
        case 1: return Rgb(q, v, p);
        case 2: return Rgb(p, v, t);
        case 3: return Rgb(p, q, v);
        case 4: return Rgb(t, p, v);
        default: return Rgb(v, p, q);
    }
}

Image Tube() {
    Image img(256, 256);
    img.Shade([](float u, float v) {
        float bands = 0.75f + 0.25f * std::sin(v * 2 * kPi * 4);
        // The line idiom used throughout: distance times picture size is a distance in pixels, and
        // the divisor is the reach of the fade. Here a line is full at its centre and gone 2
        // pixels away. max keeps crossings from adding up.
        float line = std::max(Clamp01(1 - GridDist(u, 8) * 256 / 2), Clamp01(1 - GridDist(v, 8) * 256 / 2));
        float g = 0.7f * bands + 0.3f * line;
        return Rgb(0.7f * g + 0.3f * line, 0.95f * g, g);
    });
    return img;
}

Image Knot() {
    Image img(256, 256);
    img.Shade([](float u, float v) {
        // The hue goes round the wheel three whole times along u and the sine completes one wave
        // along v, so neither edge shows a jump in colour.
        RGBA c = Hsv(u * 3 + 0.15f * std::sin(v * 2 * kPi), 0.55f, 1.0f);
        float groove = 0.75f + 0.25f * std::cos(v * 2 * kPi * 4);
        float stripe = Clamp01(1 - GridDist(u, 24) * 256 / 1.5f);
        // The groove factor, 0.5 to 1, is applied last so that it darkens the white stripes
        // together with the colour below them.
        return Scale(Mix(c, Rgb(1, 1, 1), stripe * 0.6f), groove);
    });
    return img;
}

Image KnotCore() {
    Image img(128, 128);
    img.Shade([](float u, float v) {
        float n = 0.5f + 0.5f * Fbm2(u * 6, v * 6, 201u, 4, 6, 6);
        // Green grows evenly with n but blue with its square, so low values stay orange and high
        // ones turn yellow: n = 0 gives (1, 0.45, 0.1), n = 1 gives (1, 0.85, 0.4).
        return Rgb(1.0f, 0.45f + 0.4f * n, 0.1f + 0.3f * n * n);
    });
    return img;
}

Image Track() {
    Image img(128, 256);
    img.Shade([](float u, float v) {
        float shoe = Frac(v * 16);
        // The second ramp has its edges swapped so that it falls. Together they make a plateau
        // from 0.08 to 0.45 of each of the 16 shoes, leaving room for the pin line centred at
        // 0.75.
        float cleat = SmoothStep(0.0f, 0.08f, shoe) * SmoothStep(0.55f, 0.45f, shoe);
        float pin = std::exp(-std::pow((shoe - 0.75f) * 14, 2));
        float edge = SmoothStep(0.0f, 0.1f, u) * SmoothStep(1.0f, 0.9f, u);
        float g = 0.25f + 0.45f * cleat * edge + 0.3f * pin;
        g *= 0.9f + 0.1f * HashUnit(static_cast<int>(u * 128), static_cast<int>(v * 256), 211u);
        return Rgb(g * 0.95f, g * 0.92f, g * 0.85f);
    });
    return img;
}

Image TankGlow() {
    Image img(128, 256);
    img.Shade([](float u, float v) {
        // Distance from the centre line shifts the stripe's phase, which bends straight stripes
        // into chevrons. At either side edge the shift is 0.5 * 1.2 = 0.6 of a stripe period.
        float chevron = Frac(v * 6 + std::fabs(u - 0.5f) * 1.2f);
        float s = SmoothStep(0.0f, 0.15f, chevron) * SmoothStep(0.5f, 0.35f, chevron);
        float core = std::exp(-std::pow((u - 0.5f) * 5, 2));
        float g = 0.25f + 0.75f * s * (0.5f + 0.5f * core);
        return Rgb(0.2f * g, 0.9f * g + 0.1f, g);
    });
    return img;
}

Image TankHull() {
    Image img(256, 256);
    img.Shade([](float u, float v) {
        float camo = Fbm2(u * 4, v * 4, 221u, 4, 4, 4);
        // Two thresholds cut the smooth noise into three flat tones with hard borders, so moving
        // them changes how much area each tone covers.
        RGBA c = camo < -0.12f ? Rgb(0.28f, 0.3f, 0.2f) : camo < 0.12f ? Rgb(0.45f, 0.45f, 0.3f) : Rgb(0.62f, 0.56f, 0.4f);
        float seam = std::max(Clamp01(1 - GridDist(u, 4) * 256 / 1.2f), Clamp01(1 - GridDist(v, 4) * 256 / 1.2f));
        float rivet = 0;
        float fu = Frac(u * 16), fv = Frac(v * 16);
        if (GridDist(u, 4) * 256 < 6 || GridDist(v, 4) * 256 < 6)
            rivet = std::exp(-(std::pow(fu - 0.5f, 2) + std::pow(fv - 0.5f, 2)) * 150);
        float dirt = 0.85f + 0.15f * Fbm2(u * 16, v * 16, 222u, 3, 16, 16);
        c = Scale(c, dirt * (1 - 0.45f * seam) + 0.3f * rivet);
        return c;
    });
    return img;
}

Image Plane() {
    Image img(256, 256);
    img.Shade([](float u, float v) {
        RGBA c = Rgb(0.92f, 0.92f, 0.88f);
        // Order matters from here: the nose band is written after the stripe and covers it where
        // they cross, and the panel lines then darken both.
        if (std::fabs(u - 0.5f) < 0.06f) c = Rgb(0.8f, 0.12f, 0.1f);  // a stripe along the body
        if (v > 0.85f) c = Rgb(0.15f, 0.2f, 0.45f);                   // dark blue nose band
        float panel = Clamp01(1 - GridDist(v, 8) * 256 / 1.0f) * 0.25f;
        float rivets = (GridDist(v, 8) * 256 < 3 && Frac(u * 40) < 0.25f) ? 0.15f : 0;
        // Panel lines take off at most 0.25 and rivets 0.15, so the factor never drops below 0.6.
        return Scale(c, 1 - panel - rivets);
    });
    return img;
}

Image Propeller() {
    Image img(128, 128, Rgb(0.15f, 0.15f, 0.17f, 0));
    img.Shade([](float u, float v) {
        float edge = SmoothStep(0.0f, 0.12f, u) * SmoothStep(1.0f, 0.88f, u);
        RGBA c = v < 0.15f ? Rgb(1.0f, 0.85f, 0.1f) : Rgb(0.18f, 0.18f, 0.2f);
        // Alpha peaks at 0.85 and fades to 0 at both sides in u, so the blade has soft edges
        // without extra geometry.
        c.a = 0.85f * edge;
        return c;
    });
    return img;
}

// Windowed facade: wall colour and material, nx x ny windows per picture, some of them lit.
Image Facade(RGBA wall, RGBA frame, int nx, int ny, float winW, float winH, uint32_t seed, float wallNoise,
             bool glassy) {
    // winW and winH are fractions of a window's cell. The frame adds 0.05 on each side and the
    // window sits 0.04 below the cell's centre, so frames stay inside their cells up to winW = 0.9
    // and winH = 0.82. The glass facade's 0.86 by 0.8 is close to both limits.
    const int n = 512;
    Image img(n, n);
    img.Shade([&](float u, float v) {
        float noise = Fbm2(u * 8, v * 8, seed, 4, 8, 8);
        RGBA c = Scale(wall, 1 + wallNoise * noise);
        // The reflection colour replaces the wall colour completely, so wall and wallNoise have no
        // effect on a glassy facade.
        if (glassy) {
            float refl = 0.5f + 0.5f * Fbm2(u * 2, v * 2, seed + 7, 3, 2, 2);
            c = Mix(Rgb(0.12f, 0.2f, 0.3f), Rgb(0.45f, 0.6f, 0.75f), refl * 0.7f);
        }
        // The cell indices are the same for all pixels of one window, so the hash below decides
        // the light for the window as a whole.
        int ix = static_cast<int>(u * nx), iy = static_cast<int>(v * ny);
        float fx = Frac(u * nx) - 0.5f, fy = Frac(v * ny) - 0.5f;
        float win = SdBox(fx, fy, 0, 0.04f, winW * 0.5f, winH * 0.5f);
        float frameD = SdBox(fx, fy, 0, 0.04f, winW * 0.5f + 0.05f, winH * 0.5f + 0.05f);
        // One pixel measured in cell units, as Coverage expects: 8 windows across 512 pixels give
        // 8 / 512 = 0.0156. It is taken from nx alone, so ny should equal nx for equally soft
        // edges in both directions.
        float px = 1.0f / (n / static_cast<float>(nx));
        c = Mix(c, frame, Coverage(frameD, px) * 0.8f);
        float lit = HashUnit(ix, iy, seed + 3);
        // One hash serves twice: above 0.62 the window is lit, and its scrambled fraction picks
        // the warm tone. For lit = 0.7, 17 * 0.7 = 11.9 gives 0.9. Dark windows instead run from
        // lighter at the top of the cell to darker at the bottom.
        RGBA glass = lit > 0.62f ? Mix(Rgb(1.0f, 0.82f, 0.45f), Rgb(1.0f, 0.95f, 0.75f), Frac(lit * 17))
                                 : Mix(Rgb(0.08f, 0.1f, 0.14f), Rgb(0.2f, 0.26f, 0.34f), 0.5f - fy);
        // The glass goes over the filled frame rectangle, so only a rim of the frame stays
        // visible.
        c = Mix(c, glass, Coverage(win, px));
        return c;
    });
    return img;
}

Image Roof() {
    Image img(256, 256);
    img.Shade([](float u, float v) {
        float g = 0.38f + 0.08f * Fbm2(u * 8, v * 8, 231u, 4, 8, 8);
        float tiles = std::max(Clamp01(1 - GridDist(u, 8) * 256 / 1.0f), Clamp01(1 - GridDist(v, 8) * 256 / 1.0f));
        // The vent is laid out in pixels, centred at (190, 70) with half sizes 18 and 12, so it
        // covers columns 172 to 208 and rows 58 to 82.
        float vent = Coverage(SdBox(u * 256, v * 256, 190, 70, 18, 12), 1) * 0.25f;
        return Rgb(g * (1 - 0.3f * tiles) + vent, g * 0.97f * (1 - 0.3f * tiles) + vent, g * 0.93f * (1 - 0.3f * tiles) + vent);
    });
    return img;
}

Image Asphalt(bool markings) {
    Image img(256, 256);
    img.Shade([&](float u, float v) {
        float g = 0.2f + 0.05f * Fbm2(u * 16, v * 16, 241u, 3, 16, 16) +
                  0.05f * (HashUnit(static_cast<int>(u * 256), static_cast<int>(v * 256), 242u) - 0.5f);
        RGBA c = Rgb(g, g, g * 1.05f);
        if (markings) {
            // u runs along the street (one picture per 40 units), v across it
            float dash = (Frac(u * 2) < 0.55f) ? 1.0f : 0.0f;
            // Two dashes per picture, each 0.55 of its period, make 11 painted units in every 20
            // along the street. The 2.5 is a half width, so the line is 5 pixels wide.
            float centre = Coverage(std::fabs(v - 0.5f) * 256 - 2.5f, 1) * dash;
            // The nested absolute values mirror one line to both sides, at v = 0.06 and v = 0.94.
            float edges = Coverage(std::fabs(std::fabs(v - 0.5f) - 0.44f) * 256 - 2.0f, 1);
            c = Mix(c, Rgb(0.9f, 0.85f, 0.6f), centre * 0.9f);
            c = Mix(c, Rgb(0.85f, 0.85f, 0.85f), edges * 0.85f);
        }
        return c;
    });
    return img;
}

Image Sidewalk() {
    Image img(256, 256);
    img.Shade([](float u, float v) {
        float g = 0.52f + 0.06f * Fbm2(u * 8, v * 8, 251u, 3, 8, 8);
        float joints = std::max(Clamp01(1 - GridDist(u, 4) * 256 / 1.3f), Clamp01(1 - GridDist(v, 4) * 256 / 1.3f));
        g *= 1 - 0.35f * joints;
        return Rgb(g, g * 0.98f, g * 0.94f);
    });
    return img;
}

Image Parking() {
    Image img(256, 256);
    img.Shade([](float u, float v) {
        float g = 0.24f + 0.05f * Fbm2(u * 8, v * 8, 261u, 3, 8, 8);
        RGBA c = Rgb(g, g, g);
        // bay lines across u every quarter, a stop line near the street edge (v = 0)
        float bay = Coverage(GridDist(u, 4) * 256 - 2.0f, 1) * SmoothStep(0.05f, 0.1f, v) * SmoothStep(0.75f, 0.7f, v);
        float stop = Coverage(std::fabs(v - 0.08f) * 256 - 2.0f, 1);
        // max instead of a sum keeps the mix at 0.9 or less where a bay line crosses the stop
        // line.
        c = Mix(c, Rgb(0.92f, 0.92f, 0.92f), std::max(bay, stop) * 0.9f);
        return c;
    });
    return img;
}

Image Metal() {
    Image img(128, 128);
    img.Shade([](float u, float v) {
        float g = 0.5f + 0.1f * std::sin(u * 2 * kPi * 3) + 0.05f * Fbm2(u * 8, v * 8, 271u, 2, 8, 8);
        return Rgb(g * 0.9f, g * 0.93f, g);
    });
    return img;
}

Image Lamp() {
    Image img(64, 64);
    img.Shade([](float u, float v) {
        float r = std::hypot(u - 0.5f, v - 0.5f);
        float g = 1 - 0.4f * r;
        return Rgb(1.0f * g, 0.9f * g, 0.6f * g);
    });
    return img;
}

Image Bark() {
    Image img(128, 128);
    img.Shade([](float u, float v) {
        // The noise is four times finer across u than along v, which stretches it into streaks
        // along the trunk.
        float f = Fbm2(u * 12, v * 3, 281u, 4, 12, 3);
        float g = 0.3f + 0.15f * f;
        return Rgb(g * 1.1f, g * 0.8f, g * 0.55f);
    });
    return img;
}

Image Leaves() {
    Image img(256, 256);
    img.Shade([](float u, float v) {
        float c = Cells2(u * 16, v * 16, 291u, 16, 16);
        float f = 0.5f + 0.5f * Fbm2(u * 6, v * 6, 292u, 3, 6, 6);
        // Brightness falls as the cell value rises; the broader noise then varies it over larger
        // patches.
        float g = (0.35f + 0.4f * (1 - c)) * (0.7f + 0.3f * f);
        return Rgb(g * 0.35f, g * 0.75f, g * 0.25f);
    });
    return img;
}

Image Sign(Pack& pack) {
    Image img(256, 128, Rgb(0.1f, 0.12f, 0.2f));
    Mask m = TextMask(pack, "TALLOWMOTH", Font::NarrowBold, 38, 2);
    // The glow has to come before the letters, which are painted over its bright middle.
    AddGlow(img, m, 128, 52, Rgb(1.0f, 0.3f, 0.6f), 6, 0.8f);
    PaintMask(img, m, 128, 52, Rgb(1.0f, 0.85f, 0.95f));
    Mask s = TextMask(pack, "open all night", Font::Sans, 20, 1);
    PaintMask(img, s, 128, 100, Rgb(0.6f, 0.9f, 1.0f));
    return img;
}

// One picture for the whole sunken quarter: facade, roof, paving and park in four quarters.
Image QuarterAtlas() {
    // The quarters are facade at top left, roof at top right, paving at bottom left and park at
    // bottom right, so mesh coordinates for this texture must stay within their own quarter.
    const int n = 512;
    Image facade = Facade(Rgb(0.62f, 0.5f, 0.4f), Rgb(0.3f, 0.25f, 0.2f), 4, 4, 0.5f, 0.55f, 301u, 0.12f, false);
    Image roof = Roof();
    Image img(n, n);
    img.Shade([&](float u, float v) {
        // Doubling u and v spreads the whole source over one quarter. Wrapped sampling blends a
        // border pixel with the opposite edge of the same source, not with the quarter next to it.
        if (u < 0.5f && v < 0.5f) return facade.Sample(u * 2, v * 2, true);
        if (u >= 0.5f && v < 0.5f) {
            RGBA r = roof.Sample((u - 0.5f) * 2, v * 2, true);
            return Mix(r, Rgb(0.55f, 0.25f, 0.2f), 0.35f);
        }
        // Both upper quarters have returned by now, so v is at least 0.5 here and u alone
        // separates paving from park.
        if (u < 0.5f) {
            float cx = Cells2(u * 2 * 12, (v - 0.5f) * 2 * 12, 302u);
            float g = 0.45f + 0.2f * SmoothStep(0.05f, 0.25f, cx);
            return Rgb(g, g * 0.95f, g * 0.88f);
        }
        float f = 0.5f + 0.5f * Fbm2((u - 0.5f) * 16, (v - 0.5f) * 16, 303u, 4);
        return Rgb(0.18f + 0.15f * f, 0.38f + 0.2f * f, 0.12f + 0.08f * f);
    });
    return img;
}

Image PitWall() {
    Image img(256, 256);
    img.Shade([](float u, float v) {
        float rows = Frac(v * 8);
        // Odd courses move by half a brick: v * 8 = 3.2 is course 3, which gives 0.5. The even
        // number of courses lets the pattern continue when the picture repeats.
        float off = (static_cast<int>(v * 8) % 2) * 0.5f;
        float cols = Frac(u * 4 + off);
        float joint = std::min({rows, 1 - rows, cols * 0.5f, (1 - cols) * 0.5f});
        float g = 0.42f + 0.08f * Fbm2(u * 8, v * 8, 311u, 3, 8, 8);
        // Joints keep 65 percent of the brightness, and it rises to full within 0.05 of the joint
        // measure.
        g *= SmoothStep(0.0f, 0.05f, joint) * 0.35f + 0.65f;
        return Rgb(g, g * 0.95f, g * 0.9f);
    });
    return img;
}

Image CarPaint() {
    Image img(256, 256);
    img.Shade([](float u, float v) {
        // The sheen peaks at 1.1 at v = 0.3, which lifts red to 0.825, still below 1.
        float sheen = 0.85f + 0.25f * std::exp(-std::pow((v - 0.3f) * 6, 2));
        RGBA c = Scale(Rgb(0.75f, 0.08f, 0.06f), sheen);
        float line = Coverage(std::fabs(u - 0.5f) * 256 - 0.8f, 1) * 0.4f;
        return Scale(c, 1 - line);
    });
    return img;
}

Image CarGlass() {
    Image img(128, 128);
    img.Shade([](float u, float v) {
        float streak = std::exp(-std::pow((u + v - 0.9f) * 6, 2)) * 0.35f;
        return Rgb(0.08f + streak, 0.12f + streak, 0.2f + streak);
    });
    return img;
}

Image CarWheel() {
    Image img(128, 128);
    img.Shade([](float u, float v) {
        // Doubled so that r is 1 at the middle of each side; the corners reach about 1.41 and
        // count as tread.
        float r = std::hypot(u - 0.5f, v - 0.5f) * 2;
        float a = std::atan2(v - 0.5f, u - 0.5f);
        if (r < 0.55f) {
            // The sine is zero at every 72 degrees, which makes five spokes. Its absolute value
            // agrees at both ends of the atan2 range, so no seam appears where the angle jumps.
            float spoke = std::fabs(std::sin(a * 2.5f)) < 0.35f ? 0.85f : 0.5f;
            float g = r < 0.15f ? 0.6f : spoke;
            return Rgb(g, g, g * 1.05f);
        }
        float tread = 0.1f + 0.04f * std::sin(a * 40);
        return Rgb(tread, tread, tread);
    });
    return img;
}

Image CarLights() {
    Image img(128, 64);
    img.Shade([](float u, float) {
        if (u < 0.5f) return Rgb(1.0f, 0.95f, 0.75f);
        return Rgb(0.9f, 0.08f, 0.05f);
    });
    return img;
}

// All kinds share the noisy base and the seams of a 6 by 2 panel grid; kind selects only the
// accent drawn on top and shifts the noise seed so that the grain differs.
Image TunnelPanels(RGBA base, RGBA accent, int kind) {
    Image img(256, 256);
    img.Shade([&](float u, float v) {
        float noise = 0.9f + 0.1f * Fbm2(u * 8, v * 8, 401u + kind, 3, 8, 8);
        RGBA c = Scale(base, noise);
        float seam = std::max(Clamp01(1 - GridDist(u, 6) * 256 / 1.5f), Clamp01(1 - GridDist(v, 2) * 256 / 1.5f));
        c = Scale(c, 1 - 0.5f * seam);
        if (kind == 1) {
            // A panel is 256 / 6, about 42.7, pixels wide, and that factor turns the distance from
            // its centre into pixels for a strip 2.4 pixels wide.
            float strip = Coverage(std::fabs(Frac(u * 6) - 0.5f) * 256 / 6 - 1.2f, 1);
            c = Mix(c, accent, strip);
        } else if (kind == 2) {
            float hazard = Frac((u * 6 + v * 2) * 2);
            // Hazard stripes fill the top and bottom 0.12 of each panel. A panel is 128 pixels
            // high, so each band is about 15 pixels.
            bool edge = Frac(v * 2) < 0.12f || Frac(v * 2) > 0.88f;
            if (edge) c = hazard < 0.5f ? accent : Rgb(0.1f, 0.1f, 0.1f);
        } else {
            float rivet = std::exp(-(std::pow(Frac(u * 24) - 0.5f, 2) + std::pow(Frac(v * 8) - 0.5f, 2)) * 200);
            c = Mix(c, accent, rivet * 0.6f);
        }
        return c;
    });
    return img;
}

Image TunnelGlass() {
    Image img(128, 128, Rgb(0.5f, 0.8f, 1.0f, 0.25f));
    img.Shade([](float u, float v) {
        float line = std::max(Clamp01(1 - GridDist(u, 4) * 128 / 1.2f), Clamp01(1 - GridDist(v, 4) * 128 / 1.2f));
        float sheen = std::exp(-std::pow((u - v) * 4, 2)) * 0.2f;
        // Alpha starts at 0.22 in the panes and the frame lines add up to 0.6, so they stand out
        // as nearly solid; the diagonal sheen raises colour and alpha together.
        return Rgb(0.55f + sheen, 0.85f + sheen, 1.0f, 0.22f + 0.6f * line + sheen);
    });
    return img;
}

Image TunnelGrid() {
    Image img(128, 128, Rgb(0.75f, 0.7f, 0.6f, 0));
    img.Shade([](float u, float v) {
        // diamond lattice
        float a = Frac((u + v) * 4), b = Frac((u - v) * 4 + 8);
        // Distance to the nearest line of either diagonal family, as a fraction of a cell. A cell
        // spans 128 / 4 = 32 pixels, and the coverage becomes alpha, so the openings are fully
        // transparent.
        float d = std::min({a, 1 - a, b, 1 - b});
        float bar = Coverage(d * 128 / 4 - 1.5f, 1);
        return Rgb(0.8f, 0.75f, 0.62f, bar);
    });
    return img;
}

Image TunnelRing() {
    Image img(256, 64);
    img.Shade([](float u, float v) {
        float stripe = Frac(u * 16) < 0.5f ? 1.0f : 0.82f;
        // Twice as many bolts as stripe periods puts one in the middle of every light and every
        // dark stripe, at a quarter and three quarters of the period.
        float bolt = std::exp(-(std::pow(Frac(u * 32) - 0.5f, 2) + std::pow(v - 0.5f, 2)) * 120);
        float g = stripe * (0.85f + 0.1f * Fbm2(u * 16, v * 4, 411u, 2, 16, 4));
        return Rgb(0.95f * g + bolt * 0.3f, 0.5f * g + bolt * 0.3f, 0.12f * g + bolt * 0.3f);
    });
    return img;
}

Image TunnelLight() {
    Image img(64, 64);
    img.Shade([](float u, float v) {
        float r = std::hypot(u - 0.5f, v - 0.5f);
        float g = 1.0f - 0.3f * r;
        return Rgb(g, g, 0.85f * g);
    });
    return img;
}

Image TunnelRail() {
    Image img(64, 256);
    img.Shade([](float u, float v) {
        // The cosine is 1 in the middle and 0 at both sides, shading the flat strip from 0.9 down
        // to 0.55 like a round rail.
        float g = 0.55f + 0.35f * std::cos((u - 0.5f) * kPi);
        float mark = Frac(v * 8) < 0.05f ? 0.6f : 1.0f;
        return Rgb(g * mark, g * mark, g * 1.05f * mark);
    });
    return img;
}

Image TunnelFloor() {
    Image img(128, 256);
    img.Shade([](float u, float v) {
        float bars = Frac(u * 12) < 0.3f ? 0.95f : 0.35f;
        // Later tests win: cross bars replace the lengthwise bars, and the yellow and black edge
        // strips below replace both.
        float cross = Frac(v * 24) < 0.15f ? 0.9f : bars;
        float edge = (u < 0.06f || u > 0.94f) ? 1.0f : 0.0f;
        RGBA c = Rgb(cross, cross, cross * 1.05f);
        if (edge > 0) c = (Frac(v * 8) < 0.5f) ? Rgb(1.0f, 0.8f, 0.1f) : Rgb(0.1f, 0.1f, 0.1f);
        return c;
    });
    return img;
}

// The picture that Scene 9's hundred cubes assemble: each cube shows one tenth by one tenth
// of it, with a slight bevel at every tile border.
Image MosaicPicture(Pack& pack) {
    // The scene is painted back to front: sky, stars, sun and mountains above the horizon, the
    // floor below it, then the lettering. The bevels come last so that they cut through the
    // lettering as well.
    const int n = 1024;
    Image img(n, n);
    img.Shade([](float u, float v) {
        RGBA c;
        float horizon = 0.62f;
        if (v < horizon) {
            RGBA top = Rgb(0.08f, 0.03f, 0.2f), mid = Rgb(0.55f, 0.1f, 0.45f), low = Rgb(1.0f, 0.55f, 0.2f);
            float t = v / horizon;
            // Both halves of the gradient give mid at t = 0.6, so the sky has no visible step
            // there.
            c = t < 0.6f ? Mix(top, mid, t / 0.6f) : Mix(mid, low, (t - 0.6f) / 0.4f);
            float star = HashUnit(static_cast<int>(u * 1024), static_cast<int>(v * 1024), 501u);
            // The hash is taken per pixel of the 1024 grid, so a star is a single pixel. The sun
            // and mountains come later and hide the stars behind them.
            if (star > 0.997f && v < 0.3f) c = Rgb(1, 1, 1);
            // the sun with its stripes
            float r = std::hypot(u - 0.5f, v - 0.44f);
            if (r < 0.2f) {
                // Gaps exist only below the sun's centre and widen downward: 0.12 of a stripe
                // period at v = 0.44, but 0.42 at v = 0.54. In a gap the colour is left alone, so
                // the sky shows through.
                float stripeGap = (v > 0.44f) && (Frac((v - 0.44f) * 40) < 0.12f + (v - 0.44f) * 3.0f);
                if (!stripeGap) c = Mix(Rgb(1.0f, 0.95f, 0.35f), Rgb(1.0f, 0.35f, 0.45f), Clamp01((v - 0.26f) / 0.36f));
            }
            // mountains
            float ridge = horizon - 0.05f - 0.06f * std::fabs(Fbm2(u * 6, 1.5f, 502u, 4)) -
                          0.05f * std::max(0.0f, 1 - std::fabs(u - 0.2f) * 6) - 0.04f * std::max(0.0f, 1 - std::fabs(u - 0.8f) * 5);
            // v grows downward, so everything below the ridge line is painted over sky and sun,
            // which also hides the sun's lower rim.
            if (v > ridge) c = Mix(Rgb(0.12f, 0.03f, 0.2f), Rgb(0.3f, 0.05f, 0.3f), (v - ridge) / 0.1f);
        } else {
            // a floor of glowing lines in perspective
            float d = (v - horizon) / (1 - horizon);  // 0 at the horizon .. 1 at the bottom
            c = Rgb(0.06f, 0.0f, 0.12f);
            // Depth falls from about 33 at the horizon to about 0.97 at the bottom, so lines
            // evenly spaced in z crowd together toward the horizon. The 0.03 keeps the division
            // finite at d = 0.
            float z = 1.0f / (d + 0.03f);
            float lineZ = std::fabs(Frac(z * 0.6f) - 0.5f);
            // Scaling by depth makes lines of constant x converge on the middle of the horizon.
            float x = (u - 0.5f) * z;
            float lineX = std::fabs(Frac(x * 1.2f) - 0.5f);
            float w = 0.5f - 0.04f * (1 + d * 3);
            float g = std::max(SmoothStep(w - 0.02f, w + 0.01f, 0.5f - lineZ + 0.5f - 0.5f) * 0, 0.0f);
            // Both measures reach 0.5 exactly on a grid line, so the ramps light up close to it.
            // The lower edge for lineX drops with d, which widens those lines toward the viewer.
            g = std::max(SmoothStep(0.46f, 0.49f, lineZ), SmoothStep(0.45f - 0.02f * d, 0.49f, lineX));
            c = Mix(c, Rgb(1.0f, 0.3f, 0.9f), g * (0.4f + 0.6f * d));
        }
        return c;
    });
    Mask word = TextMask(pack, "BRINDLE", Font::SansBold, 158, 12);
    AddGlow(img, word, 512, 780, Rgb(0.2f, 0.8f, 1.0f), 20, 0.9f);
    // chrome lettering: a vertical gradient through the mask
    Image chrome(word.Width(), word.Height(), Rgb(1, 1, 1, 0));
    chrome.Shade([&](float u, float v) {
        // The gradient jumps on purpose at half height, from blue to gold, which gives the letters
        // their metallic horizon.
        float t = v;
        RGBA c = t < 0.5f ? Mix(Rgb(0.85f, 0.95f, 1.0f), Rgb(0.3f, 0.55f, 0.95f), t * 2)
                          : Mix(Rgb(1.0f, 0.8f, 0.5f), Rgb(1.0f, 0.95f, 0.85f), (t - 0.5f) * 2);
        // Shade passes pixel centres, so the cast returns the same pixel's index: (i + 0.5) /
        // width * width truncates to i. Outside the letters the coverage, and so alpha, is 0.
        c.a = word.Get(static_cast<int>(u * word.Width()), static_cast<int>(v * word.Height()));
        return c;
    });
    // Over takes a top-left corner, so half the mask's size is subtracted to centre the letters on
    // the glow's point (512, 780).
    img.Over(chrome, static_cast<int>(512 - word.Width() * 0.5f), static_cast<int>(780 - word.Height() * 0.5f));
    Mask sub = TextMask(pack, "tallowmoth  *  quenchfield  *  marrowkin", Font::Sans, 34, 3);
    PaintMask(img, sub, 512, 900, Rgb(1.0f, 0.85f, 0.95f));
    // tile bevels
    img.Shade([&](float u, float v) {
        // Each pixel reads only its own old value, which makes shading the picture from itself
        // work. Reading a neighbour here could meet a pixel that has already been changed.
        RGBA c = img.Get(static_cast<int>(u * n), static_cast<int>(v * n));
        float du = Frac(u * 10), dv = Frac(v * 10);
        float light = 1.0f;
        if (du < 0.03f || dv < 0.03f) light = 1.25f;
        // Tested second, so it wins in the corners where a light and a dark border meet. A tile is
        // 102.4 pixels wide and each border about 3.
        if (du > 0.97f || dv > 0.97f) light = 0.6f;
        return Scale(c, light);
    });
    return img;
}

Image Sand() {
    Image img(256, 256);
    img.Shade([](float u, float v) {
        float grain = HashUnit(static_cast<int>(u * 256), static_cast<int>(v * 256), 601u);
        float f = Fbm2(u * 8, v * 8, 602u, 4, 8, 8);
        // Subtracting 0.5 centres the grain on zero, so it roughens the sand without brightening
        // it overall.
        float g = 0.82f + 0.1f * f + 0.1f * (grain - 0.5f);
        return Rgb(g, g * 0.82f, g * 0.58f);
    });
    return img;
}

Image Dune() {
    Image img(256, 256);
    img.Shade([](float u, float v) {
        float warp = Fbm2(u * 3, v * 3, 611u, 3, 3, 3);
        // Twelve ripples run along v, and the noise moves their phase by up to one and a half
        // waves per unit of warp, which bends the straight lines.
        float ripple = 0.5f + 0.5f * std::sin((v * 12 + warp * 1.5f) * 2 * kPi);
        float grain = HashUnit(static_cast<int>(u * 256), static_cast<int>(v * 256), 612u);
        float g = 0.7f + 0.15f * ripple + 0.08f * (grain - 0.5f);
        return Rgb(g, g * 0.8f, g * 0.55f);
    });
    return img;
}

Image Wood() {
    Image img(64, 256);
    img.Shade([](float u, float v) {
        // Noise added to the phase makes the six grain lines waver instead of running straight.
        float grain = 0.5f + 0.5f * std::sin((u * 6 + 0.4f * Fbm2(u * 2, v * 8, 621u, 3, 2, 8)) * 2 * kPi);
        float g = 0.35f + 0.12f * grain;
        return Rgb(g * 1.25f, g * 0.9f, g * 0.55f);
    });
    return img;
}

Image Eye() {
    Image img(64, 64);
    img.Shade([](float u, float v) {
        // A soft highlight up and to the left of the middle; the remaining surface stays almost
        // black.
        float hl = std::exp(-(std::pow(u - 0.35f, 2) + std::pow(v - 0.3f, 2)) * 60);
        return Rgb(0.05f + hl, 0.05f + hl, 0.07f + hl);
    });
    return img;
}

}  // namespace

// The last argument is true for the propeller, the tunnel glass and the tunnel grid, whose
// painters write alpha below 1; a new see-through picture needs it as well.
void AddMeshTextures(Pack& pack) {
    pack.AddPicture(kTube, Tube(), false);
    pack.AddPicture(kKnot, Knot(), false);
    pack.AddPicture(kKnotCore, KnotCore(), false);
    pack.AddPicture(kTrack, Track(), false);
    pack.AddPicture(kTankGlow, TankGlow(), false);
    pack.AddPicture(kTankHull, TankHull(), false);
    pack.AddPicture(kPlane, Plane(), false);
    pack.AddPicture(kPropeller, Propeller(), true);
    pack.AddPicture(kAsphalt, Asphalt(true), false);
    pack.AddPicture(kAsphaltPlain, Asphalt(false), false);
    pack.AddPicture(kSidewalk, Sidewalk(), false);
    pack.AddPicture(kParking, Parking(), false);
    pack.AddPicture(kBrick, Facade(Rgb(0.62f, 0.3f, 0.22f), Rgb(0.85f, 0.8f, 0.7f), 8, 8, 0.45f, 0.55f, 701u, 0.2f, false), false);
    pack.AddPicture(kConcrete, Facade(Rgb(0.6f, 0.6f, 0.58f), Rgb(0.35f, 0.35f, 0.38f), 8, 8, 0.7f, 0.5f, 702u, 0.12f, false), false);
    pack.AddPicture(kGlass, Facade(Rgb(0.3f, 0.4f, 0.5f), Rgb(0.15f, 0.18f, 0.22f), 8, 8, 0.86f, 0.8f, 703u, 0.05f, true), false);
    pack.AddPicture(kStone, Facade(Rgb(0.72f, 0.66f, 0.55f), Rgb(0.4f, 0.35f, 0.3f), 8, 8, 0.38f, 0.6f, 704u, 0.15f, false), false);
    pack.AddPicture(kRoof, Roof(), false);
    pack.AddPicture(kMetal, Metal(), false);
    pack.AddPicture(kLamp, Lamp(), false);
    pack.AddPicture(kBark, Bark(), false);
    pack.AddPicture(kLeaves, Leaves(), false);
    pack.AddPicture(kSign, Sign(pack), false);
    pack.AddPicture(kQuarter, QuarterAtlas(), false);
    pack.AddPicture(kPitWall, PitWall(), false);
    pack.AddPicture(kCarPaint, CarPaint(), false);
    pack.AddPicture(kCarGlass, CarGlass(), false);
    pack.AddPicture(kCarWheel, CarWheel(), false);
    pack.AddPicture(kCarLights, CarLights(), false);
    // The three panel textures differ in colours and in kind: 0 draws rivets, 1 light strips and 2
    // hazard bands.
    pack.AddPicture(kTunnelA, TunnelPanels(Rgb(0.75f, 0.78f, 0.85f), Rgb(1, 1, 1), 0), false);
    pack.AddPicture(kTunnelB, TunnelPanels(Rgb(0.45f, 0.5f, 0.58f), Rgb(0.6f, 1.0f, 1.0f), 1), false);
    pack.AddPicture(kTunnelC, TunnelPanels(Rgb(0.7f, 0.7f, 0.72f), Rgb(1.0f, 0.8f, 0.1f), 2), false);
    pack.AddPicture(kTunnelGlass, TunnelGlass(), true);
    pack.AddPicture(kTunnelGrid, TunnelGrid(), true);
    pack.AddPicture(kTunnelRing, TunnelRing(), false);
    pack.AddPicture(kTunnelLight, TunnelLight(), false);
    pack.AddPicture(kTunnelRail, TunnelRail(), false);
    pack.AddPicture(kTunnelFloor, TunnelFloor(), false);
    pack.AddPicture(kMosaic, MosaicPicture(pack), false);
    pack.AddPicture(kSand, Sand(), false);
    pack.AddPicture(kDune, Dune(), false);
    pack.AddPicture(kWood, Wood(), false);
    pack.AddPicture(kEye, Eye(), false);
}

}  // namespace assetgen::meshtex
