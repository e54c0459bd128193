// Camera poses: the view (or world) transform of a camera standing at a point turned by three angles,
// from the camera path, a pose given in degrees, or the free camera given in radians.
#include "render/camera_poses.h"

#include "assets/camera.h"
#include "render/toolkit.h"
#include "render/conventions.h"

namespace render {

m3d::Mat4 PoseViewMatrix(float x, float y, float z, float rxDeg, float ryDeg, float rzDeg) {
  const float k = render::kRadiansPerDegree;
  const float yaw = ryDeg * k;
  const float pitch = rxDeg * k;
  const float roll = rzDeg * k;
  // The arguments go in as yaw, pitch, roll, so the y angle comes before the x angle.
  const m3d::Quat q = m3d::QuaternionRotationYawPitchRoll(yaw, pitch, roll);
  const m3d::Mat4 pose = m3d::AffineTransformation(1.0f, q, m3d::Vec3{x, y, z});
  return m3d::Inverse(pose);
}

}  // namespace render

using render::PoseViewMatrix;

m3d::Vec3 Toolkit::PlayCameraPath(const CameraPath& path, float pathTime) {
  const camera::PathPose pose = path.Sample(pathTime);
  const float d = render::kDegreesPerRadianCamera;
  // A key of 3.14 radians becomes 180 degrees here, and PoseViewMatrix turns that into about
  // 3.14159 radians.
  SetCameraPose({.x = pose.position.x, .y = pose.position.y, .z = pose.position.z, .rxDeg = pose.rotation.x * d,
                 .ryDeg = pose.rotation.y * d, .rzDeg = pose.rotation.z * d});
  return pose.position;
}

m3d::Mat4 Toolkit::SetCameraPose(const render::CameraPose& pose) {
  const m3d::Mat4 view = PoseViewMatrix(pose.x, pose.y, pose.z, pose.rxDeg, pose.ryDeg, pose.rzDeg);
  device_.SetTransform(gpu::TS_VIEW, view);
  return view;
}

// Puts the inverse pose in the world slot and leaves the view transform as it was, so geometry
// drawn next is moved as if seen from that pose.
void Toolkit::SetWorldInversePose(const render::CameraPose& pose) {
  device_.SetTransform(gpu::TS_WORLD, PoseViewMatrix(pose.x, pose.y, pose.z, pose.rxDeg, pose.ryDeg, pose.rzDeg));
}

// Only stores the pose; the device's view changes when ApplyFreeCamera runs. SaveCheckpoint copies
// these two fields.
void Toolkit::SetFreeCamera(const render::FreeCameraPose& pose) {
  freeCameraPosition_ = {pose.x, pose.y, pose.z};
  freeCameraAngles_ = {pose.ax, pose.ay, pose.az};
}

m3d::Vec3 Toolkit::ApplyFreeCamera() {
  // The stored angles are already radians, so this builds the matrix itself: PoseViewMatrix would
  // scale them by pi/180 a second time. As there, y is yaw, x pitch and z roll.
  const m3d::Quat q =
      m3d::QuaternionRotationYawPitchRoll(freeCameraAngles_.y, freeCameraAngles_.x, freeCameraAngles_.z);
  const m3d::Mat4 view = m3d::Inverse(m3d::AffineTransformation(1.0f, q, freeCameraPosition_));
  device_.SetTransform(gpu::TS_VIEW, view);
  return freeCameraPosition_;
}
