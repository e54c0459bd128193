/*
 * Builds triangle meshes from simple shapes and turns a finished mesh into DirectX .x text. The
 * shape methods all end in Vertex, which stores a transformed corner, and Triangle, which stores a
 * face; curved shapes reach them through Surface, which samples a function over a 0..1 grid. The
 * current transform and material are builder state read at each call, so both must be set before a
 * shape is added and left alone until it is done. WriteXFile checks the mesh's indices and
 * material use before it writes anything.
 */
#include "xmesh.h"

#include <cmath>
#include <cstdio>

namespace assetgen {

// Adds one for each match, since the comparison converts to 0 or 1. WriteXFile relies on a zero
// result to find materials that no face uses.
size_t Mesh::FacesOf(uint32_t material) const {
    size_t n = 0;
    for (uint32_t m : faceMaterial) n += (m == material);
    return n;
}

void Mesh::Bounds(Vec3& lo, Vec3& hi) const {
    // The limits start inverted so that the first vertex replaces both. A mesh without vertices
    // leaves them that way, with lo above hi, which callers can test for. Vertices that no face
    // uses still count here.
    lo = {1e30f, 1e30f, 1e30f};
    hi = {-1e30f, -1e30f, -1e30f};
    for (const auto& v : vertices) {
        lo = {std::min(lo.x, v.p.x), std::min(lo.y, v.p.y), std::min(lo.z, v.p.z)};
        hi = {std::max(hi.x, v.p.x), std::max(hi.y, v.p.y), std::max(hi.z, v.p.z)};
    }
}

// Reaches vertices through the faces, so only corners used by this material count. Shared corners
// are visited more than once, which changes nothing. A material without faces leaves lo above hi.
void Mesh::BoundsOf(uint32_t material, Vec3& lo, Vec3& hi) const {
    lo = {1e30f, 1e30f, 1e30f};
    hi = {-1e30f, -1e30f, -1e30f};
    for (size_t f = 0; f < faces.size(); ++f) {
        if (faceMaterial[f] != material) continue;
        for (uint32_t i : faces[f]) {
            const Vec3& p = vertices[i].p;
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
    }
}

uint32_t MeshBuilder::AddMaterial(const MeshMaterial& m) {
    mesh_.materials.push_back(m);
    // The new material becomes current, so the triangles that follow belong to it until the next
    // call.
    material_ = static_cast<uint32_t>(mesh_.materials.size() - 1);
    return material_;
}

void MeshBuilder::SetTransform(const Mat4& m) {
    xf_ = m;
    // Normals need the inverse transpose to stay perpendicular under uneven scaling. With
    // Scaling(2, 1, 1) the normal (1, 1, 0) becomes (0.5, 1, 0), and the surface direction (1, -1,
    // 0) becomes (2, -1, 0); their dot product is still 0. The transform replaces the previous one
    // and does not accumulate.
    Mat4 inv = Inverse(m);
    Mat4 t;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) t.m[i][j] = inv.m[j][i];
    normalXf_ = t;
}

uint32_t MeshBuilder::Vertex(Vec3 p, Vec3 n, float u, float v) {
    MeshVertex mv;
    mv.p = TransformCoord(p, xf_);
    // Uses only the upper 3x3 part, so translation cannot affect a direction. Scaling changes the
    // length, hence the Normalize afterwards.
    Vec3 tn{n.x * normalXf_.m[0][0] + n.y * normalXf_.m[1][0] + n.z * normalXf_.m[2][0],
            n.x * normalXf_.m[0][1] + n.y * normalXf_.m[1][1] + n.z * normalXf_.m[2][1],
            n.x * normalXf_.m[0][2] + n.y * normalXf_.m[1][2] + n.z * normalXf_.m[2][2]};
    mv.n = Normalize(tn);
    mv.u = u;
    mv.v = v;
    mesh_.vertices.push_back(mv);
    return static_cast<uint32_t>(mesh_.vertices.size() - 1);
}

void MeshBuilder::Triangle(uint32_t a, uint32_t b, uint32_t c) {
    // A transform that mirrors flips the winding; keep the front where it was meant to be.
    Mat4 x = xf_;
    // The cross product of two transformed edges is this determinant times the inverse-transposed
    // normal. When it is negative, as with Scaling(-1, 1, 1), swapping two corners makes the face
    // agree again with the normals Vertex stored. The corners must therefore have been added under
    // the same transform.
    float det = x.m[0][0] * (x.m[1][1] * x.m[2][2] - x.m[1][2] * x.m[2][1]) -
                x.m[0][1] * (x.m[1][0] * x.m[2][2] - x.m[1][2] * x.m[2][0]) +
                x.m[0][2] * (x.m[1][0] * x.m[2][1] - x.m[1][1] * x.m[2][0]);
    if (det < 0) std::swap(b, c);
    mesh_.faces.push_back({a, b, c});
    mesh_.faceMaterial.push_back(material_);
}

void MeshBuilder::FlatTriangle(Vec3 a, Vec3 b, Vec3 c, std::array<float, 6> uv) {
    // The normal is taken in local space, because Vertex transforms it. Each call adds three
    // vertices of its own, so neighbouring faces share no normals and edges stay hard.
    Vec3 n = Normalize(Cross(b - a, c - a));
    uint32_t ia = Vertex(a, n, uv[0], uv[1]);
    uint32_t ib = Vertex(b, n, uv[2], uv[3]);
    uint32_t ic = Vertex(c, n, uv[4], uv[5]);
    Triangle(ia, ib, ic);
}

void MeshBuilder::FlatQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, float u0, float v0, float u1, float v1) {
    Vec3 n = Normalize(Cross(b - a, c - a));
    // If a, b and c lie on one line, or two of them coincide, the other half of the quad supplies
    // the normal. One normal serves all four corners, so the quad should be planar.
    if (Length(n) == 0) n = Normalize(Cross(c - a, d - a));
    uint32_t ia = Vertex(a, n, u0, v0);
    uint32_t ib = Vertex(b, n, u1, v0);
    uint32_t ic = Vertex(c, n, u1, v1);
    uint32_t id = Vertex(d, n, u0, v1);
    Triangle(ia, ib, ic);
    Triangle(ia, ic, id);
}

void MeshBuilder::Surface(int segU, int segV, const std::function<Vec3(float, float)>& surface,
                          const std::function<std::array<float, 2>(float, float)>& uv, bool flip,
                          bool flat) {
    if (segU < 1 || segV < 1) return;
    const float e = 1e-3f;
    auto normalAt = [&](float s, float t) {
        // Differences are central inside the patch and one-sided at its borders, so the surface
        // function is never sampled outside 0..1. The shorter border step does not matter, as only
        // the direction is kept.
        float s0 = std::max(0.0f, s - e), s1 = std::min(1.0f, s + e);
        float t0 = std::max(0.0f, t - e), t1 = std::min(1.0f, t + e);
        Vec3 du = surface(s1, t) - surface(s0, t);
        Vec3 dv = surface(s, t1) - surface(s, t0);
        Vec3 n = Normalize(Cross(du, dv));
        // A pole (one direction collapsed, exactly or to rounding): step inward a little.
        float ldu = Length(du), ldv = Length(dv);
        // The ratio test is needed beside the zero test: at an ellipsoid's lower pole sin(pi) in
        // floats is tiny but not zero, so Normalize would return a direction made of rounding
        // noise. Stepping in to 0.002 keeps both samples within 0.001..0.003.
        if (Length(n) == 0 || ldu < 1e-4f * ldv || ldv < 1e-4f * ldu) {
            // Degenerate (a pole): step inward a little.
            float ss = std::clamp(s, 2 * e, 1 - 2 * e), tt = std::clamp(t, 2 * e, 1 - 2 * e);
            du = surface(ss + e, tt) - surface(ss - e, tt);
            dv = surface(ss, tt + e) - surface(ss, tt - e);
            n = Normalize(Cross(du, dv));
        }
        return flip ? n * -1.0f : n;
    };
    // Flat shading gives every triangle its own corners: an 8 by 4 grid makes 192 vertices here
    // against 45 in the smooth branch. Flipping needs only the reversed corner order, since
    // FlatTriangle derives the normal from it.
    if (flat) {
        for (int j = 0; j < segV; ++j)
            for (int i = 0; i < segU; ++i) {
                float s0 = float(i) / segU, s1 = float(i + 1) / segU;
                float t0 = float(j) / segV, t1 = float(j + 1) / segV;
                Vec3 a = surface(s0, t0), b = surface(s1, t0), c = surface(s1, t1), d = surface(s0, t1);
                auto ua = uv(s0, t0), ub = uv(s1, t0), uc = uv(s1, t1), ud = uv(s0, t1);
                if (flip) {
                    FlatTriangle(a, c, b, {ua[0], ua[1], uc[0], uc[1], ub[0], ub[1]});
                    FlatTriangle(a, d, c, {ua[0], ua[1], ud[0], ud[1], uc[0], uc[1]});
                } else {
                    FlatTriangle(a, b, c, {ua[0], ua[1], ub[0], ub[1], uc[0], uc[1]});
                    FlatTriangle(a, c, d, {ua[0], ua[1], uc[0], uc[1], ud[0], ud[1]});
                }
            }
        return;
    }
    // Grid indices run row by row, segU + 1 to a row. On a closed shape the last column repeats
    // the first one's positions with separate vertices, so the texture can run up to its end value
    // instead of jumping back across the final strip.
    std::vector<uint32_t> idx(static_cast<size_t>(segU + 1) * (segV + 1));
    for (int j = 0; j <= segV; ++j)
        for (int i = 0; i <= segU; ++i) {
            float s = float(i) / segU, t = float(j) / segV;
            auto tc = uv(s, t);
            idx[static_cast<size_t>(j) * (segU + 1) + i] = Vertex(surface(s, t), normalAt(s, t), tc[0], tc[1]);
        }
    for (int j = 0; j < segV; ++j)
        for (int i = 0; i < segU; ++i) {
            uint32_t a = idx[static_cast<size_t>(j) * (segU + 1) + i];
            uint32_t b = idx[static_cast<size_t>(j) * (segU + 1) + i + 1];
            uint32_t c = idx[static_cast<size_t>(j + 1) * (segU + 1) + i + 1];
            uint32_t d = idx[static_cast<size_t>(j + 1) * (segU + 1) + i];
            // Cross(b - a, c - a) follows Cross(dP/ds, dP/dt).
            if (flip) {
                Triangle(a, c, b);
                Triangle(a, d, c);
            } else {
                Triangle(a, b, c);
                Triangle(a, c, d);
            }
        }
}

void MeshBuilder::Box(Vec3 lo, Vec3 hi, float uvScale, bool inward) {
    struct F {
        Vec3 a, b, c, d;
        float w, h;
    };
    float sx = hi.x - lo.x, sy = hi.y - lo.y, sz = hi.z - lo.z;
    // Each face: corners in order so that Cross(b - a, c - a) points outward, texture
    // upright (v down) when the face is seen from outside with +y up.
    F faces[6] = {
        {{lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, lo.z}, sx, sy},  // -z
        {{hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, sx, sy},  // +z
        {{lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}, {lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, sz, sy},  // -x
        {{hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, sz, sy},  // +x
        {{lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, sx, sz},  // +y
        {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, sx, sz},  // -y
    };
    for (auto& f : faces) {
        // uvScale is the length, before the transform, that one texture repeat covers: a face 6
        // wide with uvScale 2 gets u1 = 3. Zero or less stretches the texture once over each face.
        float u1 = uvScale > 0 ? f.w / uvScale : 1, v1 = uvScale > 0 ? f.h / uvScale : 1;
        // Seen from inside, b is the left corner, so starting there reverses the facing and keeps
        // the texture from appearing mirrored.
        if (inward)
            FlatQuad(f.b, f.a, f.d, f.c, 0, 0, u1, v1);
        else
            FlatQuad(f.a, f.b, f.c, f.d, 0, 0, u1, v1);
    }
}

void MeshBuilder::Ellipsoid(Vec3 c, Vec3 r, int seg, int rings) {
    const float pi = 3.14159265f;
    Surface(
        seg, rings,
        [&](float s, float t) {
            // ph runs from the +y pole to the -y pole and th around the y axis. In that order
            // Cross(dP/ds, dP/dt) already points outward, so no flip is needed.
            float th = s * 2 * pi, ph = t * pi;
            return Vec3{c.x + r.x * std::sin(ph) * std::cos(th), c.y + r.y * std::cos(ph),
                        c.z + r.z * std::sin(ph) * std::sin(th)};
        },
        [](float s, float t) { return std::array<float, 2>{s, t}; }, false);
}

void MeshBuilder::Cylinder(float cx, float cz, float y0, float y1, float r0, float r1, int seg,
                           bool caps, float uRepeat, float vRepeat) {
    const float pi = 3.14159265f;
    // Here t climbs from y0 to y1, which makes the cross product point at the axis, so the side is
    // flipped to face outward. This and the cap normals need y1 above y0. v is reversed so that it
    // starts at 0 on the y1 edge.
    Surface(
        seg, 1,
        [&](float s, float t) {
            float a = s * 2 * pi, r = r0 + (r1 - r0) * t;
            return Vec3{cx + r * std::cos(a), y0 + (y1 - y0) * t, cz + r * std::sin(a)};
        },
        [&](float s, float t) { return std::array<float, 2>{s * uRepeat, (1 - t) * vRepeat}; }, true,
        false);
    if (!caps) return;
    for (int end = 0; end < 2; ++end) {
        float y = end ? y1 : y0, r = end ? r1 : r0;
        // A cone's tip has no area to close.
        if (r <= 0) continue;
        Vec3 n{0, end ? 1.0f : -1.0f, 0};
        uint32_t centre = Vertex({cx, y, cz}, n, 0.5f, 0.5f);
        std::vector<uint32_t> ring;
        for (int i = 0; i <= seg; ++i) {
            float a = float(i) / seg * 2 * pi;
            // The rim is added again rather than shared with the side, because the cap needs its
            // own normal and a disc cut from the texture around (0.5, 0.5).
            ring.push_back(Vertex({cx + r * std::cos(a), y, cz + r * std::sin(a)}, n,
                                  0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)));
        }
        for (int i = 0; i < seg; ++i) {
            // Rising angles turn from +x toward +z, for which Cross points down, so the upper cap
            // takes its rim corners in reverse.
            if (end)
                Triangle(centre, ring[i + 1], ring[i]);
            else
                Triangle(centre, ring[i], ring[i + 1]);
        }
    }
}

void MeshBuilder::Capsule(Vec3 a, Vec3 b, float r, int seg, bool roundEnds) {
    Vec3 axis = b - a;
    float len = Length(axis);
    // Without a length there is no axis direction, so coinciding ends add nothing, not even a
    // sphere.
    if (len <= 0) return;
    Vec3 d = axis * (1.0f / len);
    // The helper must not be parallel to the axis, or the cross product would vanish; a mostly
    // vertical axis uses x instead. e1 and e2 then span the circle around the axis.
    Vec3 helper = std::fabs(d.y) < 0.9f ? Vec3{0, 1, 0} : Vec3{1, 0, 0};
    Vec3 e1 = Normalize(Cross(helper, d));
    Vec3 e2 = Cross(d, e1);
    const float pi = 3.14159265f;
    int rings = roundEnds ? 6 : 0;
    // Profile along the axis: hemisphere, cylinder, hemisphere.
    int total = 2 * rings + 1;
    Surface(
        seg, total,
        [&](float s, float t) {
            // With round ends, total is 13: k = 0..6 is the cap at a, 6..7 the straight part and
            // 7..13 the cap at b. The caps reach r beyond each end, so the full length is len +
            // 2r. The pieces meet at the same radius and position, so rounding of k at a border
            // opens no gap. Without round ends, k = 0..1 makes an open tube.
            float k = t * total;  // 0..total
            float ang = s * 2 * pi;
            float along, rad;
            // The rings > 0 tests also keep the open tube away from the division by rings.
            if (k <= rings && rings > 0) {
                float ph = (1 - k / rings) * pi * 0.5f;  // pi/2 at the tip .. 0
                along = -r * std::sin(ph);
                rad = r * std::cos(ph);
            } else if (k >= rings + 1 && rings > 0) {
                float ph = (k - rings - 1) / rings * pi * 0.5f;
                along = len + r * std::sin(ph);
                rad = r * std::cos(ph);
            } else {
                along = (k - rings) * len;
                rad = r;
            }
            Vec3 radial = e1 * std::cos(ang) + e2 * std::sin(ang);
            return a + d * along + radial * rad;
        },
        [&](float s, float t) { return std::array<float, 2>{s, t}; }, false);
}

void MeshBuilder::Torus(Vec3 c, float major, float minor, int segMajor, int segMinor, float uRepeat,
                        float vRepeat) {
    const float pi = 3.14159265f;
    Surface(
        segMajor, segMinor,
        [&](float s, float t) {
            float a = s * 2 * pi, b = t * 2 * pi;
            // b = 0 is the outer rim, where the texture seam lies, and b rises from there over the
            // top. This order makes the cross product point into the tube, hence the flip.
            float rr = major + minor * std::cos(b);
            return Vec3{c.x + rr * std::cos(a), c.y + minor * std::sin(b), c.z + rr * std::sin(a)};
        },
        [&](float s, float t) { return std::array<float, 2>{s * uRepeat, t * vRepeat}; }, true);
}

namespace {

void Num(std::string& out, float v, int decimals) {
    char buf[64];
    // Values that would round to zero are set to plain 0, so a tiny negative one does not print as
    // "-0.0000". With 4 decimals the limit is 0.00005.
    if (std::fabs(v) < 0.5f * std::pow(10.0f, -decimals)) v = 0;
    std::snprintf(buf, sizeof(buf), "%.*f", decimals, static_cast<double>(v));
    out += buf;
}

std::string EscapeName(const std::string& s) {
    std::string r;
    for (char c : s) {
        // A backslash starts an escape inside a quoted string, so it is doubled. A double quote
        // would end the string early and is replaced by an apostrophe.
        if (c == '\\') r += "\\\\";
        else if (c == '"') r += "'";
        else r += c;
    }
    return r;
}

}  // namespace

// Failure gives an empty string with error set; on success error is left as it was. The name goes
// unescaped into the mesh's identifier, so it must be usable as part of one.
std::string WriteXFile(const Mesh& mesh, const std::string& name, std::string& error) {
    if (mesh.materials.empty() || mesh.faces.empty() || mesh.faceMaterial.size() != mesh.faces.size()) {
        error = name + ": mesh without faces or materials";
        return {};
    }
    for (uint32_t m : mesh.faceMaterial)
        if (m >= mesh.materials.size()) {
            error = name + ": face names a material out of range";
            return {};
        }
    for (uint32_t m = 0; m < mesh.materials.size(); ++m)
        if (mesh.FacesOf(m) == 0) {
            error = name + ": material " + std::to_string(m) + " has no faces";
            return {};
        }
    // As there is at least one face by now, passing this check also proves that the mesh has
    // vertices.
    for (const auto& f : mesh.faces)
        for (uint32_t i : f)
            if (i >= mesh.vertices.size()) {
                error = name + ": face index out of range";
                return {};
            }

    std::string o;
    // A size estimate that only saves reallocations; longer text still fits.
    o.reserve(mesh.vertices.size() * 96 + mesh.faces.size() * 40);
    // The format's fixed 16-byte signature, which must come first in the file.
    o += "xof 0302txt 0032\n";
    o += "// " + name + ": made by brindle's asset generator\n\n";
    o += "Mesh " + name + "_mesh {\n";
    const size_t nv = mesh.vertices.size(), nf = mesh.faces.size();
    o += " " + std::to_string(nv) + ";\n";
    for (size_t i = 0; i < nv; ++i) {
        const Vec3& p = mesh.vertices[i].p;
        o += " ";
        Num(o, p.x, 4);
        o += ";";
        Num(o, p.y, 4);
        o += ";";
        Num(o, p.z, 4);
        // A semicolon ends the vector's last number, then a comma separates entries or a second
        // semicolon ends the list. The lists below follow the same pattern.
        o += (i + 1 < nv) ? ";,\n" : ";;\n";
    }
    o += " " + std::to_string(nf) + ";\n";
    auto faceList = [&](std::string& s) {
        for (size_t i = 0; i < nf; ++i) {
            const auto& f = mesh.faces[i];
            s += " 3;" + std::to_string(f[0]) + "," + std::to_string(f[1]) + "," + std::to_string(f[2]);
            s += (i + 1 < nf) ? ";,\n" : ";;\n";
        }
    };
    faceList(o);

    o += "\n MeshNormals {\n  " + std::to_string(nv) + ";\n";
    for (size_t i = 0; i < nv; ++i) {
        const Vec3& n = mesh.vertices[i].n;
        o += "  ";
        Num(o, n.x, 5);
        o += ";";
        Num(o, n.y, 5);
        o += ";";
        Num(o, n.z, 5);
        o += (i + 1 < nv) ? ";,\n" : ";;\n";
    }
    // Normals have a face list of their own in this format. Each vertex carries exactly one
    // normal, so the position indices serve again unchanged.
    o += "  " + std::to_string(nf) + ";\n";
    {
        std::string s;
        faceList(s);
        o += s;
    }
    o += " }\n";

    o += "\n MeshTextureCoords {\n  " + std::to_string(nv) + ";\n";
    for (size_t i = 0; i < nv; ++i) {
        o += "  ";
        Num(o, mesh.vertices[i].u, 5);
        o += ";";
        Num(o, mesh.vertices[i].v, 5);
        o += (i + 1 < nv) ? ";,\n" : ";;\n";
    }
    o += " }\n";

    o += "\n MeshMaterialList {\n  " + std::to_string(mesh.materials.size()) + ";\n  " +
         std::to_string(nf) + ";\n";
    // One material index per face, in the order of the face list; the numbers refer to the
    // Material blocks below by position.
    for (size_t i = 0; i < nf; ++i) {
        o += "  " + std::to_string(mesh.faceMaterial[i]);
        o += (i + 1 < nf) ? ",\n" : ";;\n";
    }
    for (const auto& m : mesh.materials) {
        // The values have no labels, so their order is what identifies them: diffuse with alpha,
        // power, specular, emissive.
        o += "\n  Material {\n   ";
        Num(o, m.diffuse.r, 6);
        o += ";";
        Num(o, m.diffuse.g, 6);
        o += ";";
        Num(o, m.diffuse.b, 6);
        o += ";";
        Num(o, m.diffuse.a, 6);
        o += ";;\n   ";
        Num(o, m.power, 6);
        o += ";\n   ";
        Num(o, m.specular.x, 6);
        o += ";";
        Num(o, m.specular.y, 6);
        o += ";";
        Num(o, m.specular.z, 6);
        o += ";;\n   ";
        Num(o, m.emissive.x, 6);
        o += ";";
        Num(o, m.emissive.y, 6);
        o += ";";
        Num(o, m.emissive.z, 6);
        o += ";;\n";
        if (!m.texture.empty()) o += "   TextureFilename {\n    \"" + EscapeName(m.texture) + "\";\n   }\n";
        o += "  }\n";
    }
    // Closes the material list, then the Mesh block that encloses all the sections.
    o += " }\n}\n";
    return o;
}

}  // namespace assetgen
