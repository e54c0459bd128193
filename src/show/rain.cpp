// The rain particles, drawn through the triangle batch.
#include "show/rain.h"

#include "platform/math/crt_random.h"
#include "render/toolkit.h"

ParticleTable& Rain::Table() {
  if (particles_.empty()) particles_.resize(kParticles);
  return particles_;
}

mem::PagedCopy Rain::CopyTable(const mem::PagedCopy* previous) const {
  return mem::PagedCopy::Of(reinterpret_cast<const uint8_t*>(particles_.data()), particles_.size() * sizeof(Particle),
                            previous);
}

void Rain::RestoreTable(const mem::PagedCopy& copy) {
  if (copy.Size() == 0) {
    particles_ = ParticleTable();
    return;
  }
  ParticleTable& table = Table();
  copy.WriteTo(reinterpret_cast<uint8_t*>(table.data()), table.size() * sizeof(Particle));
}

void Rain::SpawnParticles(int first, int count, float centreX, float topY, float centreZ, float extentX,
                          float extentZ, float floorY, float size, float fallSpeed) {
  if (count <= 0) return;
  ParticleTable& table = Table();
  if (!rain::RangeInTable(first, count, static_cast<int>(table.size()))) return;  // refused whole
  for (int i = first; i < first + count; ++i) {
    // Four numbers per particle, in this order; the fourth is drawn and not used.
    const float u1 = rain::Unit(m3d::Rand());
    const float u2 = rain::Unit(m3d::Rand());
    const float u3 = rain::Unit(m3d::Rand());
    (void)m3d::Rand();

    Particle& p = table[static_cast<size_t>(i)];
    p.x = u1 * extentX * 2.0f + centreX - extentX;
    p.y = topY;
    p.z = u2 * extentZ * 2.0f + centreZ - extentZ;
    p.vx = 0.0f;
    p.vy = -((u3 * 0.5f + 1.0f) * fallSpeed);
    p.vz = rain::kDriftZ;
    p.size = size;
    p.centreX = centreX;
    p.topY = topY;
    p.centreZ = centreZ;
    p.extentX = extentX;
    p.extentZ = extentZ;
    p.floorY = floorY;
    p.fallSpeed = fallSpeed;
  }
}

void Rain::UpdateParticles(Toolkit& toolkit, int first, int count, float step) {
  ParticleTable& table = Table();
  if (count > 0 && !rain::RangeInTable(first, count, static_cast<int>(table.size()))) return;  // refused whole
  for (int i = first; i < first + count; ++i) {
    Particle& p = table[static_cast<size_t>(i)];
    // The step is used as given: Scene 8 passes the show time, so the rain speeds up as the show goes.
    p.x += step * p.vx * 0.01f;
    p.y += step * p.vy * 0.01f;
    p.z += step * p.vz * 0.01f;
    // Strictly below the floor: a particle exactly at its floor is kept.
    if (p.floorY > p.y) {
      SpawnParticles(i, 1, p.centreX, p.topY, p.centreZ, p.extentX, p.extentZ, p.floorY, p.size, p.fallSpeed);
    }
    const float s = p.size;
    const float w = s * rain::kStreakWidth;
    toolkit.AddBatchTriangle({.x1 = p.x - w, .y1 = p.y - s, .z1 = p.z + w, .x2 = p.x, .y2 = p.y + 30.0f * s,
                              .z2 = p.z + s, .x3 = p.x + w, .y3 = p.y - s, .z3 = p.z + w});
  }
  toolkit.DrawBatchUntextured();
}
