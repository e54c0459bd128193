// The frame times of a run on the virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "app/virtual_steps.h"

namespace {

// The frames of successive runs to the given targets.
std::vector<std::vector<int32_t>> Steps(int32_t start, int fps, const std::vector<int32_t>& targets) {
  VirtualSteps steps(start, fps);
  std::vector<std::vector<int32_t>> runs;
  for (int32_t target : targets) {
    runs.emplace_back();
    for (int32_t t = 0; steps.Next(target, &t);) runs.back().push_back(t);
  }
  return runs;
}

TEST(VirtualSteps, GridFramesThenTheTargetItself) {
  using Runs = std::vector<std::vector<int32_t>>;
  // At 60 fps a frame every 1000/60 ms, rounded down from the start.
  EXPECT_EQ(Steps(0, 60, {40}), (Runs{{0, 16, 33, 40}}));
  // A target on the grid is that grid frame, drawn once.
  EXPECT_EQ(Steps(0, 60, {50, 100}), (Runs{{0, 16, 33, 50}, {66, 83, 100}}));
  // The same target again draws its frame again; an earlier one draws only itself.
  EXPECT_EQ(Steps(0, 60, {50, 50, 20}), (Runs{{0, 16, 33, 50}, {50}, {20}}));
  // From a later start, at another rate.
  EXPECT_EQ(Steps(1000, 25, {1100, 1130}), (Runs{{1000, 1040, 1080, 1100}, {1120, 1130}}));
  // A target at the start is the first frame.
  EXPECT_EQ(Steps(500, 60, {500, 520}), (Runs{{500}, {516, 520}}));
}

}  // namespace
