// The arithmetic conventions the scenes share: truncation, division and remainder toward zero,
// and the named constants with their oddities.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "show/show_math.h"

namespace {

TEST(ShowMath, TruncationDropsTheFractionAndStaysDefined) {
  const int32_t indefinite = std::numeric_limits<int32_t>::min();
  const struct {
    double in;
    int32_t out;
  } cases[] = {
      {2.7, 2},   {-2.7, -2},  {-0.99, 0},         {0.99, 0},          {-1.0, -1},
      {2147483647.0, 2147483647}, {-2147483648.0, indefinite},  // the lowest value is also the marker
      {2147483648.0, indefinite}, {-2147483649.5, indefinite}, {NAN, indefinite}, {INFINITY, indefinite},
  };
  for (const auto& c : cases) EXPECT_EQ(show::TruncToInt(c.in), c.out) << c.in;
  EXPECT_EQ(show::TruncToInt(-39.5f), -39);
  EXPECT_EQ(show::TruncToInt(std::nanf("")), indefinite);
}

TEST(ShowMath, DivisionAndRemainderKeepTheDividendsSign) {
  EXPECT_EQ(show::Div(-7, 2), -3);
  EXPECT_EQ(show::Rem(-7, 3), -1);
  EXPECT_EQ(show::Rem(7, -3), 1);
  EXPECT_EQ(show::Rem(-250, 300), -250);
  EXPECT_EQ(show::Div(5, 0), 0);
  EXPECT_EQ(show::Rem(5, 0), 0);
  EXPECT_EQ(show::Div(std::numeric_limits<int32_t>::min(), -1), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(show::Rem(std::numeric_limits<int32_t>::min(), -1), 0);
}

TEST(ShowMath, NamedOddities) {
  // 180 / 3.14 instead of 180 / pi: a stored radian turns the camera by 1.000507 radians.
  EXPECT_NEAR(render::kDegreesPerRadianCamera * render::kRadiansPerDegree, 1.000507f, 1e-6f);
  EXPECT_NEAR(show::kRadiansPerDegree, M_PI / 180, 1e-9);
  EXPECT_NEAR(show::kRoughHalfTurn, M_PI, 0.002);
  EXPECT_NE(show::kRoughHalfTurn, static_cast<float>(M_PI));
  EXPECT_EQ(show::PackArgb(0, 200, 200, 250), 0x00C8C8FAu);
  EXPECT_EQ(show::PackArgb(256 + 255, -1, 0x1FF, 300), 0xFFFFFF2Cu);  // low eight bits of each
  EXPECT_EQ(show::LocalTime(std::numeric_limits<int32_t>::min(), 11000), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(show::LocalTime(70900 + 8000, 70900), 8000);
}

}  // namespace
