// The jitter of the noise picture in Scenes 6 and 9.
#include <gtest/gtest.h>

#include "platform/math/crt_random.h"
#include "show/noise_jitter.h"

namespace {

TEST(NoiseJitter, OffsetsAreWholeNumbersFromMinus4To3) {
  struct Row {
    int r, offset;
  } rows[] = {{0, -4}, {99, -4}, {100, -3}, {799, 3}, {800, -4}, {32767, 3}};
  for (const Row& r : rows) EXPECT_EQ(NoiseOffset(r.r), r.offset) << r.r;
}

TEST(NoiseJitter, TakesTwoDrawsAndPairsXWithTheSecond) {
  m3d::SharedRandom().SetState(1);  // the sequence runs 41, 18467, 6334, 26500, 19169, 15724
  m3d::Rand();
  m3d::Rand();
  m3d::Rand();
  const NoiseJitter j = DrawNoiseJitter();  // r1 = 26500, r2 = 19169
  EXPECT_EQ(j.x, 3.0f);                     // from 19169
  EXPECT_EQ(j.y, -3.0f);                    // from 26500
  EXPECT_EQ(m3d::Rand(), 15724) << "exactly two numbers were drawn";
}

}  // namespace
