// The waving flag: grid points, texture coordinates and the batch it draws.
#include <gtest/gtest.h>

#include <cmath>

#include "support/show_fixture.h"
#include "show/flag.h"

using testshow::NullShow;

namespace {

constexpr double kRad = 0.017453292;

TEST(FlagGrid, RowZeroIsTheStraightFixedEdgeWhateverThePhase) {
  for (float phase : {0.0f, 0.37f, -3.0f, 321.1f}) {
    for (int j : {0, 1, 17, 49}) {
      SCOPED_TRACE(testing::Message() << "phase " << phase << " column " << j);
      const flag::Point p = flag::GridPoint(0, j, 50, 50, phase);
      EXPECT_EQ(p.x, 0.0f);
      EXPECT_FLOAT_EQ(p.y, 40.0f * j / 50.0f);
      EXPECT_EQ(p.z, 0.0f);
    }
  }
}

TEST(FlagGrid, TheFreeEdgeIsAtRowsMinusOneOverRows) {
  // With 50 rows the last row has f = 0.98, not 1. At column 0 (g = 0) and phase 0:
  //   x = 2.5 f cos(490 deg) + 10.5 f + 60 f,  y = 10.5 f cos(490 deg),  z = 10.5 f + 60 f.
  const double f = 0.98;
  const double c490 = std::cos(490 * kRad);
  const flag::Point p = flag::GridPoint(49, 0, 50, 50, 0.0f);
  EXPECT_NEAR(p.x, 2.5 * f * c490 + 10.5 * f + 60 * f, 1e-4);
  EXPECT_NEAR(p.y, 10.5 * f * c490, 1e-4);
  EXPECT_NEAR(p.z, 69.09, 1e-4);
  // The waves move with the phase: A = 50 phase in x, B = 45.82734 phase in y; z does not move.
  const float phase = 2.0f;
  const flag::Point q = flag::GridPoint(49, 10, 50, 50, phase);
  const double g = 10.0 / 50;
  EXPECT_NEAR(q.x, 2.5 * f * std::cos((490 + 100.0) * kRad) + 10.5 * f * std::cos((100 + 100.0) * kRad) + 60 * f, 1e-3);
  EXPECT_NEAR(q.y, 10.5 * f * std::cos((490 + 91.65468) * kRad) + 40 * g, 1e-3);
  EXPECT_NEAR(q.z, 10.5 * f * std::cos(20 * f * f * g * kRad) + 60 * f, 1e-4);
}

class FlagDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    texture = show.MakeTexture(20);
    show.Draws();
  }
  NullShow show;
  gpu::Texture* texture = nullptr;
};

TEST_F(FlagDraw, FiftyByFiftyIsOneDrawOf4802Triangles) {
  DrawFlag(show.toolkit, show.state.flag, 20, 50, 50, 1.25f);
  const auto draws = show.Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].primitiveCount, 4802u);  // 14,406 vertices
  EXPECT_EQ(draws[0].texture, texture);
  EXPECT_EQ(draws[0].type, gpu::PT_TRIANGLELIST);
  EXPECT_EQ(show.toolkit.Batch().VertexCount(), 0);
}

TEST_F(FlagDraw, EveryCornerCarriesItsOwnPointAndItsFAndG) {
  // A grid that is not square, so rows and columns cannot be swapped unnoticed.
  const int rows = 7, columns = 5;
  const float phase = 0.8f;
  DrawFlag(show.toolkit, show.state.flag, 20, rows, columns, phase);
  const auto draws = show.Draws();
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].primitiveCount, static_cast<uint32_t>(2 * (rows - 1) * (columns - 1)));

  // Vertex order of a cell: p2, p4, p3, p2, p3, p1 with p1 = (i, j), p2 = (i+1, j), p3 = (i, j+1),
  // p4 = (i+1, j+1).
  const int di[6] = {1, 1, 0, 1, 0, 0};
  const int dj[6] = {0, 1, 1, 0, 1, 0};
  int vertex = 0;
  for (int i = 0; i + 1 < rows; ++i) {
    for (int j = 0; j + 1 < columns; ++j) {
      for (int k = 0; k < 6; ++k, ++vertex) {
        SCOPED_TRACE(testing::Message() << "cell " << i << "," << j << " corner " << k);
        const int ci = i + di[k], cj = j + dj[k];
        const QuadVertex v = show.BatchVertex(vertex);
        const flag::Point p = flag::GridPoint(ci, cj, rows, columns, phase);
        EXPECT_EQ(v.x, p.x);
        EXPECT_EQ(v.y, p.y);
        EXPECT_EQ(v.z, p.z);
        EXPECT_FLOAT_EQ(v.u, static_cast<float>(ci) / rows);
        EXPECT_FLOAT_EQ(v.v, static_cast<float>(cj) / columns);
      }
    }
  }
  // The coordinates stop at (rows - 1) / rows and (columns - 1) / columns, never 1.
  EXPECT_FLOAT_EQ(show.BatchVertex(vertex - 5).u, 6.0f / 7);  // last cell's p4
  EXPECT_FLOAT_EQ(show.BatchVertex(vertex - 5).v, 4.0f / 5);
}

TEST_F(FlagDraw, SidesAreClampedToTheGridAndSmallGridsDrawNothing) {
  struct Case {
    int rows, columns;
    uint32_t triangles;
  } cases[] = {
      {201, 50, 2 * 199 * 49}, {50, 1000, 2 * 49 * 199}, {300, 300, 2 * 199 * 199},
      {1, 50, 0},              {50, 0, 0},               {-7, 50, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.columns);
    show.device->SetTexture(0, nullptr);
    DrawFlag(show.toolkit, show.state.flag, 20, c.rows, c.columns, 0.5f);
    const auto draws = show.Draws();
    if (c.triangles == 0) {
      EXPECT_TRUE(draws.empty());  // an empty batch: no triangles reach the device
    } else {
      ASSERT_EQ(draws.size(), 1u);
      EXPECT_EQ(draws[0].primitiveCount, c.triangles);
    }
    EXPECT_EQ(show.device->GetTexture(0), texture);  // drawn, with the flag's texture
    EXPECT_EQ(show.toolkit.Batch().VertexCount(), 0);
    EXPECT_EQ(show.state.flag.flagX.size(), 40000u);
  }
}

}  // namespace
