// Car explosion.
#include "show/car_explosion.h"

#include <algorithm>

#include "assets/show_files.h"
#include "render/toolkit.h"
#include "platform/math/crt_random.h"
#include "show/show_math.h"

namespace explosion {

void LaunchBody(DebrisBody& body, float x, float y, float z) {
  body.x = x;
  body.y = y;
  body.z = z;
  const int r1 = m3d::Rand();
  const int r2 = m3d::Rand();
  const int r3 = m3d::Rand();
  body.vx = static_cast<float>(r3 % 1001) * 0.001f - 0.5f;
  body.vy = static_cast<float>(r2 % 1001) * 0.001f * 4.0f;
  body.vz = static_cast<float>(r1 % 1001) * 0.001f - 0.5f;
  body.dragX = 0.015f;
  body.gravity = 0.1f;
  body.dragZ = 0.015f;
}

void StepBody(DebrisBody& body, float s, float x, float y, float z) {
  const float floor = y - 10.0f;
  // A NaN fails these tests and relaunches the body.
  const bool inFlight = body.x >= -1000.0f && body.x <= 1000.0f && body.z >= -1000.0f && body.z <= 1000.0f &&
                        body.y >= -100.0f && s >= kLaunchWindowMs;
  if (!inFlight) LaunchBody(body, x, y, z);

  // Fixed braking against the direction of the last vertical move.
  if (body.y > body.prevY) {
    body.vy = body.vy - 0.05f;
  } else {
    body.vy = body.vy + 0.05f;
  }
  body.vy = body.vy - body.gravity;
  body.vx = body.vx - body.dragX * body.vx;
  body.vz = body.vz - body.dragZ * body.vz;

  body.prevY = body.y;
  body.y = body.y + body.vy;
  body.x = body.x + body.vx;
  body.z = body.z + body.vz;

  // Bounce with full speed while it is one unit per frame or more; rest once slower.
  if (!(body.y >= floor)) {
    body.y = floor;
    if (show::TruncToInt(body.vy) == 0) body.vy = 0;
    body.vy = -body.vy;
  }
}

int FlameSlot(float s, int j) {
  const int32_t frame = show::TruncToInt(0.01f * s + 2000.0f + static_cast<float>(50 * j));
  return kFirstPictureSlot + show::Rem(frame, kPictures);
}

float FlameScale(int j) {
  // The scale's constants are single-precision values used in double precision.
  const float angle = static_cast<float>(2880 + 72 * j) * show::kRadiansPerDegree;
  return static_cast<float>(static_cast<double>(0.01f) * std::cos(static_cast<double>(angle)) +
                            static_cast<double>(0.02f));
}

int BurstSlot(float s, int m) {
  const float sPrime = 0.01f * s;
  const int32_t frame = show::TruncToInt(static_cast<float>(50 * m) + sPrime);
  return kFirstPictureSlot + show::Rem(frame, kPictures);
}

float BurstScale(int m) {
  const float theta = static_cast<float>(72 * m) * show::kRadiansPerDegree;
  return static_cast<float>(static_cast<double>(0.025f) * std::cos(static_cast<double>(theta)) +
                            static_cast<double>(0.04f));
}

}  // namespace explosion

void DrawCarExplosion(Toolkit& tk, CarExplosion& explosion, float s, float x, float y, float z) {
  auto& debrisBodies = explosion.debrisBodies;
  auto& flameBodies = explosion.flameBodies;
  const float k = show::kRadiansPerDegree;

  tk.SetWorldMatrix({.x = 0, .y = 0, .z = 0, .rx = 0, .ry = 0, .rz = 0});

  // Debris: one body per subset of the car. A car with more than 40 subsets flies only its first 40.
  const uint32_t subsets = std::min<uint32_t>(tk.SubsetCount(slots::kCarMesh), static_cast<uint32_t>(debrisBodies.size()));
  for (uint32_t i = 0; i < subsets; ++i) {
    DebrisBody& body = debrisBodies[i];
    explosion::StepBody(body, s, x, y, z);
    tk.SetWorldMatrix({.x = body.x, .y = body.y, .z = body.z, .rx = 50.0f * body.vx * k, .ry = 50.0f * body.vy * k,
                       .rz = 50.0f * body.vz * k});
    tk.DrawMeshSubset(slots::kCarMesh, i);
  }

  // Flames are added to the picture, hidden by what is in front, and write no depth.
  tk.SetDoubleSided(true);
  tk.UseAdditiveBlend();
  tk.SetDepthTestWithoutWrites();

  for (int j = 0; j < explosion::kFlames; ++j) {
    DebrisBody& flame = flameBodies[static_cast<size_t>(j)];
    explosion::StepBody(flame, s, x, y, z);
    if (flame.vy == 0) continue;  // a flame at rest is not drawn
    tk.DrawQuad({.slot = explosion::FlameSlot(s, j), .x = flame.x, .y = flame.y, .z = flame.z, .rx = 0,
                 .ry = 1.5707964f, .rz = 0, .alpha = 1, .scale = explosion::FlameScale(j), .r = 1, .g = 1, .b = 1});
  }

  // Burst around the origin, tumbling with the first five debris bodies.
  if (s < explosion::kBurstEndMs) {
    for (int m = 0; m < explosion::kBurstFlames; ++m) {
      const float theta = static_cast<float>(72 * m) * k;
      const float c = show::Cos(theta);
      const DebrisBody& body = debrisBodies[static_cast<size_t>(m)];
      tk.DrawQuad({.slot = explosion::BurstSlot(s, m), .x = 10.0f * c + x, .y = 10.0f * show::Sin(theta) + y,
                   .z = 15.0f * c + z, .rx = 50.0f * body.vx * k, .ry = 50.0f * body.vy * k, .rz = 50.0f * body.vz * k,
                   .alpha = 1, .scale = explosion::BurstScale(m), .r = 1, .g = 1, .b = 1});
    }
  }
}
