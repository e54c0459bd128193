#include "camera_path.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "layout.h"
#include "pack.h"

namespace assetgen {

namespace camera {

namespace {

constexpr float kPi = 3.14159265f;

float Smooth(float t) {
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return t * t * (3 - 2 * t);
}

Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

// A smooth curve through timed way-points (Catmull-Rom on a uniform time grid of the
// way-points; the ends continue straight).
struct WayPoint {
    float time;
    Vec3 p;
};

Vec3 Through(const WayPoint* w, int n, float time) {
    if (time <= w[0].time) {
        Vec3 v = (w[1].p - w[0].p) * (1.0f / (w[1].time - w[0].time));
        return w[0].p + v * (time - w[0].time);
    }
    if (time >= w[n - 1].time) {
        Vec3 v = (w[n - 1].p - w[n - 2].p) * (1.0f / (w[n - 1].time - w[n - 2].time));
        return w[n - 1].p + v * (time - w[n - 1].time);
    }
    int i = 0;
    while (i + 1 < n - 1 && w[i + 1].time < time) ++i;
    float s = (time - w[i].time) / (w[i + 1].time - w[i].time);
    Vec3 p0 = i > 0 ? w[i - 1].p : w[i].p * 2.0f - w[i + 1].p;
    Vec3 p3 = i + 2 < n ? w[i + 2].p : w[i + 1].p * 2.0f - w[i].p;
    return CatmullRom(p0, w[i].p, w[i + 1].p, p3, s);
}

}  // namespace

Vec3 LookAngles(Vec3 eye, Vec3 target, float roll) {
    Vec3 d = Normalize(target - eye);
    float yaw = std::atan2(d.x, d.z);
    float pitch = std::asin(d.y < -1 ? 1.0f : d.y > 1 ? -1.0f : -d.y);
    return {pitch, yaw, roll};
}

// Scene 9: the mosaic stands in the plane x = -150 (the faces toward -x), 1000 units square
// around (-150, -950, -950). The camera starts off to the side, above the first rows that
// land, and swings round to face the finished picture squarely.
Shot MosaicShot(float p) {
    const Vec3 wall{-150, -950, -950};
    float u = p / 21020.0f;
    float phi = 0.5f - 0.45f * Smooth(u * 1.1f);   // angle off the wall's normal
    float dist = 1560 - 220 * Smooth(u);
    float lift = 100 * (1 - Smooth(u * 1.3f));
    Shot s;
    s.eye = wall + Vec3{-dist * std::cos(phi), lift, dist * std::sin(phi)};
    s.target = wall + Vec3{0, -8 * (1 - Smooth(u * 1.4f)), -60 * (1 - Smooth(u))};
    s.roll = 0.04f * std::sin(u * kPi);
    return s;
}

// Scene 4: over the street, along the traffic, round to the parked cars, and holding on the
// third one when it blows up at path time 64500.
Shot StreetShot(float p) {
    static const WayPoint eye[] = {
        {29000, {-806, 160, 249}}, {30000, {-798, 155, 249}}, {34000, {-772, 136, 246}},
        {38000, {-742, 118, 239}}, {42000, {-712, 106, 236}}, {46000, {-676, 104, 236}},
        {50000, {-640, 106, 232}}, {54000, {-616, 108, 226}}, {58000, {-600, 108, 222}},
        {62000, {-584, 110, 224}}, {64500, {-580, 112, 224}}, {67000, {-590, 118, 224}},
        {69900, {-602, 124, 225}}, {71000, {-606, 126, 225}},
    };
    static const WayPoint look[] = {
        {29000, {-694, 82, 254}}, {30000, {-690, 82, 254}}, {34000, {-660, 86, 255}},
        {38000, {-640, 94, 255}}, {42000, {-610, 94, 262}}, {46000, {-585, 94, 272}},
        {50000, {-570, 92, 290}}, {54000, {-566, 88, 302}}, {58000, {-562, 86, 306}},
        {62000, {-557, 84, 308}}, {64500, {-556, 84, 308}}, {67000, {-556, 92, 306}},
        {69900, {-557, 96, 304}}, {71000, {-557, 97, 304}},
    };
    const int n = static_cast<int>(sizeof(eye) / sizeof(eye[0]));
    Shot s;
    s.eye = Through(eye, n, p);
    s.target = Through(look, n, p);
    s.roll = 0;
    return s;
}

// Scene 8: along a street of the town, a look down into the sunken quarter, then east
// toward the tower and up over the roofs.
Shot TownShot(float p) {
    static const WayPoint eye[] = {
        {69000, {-910, 58, -300}},   {70000, {-870, 56, -300}},  {74000, {-690, 50, -300}},
        {78000, {-510, 46, -300}},   {81000, {-370, 46, -300}},  {83500, {-240, 48, -300}},
        {85000, {-152, 50, -301}},   {86200, {-106, 52, -282}},  {87400, {-100, 54, -222}},
        {90000, {-100, 60, -110}},   {92000, {-98, 62, -24}},    {93500, {-66, 60, -2}},
        {95000, {-8, 56, 2}},        {96500, {58, 58, 12}},      {98000, {98, 62, 58}},
        {99500, {108, 64, 98}},      {101500, {196, 70, 102}},   {104000, {286, 110, 100}},
        {106500, {336, 190, 104}},   {109000, {356, 268, 100}},  {110000, {362, 296, 98}},
    };
    const int n = static_cast<int>(sizeof(eye) / sizeof(eye[0]));
    Shot s;
    s.eye = Through(eye, n, p);
    Vec3 ahead = Through(eye, n, p + 1800) - s.eye;
    Vec3 dir = Normalize(Vec3{ahead.x, 0, ahead.z});
    s.target = s.eye + dir * 120.0f + Vec3{0, -22, 0};
    // look into the pit while passing it
    float pit = Smooth((p - 89500) / 2500.0f) * (1 - Smooth((p - 95500) / 2000.0f));
    s.target = Lerp(s.target, Vec3{10, -420, 10}, pit * 0.8f);
    // toward the tower at the end
    float tower = Smooth((p - 101500) / 4000.0f);
    s.target = Lerp(s.target, Vec3{400, 360, -200}, tower);
    // bank into turns
    Vec3 a0 = Normalize(Through(eye, n, p + 600) - Through(eye, n, p - 600));
    Vec3 a1 = Normalize(Through(eye, n, p + 1800) - Through(eye, n, p + 600));
    float turn = a0.x * a1.z - a0.z * a1.x;
    s.roll = std::fmax(-0.2f, std::fmin(0.2f, -turn * 1.2f));
    return s;
}

Vec3 FlagCentre() {
    Vec3 sum{0, 0, 0};
    int count = 0;
    for (int i = 0; i < 50; i += 7)
        for (int j = 0; j < 50; j += 7) {
            sum = sum + layout::FlagWorldPoint(i, j, 0);
            ++count;
        }
    return sum * (1.0f / count);
}

// Scene 10: a circle about the figure, high where it passes over the flag, always framing
// the figure and the cloth beside it.
Shot SandShot(float p) {
    layout::FigurePlan plan = PlanFigure();
    Vec3 flag = FlagCentre();
    Vec3 figure = plan.centre + Vec3{0, 15, 0};
    Vec3 centre = Lerp(plan.centre, Vec3{flag.x, plan.ground, flag.z}, 0.1f);
    float flagAngle = std::atan2(flag.z - centre.z, flag.x - centre.x);
    float u = (p - 110000) / 32100.0f;
    float theta = flagAngle + kPi * 0.8f + u * 1.9f * kPi;
    float radius = 88 - 8 * std::sin(u * kPi);
    float overFlag = std::fmax(0.0f, std::cos(theta - flagAngle));
    Shot s;
    s.eye = Vec3{centre.x + radius * std::cos(theta), plan.ground + 30 + 50 * overFlag * overFlag,
                 centre.z + radius * std::sin(theta)};
    s.target = Lerp(figure, flag, 0.35f) + Vec3{0, -2, 0};
    s.roll = 0;
    return s;
}

}  // namespace camera

namespace {

constexpr float kPiF = 3.14159265f;

// Appends keys for one scene: one every `step` ms from `first` to `last`, a key ahead of the
// range and one after it with the same spacing, so the spline's outer control points of
// every segment the scene uses belong to the scene's own path.
void AddSceneKeys(std::vector<NumberedKey>& keys, camera::Shot (*shot)(float), float first, float last,
                  float step, float before, float after1, float after2) {
    bool firstOfScene = true;
    auto add = [&](float keyTime, float shotTime) {
        camera::Shot s = shot(shotTime);
        Vec3 a = camera::LookAngles(s.eye, s.target, s.roll);
        // Playback scales stored angles by 1.000507; store them so the camera turns exactly.
        float g = PlaybackAngleGain();
        NumberedKey k;
        k.number = static_cast<int>(keys.size()) + 1;
        k.key.time = static_cast<uint32_t>(keyTime);
        k.key.position = s.eye;
        k.key.rotation = {a.x / g, a.y / g, a.z / g};
        // keep the yaw continuous with the previous key of the scene
        if (!firstOfScene) {
            float prev = keys.back().key.rotation.y;
            const float turn = 2 * kPiF / g;
            while (k.key.rotation.y - prev > turn * 0.5f) k.key.rotation.y -= turn;
            while (k.key.rotation.y - prev < -turn * 0.5f) k.key.rotation.y += turn;
        }
        firstOfScene = false;
        keys.push_back(k);
    };
    add(before, first - step);
    int n = static_cast<int>(std::lround((last - first) / step));
    for (int i = 0; i <= n; ++i) {
        float t = first + step * i;
        if (t > last) t = last;
        add(t, t);
    }
    add(after1, last + step);
    if (after2 > 0) add(after2, last + 2 * step);
}

}  // namespace

void MakeCameraPath(Pack& pack) {
    using namespace camera;
    std::vector<NumberedKey> keys;
    // Scene 9 starts at path time 0: its key 1 is at 0 (key 0 mirrors it).
    {
        float g = PlaybackAngleGain();
        float step = 525.5f;  // 40 steps from 0 to 21020
        for (int i = 0; i <= 40; ++i) {
            float t = step * i;
            Shot s = MosaicShot(t);
            Vec3 a = LookAngles(s.eye, s.target, s.roll);
            NumberedKey k;
            k.number = static_cast<int>(keys.size()) + 1;
            k.key.time = static_cast<uint32_t>(std::lround(t));
            k.key.position = s.eye;
            k.key.rotation = {a.x / g, a.y / g, a.z / g};
            keys.push_back(k);
        }
        for (int i = 1; i <= 2; ++i) {
            Shot s = MosaicShot(21020 + step * i);
            Vec3 a = LookAngles(s.eye, s.target, s.roll);
            NumberedKey k;
            k.number = static_cast<int>(keys.size()) + 1;
            k.key.time = static_cast<uint32_t>(21020 + 500 * i);
            k.key.position = s.eye;
            k.key.rotation = {a.x / g, a.y / g, a.z / g};
            keys.push_back(k);
        }
    }
    // Scene 4: 30000..69900 in 76 steps of 525 ms.
    AddSceneKeys(keys, StreetShot, kStreetRange.first, kStreetRange.last, 525, 29475, 69920, 0);
    // Scene 8: 70000..109000 in 78 steps of 500 ms.
    AddSceneKeys(keys, TownShot, kTownRange.first, kTownRange.last, 500, 69980, 109500, 0);
    // Scene 10: 110000..142100 in 64 steps of 501.5625 ms, then two more.
    AddSceneKeys(keys, SandShot, kSandRange.first, kSandRange.last, 32100.0f / 64, 109800, 142600, 143100);
    pack.cameraKeys = keys;
}

std::string CameraFileText(const std::vector<NumberedKey>& keys) {
    std::string out;
    out += "// brindle camera path: key number, time in ms, position x y z, pitch yaw roll in radians\n";
    out += "// path 0 - 21020: cube mosaic; 30000 - 69900: street; 70000 - 109000: town; 110000 - 142100: sand\n";
    char line[256];
    for (const NumberedKey& k : keys) {
        std::snprintf(line, sizeof(line), "retete.Add_Animation( %d, %u, %.4f, %.4f, %.4f, %.6f, %.6f, %.6f);\n", k.number,
                      static_cast<unsigned>(k.key.time), static_cast<double>(k.key.position.x),
                      static_cast<double>(k.key.position.y), static_cast<double>(k.key.position.z),
                      static_cast<double>(k.key.rotation.x), static_cast<double>(k.key.rotation.y),
                      static_cast<double>(k.key.rotation.z));
        out += line;
    }
    return out;
}

CameraTable CameraTableOf(const std::vector<NumberedKey>& keys) {
    CameraTable t;
    for (const NumberedKey& k : keys) t.Add(k.number, k.key);
    return t;
}

}  // namespace assetgen
