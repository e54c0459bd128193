// The whole show on the null device, start-up to the end, on the virtual clock at 10 frames a second:
// it plays through and asks to end by itself, and the device reports a known list of states it stores
// but does not reproduce. A change to that list means the show now relies on something the device does
// not draw (or no longer does).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/headless_run.h"
#include "show/timeline.h"
#include "support/data_dirs.h"

namespace {

TEST(WholeShowOnTheNullDevice, PlaysToTheEndAndReportsOnlyTheKnownStates) {
  HeadlessShow show;
  ShowEnvironment env;
  env.dataDir = testdirs::PackOrNoDataDir();
  std::string error;
  ASSERT_TRUE(show.Open(env, 10, &error, HeadlessDevice::kNull)) << error;
  show.RunTo(timeline::kShowEndMs - 1);
  EXPECT_FALSE(show.App().QuitRequested());
  show.RunTo(timeline::kShowEndMs);
  EXPECT_TRUE(show.App().QuitRequested());
  EXPECT_EQ(show.Device().UnsupportedStatesSeen(), std::vector<std::string>{});
}

}  // namespace
