// The rain of Scene 8: a table of particles that fall from an emitter box to a floor, each drawn as one
// streak through the toolkit's triangle batch. The particles move by a fixed step per frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/memory/paged_copy.h"
#include "platform/memory/zeroed_storage.h"

class Toolkit;

namespace rain {

// Random value of the particle rules: (r mod 1001) * 0.001, so 0.000, 0.001, ..., 1.000.
inline float Unit(int r) { return static_cast<float>(r % 1001) * 0.001f; }

// Drift towards -z given to every spawned particle.
constexpr float kDriftZ = -0.0005f;
// Half-width of a streak's base per unit of size: the float nearest 1/15.
constexpr float kStreakWidth = 0.06666667f;

// True when first .. first + count - 1 lies inside the particle table (count > 0).
inline bool RangeInTable(int first, int count, int tableSize) {
  if (count <= 0 || first < 0) return false;
  return static_cast<int64_t>(first) + count <= tableSize;
}

}  // namespace rain

struct Particle {
  float x = 0, y = 0, z = 0;
  float vx = 0, vy = 0, vz = 0;
  float size = 0;
  float centreX = 0, topY = 0, centreZ = 0;
  float extentX = 0, extentZ = 0;
  float floorY = 0;
  float fallSpeed = 0;
};

constexpr int kParticles = 600000;

// The table starts as zero bits, which is Particle{}: the 36 MB table costs no writes at start-up, and
// only the particles the show moves are ever touched.
using ParticleTable = mem::ZeroedVector<Particle>;

class Rain {
 public:
  // Places particles first .. first + count - 1 at random over the emitter (four draws of the shared
  // sequence each). A range outside the table is refused whole.
  void SpawnParticles(int first, int count, float centreX, float topY, float centreZ, float extentX, float extentZ,
                      float floorY, float size, float fallSpeed);
  // Moves the particles by `step` times their velocity, respawns those below their floor, and draws
  // them all as streaks in one batch. A range outside the table is refused whole.
  void UpdateParticles(Toolkit& toolkit, int first, int count, float step);

  // The table: kParticles particles, all zero until spawned (empty until its first use).
  const ParticleTable& Particles() const { return particles_; }
  // The table as a value (pages equal to `previous` shared) and put back; an empty copy is the table
  // before its first use.
  mem::PagedCopy CopyTable(const mem::PagedCopy* previous) const;
  void RestoreTable(const mem::PagedCopy& copy);
  // Particle i of the table, for tests that place one by hand.
  Particle& ParticleAt(int i) { return Table()[static_cast<size_t>(i)]; }

 private:
  // The table is allocated at its first use (the loading sequence's spawn), all zero.
  ParticleTable& Table();

  ParticleTable particles_;
};
