// The waving flag: a grid of at most 200 x 200 points whose positions are sums of cosine waves driven
// by a phase, drawn as textured quads through the triangle batch.
//
// Point (i, j) of a grid of rows x columns, with f = i / rows and g = j / columns (angles in degrees
// times 0.017453292, A = 50 phase, B = 45.82734 phase):
//   x = 2.5 f cos(10 i + A) + 10.5 f cos(10 j + A) + 60 f
//   y = 10.5 f cos(10 i + B) + 40 g
//   z = 10.5 f cos(20 f^2 g) + 60 f
// Row 0 is the straight fixed edge (0, 40 g, 0); the free edge is row rows - 1, at f = (rows - 1) / rows.
#pragma once

#include <vector>

class Toolkit;

constexpr int kFlagMaxSide = 200;

// The grid's scratch: the points of the latest call (rebuilt on every call), sized once.
struct FlagGrid {
  std::vector<float> flagX, flagY, flagZ;
};

// Builds the grid of rows x columns for the phase and draws it as quads of the triangle batch with the
// texture of `slot`.
void DrawFlag(Toolkit& toolkit, FlagGrid& grid, int slot, int rows, int columns, float phase);

namespace flag {

struct Point {
  float x = 0, y = 0, z = 0;
};

// Rows or columns above the grid's 200 places are clamped to 200; negative counts to 0.
inline int ClampSide(int n) { return n < 0 ? 0 : (n > kFlagMaxSide ? kFlagMaxSide : n); }

// The grid point (i, j) for the phase; rows and columns must be at least 1.
Point GridPoint(int i, int j, int rows, int columns, float phase);

// The grid's texture coordinate of row i (u) or column j (v): i / rows, j / columns.
inline float Coord(int index, int count) { return static_cast<float>(index) / static_cast<float>(count); }

}  // namespace flag
