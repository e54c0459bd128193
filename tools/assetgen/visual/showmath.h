// Matrix and camera arithmetic with the conventions of the show's renderer, used by the
// asset generator to aim its camera paths and to check what a path frames.
//
// Conventions (the same as the show's):
//  - row vectors: p' = p * M, translation in the fourth row; A * B applies A first;
//  - left-handed axes, the eye looks down +z;
//  - placements are Rz * Rx * Ry * T (roll about z, then pitch about x, then yaw about y);
//  - the projection is a left-handed perspective with equal horizontal and vertical field
//    of view (aspect 1.0 on the 800x600 frame), near 0.5, far 10000, depth 0..1;
//  - camera keys store radians; playback turns them into degrees with 57.32484 and back with
//    0.017453292, so a stored angle turns the camera by 1.000507 times its value.
// Everything is single precision, as in the show.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace assetgen {

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(Vec3 a, Vec3 b);
Vec3 Cross(Vec3 a, Vec3 b);
float Length(Vec3 a);
Vec3 Normalize(Vec3 a);

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
};

struct Mat4 {
    std::array<std::array<float, 4>, 4> m{};  // m[row][column]
    static Mat4 Identity();
};

Mat4 operator*(const Mat4& a, const Mat4& b);

Mat4 Translation(float x, float y, float z);
Mat4 Scaling(float x, float y, float z);
Mat4 RotationX(float a);
Mat4 RotationY(float a);
Mat4 RotationZ(float a);
// Rz(rz) * Rx(rx) * Ry(ry) * T(x, y, z): the show's world and view placement.
Mat4 Placement(float x, float y, float z, float rx, float ry, float rz);
// The quaternion of roll about z, then pitch about x, then yaw about y.
Quat YawPitchRoll(float yaw, float pitch, float roll);
Mat4 RotationQuaternion(Quat q);
// Rotation by q followed by the translation t (unit scale, no rotation centre).
Mat4 Affine(Quat q, Vec3 t);
// General 4x4 inverse; returns the identity for a singular matrix.
Mat4 Inverse(const Mat4& a);
Mat4 PerspectiveFovLH(float fovY, float aspect, float zn, float zf);
// The show's projection: 60 degrees, aspect 1, near 0.5, far 10000.
Mat4 ShowProjection();

// p * M for a point (w = 1), then divided by the resulting w.
Vec3 TransformCoord(Vec3 p, const Mat4& m);
// p * M for a point, the four homogeneous results.
std::array<float, 4> TransformPoint4(Vec3 p, const Mat4& m);

// The view a camera pose gives: inverse(Affine(YawPitchRoll(ry, rx, rz), position)), the
// angles in radians as the device finally sees them.
Mat4 CameraView(Vec3 position, float rx, float ry, float rz);

// Uniform Catmull-Rom spline through p1 (s = 0) and p2 (s = 1).
Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float s);

// One key of the camera file.
struct CameraKey {
    uint32_t time = 0;
    Vec3 position;
    Vec3 rotation;  // radians: x pitch, y yaw, z roll
};

// The key table as the show holds it: slot n holds key number n, slot 0 a copy of key 1.
class CameraTable {
public:
    CameraTable();
    void Add(int keyNumber, const CameraKey& key);  // numbers outside 1..999 are ignored
    // The pose the show's playback gives at pathTime: camera position and the angles in
    // radians after the playback's degree round trip.
    void Sample(float pathTime, Vec3& position, Vec3& angles) const;
    Mat4 View(float pathTime) const;
    const CameraKey& Key(int n) const { return keys_[n]; }

private:
    std::vector<CameraKey> keys_;
};

// The factor by which playback scales a stored angle (57.32484 * 0.017453292).
float PlaybackAngleGain();

// Where a world point lands for a camera: x and y in -1..1 inside the frame (y up), depth
// 0..1 between the near and far planes. Returns false when the point is behind the eye.
bool ProjectToFrame(const Mat4& view, Vec3 worldPoint, Vec3& ndc);

}  // namespace assetgen
