// Camera poses as matrices.
#pragma once

#include "platform/math/math3d.h"

namespace render {

// The view matrix of a camera standing at (x, y, z) turned by the angles in degrees: the inverse of
// roll about z, then pitch about x, then yaw about y, then the translation.
m3d::Mat4 PoseViewMatrix(float x, float y, float z, float rxDeg, float ryDeg, float rzDeg);

}  // namespace render
