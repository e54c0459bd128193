// What a scene draws with: a scene is a function of this context and of its window's start time.
#pragma once

#include <cstdint>

class AssetStore;
class CameraPath;
class Toolkit;
struct ShowState;

struct SceneContext {
  Toolkit& toolkit;
  const AssetStore& assets;
  const CameraPath& cameraPath;
  // The show's state: each scene uses its own part of it, and the camera position the last camera call
  // left (show/show_state.h).
  ShowState& state;
  // The show time of this frame, read once and the same for every scene the frame draws.
  int32_t showTimeMs = 0;
};

// One scene: draws one frame at ctx.showTimeMs with its local time t = showTimeMs - start.
using SceneFunction = void (*)(SceneContext& ctx, int32_t start);
