// The light Scenes 8 and 10 carry with the camera: light 1, yellowish, range 100, set where the last
// camera call of the show left the camera (the previous frame's, or an earlier scene's) before the
// scene's own camera call of the frame.
#pragma once

#include <cstdint>

#include "platform/math/math3d.h"

class Toolkit;

// Attenuation of the light at local time t: sin(0.025 t) 0.0005 + 0.0065, the sine in double
// precision and 0.0065 as the float 0.006500000134.
float CameraLightAttenuation(int32_t t);

// Sets light 1 at `cameraPosition` with the attenuation of local time t.
void SetCameraLight(Toolkit& toolkit, const m3d::Vec3& cameraPosition, int32_t t);
