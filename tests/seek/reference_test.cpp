// The default show against its reference: every frame of the whole show at 10 fps on the null device,
// its draws and the shared random state after it, as the reference recorded them. A change meant to
// keep every frame keeps this test green; a change meant to alter frames makes the reference anew
// (bench/show_reference) in the same commit and says why.
#include <gtest/gtest.h>

#include <string>

#include "app/headless_run.h"
#include "app/virtual_steps.h"
#include "platform/math/crt_random.h"
#include "seek/reference.h"
#include "support/data_dirs.h"
#include "support/frame_digest.h"

namespace {

TEST(WholeShowReference, EveryFrameAt10FpsDrawsWhatTheReferenceRecorded) {
  SKIP_WITHOUT_PACK();
  reference::WholeShow ref;
  std::string error;
  ASSERT_TRUE(reference::Read(&ref, &error)) << error;

  m3d::SharedRandom().SetState(1);
  ShowEnvironment env;
  env.dataDir = testdirs::PackDir();
  HeadlessShow show;
  ASSERT_TRUE(show.Open(env, 10, &error, HeadlessDevice::kNull)) << error;
  show.Device().TakeDrawRecords();
  digest::TextureNames names;
  int mismatches = 0;
  for (const auto& [ms, expected] : ref.null10) {
    show.RenderFrameAt(ms);
    const std::vector<gpu::DrawRecord> records = show.Device().TakeDrawRecords();
    const bool same = records.size() == expected.draws && digest::OfRecords(records, names) == expected.records &&
                      m3d::SharedRandom().State() == expected.random;
    if (!same && ++mismatches <= 5) ADD_FAILURE() << "the frame at " << ms << " ms differs from the reference";
  }
  EXPECT_EQ(mismatches, 0) << "frames that differ from the reference";
}

}  // namespace
