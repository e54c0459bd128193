// The fixture of the headless shot tests: the show opened at 60 frames a second on the pack's data (or
// on no data, where the slots stay empty), and one scene at a time drawn alone on a backdrop (see
// testapp::SceneAlone); and the few figures those tests read off a frame.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/headless_run.h"
#include "support/app_fixture.h"
#include "support/data_dirs.h"

namespace testapp {

// The darkest and brightest channel value anywhere in an RGB frame and the mean of all its channels.
struct ChannelStats {
  int min = 255;
  int max = 0;
  double mean = 0;
};

inline ChannelStats Measure(const std::vector<uint8_t>& rgb) {
  ChannelStats s;
  if (rgb.empty()) return s;
  uint64_t sum = 0;
  for (uint8_t c : rgb) {
    s.min = std::min<int>(s.min, c);
    s.max = std::max<int>(s.max, c);
    sum += c;
  }
  s.mean = static_cast<double>(sum) / static_cast<double>(rgb.size());
  return s;
}

template <Backdrop kBackdrop>
class SceneShotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(OpenShots(show, testdirs::PackOrNoDataDir(), &error)) << error;
  }

  // The frame of scene n alone at show time `ms`, after the show's own frame at ms - 1 has left its state.
  std::vector<uint8_t> SceneAlone(int scene, int32_t ms) { return testapp::SceneAlone(show, scene, ms, kBackdrop); }

  HeadlessShow show;
};

}  // namespace testapp
