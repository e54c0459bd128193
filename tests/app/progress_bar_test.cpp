// The capture's progress line: bar, percentage, frames per second and time left.
#include <gtest/gtest.h>

#include <string>

#include "app/progress_bar.h"

TEST(ProgressBar, LineShowsShareRateAndTimeLeft) {
  struct Case {
    int64_t done, total;
    double seconds;
    const char* line;
  } cases[] = {
      {0, 100, 0.0, "capturing [..........]   0%"},
      {50, 100, 10.0, "capturing [#####.....]  50% 5.0 fps, 0:10 left"},
      {1, 12185, 0.5, "capturing [..........]   0% 2.0 fps, 1:41:32 left"},
      {100, 100, 40.0, "capturing [##########] 100% 2.5 fps, 0:00 left"},
      {120, 100, 1.0, "capturing [##########] 100% 100.0 fps, 0:00 left"},  // past the end: clamped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgressBar::Line("capturing", c.done, c.total, c.seconds, 10), c.line);
  }
}
