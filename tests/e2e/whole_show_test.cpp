// The whole show on a virtual clock: every frame from 0 to the end, after which the show asks to quit
// by itself. BRINDLE_DATA_DIR names the data directory (empty slots without it); BRINDLE_E2E_FPS
// lowers the frame rate for slow machines (default 60).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/headless_run.h"
#include "show/timeline.h"
#include "support/data_dirs.h"

namespace {

TEST(WholeShow, PlaysFromStartToEndAndQuitsByItself) {
  ShowEnvironment env;
  env.dataDir = testdirs::PackOrNoDataDir();  // without a pack: an empty directory for the error log
  const char* fpsText = std::getenv("BRINDLE_E2E_FPS");
  const int fps = fpsText != nullptr ? std::max(1, std::atoi(fpsText)) : 60;

  HeadlessShow show;
  std::string error;
  ASSERT_TRUE(show.Open(env, fps, &error)) << error;

  // Scene by scene, so a failure says where; nothing asks to quit before the end.
  for (int32_t ms : {11000, 23000, 31000, 70900, 87900, 100100, 110950, 149950, 170970, timeline::kShowEndMs - 1}) {
    show.RunTo(ms);
    std::printf("whole show: reached %d ms\n", static_cast<int>(ms));
    std::fflush(stdout);
    ASSERT_EQ(show.Now(), ms);
    ASSERT_FALSE(show.App().QuitRequested()) << "quit requested at " << ms;
  }
  show.RunTo(timeline::kShowEndMs);
  EXPECT_TRUE(show.App().QuitRequested());
  EXPECT_EQ(show.Frame().size(), 800u * 600u * 3u);
}

}  // namespace
