/*
 * Turns local time into a pulsing attenuation and sets light 1 at the given camera position with
 * it.
 */
#include "show/camera_light.h"

#include <cmath>

#include "render/toolkit.h"

namespace {
// The float value 0.006500000134 of the light's base attenuation.
constexpr float kBaseAttenuation = 0.0065f;
}  // namespace

float CameraLightAttenuation(int32_t t) {
  // The sine swings the result between about 0.006 and 0.007; t = 0 gives 0.0065.
  return static_cast<float>(std::sin(static_cast<double>(static_cast<float>(t) * 0.025f)) * 0.0005 +
                            kBaseAttenuation);
}

void SetCameraLight(Toolkit& toolkit, const m3d::Vec3& cameraPosition, int32_t t) {
  toolkit.SetLight({.index = 1, .x = cameraPosition.x, .y = cameraPosition.y, .z = cameraPosition.z, .range = 100,
                    .r = 0.5f, .g = 0.5f, .b = 0.2f, .attenuation = CameraLightAttenuation(t)});
}
