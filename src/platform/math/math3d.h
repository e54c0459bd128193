// Matrix, vector and quaternion helpers with the semantics the show was authored against.
//
// Conventions (every helper below follows them):
//  - Row vectors: a point is transformed as p' = p * M; the translation sits in row 3 (m[3][0..2]).
//    A product A * B therefore applies A first, then B.
//  - Left-handed axes: x right, y up, z away from the viewer.
//  - Angles in radians unless a name says degrees.
//  - Projection maps eye depth near..far to clip depth 0..1 (z/w).
//  - All arithmetic is single precision unless stated.
#pragma once

#include <cmath>

namespace m3d {

struct Vec3 {
  float x = 0, y = 0, z = 0;
};

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;
};

struct Mat4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  bool operator==(const Mat4& o) const;
};

Mat4 Identity();
Mat4 Translation(float x, float y, float z);
Mat4 Scaling(float sx, float sy, float sz);
Mat4 RotationX(float a);  // y' = y cos a - z sin a, z' = y sin a + z cos a
Mat4 RotationY(float a);
Mat4 RotationZ(float a);
Mat4 Multiply(const Mat4& a, const Mat4& b);  // a then b
// Inverse of a general 4x4 matrix; a singular matrix yields the identity and false.
bool Inverse(const Mat4& in, Mat4& out);
Mat4 Inverse(const Mat4& in);
// Left-handed perspective: fovY in radians, aspect = width / height.
Mat4 PerspectiveFovLH(float fovY, float aspect, float zn, float zf);

// Rotation that rolls about z, then pitches about x, then yaws about y.
Quat QuaternionRotationYawPitchRoll(float yaw, float pitch, float roll);
Mat4 RotationQuaternion(const Quat& q);
// Scaling (uniform), then rotation q, then translation t; no rotation centre.
Mat4 AffineTransformation(float scaling, const Quat& q, const Vec3& t);

// Uniform Catmull-Rom spline through v1 (s = 0) and v2 (s = 1).
Vec3 CatmullRom(const Vec3& v0, const Vec3& v1, const Vec3& v2, const Vec3& v3, float s);

Vec4 Transform(const Vec4& v, const Mat4& m);      // row vector times matrix
Vec3 TransformCoord(const Vec3& v, const Mat4& m);  // with w = 1, divided by the resulting w

}  // namespace m3d
