// Camera poses: the view (or world) transform of a camera standing at a point turned by three angles,
// from the camera path, a pose given in degrees, or the free camera given in radians.
#include "render/camera_poses.h"

#include "app/demo_app.h"
#include "render/conventions.h"

namespace render {

m3d::Mat4 PoseViewMatrix(float x, float y, float z, float rxDeg, float ryDeg, float rzDeg) {
  const float k = render::kRadiansPerDegree;
  const float yaw = ryDeg * k;
  const float pitch = rxDeg * k;
  const float roll = rzDeg * k;
  const m3d::Quat q = m3d::QuaternionRotationYawPitchRoll(yaw, pitch, roll);
  const m3d::Mat4 pose = m3d::AffineTransformation(1.0f, q, m3d::Vec3{x, y, z});
  return m3d::Inverse(pose);
}

}  // namespace render

using render::PoseViewMatrix;

void DemoApp::PlayCameraPath(float pathTime) {
  const camera::PathPose pose = cameraPath.Sample(pathTime);
  cameraPosition = pose.position;
  const float d = render::kDegreesPerRadianCamera;
  SetCameraPose(pose.position.x, pose.position.y, pose.position.z, pose.rotation.x * d, pose.rotation.y * d,
                pose.rotation.z * d);
}

void DemoApp::SetCameraPose(float x, float y, float z, float rxDeg, float ryDeg, float rzDeg) {
  device.SetTransform(gpu::TS_VIEW, PoseViewMatrix(x, y, z, rxDeg, ryDeg, rzDeg));
}

void DemoApp::SetWorldInversePose(float x, float y, float z, float rxDeg, float ryDeg, float rzDeg) {
  device.SetTransform(gpu::TS_WORLD, PoseViewMatrix(x, y, z, rxDeg, ryDeg, rzDeg));
}

void DemoApp::SetFreeCamera(float x, float y, float z, float ax, float ay, float az) {
  freeCameraPosition = {x, y, z};
  freeCameraAngles = {ax, ay, az};
}

void DemoApp::ApplyFreeCamera() {
  const m3d::Quat q = m3d::QuaternionRotationYawPitchRoll(freeCameraAngles.y, freeCameraAngles.x, freeCameraAngles.z);
  const m3d::Mat4 view = m3d::Inverse(m3d::AffineTransformation(1.0f, q, freeCameraPosition));
  cameraPosition = freeCameraPosition;
  device.SetTransform(gpu::TS_VIEW, view);
}
