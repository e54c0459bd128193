// Seeking gives the frame the whole show draws: the frames at the reference's chosen times (where
// history matters most: Scene 1's flakes, Scene 2's ring trail, the fades, the car explosion, the rain,
// the flag, every scene boundary, the frames Scenes 5 and 6 share, times off the frame grid, the last
// frame), reached forwards from an earlier one, backwards from a later one and from the start, are the
// ones drawn from 0 frame by frame, byte for byte: the OpenGL picture, and the null device's draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/headless_run.h"
#include "platform/math/crt_random.h"
#include "seek/reference.h"
#include "support/data_dirs.h"
#include "support/frame_digest.h"

namespace {

class SeekTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_PACK();
    std::string error;
    ASSERT_TRUE(reference::Read(&ref_, &error)) << error;
  }

  void Open(HeadlessDevice kind) {
    m3d::SharedRandom().SetState(1);  // as a new process finds it; earlier tests drew from it
    ShowEnvironment env;
    env.dataDir = testdirs::PackDir();
    std::string error;
    ASSERT_TRUE(show_.Open(env, 60, &error, kind)) << error;
  }

  std::vector<int32_t> Times() const {
    std::vector<int32_t> times;
    for (const auto& [ms, frame] : ref_.gl60) times.push_back(ms);
    return times;
  }

  // Seeks to `ms` and compares the frame with the reference; `how` names the way it was reached.
  void CheckPicture(int32_t ms, const std::string& how) {
    ASSERT_TRUE(show_.SeekTo(ms)) << how << " " << ms;
    EXPECT_EQ(digest::OfPicture(show_.Frame()), ref_.gl60.at(ms).picture)
        << "the frame at " << ms << " ms reached " << how;
    EXPECT_EQ(m3d::SharedRandom().State(), ref_.null60.at(ms).random) << "random state at " << ms << " ms, " << how;
  }

  // The null device records every frame it draws: the seek goes to the grid frame before `ms` first,
  // then draws the one frame at `ms`.
  void CheckDraws(int32_t ms, const std::string& how) {
    ShowSeeker& seeker = show_.Seeker();
    const int64_t before = seeker.GridFramesBefore(ms);
    if (before > 0) {
      ASSERT_TRUE(show_.SeekTo(seeker.GridTime(before - 1))) << how << " " << ms;
    }
    show_.Device().TakeDrawRecords();
    ASSERT_TRUE(show_.SeekTo(ms));
    const std::vector<gpu::DrawRecord> records = show_.Device().TakeDrawRecords();
    const reference::Frame& expected = ref_.null60.at(ms);
    EXPECT_EQ(records.size(), expected.draws) << "draws at " << ms << " ms reached " << how;
    EXPECT_EQ(digest::OfRecords(records, names_), expected.records) << "the draws at " << ms << " ms reached " << how;
    EXPECT_EQ(m3d::SharedRandom().State(), expected.random) << "random state at " << ms << " ms, " << how;
  }

  reference::WholeShow ref_;
  HeadlessShow show_;
  digest::TextureNames names_;
};

TEST_F(SeekTest, OpenGlFramesForwardsBackwardsAndFromTheStart) {
  Open(HeadlessDevice::kOpenGl);
  std::vector<int32_t> times = Times();
  for (int32_t ms : times) CheckPicture(ms, "forwards");
  std::reverse(times.begin(), times.end());
  for (int32_t ms : times) CheckPicture(ms, "backwards");
  for (int32_t ms : times) {
    ASSERT_TRUE(show_.SeekTo(0));
    CheckPicture(ms, "from the start");
  }
}

TEST_F(SeekTest, NullDeviceDrawsForwardsAndBackwards) {
  Open(HeadlessDevice::kNull);
  std::vector<int32_t> times = Times();
  for (int32_t ms : times) CheckDraws(ms, "forwards");
  std::reverse(times.begin(), times.end());
  for (int32_t ms : times) CheckDraws(ms, "backwards");
}

// Without room for checkpoints (none can be kept but the one before the first frame), every seek
// steps from the start, and the frames are still exact.
TEST_F(SeekTest, WithoutCheckpointsEverySeekStepsFromTheStart) {
  Open(HeadlessDevice::kOpenGl);
  show_.Seeker().SetBudget(0);
  for (int32_t ms : {120000, 9000, 86500, 22000, 31017, 1001}) {
    CheckPicture(ms, "without checkpoints");
    EXPECT_EQ(show_.Seeker().GetStats().checkpoints, 1u);
  }
}

}  // namespace
