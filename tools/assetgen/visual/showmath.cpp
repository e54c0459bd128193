/*
 * Supplies the vector, matrix, quaternion and spline arithmetic on which camera sampling and
 * projection rest. CameraTable stores numbered keys; Sample picks a segment for a path time,
 * blends four neighbouring keys and scales the angles, and View turns that pose into a matrix by
 * inverting the camera's placement. ProjectToFrame joins such a view with the fixed projection to
 * place a world point. The functions share no mutable state, so the only order to keep is to fill
 * the table before sampling it.
 */
#include "showmath.h"

#include <cmath>

namespace assetgen {

namespace {
constexpr float kDegToRad = 0.017453292f;
constexpr float kPlaybackRadToDeg = 57.32484f;  // 180 / 3.14, as the show's playback uses
constexpr int kKeySlots = 1000;
}  // namespace

float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(Vec3 a) { return std::sqrt(Dot(a, a)); }
Vec3 Normalize(Vec3 a) {
    float l = Length(a);
    // A zero vector comes back as zero instead of dividing by zero; the mesh builder tests for
    // that result to detect degenerate corners.
    return l > 0 ? a * (1.0f / l) : Vec3{0, 0, 0};
}

Mat4 Mat4::Identity() {
    Mat4 r;
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
    return r;
}

Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

Mat4 Translation(float x, float y, float z) {
    Mat4 r = Mat4::Identity();
    r.m[3][0] = x;
    r.m[3][1] = y;
    r.m[3][2] = z;
    return r;
}

Mat4 Scaling(float x, float y, float z) {
    Mat4 r = Mat4::Identity();
    r.m[0][0] = x;
    r.m[1][1] = y;
    r.m[2][2] = z;
    return r;
}

// With row vectors, row i is the image of axis i, so the sign of s sets the direction: at 90
// degrees +y goes to +z here, +z to +x in RotationY, and +x to +y in RotationZ.
Mat4 RotationX(float a) {
    Mat4 r = Mat4::Identity();
    float c = std::cos(a), s = std::sin(a);
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

Mat4 RotationY(float a) {
    Mat4 r = Mat4::Identity();
    float c = std::cos(a), s = std::sin(a);
    r.m[0][0] = c;
    r.m[0][2] = -s;
    r.m[2][0] = s;
    r.m[2][2] = c;
    return r;
}

Mat4 RotationZ(float a) {
    Mat4 r = Mat4::Identity();
    float c = std::cos(a), s = std::sin(a);
    r.m[0][0] = c;
    r.m[0][1] = s;
    r.m[1][0] = -s;
    r.m[1][1] = c;
    return r;
}

Mat4 Placement(float x, float y, float z, float rx, float ry, float rz) {
    return RotationZ(rz) * (RotationX(rx) * RotationY(ry)) * Translation(x, y, z);
}

Quat YawPitchRoll(float yaw, float pitch, float roll) {
    float sy = std::sin(yaw * 0.5f), cy = std::cos(yaw * 0.5f);
    float sp = std::sin(pitch * 0.5f), cp = std::cos(pitch * 0.5f);
    float sr = std::sin(roll * 0.5f), cr = std::cos(roll * 0.5f);
    Quat q;
    q.x = cy * sp * cr + sy * cp * sr;
    q.y = sy * cp * cr - cy * sp * sr;
    q.z = cy * cp * sr - sy * sp * cr;
    q.w = cy * cp * cr + sy * sp * sr;
    return q;
}

// Expects a unit quaternion, since nothing here normalizes it. Pitch a alone gives x = sin(a/2)
// and w = cos(a/2), so m[1][2] = 2xw = sin(a), the same as RotationX.
Mat4 RotationQuaternion(Quat q) {
    Mat4 r = Mat4::Identity();
    r.m[0][0] = 1 - 2 * (q.y * q.y + q.z * q.z);
    r.m[0][1] = 2 * (q.x * q.y + q.z * q.w);
    r.m[0][2] = 2 * (q.x * q.z - q.y * q.w);
    r.m[1][0] = 2 * (q.x * q.y - q.z * q.w);
    r.m[1][1] = 1 - 2 * (q.x * q.x + q.z * q.z);
    r.m[1][2] = 2 * (q.y * q.z + q.x * q.w);
    r.m[2][0] = 2 * (q.x * q.z + q.y * q.w);
    r.m[2][1] = 2 * (q.y * q.z - q.x * q.w);
    r.m[2][2] = 1 - 2 * (q.x * q.x + q.y * q.y);
    return r;
}

Mat4 Affine(Quat q, Vec3 t) {
    Mat4 r = RotationQuaternion(q);
    r.m[3][0] = t.x;
    r.m[3][1] = t.y;
    r.m[3][2] = t.z;
    return r;
}

Mat4 Inverse(const Mat4& a) {
    // Gauss-Jordan elimination with partial pivoting, in double for a clean result.
    double w[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            w[i][j] = a.m[i][j];
            w[i][j + 4] = (i == j) ? 1.0 : 0.0;
        }
    // Each pass reduces column c of the left half to a unit column. The row operations span all
    // eight columns, so once the left half is the identity the right half holds the inverse.
    for (int c = 0; c < 4; ++c) {
        int p = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(w[r][c]) > std::fabs(w[p][c])) p = r;
        if (std::fabs(w[p][c]) < 1e-30) return Mat4::Identity();
        if (p != c)
            for (int j = 0; j < 8; ++j) std::swap(w[p][j], w[c][j]);
        double inv = 1.0 / w[c][c];
        for (int j = 0; j < 8; ++j) w[c][j] *= inv;
        for (int r = 0; r < 4; ++r) {
            if (r == c) continue;
            // Copied first, because the loop below overwrites w[r][c] when j reaches c.
            double f = w[r][c];
            for (int j = 0; j < 8; ++j) w[r][j] -= f * w[c][j];
        }
    }
    Mat4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r.m[i][j] = static_cast<float>(w[i][j + 4]);
    return r;
}

Mat4 PerspectiveFovLH(float fovY, float aspect, float zn, float zf) {
    Mat4 r;
    float yScale = 1.0f / std::tan(fovY * 0.5f);
    r.m[0][0] = yScale / aspect;
    r.m[1][1] = yScale;
    r.m[2][2] = zf / (zf - zn);
    // Puts the eye-space z into w for the later divide. With the two depth terms, z = zn gives 0
    // and z = zf gives zf / zf = 1.
    r.m[2][3] = 1;
    r.m[3][2] = -zn * zf / (zf - zn);
    return r;
}

Mat4 ShowProjection() { return PerspectiveFovLH(60.0f * kDegToRad, 1.0f, 0.5f, 10000.0f); }

std::array<float, 4> TransformPoint4(Vec3 p, const Mat4& m) {
    std::array<float, 4> r{};
    for (int j = 0; j < 4; ++j) r[j] = p.x * m.m[0][j] + p.y * m.m[1][j] + p.z * m.m[2][j] + m.m[3][j];
    return r;
}

Vec3 TransformCoord(Vec3 p, const Mat4& m) {
    auto r = TransformPoint4(p, m);
    float w = r[3] != 0 ? r[3] : 1.0f;
    return {r[0] / w, r[1] / w, r[2] / w};
}

Mat4 CameraView(Vec3 position, float rx, float ry, float rz) {
    return Inverse(Affine(YawPitchRoll(ry, rx, rz), position));
}

Vec3 CatmullRom(Vec3 p0, Vec3 p1, Vec3 p2, Vec3 p3, float s) {
    // The four weights sum to 1 for every s, so moving all points moves the curve equally. At s =
    // 0.5 they are -0.0625, 0.5625, 0.5625 and -0.0625.
    float s2 = s * s, s3 = s2 * s;
    float a = 0.5f * (-s3 + 2 * s2 - s);
    float b = 0.5f * (3 * s3 - 5 * s2 + 2);
    float c = 0.5f * (-3 * s3 + 4 * s2 + s);
    float d = 0.5f * (s3 - s2);
    return p0 * a + p1 * b + p2 * c + p3 * d;
}

float PlaybackAngleGain() { return kPlaybackRadToDeg * kDegToRad; }

CameraTable::CameraTable() : keys_(kKeySlots) {}

void CameraTable::Add(int keyNumber, const CameraKey& key) {
    if (keyNumber < 1 || keyNumber >= kKeySlots) return;
    keys_[keyNumber] = key;
    // Slot 0 is refreshed on every call, so key 1 may arrive in any order. It serves as the
    // neighbour before the first segment, and Sample does not read its time.
    keys_[0].time = 1;
    keys_[0].position = keys_[1].position;
    keys_[0].rotation = keys_[1].rotation;
}

void CameraTable::Sample(float pathTime, Vec3& position, Vec3& angles) const {
    // The search needs times that rise with the key number. With times 100, 200, 300 and pathTime
    // 250 it stops at i = 2, giving s = 0.5. A time equal to a key's ends the earlier segment at s
    // = 1, the same pose as s = 0 of the next.
    int i = 1;
    while (i + 2 < kKeySlots && static_cast<float>(keys_[i + 1].time) < pathTime) ++i;
    float t1 = static_cast<float>(keys_[i].time), t2 = static_cast<float>(keys_[i + 1].time);
    float s = (t2 != t1) ? (pathTime - t1) / (t2 - t1) : 0.0f;
    const CameraKey& k0 = keys_[i - 1];
    const CameraKey& k1 = keys_[i];
    const CameraKey& k2 = keys_[i + 1];
    const CameraKey& k3 = keys_[i + 2];
    position = CatmullRom(k0.position, k1.position, k2.position, k3.position, s);
    Vec3 r = CatmullRom(k0.rotation, k1.rotation, k2.rotation, k3.rotation, s);
    angles = {r.x * kPlaybackRadToDeg * kDegToRad, r.y * kPlaybackRadToDeg * kDegToRad,
              r.z * kPlaybackRadToDeg * kDegToRad};
}

Mat4 CameraTable::View(float pathTime) const {
    Vec3 p, a;
    Sample(pathTime, p, a);
    return CameraView(p, a.x, a.y, a.z);
}

bool ProjectToFrame(const Mat4& view, Vec3 worldPoint, Vec3& ndc) {
    auto h = TransformPoint4(worldPoint, view * ShowProjection());
    // w is the distance in front of the eye; dividing by a negative one would mirror the point
    // into the frame. ndc stays untouched on false. True does not mean visible: at distance 0.25
    // the depth is about -1, so callers must check the ranges.
    if (h[3] <= 0) return false;
    ndc = {h[0] / h[3], h[1] / h[3], h[2] / h[3]};
    return true;
}

}  // namespace assetgen
