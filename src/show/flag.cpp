// The waving flag of Scene 10, built point by point and drawn as one batch.
#include "show/flag.h"

#include <cmath>

#include "render/toolkit.h"
#include "show/show_math.h"

namespace {

constexpr float kPhaseX = 50.0f;
// The float value 45.82733917 of the y wave's phase factor.
constexpr float kPhaseY = 45.82734f;

flag::Point PointFor(int i, int j, int rows, int columns, float a, float b) {
  const float k = show::kRadiansPerDegree;
  const float f = flag::Coord(i, rows);
  const float g = flag::Coord(j, columns);
  const double fd = f;
  flag::Point p;
  p.x = static_cast<float>(2.5 * fd * std::cos(static_cast<double>((10.0f * i + a) * k)) +
                           10.5 * fd * std::cos(static_cast<double>((10.0f * j + a) * k)) + 60.0 * fd);
  p.y = static_cast<float>(10.5 * fd * std::cos(static_cast<double>((10.0f * i + b) * k)) + 40.0 * g);
  p.z = static_cast<float>(10.5 * fd * std::cos(static_cast<double>(20.0f * f * f * g * k)) + 60.0 * fd);
  return p;
}

}  // namespace

flag::Point flag::GridPoint(int i, int j, int rows, int columns, float phase) {
  return PointFor(i, j, rows, columns, phase * kPhaseX, phase * kPhaseY);
}

void DrawFlag(Toolkit& tk, FlagGrid& grid, int slot, int rows, int columns, float phase) {
  std::vector<float>& flagX = grid.flagX;
  std::vector<float>& flagY = grid.flagY;
  std::vector<float>& flagZ = grid.flagZ;
  rows = flag::ClampSide(rows);
  columns = flag::ClampSide(columns);
  const size_t places = static_cast<size_t>(kFlagMaxSide) * kFlagMaxSide;
  if (flagX.size() < places) {  // sized once, on the first call
    flagX.assign(places, 0.0f);
    flagY.assign(places, 0.0f);
    flagZ.assign(places, 0.0f);
  }
  auto at = [](int i, int j) { return static_cast<size_t>(i) * kFlagMaxSide + static_cast<size_t>(j); };

  const float a = phase * kPhaseX;
  const float b = phase * kPhaseY;
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < columns; ++j) {
      const flag::Point p = PointFor(i, j, rows, columns, a, b);
      flagX[at(i, j)] = p.x;
      flagY[at(i, j)] = p.y;
      flagZ[at(i, j)] = p.z;
    }
  }

  // Cells: p1 = (i, j), p2 = (i + 1, j), p3 = (i, j + 1), p4 = (i + 1, j + 1); u follows the row, v the
  // column, each corner's coordinates being its own f and g.
  for (int i = 0; i + 1 < rows; ++i) {
    for (int j = 0; j + 1 < columns; ++j) {
      const float u0 = flag::Coord(i, rows), u1 = flag::Coord(i + 1, rows);
      const float v0 = flag::Coord(j, columns), v1 = flag::Coord(j + 1, columns);
      tk.AddBatchQuad({.p1 = {flagX[at(i, j)], flagY[at(i, j)], flagZ[at(i, j)]},
                       .p2 = {flagX[at(i + 1, j)], flagY[at(i + 1, j)], flagZ[at(i + 1, j)]},
                       .p3 = {flagX[at(i, j + 1)], flagY[at(i, j + 1)], flagZ[at(i, j + 1)]},
                       .p4 = {flagX[at(i + 1, j + 1)], flagY[at(i + 1, j + 1)], flagZ[at(i + 1, j + 1)]},
                       .uv1 = {u0, v0},
                       .uv2 = {u1, v0},
                       .uv3 = {u0, v1},
                       .uv4 = {u1, v1}});
    }
  }
  tk.DrawBatch(slot);
}
