// Scene 1: two wireframe tubes, two logos and a flight of flakes, over a darkening, never-cleared
// background. Values below are functions of the local time t in milliseconds.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/memory/paged_copy.h"
#include "show/scene_context.h"

class Toolkit;

struct RandomPoint {
  float x = 0, y = 0, z = 0;
};

constexpr int kRandomPoints = 10000;

// The flakes of the flight: the show's table of random points, made at start-up, whose first records
// the flight moves from frame to frame.
struct Flakes {
  std::vector<RandomPoint> randomPoints;  // kRandomPoints entries once made
  // Fills the table from the shared sequence: three draws per point, x then y then z.
  void CreateRandomPoints();
  // The table as a value, sharing the pages `previous` (an earlier copy) holds unchanged: only the flight
  // moves its first records, and only in Scene 1, so a checkpoint after it stores nothing of its own.
  mem::PagedCopy CopyTable(const mem::PagedCopy* previous) const;
  void RestoreTable(const mem::PagedCopy& copy);
};

void DrawScene1(SceneContext& ctx, int32_t start);
// One frame of the flight: the first `count` flakes each take one step and are drawn.
void DrawFlakeFlight(Toolkit& toolkit, Flakes& flakes, uint32_t count, float speed, float gain, float size);

namespace scene1 {

// Cyan level f of the tubes: 0 -> 0.05 over two seconds, 0.05 until 8000, then rising to 0.2.
float TubeTint(int32_t t);
// Level m of the first logo: fades in over two seconds, out from 8000 (negative from 10000).
float FirstLogoLevel(int32_t t);
// Level l of the second logo: 0 until 3000, fades in to 0.1 at 5000, follows m from 8000.
float SecondLogoLevel(int32_t t);
// Swing s = sin((t + 4700) * 0.0002) about the vertical axis (radians, one copy each way).
float TubeSwing(int32_t t);
// Roll 0.001 * t about the viewing axis (radians).
float TubeRoll(int32_t t);

// The flake flight runs only after 8000 ms (exclusive).
bool FlakesDrawn(int32_t t);
float FlakeSpeed(int32_t t);  // (t - 8000) / 300 units per frame
float FlakeGain(int32_t t);   // (t - 8500) * 0.01, negative (invisible) until 8500

// Depths of the two logos: the first recedes from 20 to 240, the second approaches from 220 to 0.
struct LogoDepths {
  float first;
  float second;
};
LogoDepths LogoDepthsAt(int32_t t);

// One frame of one flake record (x, y, travelled depth d in z): a record whose d is below -2 (or not
// a number) is re-seeded first from two draws of the shared sequence; then d decreases by speed.
// Returns true when the record was re-seeded.
bool StepFlake(RandomPoint& flake, float speed);
// Opacity factor of a flake at travelled depth d.
float FlakeOpacity(float gain, float d);

}  // namespace scene1
