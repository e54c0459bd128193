// The ten meshes of the show, built around the placements the scenes give them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "layout.h"
#include "mesh_textures.h"
#include "noise.h"
#include "pack.h"
#include "xmesh.h"

namespace assetgen {

namespace {

constexpr float kPi = 3.14159265f;
using namespace meshtex;

MeshMaterial Mat(const char* texture, RGBA diffuse = {1, 1, 1, 1}) {
    MeshMaterial m;
    m.diffuse = diffuse;
    m.texture = texture;
    return m;
}

// A quad whose front faces away from `inside`, whatever the order of its corners' turn.
void OutwardQuad(MeshBuilder& b, Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 inside, float u0 = 0,
                 float v0 = 0, float u1 = 1, float v1 = 1) {
    Vec3 n = Cross(p1 - p0, p2 - p0);
    Vec3 c = (p0 + p1 + p2 + p3) * 0.25f;
    if (Dot(n, c - inside) < 0)
        b.FlatQuad(p1, p0, p3, p2, u0, v0, u1, v1);
    else
        b.FlatQuad(p0, p1, p2, p3, u0, v0, u1, v1);
}

// A rectangle facing `normal` with its picture upright (toward `up`) and unmirrored when
// seen from that side: the way to hang lettering.
void FacingQuad(MeshBuilder& b, Vec3 centre, Vec3 normal, Vec3 up, float halfW, float halfH) {
    Vec3 n = Normalize(normal);
    Vec3 r = Normalize(Cross(n, up));
    Vec3 u = Cross(r, n);
    Vec3 tl = centre - r * halfW + u * halfH, tr = centre + r * halfW + u * halfH;
    Vec3 br = centre + r * halfW - u * halfH, bl = centre - r * halfW - u * halfH;
    b.FlatQuad(tl, tr, br, bl, 0, 0, 1, 1);
}

// A convex six-faced solid from its corners: c[0..3] the bottom ring and c[4..7] the top ring
// above them in the same order. Each face maps the whole picture, or repeats every
// uvScale units when uvScale > 0.
void Hexa(MeshBuilder& b, const Vec3 (&c)[8], float uvScale = 0) {
    Vec3 centre{0, 0, 0};
    for (const Vec3& p : c) centre = centre + p * 0.125f;
    auto face = [&](int a, int bb, int cc, int d) {
        float w = Length(c[bb] - c[a]), h = Length(c[d] - c[a]);
        float u1 = uvScale > 0 ? w / uvScale : 1, v1 = uvScale > 0 ? h / uvScale : 1;
        OutwardQuad(b, c[a], c[bb], c[cc], c[d], centre, 0, 0, u1, v1);
    };
    face(4, 5, 1, 0);
    face(5, 6, 2, 1);
    face(6, 7, 3, 2);
    face(7, 4, 0, 3);
    face(7, 6, 5, 4);  // top
    face(0, 1, 2, 3);  // bottom
}

// A building: four walls in the current material and a roof in `roofMaterial`. The walls'
// texture repeats every `facadeScale` units, anchored at the ground so floors line up.
void Building(MeshBuilder& b, float x0, float z0, float x1, float z1, float y0, float y1,
              uint32_t wallMaterial, uint32_t roofMaterial, float facadeScale) {
    b.UseMaterial(wallMaterial);
    Vec3 centre{(x0 + x1) * 0.5f, (y0 + y1) * 0.5f, (z0 + z1) * 0.5f};
    float vTop = -(y1 - y0) / facadeScale, vBottom = 0;
    auto wall = [&](Vec3 a, Vec3 c2) {  // a = one bottom corner, c2 = the other bottom corner
        float w = std::hypot(c2.x - a.x, c2.z - a.z) / facadeScale;
        OutwardQuad(b, {a.x, y1, a.z}, {c2.x, y1, c2.z}, {c2.x, y0, c2.z}, {a.x, y0, a.z}, centre, 0, vTop, w,
                    vBottom);
    };
    wall({x0, y0, z0}, {x1, y0, z0});
    wall({x1, y0, z0}, {x1, y0, z1});
    wall({x1, y0, z1}, {x0, y0, z1});
    wall({x0, y0, z1}, {x0, y0, z0});
    b.UseMaterial(roofMaterial);
    OutwardQuad(b, {x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}, centre, 0, 0, (x1 - x0) / 80,
                (z1 - z0) / 80);
}

// A horizontal rectangle facing up, its texture repeating every `scale` units (u along x).
void Floor(MeshBuilder& b, float x0, float z0, float x1, float z1, float y, float scale, bool uAlongZ = false) {
    Vec3 below{(x0 + x1) * 0.5f, y - 10, (z0 + z1) * 0.5f};
    if (uAlongZ)
        OutwardQuad(b, {x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}, below, 0, 0, (z1 - z0) / scale,
                    (x1 - x0) / scale);
    else
        OutwardQuad(b, {x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}, below, 0, 0, (x1 - x0) / scale,
                    (z1 - z0) / scale);
}

// A street strip with its markings: u runs along the street (one picture per 40 units),
// v across it from one kerb to the other.
void Street(MeshBuilder& b, float x0, float z0, float x1, float z1, float y, bool alongX) {
    Vec3 below{(x0 + x1) * 0.5f, y - 10, (z0 + z1) * 0.5f};
    if (alongX)
        OutwardQuad(b, {x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}, below, 0, 0, (x1 - x0) / 40, 1);
    else
        OutwardQuad(b, {x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}, below, 0, 0, (z1 - z0) / 40, 1);
}

void StreetLamp(MeshBuilder& b, uint32_t pole, uint32_t head, float x, float z, float y, float h, float armX,
                float armZ) {
    b.UseMaterial(pole);
    b.Cylinder(x, z, y, y + h, 0.6f, 0.45f, 8, true);
    Vec3 top{x, y + h, z}, end{x + armX, y + h + 0.5f, z + armZ};
    b.Capsule(top, end, 0.35f, 6, false);
    b.UseMaterial(head);
    Vec3 c[8] = {{end.x - 1.6f, end.y - 1.2f, end.z - 1.0f}, {end.x + 1.6f, end.y - 1.2f, end.z - 1.0f},
                 {end.x + 1.6f, end.y - 1.2f, end.z + 1.0f}, {end.x - 1.6f, end.y - 1.2f, end.z + 1.0f},
                 {end.x - 1.2f, end.y + 0.2f, end.z - 0.8f}, {end.x + 1.2f, end.y + 0.2f, end.z - 0.8f},
                 {end.x + 1.2f, end.y + 0.2f, end.z + 0.8f}, {end.x - 1.2f, end.y + 0.2f, end.z + 0.8f}};
    Hexa(b, c);
}

void Tree(MeshBuilder& b, uint32_t trunk, uint32_t crown, float x, float z, float y, float h, float r) {
    b.UseMaterial(trunk);
    b.Cylinder(x, z, y, y + h * 0.55f, r * 0.14f, r * 0.1f, 7, false);
    b.UseMaterial(crown);
    b.Ellipsoid({x, y + h * 0.62f, z}, {r, h * 0.42f, r}, 10, 7);
}

// ---------------------------------------------------------------- tube.x

// Scene 1: a ribbed tube around the viewing axis, long enough to pass through the viewer,
// faces on both sides so its wireframe is whole from inside and outside.
Mesh TubeMesh() {
    Mesh m;
    MeshBuilder b(m);
    b.AddMaterial(Mat(kTube));
    auto surf = [](float s, float t) {
        float a = s * 2 * kPi, z = -220 + 440 * t;
        float r = 22 + 3 * std::cos(z * 2 * kPi / 55) + 1.5f * std::sin(a * 3 + z * 0.02f);
        return Vec3{r * std::cos(a), r * std::sin(a), z};
    };
    auto uv = [](float s, float t) { return std::array<float, 2>{s * 2, t * 11}; };
    b.Surface(24, 44, surf, uv, false);
    b.Surface(24, 44, surf, uv, true);
    return m;
}

// ---------------------------------------------------------------- objet1.x

// Scene 3: a (2, 3) torus knot around a small glowing core, centred on its origin.
Mesh KnotMesh() {
    Mesh m;
    MeshBuilder b(m);
    b.AddMaterial(Mat(kKnot));
    const float scale = 2.3f, tube = 1.6f;
    auto curve = [&](float phi) {
        float r = 2 + std::cos(3 * phi);
        return Vec3{r * std::cos(2 * phi) * scale, r * std::sin(2 * phi) * scale, -std::sin(3 * phi) * scale};
    };
    auto surf = [&](float s, float t) {
        float phi = s * 2 * kPi, e = 1e-3f;
        Vec3 p = curve(phi);
        Vec3 d1 = (curve(phi + e) - curve(phi - e)) * (0.5f / e);
        Vec3 d2 = (curve(phi + e) - p * 2.0f + curve(phi - e)) * (1.0f / (e * e));
        Vec3 T = Normalize(d1);
        Vec3 B = Normalize(Cross(T, d2));
        Vec3 N = Cross(B, T);
        float th = t * 2 * kPi;
        return p + (N * std::cos(th) + B * std::sin(th)) * tube;
    };
    b.Surface(240, 12, surf, [](float s, float t) { return std::array<float, 2>{s * 4, t}; }, true);
    b.AddMaterial(Mat(kKnotCore));
    b.Ellipsoid({0, 0, 0}, {2.0f, 2.0f, 2.0f}, 16, 10);
    return m;
}

// ---------------------------------------------------------------- char.x

// Scene 6: a tank whose tracks (subset 0) and glowing strips (subset 1) carry scrolling
// textures while the hull and turret (subset 2) stay still. Its base lies 61.5 units below
// its origin: the plane where the upright and the reflected copy meet.
Mesh TankMesh() {
    Mesh m;
    MeshBuilder b(m);
    const float y0 = layout::kCharBaseY;
    uint32_t track = b.AddMaterial(Mat(kTrack));
    uint32_t glow = b.AddMaterial(Mat(kTankGlow));
    uint32_t hull = b.AddMaterial(Mat(kTankHull));

    // Tracks: a stadium loop in the side profile (z, y), swept across x.
    const float a = 50, R = 13, yc = y0 + R, thick = 3;
    const float straight = 2 * a, perim = 2 * straight + 2 * kPi * R;
    auto loop = [&](float s, Vec3& n) {  // s in 0..1 along the loop; returns (0, y, z)
        float d = s * perim;
        if (d < straight) {  // bottom run, front to back
            n = {0, -1, 0};
            return Vec3{0, yc - R, a - d};
        }
        d -= straight;
        if (d < kPi * R) {  // rear end, bottom to top
            float ang = -kPi * 0.5f - d / R;  // from straight down, turning through -z
            n = {0, std::sin(ang), std::cos(ang)};
            return Vec3{0, yc + R * std::sin(ang), -a + R * std::cos(ang)};
        }
        d -= kPi * R;
        if (d < straight) {  // top run, back to front
            n = {0, 1, 0};
            return Vec3{0, yc + R, -a + d};
        }
        d -= straight;
        float ang = kPi * 0.5f - d / R;  // front end, top to bottom through +z
        n = {0, std::sin(ang), std::cos(ang)};
        return Vec3{0, yc + R * std::sin(ang), a + R * std::cos(ang)};
    };
    b.UseMaterial(track);
    const int segs = 96;
    for (int side = -1; side <= 1; side += 2) {
        float xi = side * 24.0f, xo = side * 40.0f;
        float xl = std::min(xi, xo), xr = std::max(xi, xo);
        auto outer = [&](float s, float t) {
            Vec3 n;
            Vec3 p = loop(s, n);
            return Vec3{xl + (xr - xl) * t, p.y, p.z};
        };
        auto inner = [&](float s, float t) {
            Vec3 n;
            Vec3 p = loop(s, n);
            return Vec3{xl + (xr - xl) * t, p.y - n.y * thick, p.z - n.z * thick};
        };
        auto uvTread = [&](float s, float t) { return std::array<float, 2>{t, s * perim / 12}; };
        b.Surface(segs, 2, outer, uvTread, false, false);
        b.Surface(segs, 2, inner, uvTread, true, false);
        for (int wallSide = 0; wallSide < 2; ++wallSide) {
            float x = wallSide ? xr : xl;
            auto wall = [&](float s, float t) {
                Vec3 n;
                Vec3 p = loop(s, n);
                return Vec3{x, p.y - n.y * thick * t, p.z - n.z * thick * t};
            };
            b.Surface(segs, 1, wall, uvTread, wallSide == 0, false);
        }
        // road wheels inside the loop, seen through the gap under the fenders
        b.UseMaterial(hull);
        for (int w = 0; w < 6; ++w) {
            float z = -a + w * (2 * a / 5);
            Mat4 save = b.Transform();
            b.SetTransform(RotationZ(kPi * 0.5f) * Translation(side * 32.0f, yc, z));
            b.Cylinder(0, 0, -7, 7, R - thick - 0.5f, R - thick - 0.5f, 16, true);
            b.SetTransform(save);
        }
        b.UseMaterial(track);
    }

    // Hull: a lower body between the tracks and a wider deck with sloped ends over them.
    b.UseMaterial(hull);
    {
        Vec3 c[8] = {{-24, y0 + 8, -58}, {24, y0 + 8, -58}, {24, y0 + 8, 58}, {-24, y0 + 8, 58},
                     {-24, y0 + 26, -62}, {24, y0 + 26, -62}, {24, y0 + 26, 64}, {-24, y0 + 26, 64}};
        Hexa(b, c, 40);
        Vec3 d[8] = {{-42, y0 + 26, -64}, {42, y0 + 26, -64}, {42, y0 + 26, 68}, {-42, y0 + 26, 68},
                     {-38, y0 + 34, -56}, {38, y0 + 34, -56}, {38, y0 + 34, 46}, {-38, y0 + 34, 46}};
        Hexa(b, d, 40);
    }
    // Turret, barrel, hatch.
    b.Cylinder(0, -8, y0 + 34, y0 + 50, 26, 21, 24, true, 3, 0.5f);
    b.Capsule({0, y0 + 43, 10}, {0, y0 + 46, 98}, 3.0f, 12, false);
    b.Cylinder(0, 98, y0 + 44.5f - 4.5f, y0 + 44.5f + 4.5f, 4.5f, 4.5f, 12, true);
    b.Cylinder(-8, -14, y0 + 50, y0 + 54, 7, 6, 12, true);
    b.Capsule({10, y0 + 50, -20}, {12, y0 + 72, -26}, 0.6f, 6, false);  // antenna

    // Glowing strips along the deck edges and a ring around the turret base: the texture
    // flows along them when it scrolls.
    b.UseMaterial(glow);
    for (int side = -1; side <= 1; side += 2) {
        float x = side * 42.2f;
        Vec3 inside{0, y0 + 30, 0};
        OutwardQuad(b, {x, y0 + 32, -56}, {x, y0 + 32, 62}, {x, y0 + 27, 62}, {x, y0 + 27, -56}, inside, 0, 0, 1,
                    118.0f / 20);
        float xs = side * 24.4f;
        OutwardQuad(b, {xs, y0 + 22, -52}, {xs, y0 + 22, 54}, {xs, y0 + 12, 54}, {xs, y0 + 12, -52}, inside, 0, 0,
                    1, 106.0f / 20);
    }
    b.Torus({0, y0 + 35.5f, -8}, 26.5f, 1.6f, 48, 8, 1, 6);
    // exhaust vents at the back glow too
    OutwardQuad(b, {-18, y0 + 31, -60.5f}, {18, y0 + 31, -60.5f}, {18, y0 + 27, -63.5f}, {-18, y0 + 27, -63.5f},
                {0, y0 + 20, 0}, 0, 0, 2, 1);
    return m;
}

// ---------------------------------------------------------------- avion.x

// Scene 5: a propeller aircraft. The body (subset 0) has its axis along z through
// (0, -17, z) with the nose toward +z; the three-bladed propeller (subset 1) turns about
// that axis, in front of the nose.
Mesh PlaneMesh() {
    Mesh m;
    MeshBuilder b(m);
    const float ay = -17;
    b.AddMaterial(Mat(kPlane));
    auto radius = [](float z) {
        const float zs[] = {-42, -30, -15, 0, 16, 26, 31};
        const float rs[] = {1.6f, 3.6f, 6.2f, 7.6f, 7.6f, 6.0f, 4.6f};
        for (int i = 0; i < 6; ++i)
            if (z <= zs[i + 1]) {
                float t = (z - zs[i]) / (zs[i + 1] - zs[i]);
                t = t * t * (3 - 2 * t);
                return rs[i] + (rs[i + 1] - rs[i]) * t;
            }
        return rs[6];
    };
    b.Surface(
        24, 36,
        [&](float s, float t) {
            float a = s * 2 * kPi, z = -42 + 73 * t, r = radius(z);
            return Vec3{r * std::cos(a), ay + r * std::sin(a), z};
        },
        [](float s, float t) { return std::array<float, 2>{s, t * 0.84f}; }, false);
    // spinner on the nose and a cap on the tail
    b.Ellipsoid({0, ay, 31.5f}, {4.6f, 4.6f, 5.5f}, 16, 10);
    b.Ellipsoid({0, ay, -42}, {1.6f, 1.6f, 1.5f}, 8, 6);
    // canopy: the dark band of the picture
    {
        size_t first = m.vertices.size();
        b.Ellipsoid({0, ay + 6.3f, 6}, {4.4f, 3.6f, 9.5f}, 16, 10);
        for (size_t i = first; i < m.vertices.size(); ++i) {
            m.vertices[i].u = 0.3f;
            m.vertices[i].v = 0.93f;
        }
    }
    // wings, stabilisers and fin as tapered solids
    for (int side = -1; side <= 1; side += 2) {
        float s = static_cast<float>(side);
        Vec3 w[8] = {{0, ay - 5.5f, -6}, {s * 46, ay - 2.5f, -1}, {s * 46, ay - 2.5f, 8}, {0, ay - 5.5f, 15},
                     {0, ay - 3.0f, -6}, {s * 46, ay - 1.5f, -1}, {s * 46, ay - 1.5f, 8}, {0, ay - 3.0f, 15}};
        Hexa(b, w);
        Vec3 h[8] = {{0, ay + 0.5f, -42}, {s * 17, ay + 0.8f, -40}, {s * 17, ay + 0.8f, -35}, {0, ay + 0.5f, -31},
                     {0, ay + 1.6f, -42}, {s * 17, ay + 1.4f, -40}, {s * 17, ay + 1.4f, -35}, {0, ay + 1.6f, -31}};
        Hexa(b, h);
    }
    {
        Vec3 f[8] = {{-0.9f, ay + 2, -43}, {0.9f, ay + 2, -43}, {0.9f, ay + 2, -29}, {-0.9f, ay + 2, -29},
                     {-0.5f, ay + 17, -44}, {0.5f, ay + 17, -44}, {0.5f, ay + 17, -38}, {-0.5f, ay + 17, -38}};
        Hexa(b, f);
    }

    // Propeller: three twisted blades about the hub (0, -17) in the plane z = 35.5.
    b.AddMaterial(Mat(kPropeller));
    const float zp = 35.5f;
    for (int k = 0; k < 3; ++k) {
        float base = k * 2 * kPi / 3;
        for (int face = 0; face < 2; ++face) {
            b.Surface(
                1, 6,
                [&](float s, float t) {
                    float r = 3 + 17 * (1 - t);              // t = 0 at the tip, 1 at the root
                    float w = (2.4f - 0.8f * (1 - t)) * (s - 0.5f) * 2;  // across the blade
                    float twist = 0.5f * (1 - t) + 0.25f;
                    float a = base + w / r * 0.9f;
                    return Vec3{r * std::cos(a), ay + r * std::sin(a), zp + w * std::sin(twist) * 0.6f};
                },
                [](float s, float t) { return std::array<float, 2>{s, t}; }, face == 1);
        }
    }
    return m;
}

// ---------------------------------------------------------------- voiture.x

// Scene 4's car: 13 long (nose toward +x), 6 wide, its origin at the ground under its
// centre. Every part is its own subset, so the explosion throws each one separately.
Mesh CarMesh() {
    Mesh m;
    MeshBuilder b(m);
    // 0 lower body
    b.AddMaterial(Mat(kCarPaint));
    {
        Vec3 c[8] = {{-6.3f, 0.7f, -2.9f}, {6.3f, 0.7f, -2.9f}, {6.3f, 0.7f, 2.9f}, {-6.3f, 0.7f, 2.9f},
                     {-6.4f, 2.4f, -3.0f}, {6.4f, 2.3f, -3.0f}, {6.4f, 2.3f, 3.0f}, {-6.4f, 2.4f, 3.0f}};
        Hexa(b, c);
    }
    // 1 bonnet
    b.AddMaterial(Mat(kCarPaint));
    {
        Vec3 c[8] = {{2.4f, 2.3f, -2.9f}, {6.4f, 2.3f, -2.9f}, {6.4f, 2.3f, 2.9f}, {2.4f, 2.3f, 2.9f},
                     {2.4f, 3.0f, -2.8f}, {6.2f, 2.65f, -2.8f}, {6.2f, 2.65f, 2.8f}, {2.4f, 3.0f, 2.8f}};
        Hexa(b, c);
    }
    // 2 boot
    b.AddMaterial(Mat(kCarPaint));
    {
        Vec3 c[8] = {{-6.4f, 2.4f, -2.9f}, {-3.4f, 2.4f, -2.9f}, {-3.4f, 2.4f, 2.9f}, {-6.4f, 2.4f, 2.9f},
                     {-6.3f, 3.0f, -2.8f}, {-3.4f, 3.1f, -2.8f}, {-3.4f, 3.1f, 2.8f}, {-6.3f, 3.0f, 2.8f}};
        Hexa(b, c);
    }
    // 3 cabin roof
    b.AddMaterial(Mat(kCarPaint));
    {
        Vec3 c[8] = {{-2.6f, 4.3f, -2.4f}, {1.2f, 4.3f, -2.4f}, {1.2f, 4.3f, 2.4f}, {-2.6f, 4.3f, 2.4f},
                     {-2.5f, 4.6f, -2.3f}, {1.1f, 4.6f, -2.3f}, {1.1f, 4.6f, 2.3f}, {-2.5f, 4.6f, 2.3f}};
        Hexa(b, c);
    }
    // 4 glass house
    b.AddMaterial(Mat(kCarGlass));
    {
        Vec3 c[8] = {{-3.4f, 2.95f, -2.75f}, {2.4f, 2.95f, -2.75f}, {2.4f, 2.95f, 2.75f}, {-3.4f, 2.95f, 2.75f},
                     {-2.6f, 4.3f, -2.35f}, {1.2f, 4.3f, -2.35f}, {1.2f, 4.3f, 2.35f}, {-2.6f, 4.3f, 2.35f}};
        Hexa(b, c);
    }
    // 5..8 wheels
    const float wx[4] = {4.2f, 4.2f, -4.2f, -4.2f}, wz[4] = {-2.55f, 2.55f, -2.55f, 2.55f};
    for (int i = 0; i < 4; ++i) {
        b.AddMaterial(Mat(kCarWheel));
        b.SetTransform(RotationX(kPi * 0.5f) * Translation(wx[i], 1.3f, wz[i]));
        b.Cylinder(0, 0, -0.55f, 0.55f, 1.3f, 1.3f, 14, true, 1, 0.04f);
        b.ResetTransform();
    }
    // 9 front bumper and lamps, 10 rear bumper and lamps
    b.AddMaterial(Mat(kCarLights));
    {
        Vec3 c[8] = {{6.3f, 0.8f, -2.9f}, {6.7f, 0.8f, -2.9f}, {6.7f, 0.8f, 2.9f}, {6.3f, 0.8f, 2.9f},
                     {6.3f, 2.2f, -2.9f}, {6.6f, 2.2f, -2.9f}, {6.6f, 2.2f, 2.9f}, {6.3f, 2.2f, 2.9f}};
        size_t first = m.vertices.size();
        Hexa(b, c);
        for (size_t i = first; i < m.vertices.size(); ++i) m.vertices[i].u *= 0.45f;  // white half
    }
    b.AddMaterial(Mat(kCarLights));
    {
        Vec3 c[8] = {{-6.7f, 0.8f, -2.9f}, {-6.3f, 0.8f, -2.9f}, {-6.3f, 0.8f, 2.9f}, {-6.7f, 0.8f, 2.9f},
                     {-6.6f, 2.3f, -2.9f}, {-6.3f, 2.3f, -2.9f}, {-6.3f, 2.3f, 2.9f}, {-6.6f, 2.3f, 2.9f}};
        size_t first = m.vertices.size();
        Hexa(b, c);
        for (size_t i = first; i < m.vertices.size(); ++i) m.vertices[i].u = 0.55f + 0.45f * m.vertices[i].u;
    }
    // 11, 12 doors
    for (int side = -1; side <= 1; side += 2) {
        b.AddMaterial(Mat(kCarPaint));
        float z0 = side * 2.95f, z1 = side * 3.12f;
        Vec3 c[8] = {{-2.8f, 0.9f, z0}, {2.3f, 0.9f, z0}, {2.3f, 0.9f, z1}, {-2.8f, 0.9f, z1},
                     {-2.8f, 2.5f, z0}, {2.3f, 2.5f, z0}, {2.3f, 2.5f, z1}, {-2.8f, 2.5f, z1}};
        Hexa(b, c);
    }
    return m;
}

// ---------------------------------------------------------------- city.x

// Scene 4's city around its street. Local coordinates: the model is placed at
// (-617, 280, 235), so the street's surface lies at local y = -192 (world 88), its lanes at
// local z 11 and 23, and the raised lot of the parked cars at y = -190.5 (world 89.5),
// around local (39..63, 74).
Mesh CityMesh() {
    Mesh m;
    MeshBuilder b(m);
    const float yr = layout::kLaneY - layout::kCityOrigin.y;      // -192
    const float yp = layout::kParkedY - layout::kCityOrigin.y;    // -190.5
    uint32_t road = b.AddMaterial(Mat(kAsphalt));
    uint32_t walk = b.AddMaterial(Mat(kSidewalk));
    uint32_t lot = b.AddMaterial(Mat(kParking));
    uint32_t kerb = b.AddMaterial(Mat(kConcrete));
    uint32_t brick = b.AddMaterial(Mat(kBrick));
    uint32_t conc = b.AddMaterial(Mat(kConcrete));
    uint32_t glass = b.AddMaterial(Mat(kGlass));
    uint32_t stone = b.AddMaterial(Mat(kStone));
    uint32_t roof = b.AddMaterial(Mat(kRoof));
    uint32_t pole = b.AddMaterial(Mat(kMetal));
    uint32_t head = b.AddMaterial(Mat(kLamp));
    uint32_t trunk = b.AddMaterial(Mat(kBark));
    uint32_t crown = b.AddMaterial(Mat(kLeaves));
    uint32_t sign = b.AddMaterial(Mat(kSign));
    uint32_t plain = b.AddMaterial(Mat(kAsphaltPlain));

    const float X0 = -760, X1 = 760;          // extent along the street
    const float roadZ0 = -1, roadZ1 = 35;     // the street
    const float sideX[2] = {-300, 300};       // cross streets, 40 wide
    // main street in pieces between the cross streets, crossings plain
    b.UseMaterial(road);
    float xs[] = {X0, sideX[0] - 20, sideX[0] + 20, sideX[1] - 20, sideX[1] + 20, X1};
    for (int i = 0; i < 5; ++i) {
        if (i % 2 == 1) {
            b.UseMaterial(plain);
            Floor(b, xs[i], roadZ0, xs[i + 1], roadZ1, yr, 40);
            b.UseMaterial(road);
        } else {
            Street(b, xs[i], roadZ0, xs[i + 1], roadZ1, yr, true);
        }
    }
    // cross streets, running along z
    for (float sx : sideX) {
        b.UseMaterial(road);
        Street(b, sx - 20, -420, sx + 20, roadZ0, yr, false);
        Street(b, sx - 20, roadZ1, sx + 20, 460, yr, false);
    }
    // sidewalks (raised 1.5) with kerbs, and the parking lot
    const float lotX0 = -3, lotX1 = 105, lotZ0 = 55, lotZ1 = 95;
    for (int i = 0; i < 5; i += 2) {
        float a = xs[i], c = xs[i + 1];
        b.UseMaterial(walk);
        Floor(b, a, -20, c, roadZ0, yp, 12);
        if (i == 2) {
            // north side around the lot
            Floor(b, a, roadZ1, c, lotZ0, yp, 12);
            Floor(b, a, lotZ1, c, 100, yp, 12);
            Floor(b, a, lotZ0, lotX0, lotZ1, yp, 12);
            Floor(b, lotX1, lotZ0, c, lotZ1, yp, 12);
            b.UseMaterial(lot);
            // parking bays: u along x (four 12-unit bays per picture), v across the lot
            OutwardQuad(b, {lotX0, yp, lotZ0}, {lotX1, yp, lotZ0}, {lotX1, yp, lotZ1}, {lotX0, yp, lotZ1},
                        {0, yp - 10, 75}, 0, 0, (lotX1 - lotX0) / 48, 1);
        } else {
            Floor(b, a, roadZ1, c, 100, yp, 12);
        }
        b.UseMaterial(kerb);
        OutwardQuad(b, {a, yp, roadZ0}, {c, yp, roadZ0}, {c, yr, roadZ0}, {a, yr, roadZ0}, {0, yr, -10}, 0, 0,
                    (c - a) / 40, 0.05f);
        OutwardQuad(b, {a, yp, roadZ1}, {c, yp, roadZ1}, {c, yr, roadZ1}, {a, yr, roadZ1}, {0, yr, 50}, 0, 0,
                    (c - a) / 40, 0.05f);
    }
    // buildings in rows on both sides, and a second row behind them
    Rng rng(9001);
    uint32_t walls[4] = {brick, conc, glass, stone};
    auto row = [&](float z0, float z1, float hMin, float hMax) {
        for (int seg = 0; seg < 3; ++seg) {
            float a = xs[seg * 2] + 4, c = xs[seg * 2 + 1] - 4;
            float x = a;
            while (x < c - 20) {
                float w = std::min(c - x, rng.Range(40, 90));
                if (c - (x + w) < 25) w = c - x;
                float h = rng.Range(hMin, hMax);
                float inset = rng.Range(0, 6);
                uint32_t wall = walls[rng.Int(0, 3)];
                Building(b, x + 1, z0 + inset, x + w - 1, z1, yp, yp + h, wall, roof, 40);
                x += w;
            }
        }
    };
    row(100, 170, 45, 160);
    row(190, 280, 80, 220);
    // south side: the street faces are at z = -20
    {
        Rng r2(9002);
        for (int seg = 0; seg < 3; ++seg) {
            float a = xs[seg * 2] + 4, c = xs[seg * 2 + 1] - 4;
            float x = a;
            while (x < c - 20) {
                float w = std::min(c - x, r2.Range(40, 90));
                if (c - (x + w) < 25) w = c - x;
                float h = r2.Range(45, 170);
                float inset = r2.Range(0, 6);
                Building(b, x + 1, -90, x + w - 1, -20 - inset, yp, yp + h, walls[r2.Int(0, 3)], roof, 40);
                Building(b, x + 1, -200, x + w - 1, -110, yp, yp + r2.Range(80, 230), walls[r2.Int(0, 3)], roof, 40);
                x += w;
            }
        }
    }
    // a lit sign over the lot, on the building behind it
    b.UseMaterial(sign);
    FacingQuad(b, {55, yp + 62, 99.5f}, {0, 0, -1}, {0, 1, 0}, 45, 22.5f);
    // street lamps on both sidewalks, trees on the north one (not in the lot)
    for (float x = -740; x <= 740; x += 60) {
        if (std::fabs(x - sideX[0]) < 30 || std::fabs(x - sideX[1]) < 30) continue;
        StreetLamp(b, pole, head, x, -14, yp, 24, 0, 9);
        StreetLamp(b, pole, head, x + 30, 41, yp, 24, 0, -9);
    }
    for (float x = -725; x <= 725; x += 45) {
        if (std::fabs(x - sideX[0]) < 35 || std::fabs(x - sideX[1]) < 35) continue;
        if (x > lotX0 - 10 && x < lotX1 + 10) continue;
        Tree(b, trunk, crown, x, 80, yp, 30, 7);
    }
    return m;
}

// ---------------------------------------------------------------- ville.x

// Scenes 5 and 8: the town. Ground at y = 0 over x, z in -1000..1000, a grid of blocks with
// streets 40 wide every 200 units, and in the middle a deep square pit at whose bottom lies
// the sunken quarter (subset 20): a complete small town section on its own plate at
// y = -480, drawn alone by Scene 5.
Mesh TownMesh() {
    Mesh m;
    MeshBuilder b(m);
    uint32_t road = b.AddMaterial(Mat(kAsphalt));          // 0
    uint32_t walk = b.AddMaterial(Mat(kSidewalk));         // 1
    uint32_t brick = b.AddMaterial(Mat(kBrick));           // 2
    uint32_t conc = b.AddMaterial(Mat(kConcrete));         // 3
    uint32_t glass = b.AddMaterial(Mat(kGlass));           // 4
    uint32_t stone = b.AddMaterial(Mat(kStone));           // 5
    uint32_t roof = b.AddMaterial(Mat(kRoof));             // 6
    uint32_t pole = b.AddMaterial(Mat(kMetal));            // 7
    uint32_t head = b.AddMaterial(Mat(kLamp));             // 8
    uint32_t trunk = b.AddMaterial(Mat(kBark));            // 9
    uint32_t crown = b.AddMaterial(Mat(kLeaves));          // 10
    uint32_t plain = b.AddMaterial(Mat(kAsphaltPlain));    // 11
    uint32_t sign = b.AddMaterial(Mat(kSign));             // 12
    uint32_t tanks = b.AddMaterial(Mat(kMetal));           // 13
    uint32_t pitWall = b.AddMaterial(Mat(kPitWall));       // 14
    uint32_t bridge = b.AddMaterial(Mat(kConcrete));       // 15
    uint32_t tower = b.AddMaterial(Mat(kGlass));           // 16
    uint32_t beacon = b.AddMaterial(Mat(kLamp));           // 17
    uint32_t vans = b.AddMaterial(Mat(kCarPaint));         // 18
    uint32_t fence = b.AddMaterial(Mat(kMetal));           // 19
    uint32_t quarter = b.AddMaterial(Mat(kQuarter));       // 20

    const int nBlocks = 9;  // block centres at -800, -600, ..., 800
    auto centre = [](int i) { return -800.0f + 200.0f * i; };
    const float half = 80;  // blocks are 160 square, streets 40
    // streets between blocks: along x at z = -900..900 step 200 and along z likewise
    for (int k = 0; k <= nBlocks; ++k) {
        float s = -900.0f + 200.0f * k;
        for (int i = 0; i < nBlocks; ++i) {
            float c = centre(i);
            b.UseMaterial(road);
            Street(b, c - half, s - 20, c + half, s + 20, 0, true);
            Street(b, s - 20, c - half, s + 20, c + half, 0, false);
        }
        for (int j = 0; j <= nBlocks; ++j) {
            float t = -900.0f + 200.0f * j;
            b.UseMaterial(plain);
            Floor(b, s - 20, t - 20, s + 20, t + 20, 0, 40);
        }
    }
    // outer ground beyond the grid
    b.UseMaterial(plain);
    Floor(b, -1600, -1600, 1600, -920, 0, 80);
    Floor(b, -1600, 920, 1600, 1600, 0, 80);
    Floor(b, -1600, -920, -920, 920, 0, 80);
    Floor(b, 920, -920, 1600, 920, 0, 80);

    Rng rng(4242);
    uint32_t walls[4] = {brick, conc, glass, stone};
    for (int i = 0; i < nBlocks; ++i)
        for (int j = 0; j < nBlocks; ++j) {
            float cx = centre(i), cz = centre(j);
            bool pit = (i == 4 && j == 4);
            b.UseMaterial(walk);
            if (pit) {
                // the kerb ring around the pit
                Floor(b, cx - half, cz - half, cx + half, cz - half + 6, 0.5f, 12);
                Floor(b, cx - half, cz + half - 6, cx + half, cz + half, 0.5f, 12);
                Floor(b, cx - half, cz - half + 6, cx - half + 6, cz + half - 6, 0.5f, 12);
                Floor(b, cx + half - 6, cz - half + 6, cx + half, cz + half - 6, 0.5f, 12);
                continue;
            }
            Floor(b, cx - half, cz - half, cx + half, cz + half, 0.5f, 12);
            float dist = std::hypot(cx, cz);
            float hMax = dist < 500 ? 190 : dist < 800 ? 130 : 80;
            float hMin = dist < 500 ? 60 : 30;
            bool park = (i + 2 * j) % 7 == 3;
            if (park) {
                for (int t = 0; t < 6; ++t)
                    Tree(b, trunk, crown, cx + rng.Range(-60, 60), cz + rng.Range(-60, 60), 0.5f, rng.Range(22, 36),
                         rng.Range(7, 11));
                continue;
            }
            // four lots per block
            for (int lx = 0; lx < 2; ++lx)
                for (int lz = 0; lz < 2; ++lz) {
                    float w = 70 - rng.Range(0, 14), d = 70 - rng.Range(0, 14);
                    float x0 = lx == 0 ? cx - half + 8 : cx + half - 8 - w;
                    float z0 = lz == 0 ? cz - half + 8 : cz + half - 8 - d;
                    float x1 = x0 + w, z1 = z0 + d;
                    float h = rng.Range(hMin, hMax);
                    Building(b, x0, z0, x1, z1, 0.5f, h, walls[rng.Int(0, 3)], roof, 80);
                    if (rng.Uniform() < 0.35f) {
                        b.UseMaterial(tanks);
                        float tx = (x0 + x1) * 0.5f + rng.Range(-10, 10), tz = (z0 + z1) * 0.5f + rng.Range(-10, 10);
                        b.Cylinder(tx, tz, h, h + 12, 6, 6, 10, true);
                    }
                    if (rng.Uniform() < 0.12f) {
                        b.UseMaterial(sign);
                        float hw = (x1 - x0) * 0.5f - 5;
                        FacingQuad(b, {(x0 + x1) * 0.5f, h + 4 + hw * 0.5f, z0 + 2}, {0, 0, -1}, {0, 1, 0}, hw, hw * 0.5f);
                    }
                }
        }
    // street lamps at the crossings, a few parked vans
    for (int k = 0; k <= nBlocks; ++k)
        for (int l = 0; l <= nBlocks; ++l) {
            float x = -900.0f + 200.0f * k, z = -900.0f + 200.0f * l;
            StreetLamp(b, pole, head, x + 23, z + 23, 0.5f, 26, -6, 0);
            StreetLamp(b, pole, head, x - 23, z - 23, 0.5f, 26, 6, 0);
        }
    b.UseMaterial(vans);
    for (int k = 0; k < 40; ++k) {
        float x = -800.0f + 200.0f * rng.Int(0, 8) + rng.Range(-60, 60);
        float z = -900.0f + 200.0f * rng.Int(0, 9) + (rng.Uniform() < 0.5f ? -14 : 14);
        b.Box({x - 7, 0, z - 3.2f}, {x + 7, 6, z + 3.2f});
    }
    // the landmark tower with its beacon
    b.UseMaterial(tower);
    Building(b, 370, -240, 430, -160, 0.5f, 420, tower, roof, 80);
    b.UseMaterial(beacon);
    b.Cylinder(400, -200, 420, 436, 10, 4, 12, true);

    // the pit: walls facing inward, a fence around it and a footbridge across it
    const float pitY = -480;
    b.UseMaterial(pitWall);
    {
        Vec3 inside{0, -240, 0};
        float a = -half + 6, c = half - 6;
        auto wall = [&](Vec3 p, Vec3 q) {
            float w = std::hypot(q.x - p.x, q.z - p.z) / 60;
            // face toward the pit's centre (the inside of the box of walls)
            Vec3 c0{p.x, 0.5f, p.z}, c1{q.x, 0.5f, q.z}, c2{q.x, pitY, q.z}, c3{p.x, pitY, p.z};
            Vec3 nrm = Cross(c1 - c0, c2 - c0);
            Vec3 mid = (c0 + c2) * 0.5f;
            if (Dot(nrm, inside - mid) > 0)
                b.FlatQuad(c0, c1, c2, c3, 0, 0, w, 481.0f / 60);
            else
                b.FlatQuad(c1, c0, c3, c2, 0, 0, w, 481.0f / 60);
        };
        wall({a, 0, a}, {c, 0, a});
        wall({c, 0, a}, {c, 0, c});
        wall({c, 0, c}, {a, 0, c});
        wall({a, 0, c}, {a, 0, a});
    }
    b.UseMaterial(fence);
    for (int side = 0; side < 4; ++side) {
        float a = -half + 6;
        for (int k = 0; k < 4; ++k) {
            Vec3 p, q;
            float t0 = a + k * 37, t1 = a + (k + 1) * 37;
            if (side == 0) p = {t0, 9, a}, q = {t1, 9, a};
            if (side == 1) p = {-a, 9, t0}, q = {-a, 9, t1};
            if (side == 2) p = {t0, 9, -a}, q = {t1, 9, -a};
            if (side == 3) p = {a, 9, t0}, q = {a, 9, t1};
            b.Capsule(p, q, 0.4f, 6, false);
            b.Capsule({p.x, 0.5f, p.z}, {p.x, 9, p.z}, 0.4f, 6, false);
        }
    }
    b.UseMaterial(bridge);
    b.Box({-half + 6, -3, -5}, {half - 6, 0.4f, 5}, 40);

    // the sunken quarter: one subset, one picture with four regions
    b.UseMaterial(quarter);
    auto regionQuad = [&](Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 inside, const Region& r) {
        OutwardQuad(b, p0, p1, p2, p3, inside, r.u0, r.v0, r.u1, r.v1);
    };
    const float qh = 150;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            float x0 = -qh + i * 50, z0 = -qh + j * 50;
            bool green = (i == 2 || i == 3) && (j == 2 || j == 3);
            regionQuad({x0, pitY, z0}, {x0 + 50, pitY, z0}, {x0 + 50, pitY, z0 + 50}, {x0, pitY, z0 + 50},
                       {x0 + 25, pitY - 10, z0 + 25}, green ? kQuarterPark : kQuarterPaving);
        }
    // the plate's rim, so the section reads as a piece on its own
    {
        Vec3 c[8] = {{-qh, pitY - 16, -qh}, {qh, pitY - 16, -qh}, {qh, pitY - 16, qh}, {-qh, pitY - 16, qh},
                     {-qh, pitY - 0.5f, -qh}, {qh, pitY - 0.5f, -qh}, {qh, pitY - 0.5f, qh}, {-qh, pitY - 0.5f, qh}};
        Vec3 inside{0, pitY - 8, 0};
        for (int f = 0; f < 4; ++f) {
            int a = f, nb = (f + 1) % 4;
            regionQuad(c[a + 4], c[nb + 4], c[nb], c[a], inside, kQuarterPaving);
        }
        regionQuad(c[0], c[1], c[2], c[3], inside, kQuarterPaving);
    }
    // houses around the little park: each wall cut into 40-unit cells, each cell one
    // window picture
    Rng qr(77);
    auto house = [&](float x0, float z0, float x1, float z1, float h) {
        Vec3 inside{(x0 + x1) * 0.5f, pitY + h * 0.5f, (z0 + z1) * 0.5f};
        auto wall = [&](Vec3 a, Vec3 c) {
            int nx = std::max(1, static_cast<int>(std::round(std::hypot(c.x - a.x, c.z - a.z) / 40)));
            int ny = std::max(1, static_cast<int>(std::round(h / 40)));
            for (int ix = 0; ix < nx; ++ix)
                for (int iy = 0; iy < ny; ++iy) {
                    float t0 = float(ix) / nx, t1 = float(ix + 1) / nx;
                    float y0 = pitY + h * iy / ny, y1 = pitY + h * (iy + 1) / ny;
                    Vec3 p0{a.x + (c.x - a.x) * t0, y1, a.z + (c.z - a.z) * t0};
                    Vec3 p1{a.x + (c.x - a.x) * t1, y1, a.z + (c.z - a.z) * t1};
                    Vec3 p2{p1.x, y0, p1.z}, p3{p0.x, y0, p0.z};
                    regionQuad(p0, p1, p2, p3, inside, kQuarterFacade);
                }
        };
        wall({x0, 0, z0}, {x1, 0, z0});
        wall({x1, 0, z0}, {x1, 0, z1});
        wall({x1, 0, z1}, {x0, 0, z1});
        wall({x0, 0, z1}, {x0, 0, z0});
        float yt = pitY + h;
        // a pitched roof
        float mz = (z0 + z1) * 0.5f;
        Vec3 r0{x0, yt, z0}, r1{x1, yt, z0}, r2{x1, yt, z1}, r3{x0, yt, z1};
        Vec3 top0{x0, yt + 16, mz}, top1{x1, yt + 16, mz};
        regionQuad(r0, r1, top1, top0, {inside.x, yt, mz}, kQuarterRoof);
        regionQuad(r2, r3, top0, top1, {inside.x, yt, mz}, kQuarterRoof);
        b.FlatTriangle(r0, top0, r3, {kQuarterRoof.u0, kQuarterRoof.v1, 0.75f, kQuarterRoof.v0, kQuarterRoof.u1, kQuarterRoof.v1});
        b.FlatTriangle(r1, r2, top1, {kQuarterRoof.u0, kQuarterRoof.v1, kQuarterRoof.u1, kQuarterRoof.v1, 0.75f, kQuarterRoof.v0});
    };
    for (int k = 0; k < 12; ++k) {
        float ang = k * 2 * kPi / 12;
        float r = 105;
        float x = r * std::cos(ang), z = r * std::sin(ang);
        float w = qr.Range(26, 38), d = qr.Range(26, 38);
        house(x - w * 0.5f, z - d * 0.5f, x + w * 0.5f, z + d * 0.5f, qr.Range(40, 180));
    }
    house(-18, -18, 18, 18, 40);  // a pavilion in the park
    return m;
}

// ---------------------------------------------------------------- tunel.x

// Scene 7's tunnel kit. Every segment runs along its own +y from 0 to 27 (the placements
// turn +y to the flight direction, +z); radius 18, and the walkway lies on the side of +z,
// which the placements turn downward.
Mesh TunnelMesh() {
    Mesh m;
    MeshBuilder b(m);
    const float R = 18, L = 27;
    auto cylinder = [&](float a0, float a1, int segA, int segL, float radius,
                        const std::function<float(float, float)>& bump, float uRep, float vRep) {
        b.Surface(
            segA, segL,
            [&](float s, float t) {
                float a = a0 + (a1 - a0) * s;
                float r = radius - bump(a, t);
                return Vec3{r * std::cos(a), L * t, r * std::sin(a)};
            },
            [&](float s, float t) { return std::array<float, 2>{s * uRep, t * vRep}; }, false);  // faces the axis
    };
    auto none = [](float, float) { return 0.0f; };
    // 0: plain panelled pipe
    b.AddMaterial(Mat(kTunnelA));
    cylinder(0, 2 * kPi, 24, 3, R, none, 3, 1);
    // 1: ribbed pipe with light strips
    b.AddMaterial(Mat(kTunnelB));
    cylinder(0, 2 * kPi, 24, 12, R, [](float, float t) {
        float d = std::min(std::fabs(t - 0.25f), std::fabs(t - 0.75f));
        return 1.6f * std::exp(-d * d * 400);
    }, 3, 1);
    // 2: walls with four window openings on the diagonals
    b.AddMaterial(Mat(kTunnelC));
    const float open = 40 * kPi / 180;
    for (int k = 0; k < 4; ++k) {
        float c = k * kPi * 0.5f + kPi * 0.25f;  // opening centre
        float a0 = c + open * 0.5f, a1 = c + kPi * 0.5f - open * 0.5f;
        cylinder(a0, a1, 4, 2, R, none, 0.5f, 1);
    }
    // 3: glass panes in those openings
    b.AddMaterial(Mat(kTunnelGlass));
    for (int k = 0; k < 4; ++k) {
        float c = k * kPi * 0.5f + kPi * 0.25f;
        cylinder(c - open * 0.5f, c + open * 0.5f, 3, 2, R + 0.4f, none, 1, 2);
    }
    // 4: lattice pipe
    b.AddMaterial(Mat(kTunnelGrid));
    cylinder(0, 2 * kPi, 24, 3, R, none, 6, 2);
    // 5: ring frame at the segment's start (placed with the ring spacing)
    b.AddMaterial(Mat(kTunnelRing));
    {
        const float ri = R - 2.6f, ro = R + 1.0f, w = 2.0f;
        auto uv = [](float s, float t) { return std::array<float, 2>{s * 4, t}; };
        b.Surface(48, 1, [&](float s, float t) {
            float a = s * 2 * kPi;
            return Vec3{ri * std::cos(a), w * t, ri * std::sin(a)};
        }, uv, false);
        b.Surface(48, 1, [&](float s, float t) {  // face toward -y
            float a = s * 2 * kPi, r = ri + (ro - ri) * t;
            return Vec3{r * std::cos(a), 0, r * std::sin(a)};
        }, uv, true);
        b.Surface(48, 1, [&](float s, float t) {  // face toward +y
            float a = s * 2 * kPi, r = ri + (ro - ri) * t;
            return Vec3{r * std::cos(a), w, r * std::sin(a)};
        }, uv, false);
    }
    // 6: lamps on the ring
    b.AddMaterial(Mat(kTunnelLight));
    for (int k = 0; k < 8; ++k) {
        float a = k * kPi / 4 + kPi / 8;
        Mat4 rot = RotationY(-a);  // +x of the lamp box toward angle a
        b.SetTransform(rot);
        b.Box({R - 3.6f, 0.3f, -1.1f}, {R - 2.5f, 1.7f, 1.1f});
        b.ResetTransform();
    }
    // 7: four rails along the wall
    b.AddMaterial(Mat(kTunnelRail));
    for (int k = 0; k < 4; ++k) {
        float a = (k < 2 ? -kPi * 0.5f : kPi * 0.5f) + (k % 2 ? 0.6f : -0.6f);
        b.SetTransform(RotationY(-a));
        b.Box({R - 2.4f, 0, -0.7f}, {R - 1.0f, L, 0.7f});
        b.ResetTransform();
    }
    // 8: the walkway on the +z side with its supports
    b.AddMaterial(Mat(kTunnelFloor));
    b.Box({-9, 0, 12}, {9, L, 12.8f});
    b.Box({-6, 3, 12.8f}, {-4.5f, 5, 17.2f});
    b.Box({4.5f, 3, 12.8f}, {6, 5, 17.2f});
    b.Box({-6, 22, 12.8f}, {-4.5f, 24, 17.2f});
    b.Box({4.5f, 22, 12.8f}, {6, 24, 17.2f});
    return m;
}

// ---------------------------------------------------------------- cubes.x

// Scene 9's cube: 100 units on a side, so cubes resting 100 units apart touch. Every face
// shows the whole picture; the scene's texture transform picks one tile per cube. Seen
// from -x (the side the mosaic faces), u runs toward -z and v toward -y.
Mesh CubeMesh() {
    Mesh m;
    MeshBuilder b(m);
    b.AddMaterial(Mat(kMosaic));
    b.Box({-50, -50, -50}, {50, 50, 50});
    return m;
}

// ---------------------------------------------------------------- zorb_sable.x

// The flag's lowest points over the ground, binned on a grid, over the phases Scene 10 uses.
struct FlagShadow {
    float x0 = -200, z0 = -200, cell = 5;
    int n = 80;
    std::vector<float> minY;
    FlagShadow() : minY(static_cast<size_t>(n) * n, 1e9f) {
        for (float phase = 0; phase <= 321.0f; phase += 0.37f)
            for (int i = 0; i < 50; i += 1)
                for (int j = 0; j < 50; j += 2) {
                    Vec3 p = layout::FlagWorldPoint(i, j, phase);
                    int cx = static_cast<int>((p.x - x0) / cell), cz = static_cast<int>((p.z - z0) / cell);
                    for (int dz = -1; dz <= 1; ++dz)
                        for (int dx = -1; dx <= 1; ++dx) {
                            int xx = cx + dx, zz = cz + dz;
                            if (xx < 0 || zz < 0 || xx >= n || zz >= n) continue;
                            float& v = minY[static_cast<size_t>(zz) * n + xx];
                            v = std::min(v, p.y);
                        }
                }
    }
    float At(float x, float z) const {
        int cx = static_cast<int>((x - x0) / cell), cz = static_cast<int>((z - z0) / cell);
        if (cx < 0 || cz < 0 || cx >= n || cz >= n) return 1e9f;
        return minY[static_cast<size_t>(cz) * n + cx];
    }
};

}  // namespace

layout::FigurePlan PlanFigure() {
    layout::FigurePlan p;
    Mat4 f = layout::FlagPlacement();
    p.poleTop = TransformCoord({0, 0, 0}, f);
    p.poleDir = Normalize(TransformCoord({0, 1, 0}, f) - p.poleTop);
    p.ground = -12;
    float tauHand = (p.poleTop.y - 9.0f) / -p.poleDir.y;
    p.hand = p.poleTop + p.poleDir * tauHand;
    Vec3 fly = TransformCoord({1, 0, 1}, f) - p.poleTop;
    Vec3 flyH = Normalize(Vec3{fly.x, 0, fly.z});
    p.centre = Vec3{p.hand.x, p.ground, p.hand.z} - flyH * 9.0f;
    return p;
}

namespace {

Mesh FigureMesh() {
    Mesh m;
    MeshBuilder b(m);
    layout::FigurePlan plan = PlanFigure();
    const float g = plan.ground;
    const Vec3 c = plan.centre;
    uint32_t sand = b.AddMaterial(Mat(kSand));
    uint32_t eyes = b.AddMaterial(Mat(kEye));
    uint32_t dune = b.AddMaterial(Mat(kDune));
    uint32_t wood = b.AddMaterial(Mat(kWood));

    // The figure faces away from the flag's side, a little toward +z.
    Vec3 toHand = Normalize(Vec3{plan.hand.x - c.x, 0, plan.hand.z - c.z});
    Vec3 facing = Normalize(Cross(toHand, Vec3{0, 1, 0}) * -1.0f);
    if (facing.z < 0) facing = facing * -1.0f;
    Vec3 side = Normalize(Cross(Vec3{0, 1, 0}, facing));  // the figure's left-right axis
    auto at = [&](float right, float up, float fwd) { return c + side * right + Vec3{0, up, 0} + facing * fwd; };

    b.UseMaterial(sand);
    // feet and legs
    for (int s = -1; s <= 1; s += 2) {
        b.Ellipsoid(at(s * 3.2f, 1.2f, 1.2f), {2.6f, 1.6f, 3.6f}, 12, 8);
        b.Capsule(at(s * 3.0f, 1.5f, 0), at(s * 3.2f, 7.5f, 0), 2.2f, 12);
    }
    // body, head, antenna
    b.Ellipsoid(at(0, 12.5f, 0), {7.5f, 7.8f, 6.6f}, 24, 16);
    b.Ellipsoid(at(0, 23.0f, 0.4f), {7.0f, 6.8f, 6.6f}, 24, 16);
    b.Capsule(at(0.4f, 29.3f, 0), at(2.0f, 32.6f, -0.6f), 0.6f, 8);
    b.Ellipsoid(at(2.2f, 33.2f, -0.7f), {1.2f, 1.2f, 1.2f}, 10, 6);
    // arms: one holds the pole, the other hangs
    Vec3 shoulderNear = at(0, 16.5f, 0) + toHand * 6.0f;
    b.Capsule(shoulderNear, plan.hand - toHand * 0.8f, 1.7f, 12);
    b.Ellipsoid(plan.hand - toHand * 0.6f, {1.9f, 1.9f, 1.9f}, 10, 8);
    Vec3 shoulderFar = at(0, 16.5f, 0) - toHand * 6.0f;
    b.Capsule(shoulderFar, shoulderFar + Vec3{0, -7.5f, 0} - toHand * 1.2f + facing * 1.2f, 1.7f, 12);
    // a smile carved as a ridge
    b.Capsule(at(-2.4f, 20.6f, 6.1f), at(2.4f, 20.6f, 6.1f), 0.5f, 6);
    // eyes
    b.UseMaterial(eyes);
    for (int s = -1; s <= 1; s += 2) b.Ellipsoid(at(s * 2.6f, 24.3f, 5.6f), {1.9f, 2.1f, 1.4f}, 12, 8);

    // the pole, planted in the sand beside the figure, reaching past the flag's top
    b.UseMaterial(wood);
    float tauBottom = (plan.poleTop.y - (g - 4.0f)) / -plan.poleDir.y;
    b.Capsule(plan.poleTop - plan.poleDir * 2.5f, plan.poleTop + plan.poleDir * tauBottom, 0.7f, 10, false);
    b.Ellipsoid(plan.poleTop - plan.poleDir * 3.2f, {1.1f, 1.1f, 1.1f}, 10, 6);

    // the dune: level around the figure and the pole, falling away under the flag
    b.UseMaterial(dune);
    static const FlagShadow shadow;
    Vec3 fly = TransformCoord({1, 0, 1}, layout::FlagPlacement()) - plan.poleTop;
    Vec3 flyH = Normalize(Vec3{fly.x, 0, fly.z});
    Vec3 base = plan.poleTop + plan.poleDir * tauBottom;
    const float ext = 420;
    auto height = [&](float x, float z) {
        float along = (x - base.x) * flyH.x + (z - base.z) * flyH.z;
        float fall = along > 0 ? along * 0.5f : 0.0f;
        float h = g + 2.2f * Fbm2(x * 0.02f, z * 0.02f, 811u, 3) - fall;
        float nearFigure = std::hypot(x - c.x, z - c.z);
        if (nearFigure < 14) h = g + (h - g) * SmoothStep(6, 14, nearFigure);
        float limit = shadow.At(x, z) - 2.5f;
        return std::min(h, limit);
    };
    b.Surface(
        96, 96,
        [&](float s, float t) {
            float x = c.x - ext + 2 * ext * s, z = c.z - ext + 2 * ext * t;
            return Vec3{x, height(x, z), z};
        },
        [&](float s, float t) { return std::array<float, 2>{s * 36, t * 36}; }, true);
    return m;
}

}  // namespace

void MakeMeshes(Pack& pack) {
    meshtex::AddMeshTextures(pack);
    pack.AddMesh("char.x", TankMesh());
    pack.AddMesh("tube.x", TubeMesh());
    pack.AddMesh("avion.x", PlaneMesh());
    pack.AddMesh("ville.x", TownMesh());
    pack.AddMesh("objet1.x", KnotMesh());
    pack.AddMesh("tunel.x", TunnelMesh());
    pack.AddMesh("cubes.x", CubeMesh());
    pack.AddMesh("city.x", CityMesh());
    pack.AddMesh("voiture.x", CarMesh());
    pack.AddMesh("zorb_sable.x", FigureMesh());
}

}  // namespace assetgen
