// The show's state as a value: what each layer keeps from one frame to the next, saved and put back.
#include "app/demo_app.h"
#include "platform/math/crt_random.h"

std::unique_ptr<DemoApp::Checkpoint> DemoApp::SaveCheckpoint(bool withPicture, const Checkpoint* previous) {
  auto cp = std::make_unique<Checkpoint>();
  if (!toolkit_.SaveCheckpoint(&cp->toolkit)) return nullptr;
  cp->device = device_.SaveCheckpoint(withPicture, previous != nullptr ? previous->device.get() : nullptr);
  if (!cp->device) return nullptr;
  cp->randomState = m3d::SharedRandom().State();
  cp->show = show_.SaveCheckpoint(previous != nullptr ? &previous->show : nullptr);
  return cp;
}

bool DemoApp::RestoreCheckpoint(const Checkpoint& cp) {
  if (!cp.device || device_.RestoreCheckpoint(*cp.device) < 0) return false;
  toolkit_.RestoreCheckpoint(cp.toolkit);
  show_.RestoreCheckpoint(cp.show);
  m3d::SharedRandom().SetState(cp.randomState);
  quitRequested_ = false;  // checkpoints are taken before the show's end
  return true;
}
