// The timeline: which scenes a show time draws, and the overlay's scale.
#include "show/timeline.h"

namespace timeline {

SceneCalls ScenesAt(int32_t showTimeMs) {
  SceneCalls calls;
  for (const SceneWindow& row : kScenes) {
    if (InWindow(row, showTimeMs)) calls.rows[static_cast<size_t>(calls.count++)] = &row;
  }
  return calls;
}

int CountedScene(int32_t showTimeMs) {
  const SceneCalls calls = ScenesAt(showTimeMs);
  return calls.count == 0 ? 0 : calls.rows[static_cast<size_t>(calls.count - 1)]->scene;
}

float OverlayScale(int32_t showTimeMs, bool* drawn) {
  *drawn = showTimeMs > kOverlayStartMs;
  if (!*drawn) return 0.0f;
  // Shrinks from 0.34 just after 31000 ms to 0.24 at 33000 ms, then stays.
  if (showTimeMs < 33000) return 0.1f - static_cast<float>(showTimeMs - kOverlayStartMs) * 0.00005f + 0.24f;
  return 0.24f;
}

}  // namespace timeline
