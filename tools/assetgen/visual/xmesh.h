// Triangle meshes with material subsets, built in code and written as DirectX .x text files.
//
// Winding: a triangle's front is the side toward which Cross(b - a, c - a) points. In the
// show's left-handed space that is the side from which the corners run clockwise on screen,
// the side a device with counter-clockwise culling keeps.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "image.h"
#include "showmath.h"

namespace assetgen {

struct MeshVertex {
    Vec3 p;
    Vec3 n;
    float u = 0, v = 0;
};

struct MeshMaterial {
    RGBA diffuse{1, 1, 1, 1};
    float power = 0;
    Vec3 specular{0, 0, 0};
    Vec3 emissive{0, 0, 0};
    std::string texture;  // as the show names files: relative, '\' separators; may be empty
};

struct Mesh {
    std::vector<MeshVertex> vertices;
    std::vector<std::array<uint32_t, 3>> faces;
    std::vector<uint32_t> faceMaterial;
    std::vector<MeshMaterial> materials;

    size_t FacesOf(uint32_t material) const;
    void Bounds(Vec3& lo, Vec3& hi) const;  // over all vertices
    void BoundsOf(uint32_t material, Vec3& lo, Vec3& hi) const;
};

// Appends geometry to a mesh under a current transform and material.
class MeshBuilder {
public:
    explicit MeshBuilder(Mesh& mesh) : mesh_(mesh) {}

    // Adds a material and makes it current; returns its index (the subset number).
    uint32_t AddMaterial(const MeshMaterial& m);
    void UseMaterial(uint32_t index) { material_ = index; }

    void SetTransform(const Mat4& m);
    void ResetTransform() { SetTransform(Mat4::Identity()); }
    const Mat4& Transform() const { return xf_; }

    uint32_t Vertex(Vec3 p, Vec3 n, float u, float v);  // transformed
    void Triangle(uint32_t a, uint32_t b, uint32_t c);
    // Flat-shaded triangle and quad (corners in order around; front by the winding rule).
    void FlatTriangle(Vec3 a, Vec3 b, Vec3 c, std::array<float, 6> uv);
    void FlatQuad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, float u0 = 0, float v0 = 0, float u1 = 1,
                  float v1 = 1);
    // Smooth parametric surface over (s, t) in 0..1 on a (segU + 1) x (segV + 1) grid.
    // surface(s, t) gives the position; uv(s, t) the texture coordinates. The front faces
    // the side of Cross(dP/ds, dP/dt), or the opposite when flip is set.
    void Surface(int segU, int segV, const std::function<Vec3(float, float)>& surface,
                 const std::function<std::array<float, 2>(float, float)>& uv, bool flip = false,
                 bool flat = false);

    // Primitives in the current transform.
    // Axis-aligned box from lo to hi, faces outward; UVs 0..1 per face scaled by uvScale
    // (texture repeats per uvScale world units when uvScale > 0, else 0..1 per face).
    void Box(Vec3 lo, Vec3 hi, float uvScale = 0, bool inward = false);
    void Ellipsoid(Vec3 centre, Vec3 radii, int seg = 24, int rings = 16);
    // Closed or open cylinder along +y from y0 to y1 around (cx, cz).
    void Cylinder(float cx, float cz, float y0, float y1, float r0, float r1, int seg,
                  bool caps, float uRepeat = 1, float vRepeat = 1);
    // A round tube between two points (for limbs, poles, struts).
    void Capsule(Vec3 a, Vec3 b, float r, int seg = 12, bool roundEnds = true);
    void Torus(Vec3 centre, float major, float minor, int segMajor, int segMinor,
               float uRepeat = 1, float vRepeat = 1);

private:
    Mesh& mesh_;
    uint32_t material_ = 0;
    Mat4 xf_ = Mat4::Identity();
    Mat4 normalXf_ = Mat4::Identity();
};

// The .x text ("xof 0302txt 0032"): one Mesh with normals, texture coordinates and a
// material list of inline materials. Fails (empty result and `error`) on a mesh whose
// material list is empty, names a material out of range, or leaves a material without faces.
std::string WriteXFile(const Mesh& mesh, const std::string& name, std::string& error);

}  // namespace assetgen
