// Scene 3: the faint title picture, a slowly tumbling model and three white flashes, over a
// darkening background. Values below are functions of the local time t in milliseconds.
#pragma once

#include <cstdint>

#include "show/scene_context.h"

void DrawScene3(SceneContext& ctx, int32_t start);

namespace scene3 {

// Level d of the white flash quad and whether one is drawn: 0.1 falling to 0 before 2000,
// 0.04 falling to 0 in [4500, 5500), 0 rising to 0.1 in [7000, 8000); none elsewhere.
float FlashLevel(int32_t t, bool* drawn);

// The model's turn about its x and y axes (radians).
struct ModelAngles {
  float x;
  float y;
};
ModelAngles ModelAnglesAt(int32_t t);

}  // namespace scene3
