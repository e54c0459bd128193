// assetgen_preview: renders rough software shots of the generated meshes through the
// generated camera path, to check by eye what each scene's camera frames.
//
//   assetgen_preview OUT.png SHOT:TIME [SHOT:TIME ...]
//
// SHOT is street, town, mosaic or sand (TIME = camera path time) or plane, tank, tunnel,
// knot or tube (TIME = the scene's local time). Several shots make a contact sheet of
// half-size tiles, three to a row. Lighting is a plain head-light; fog and the 16:9 bars
// are drawn where the scene has them; additive layers, text and overlays are left out.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "visual/camera_path.h"
#include "visual/codecs.h"
#include "visual/layout.h"
#include "visual/pack.h"

using namespace assetgen;

namespace {

// Draws each requested shot with a small depth-buffered software rasteriser. main builds the pack
// once and gives every argument a fresh Target. RenderShot then sets the camera, fog and object
// poses and hands meshes to DrawMesh, which carries vertices to clip space. DrawTris cuts them at
// the near plane and RasterTriangle writes the pixels. Blended and additive surfaces leave no
// depth behind, so the order of the draw calls is part of the picture. The finished frames are
// shrunk where needed and pasted into one sheet, written only after the last shot succeeds.
constexpr int W = 800, H = 600;

// Rows run from the top, with three floats per pixel in rgb. Depth starts at 1, the far limit, and
// a pixel must come in strictly below the stored value to be drawn.
struct Target {
    std::vector<float> rgb = std::vector<float>(W * H * 3, 0.0f);
    std::vector<float> depth = std::vector<float>(W * H, 1.0f);
};

struct Style {
    RGBA fog{0, 0, 0, 1};
    // These defaults lie far beyond the scenes' distances, which turns fog off: the fog amount
    // clamps to 0. The two must differ, since their difference is a divisor.
    float fogStart = 1e9f, fogEnd = 2e9f;
    float light = 1.0f;
    bool blend = false;    // alpha blending, no depth writes
    // Takes precedence over blend, because the rasteriser tests it first; it writes no depth
    // either.
    bool additive = false;
};

// A vertex before the perspective divide. dist is its distance from the camera, used for fog, and
// n is its normal in view space.
struct Clip {
    float x, y, z, w;
    float u, v, dist;
    Vec3 n;
};

// Blending all fields linearly is exact here because the divide by w has not happened yet. The
// normal may come out shorter than 1; RasterTriangle normalises it per pixel.
Clip Lerp(const Clip& a, const Clip& b, float t) {
    Clip c;
    c.x = a.x + (b.x - a.x) * t;
    c.y = a.y + (b.y - a.y) * t;
    c.z = a.z + (b.z - a.z) * t;
    c.w = a.w + (b.w - a.w) * t;
    c.u = a.u + (b.u - a.u) * t;
    c.v = a.v + (b.v - a.v) * t;
    c.dist = a.dist + (b.dist - a.dist) * t;
    c.n = a.n + (b.n - a.n) * t;
    return c;
}

// Needs three vertices with non-zero w, already cut at the near plane. Sides of the screen are
// handled by clamping the pixel box, the far limit by a per-pixel test.
void RasterTriangle(Target& tg, const Clip* c, const Image* tex, const Style& st, const Mat4& texXf) {
    float sx[3], sy[3], sz[3], iw[3];
    for (int i = 0; i < 3; ++i) {
        iw[i] = 1.0f / c[i].w;
        sx[i] = (c[i].x * iw[i] + 1) * 0.5f * W;
        // Clip y points up and rows run down, hence the flip: y/w = 1 lands on row 0 and y/w = -1
        // on 600.
        sy[i] = (1 - c[i].y * iw[i]) * 0.5f * H;
        sz[i] = c[i].z * iw[i];
    }
    // Twice the signed area. Dividing the edge values by it cancels the sign, so triangles of
    // either winding are drawn and there is no back-face culling. Slivers are dropped to avoid
    // dividing by almost zero.
    float area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
    if (std::fabs(area) < 1e-8f) return;
    int x0 = std::max(0, static_cast<int>(std::floor(std::min({sx[0], sx[1], sx[2]}))));
    int x1 = std::min(W - 1, static_cast<int>(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
    int y0 = std::max(0, static_cast<int>(std::floor(std::min({sy[0], sy[1], sy[2]}))));
    int y1 = std::min(H - 1, static_cast<int>(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            float b0 = ((sx[1] - px) * (sy[2] - py) - (sx[2] - px) * (sy[1] - py)) / area;
            float b1 = ((sx[2] - px) * (sy[0] - py) - (sx[0] - px) * (sy[2] - py)) / area;
            float b2 = 1 - b0 - b1;
            if (b0 < 0 || b1 < 0 || b2 < 0) continue;
            // z/w is linear across the screen, so it needs no perspective correction, unlike the
            // attributes below.
            float z = b0 * sz[0] + b1 * sz[1] + b2 * sz[2];
            if (z < 0 || z > 1) continue;
            float& d = tg.depth[y * W + x];
            // Equal depth is rejected, so of two coinciding opaque surfaces the one drawn first
            // stays.
            if (z >= d) continue;
            float w = b0 * iw[0] + b1 * iw[1] + b2 * iw[2];
            // Perspective correction: a/w and 1/w are linear on screen, a itself is not. Halfway
            // between u = 0 at w = 1 and u = 1 at w = 3, this gives (0.5 * 1/3) / (2/3) = 0.25,
            // not 0.5.
            auto pc = [&](float a0, float a1, float a2) { return (b0 * a0 * iw[0] + b1 * a1 * iw[1] + b2 * a2 * iw[2]) / w; };
            float u = pc(c[0].u, c[1].u, c[2].u), v = pc(c[0].v, c[1].v, c[2].v);
            float dist = pc(c[0].dist, c[1].dist, c[2].dist);
            Vec3 n = Normalize(Vec3{pc(c[0].n.x, c[1].n.x, c[2].n.x), pc(c[0].n.y, c[1].n.y, c[2].n.y),
                                    pc(c[0].n.z, c[1].n.z, c[2].n.z)});
            // Texture matrices use row vectors, with the 2D offset in row 2.
            float tu = u * texXf.m[0][0] + v * texXf.m[1][0] + texXf.m[2][0];
            float tv = u * texXf.m[0][1] + v * texXf.m[1][1] + texXf.m[2][1];
            // Subtracting the floor repeats the texture in both directions, so -0.25 samples at
            // 0.75. Without a texture the surface is white.
            RGBA t = tex ? tex->Sample(tu - std::floor(tu), tv - std::floor(tv), true) : Rgb(1, 1, 1);
            // The absolute value lights both faces of a surface alike, from 0.6 edge-on to 1.0
            // facing the camera.
            float shade = st.light * (0.6f + 0.4f * std::fabs(n.z));
            RGBA col = Scale(t, shade);
            // With fog from 175 to 300, a point 200 away gets (200 - 175) / 125 = 0.2 of the fog
            // colour.
            float f = Clamp01((dist - st.fogStart) / (st.fogEnd - st.fogStart));
            col = Mix(col, st.fog, f);
            float* o = &tg.rgb[(y * W + x) * 3];
            if (st.additive) {
                o[0] += col.r * t.a;
                o[1] += col.g * t.a;
                o[2] += col.b * t.a;
                continue;
            }
            float a = st.blend ? t.a : 1.0f;
            // Opaque surfaces drop texels under half alpha before depth is written, so what lies
            // behind the holes can still be drawn later.
            if (!st.blend && t.a < 0.5f) continue;
            o[0] = o[0] * (1 - a) + col.r * a;
            o[1] = o[1] * (1 - a) + col.g * a;
            o[2] = o[2] * (1 - a) + col.b * a;
            // A blended surface is tested against depth but not recorded, so anything drawn later
            // behind it will cover it. Draw such surfaces after what they should overlay.
            if (!st.blend) d = z;
        }
}

// Takes vertices in consecutive groups of three. Cutting a triangle by one plane leaves nothing,
// three corners or four.
void DrawTris(Target& tg, const std::vector<Clip>& in, const Image* tex, const Style& st, const Mat4& texXf) {
    for (size_t i = 0; i + 2 < in.size(); i += 3) {
        // clip against the near plane z >= 0
        std::vector<Clip> poly = {in[i], in[i + 1], in[i + 2]}, out;
        for (size_t k = 0; k < poly.size(); ++k) {
            const Clip& a = poly[k];
            const Clip& b = poly[(k + 1) % poly.size()];
            bool ina = a.z >= 0, inb = b.z >= 0;
            if (ina) out.push_back(a);
            // The crossing point, where z is 0: from a.z = 3 to b.z = -1 it lies at 3 / 4 of the
            // way. The divisor cannot be zero, since exactly one end is negative.
            if (ina != inb) out.push_back(Lerp(a, b, a.z / (a.z - b.z)));
        }
        // Splits the remaining polygon into a fan around its first corner: four corners give 0-1-2
        // and 0-2-3. An empty polygon skips the loop.
        for (size_t k = 1; k + 1 < out.size(); ++k) {
            Clip t[3] = {out[0], out[k], out[k + 1]};
            RasterTriangle(tg, t, tex, st, texXf);
        }
    }
}

// The result points into the pack and must not outlive it; null means no such picture.
const Image* Texture(const Pack& pack, const std::string& name) {
    auto it = pack.pictures.find(name);
    return it == pack.pictures.end() ? nullptr : &it->second;
}

// A negative subset draws every material in index order; otherwise just that one is drawn.
// Matrices multiply row vectors, so world comes before view.
void DrawMesh(Target& tg, const Pack& pack, const Mesh& mesh, const Mat4& world, const Mat4& view, Style st,
              int subset = -1, const Mat4& texXf = Mat4::Identity(), bool blendAlphaTextures = true) {
    Mat4 wv = world * view;
    Mat4 wvp = wv * ShowProjection();
    for (uint32_t mat = 0; mat < mesh.materials.size(); ++mat) {
        if (subset >= 0 && static_cast<int>(mat) != subset) continue;
        const Image* tex = Texture(pack, mesh.materials[mat].texture);
        std::vector<Clip> tris;
        for (size_t f = 0; f < mesh.faces.size(); ++f) {
            if (mesh.faceMaterial[f] != mat) continue;
            // DrawTris regroups this flat list by threes, so a face whose index count is not a
            // multiple of three would shift all that follow.
            for (uint32_t idx : mesh.faces[f]) {
                const MeshVertex& v = mesh.vertices[idx];
                auto h = TransformPoint4(v.p, wvp);
                Vec3 e = TransformCoord(v.p, wv);
                // Only the 3x3 part is applied, so translation leaves normals alone. This is exact
                // for rotations and uniform scales.
                Vec3 nn = Normalize(Vec3{v.n.x * wv.m[0][0] + v.n.y * wv.m[1][0] + v.n.z * wv.m[2][0],
                                         v.n.x * wv.m[0][1] + v.n.y * wv.m[1][1] + v.n.z * wv.m[2][1],
                                         v.n.x * wv.m[0][2] + v.n.y * wv.m[1][2] + v.n.z * wv.m[2][2]});
                // Fog uses the straight-line distance rather than view depth, so turning the
                // camera in place does not change a point's fog.
                tris.push_back({h[0], h[1], h[2], h[3], v.u, v.v, Length(e), nn});
            }
        }
        Style s = st;
        const std::string& name = mesh.materials[mat].texture;
        // The match is case-sensitive and looks at the name alone. Blending is only switched on
        // here, never off.
        if (blendAlphaTextures && name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0) s.blend = true;
        DrawTris(tg, tris, tex, s, texXf);
    }
}

// Keeps rows 75 to 524, which are 450 rows and make 800x450, or 16:9. It must run after the scene
// is drawn, because it simply overwrites colour.
void Letterbox(Target& tg) {
    for (int y = 0; y < H; ++y)
        if (y < 75 || y >= 525)
            for (int x = 0; x < W; ++x)
                for (int c = 0; c < 3; ++c) tg.rgb[(y * W + x) * 3 + c] = 0;
}

RGBA FogColour(int r, int g, int b) { return Rgb(r / 255.0f, g / 255.0f, b / 255.0f); }

// Returns false for an unknown shot name, leaving the target untouched.
bool RenderShot(Target& tg, const Pack& pack, const CameraTable& cams, const std::string& what, float time) {
    // Degrees to radians.
    const float k = 0.017453292f;
    if (what == "street") {
        Mat4 view = cams.View(time);
        Style st;
        st.fog = FogColour(200, 200, 250);
        st.fogStart = 175;
        st.fogEnd = 300;
        for (auto& p : tg.rgb) p = 0;
        DrawMesh(tg, pack, pack.meshes.at("city.x"), Translation(-617, 280, 235), view, st);
        // The street scene's own clock starts at path time 30000; cars move 0.02 units per ms.
        float t = time - 30000;
        float c = 0.02f * t;
        const Mesh& car = pack.meshes.at("voiture.x");
        for (int o = 0; o <= 250; o += 50) {
            // Six cars 50 apart share a 300-unit loop. With o = 250 and c = 75, 325 wraps to 25
            // and x is -742. The cast makes them move in whole units.
            float x1 = static_cast<float>(static_cast<int>(o + c) % 300) - 767;
            DrawMesh(tg, pack, car, Placement(x1, 88, 246, 0, 0, 0), view, st);
            // The opposite lane. The remainder keeps the sign of c - o, so at c = 0 the car with o
            // = 50 starts at -467 + 50 = -417 and drives in; it begins wrapping only once c has
            // passed o.
            float x2 = -467.0f - static_cast<float>(static_cast<int>(c - o) % 300);
            DrawMesh(tg, pack, car, Placement(x2, 88, 258, 0, 3.14f, 0), view, st);
        }
        for (float x : layout::kParkedX) DrawMesh(tg, pack, car, Placement(x, 89.5f, 309, 0, 1.57f, 0), view, st);
        Letterbox(tg);
    } else if (what == "town") {
        Mat4 view = cams.View(time);
        Style st;
        st.fog = FogColour(125, 150, 100);
        st.fogStart = 300;
        st.fogEnd = 1200;
        st.light = 0.8f;
        DrawMesh(tg, pack, pack.meshes.at("ville.x"), Mat4::Identity(), view, st);
        Letterbox(tg);
    } else if (what == "mosaic") {
        Mat4 view = cams.View(time);
        int t = static_cast<int>(time);
        float T = time;
        for (int m = 0; m < 10; ++m)
            for (int cc = 0; cc < 10; ++cc) {
                // Cubes land one after another, 200 ms apart. Cube j = 25 flies until 5000, rests
                // until 5100, slides until 5300 and then stays put.
                int j = m + 10 * cc;
                float y0 = 500.0f + 100 * cc, z0 = 500.0f + 100 * m;
                Mat4 pose;
                if (t <= 200 * j) {
                    // w runs from -V at time 0 to 0 at 200 * j, so th unwinds from about -12.56,
                    // two full turns, to 0. There the position is exactly (0, y0, z0) with no
                    // rotation, meeting the next phase without a jump. The V test covers cube 0,
                    // which would divide by zero.
                    float V = 100.0f * j, w = T * 0.5f - V;
                    double th = V > 0 ? w * 1.57 / V * 8 : 0;
                    pose = CameraView({static_cast<float>(10000 * std::sin(th)),
                                       static_cast<float>(std::sin(th) * (t / 100) + std::cos(th) * y0),
                                       static_cast<float>(std::cos(th) * z0)},
                                      0.1f * w * k, -0.1f * w * k, 0.1f * w * k);
                } else if (t <= 200 * j + 100) {
                    pose = CameraView({0, y0, z0}, 0, 0, 0);
                } else if (t <= 200 * j + 300) {
                    // s goes from 0 to 100. At 100 the first sine is almost 0 and the second
                    // almost 1, so x ends near the 100 used for the resting pose.
                    int s = (t - 200 * j - 100) / 2;
                    pose = CameraView({static_cast<float>(60 * std::sin(0.0314 * s) + s * std::sin(0.0157 * s)), y0, z0}, 0, 0, 0);
                } else {
                    pose = CameraView({100, y0, z0}, 0, 0, 0);
                }
                Mat4 texXf = Mat4::Identity();
                // Each cube shows a tenth of the picture each way: for m = 3 and cc = 7, u covers
                // 0.3 to 0.4 and v 0.7 to 0.8.
                texXf.m[0][0] = texXf.m[1][1] = 0.1f;
                texXf.m[2][0] = 0.1f * m;
                texXf.m[2][1] = 0.1f * cc;
                DrawMesh(tg, pack, pack.meshes.at("cubes.x"), pose, view, Style{}, -1, texXf);
            }
        Letterbox(tg);
    } else if (what == "sand") {
        Mat4 view = cams.View(time);
        Style st;
        st.fog = FogColour(100, 100, 0);
        st.fogStart = 175;
        st.fogEnd = 300;
        st.light = 0.6f;
        DrawMesh(tg, pack, pack.meshes.at("zorb_sable.x"), Mat4::Identity(), view, st);
        // the flag as Scene 10 builds it
        Mesh flag;
        MeshBuilder b(flag);
        MeshMaterial mm;
        mm.texture = "Data\\EFFETS\\drapeau.tga";
        b.AddMaterial(mm);
        float phase = (time - 110000) * 0.01f;
        // Stops at 48 because each cell also reads points i + 1 and j + 1. The two triangles share
        // the p2-p3 diagonal and wind the same way.
        for (int i = 0; i < 49; ++i)
            for (int j = 0; j < 49; ++j) {
                Vec3 p1 = layout::FlagLocalPoint(i, j, phase), p2 = layout::FlagLocalPoint(i + 1, j, phase);
                Vec3 p3 = layout::FlagLocalPoint(i, j + 1, phase), p4 = layout::FlagLocalPoint(i + 1, j + 1, phase);
                float u0 = i / 50.0f, u1 = (i + 1) / 50.0f, v0 = j / 50.0f, v1 = (j + 1) / 50.0f;
                b.FlatTriangle(p2, p4, p3, {u1, v0, u1, v1, u0, v1});
                b.FlatTriangle(p2, p3, p1, {u1, v0, u0, v1, u0, v0});
            }
        Style fs = st;
        fs.light = 1.0f;
        DrawMesh(tg, pack, flag, layout::FlagPlacement(), view, fs, -1, Mat4::Identity(), false);
        Letterbox(tg);
    } else if (what == "plane") {
        float t = time;
        // Two separate camera moves with a cut at 8000: z jumps there from 400 to about 286.
        Mat4 view = t < 8000 ? Placement(0, 0, 400, t * 0.00014285714f, -0.000125f * t, -0.0005f * t)
                             : Placement(0, -150, 400 - t * 0.014285714f, 3.5f - t * 0.00014285714f, 0, 3.14f);
        Style st;
        st.fog = FogColour(125, 150, 100);
        st.fogStart = 300;
        st.fogEnd = 1200;
        const Mesh& town = pack.meshes.at("ville.x");
        DrawMesh(tg, pack, town, Mat4::Identity(), view, st, 20);
        Mat4 texXf = Mat4::Identity();
        texXf.m[0][0] = texXf.m[1][1] = 10;
        // Scrolls the ground by one texture repeat every 200 ms, which makes the stationary planes
        // seem to fly.
        texXf.m[2][1] = 0.005f * t;
        Mesh q;
        {
            MeshBuilder b(q);
            MeshMaterial m;
            m.texture = "Data\\EFFETS\\GRASS.JPG";
            b.AddMaterial(m);
            b.FlatQuad({-250, 250, 0}, {250, 250, 0}, {250, -250, 0}, {-250, -250, 0});
        }
        DrawMesh(tg, pack, q, Scaling(20, 20, 1) * Placement(0, -500, 0, 1.57f, 0, 0), view, st, -1, texXf);
        const Mesh& plane = pack.meshes.at("avion.x");
        DrawMesh(tg, pack, plane, Placement(-50, -100, -50, 0, 3.14f, 0), view, st, 0);
        // Subset 1 rolls by e while its position follows a circle of radius 17. At e = 0 it
        // coincides with subset 0, since 17 - 117 = -100.
        float e = -0.001f * t;
        DrawMesh(tg, pack, plane, Placement(17 * std::sin(e) - 50, 17 * std::cos(e) - 117, -50, 0, 3.14f, e), view, st, 1);
        DrawMesh(tg, pack, plane, Placement(50, 100, 100, 0, 3.14f, 0), view, st, 0);
        DrawMesh(tg, pack, plane, Placement(17 * std::sin(e) + 50, 17 * std::cos(e) + 83, 100, 0, 3.14f, e), view, st, 1);
    } else if (what == "tank") {
        float t = time;
        float roll = (t - 150) * 0.000066666667f - 0.5f;
        Mat4 view = Placement(0, 0, 0, 0, 0, roll);
        float zc = t < 4900 ? 250 : 250;
        float yaw = (180 - 0.0125f * t) * k;
        Mat4 texXf = Mat4::Identity();
        texXf.m[2][1] = 0.05f * t * -0.01f;
        const Mesh& tank = pack.meshes.at("char.x");
        // Materials are drawn one by one because subset 2 keeps its texture still while the others
        // scroll.
        for (int sub = 0; sub < static_cast<int>(tank.materials.size()); ++sub) {
            Mat4 tx = sub == 2 ? Mat4::Identity() : texXf;
            DrawMesh(tg, pack, tank, Placement(15, -103, zc, 0, yaw, 3.1415925f), view, Style{}, sub, tx);
            DrawMesh(tg, pack, tank, Placement(15, 20, zc, 0, yaw, 0), view, Style{}, sub, tx);
        }
    } else if (what == "tunnel") {
        float t = time;
        // bb serves twice: as distance travelled and as camera roll in degrees.
        float a = t * 0.00083333335f, bb = t * 0.02f;
        Mat4 view = CameraView({7 * std::cos(a), 7 * std::sin(a), 0}, 10 * std::sin(1.5f * a) * k, 10 * std::sin(a) * k, bb * k);
        static const int layoutTable[40] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 4, 4, 4, 4, 4,
                                            4, 2, 2, 1, 1, 2, 2, 2, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4};
        // Whole 27-unit segments passed. Adding 27 * n keeps the 16 segments around the camera
        // while the table index moves on by n. At 2000 ms bb is 40 and n is 1, so segment 0 sits
        // at -216 - 40 + 27 = -229 and uses entry 1.
        int n = static_cast<int>(bb * 0.037037037f);
        Style st;
        st.fog = Rgb(1, 0, 0);
        st.fogStart = 0.5f;
        st.fogEnd = 100;
        const Mesh& tun = pack.meshes.at("tunel.x");
        for (int i = 0; i < 16; ++i) {
            Mat4 ring = Placement(0, 0, 26.0f * i - 216 - bb + 27 * n, 1.5707964f, 0, 0);
            Mat4 seg = Placement(0, 0, 27.0f * i - 216 - bb + 27 * n, 1.57f, 0, 0);
            DrawMesh(tg, pack, tun, ring, view, st, 5);
            DrawMesh(tg, pack, tun, ring, view, st, 6);
            DrawMesh(tg, pack, tun, seg, view, st, 7);
            DrawMesh(tg, pack, tun, seg, view, st, 8);
            // Past the end of the table its last entry repeats.
            int v = layoutTable[std::min(39, i + n)];
            if (v != 4) DrawMesh(tg, pack, tun, seg, view, st, v);
        }
        // A second pass, so subsets 3 and 4 come after all other tunnel parts; a blended material
        // mixes with what is already there.
        for (int i = 0; i < 16; ++i) {
            Mat4 seg = Placement(0, 0, 27.0f * i - 216 - bb + 27 * n, 1.57f, 0, 0);
            int v = layoutTable[std::min(39, i + n)];
            if (v == 4) DrawMesh(tg, pack, tun, seg, view, st, 4);
            if (v == 2) DrawMesh(tg, pack, tun, seg, view, st, 3);
        }
    } else if (what == "knot") {
        float t = time;
        DrawMesh(tg, pack, pack.meshes.at("objet1.x"), Placement(50, -30, 100, 0.0005f * t, 0.0002f * t, 0),
                 Mat4::Identity(), Style{});
    } else if (what == "tube") {
        float t = time;
        float s = std::sin((t + 4700) * 0.0002f), roll = 0.001f * t;
        Style st;
        // Adding without depth writes makes the two tubes independent of draw order.
        st.additive = true;
        st.light = 0.25f;
        DrawMesh(tg, pack, pack.meshes.at("tube.x"), Placement(0, 0, 50, 0, -s, roll), Mat4::Identity(), st);
        DrawMesh(tg, pack, pack.meshes.at("tube.x"), Placement(0, 0, 50, 0, s, roll), Mat4::Identity(), st);
    } else {
        std::fprintf(stderr, "unknown shot %s\n", what.c_str());
        return false;
    }
    return true;
}

}  // namespace

// Exit codes are 0 for success, 1 for a failed pack or output, and 2 for bad arguments.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: assetgen_preview OUT.png SHOT:TIME [SHOT:TIME ...]\n"
                             "shots: street town mosaic sand plane tank tunnel knot tube\n");
        return 2;
    }
    Pack pack;
    MakePack(pack);
    if (!pack.Ok()) {
        std::fprintf(stderr, "%s\n", pack.error.c_str());
        return 1;
    }
    CameraTable cams = CameraTableOf(pack.cameraKeys);
    const int count = argc - 2;
    // Rounds up: 4 shots need (4 + 2) / 3 = 2 rows. Two shots still get a sheet three tiles wide.
    const int cols = count == 1 ? 1 : 3, rows = (count + cols - 1) / cols;
    const int f = count == 1 ? 1 : 2;
    Image sheet(cols * W / f, rows * H / f, Rgb(0.1f, 0.1f, 0.1f));
    for (int i = 0; i < count; ++i) {
        std::string arg = argv[i + 2];
        size_t colon = arg.find(':');
        if (colon == std::string::npos) return 2;
        // A new Target per shot resets both colour and depth.
        Target tg;
        if (!RenderShot(tg, pack, cams, arg.substr(0, colon), static_cast<float>(std::atof(arg.c_str() + colon + 1))))
            return 2;
        Image img(W, H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const float* p = &tg.rgb[(y * W + x) * 3];
                img.Set(x, y, Rgb(p[0], p[1], p[2]));
            }
        Image small = Downsample(img, f);
        // Shot i = 4 is column 1, row 1, so its tile goes to (400, 300).
        sheet.Over(small, (i % cols) * W / f, (i / cols) * H / f);
    }
    std::string err;
    Bytes b = EncodePng(sheet, false, err);
    FILE* out = std::fopen(argv[1], "wb");
    if (!out || b.empty()) return 1;
    std::fwrite(b.data(), 1, b.size(), out);
    std::fclose(out);
    return 0;
}
