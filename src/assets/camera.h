// Camera paths: the key file reader and path sampling, as pure functions that DemoApp's camera
// operations (assets/camera.cpp) build on.
//
// Key file: a stream of white-space separated words. A key is the word "retete.Add_Animation("
// followed by text of the form " %d, %i, %f, %f, %f, %f, %f, %f);" (key number, time, position x y z,
// rotation x y z in radians). Every other word is skipped one word at a time.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>
#include <vector>

#include "app/demo_app.h"
#include "platform/math/math3d.h"

namespace camera {

// The word that opens a key; the parenthesis belongs to it.
inline constexpr std::string_view kKeyWord = "retete.Add_Animation(";

// One key group as the file spells it. keyNumber is not range-checked here.
struct FileKey {
  int64_t keyNumber = 0;
  uint32_t time = 0;
  m3d::Vec3 position;
  m3d::Vec3 rotation;
};

// Reads every key group of an open file in file order and hands each complete one to onKey.
// A group whose eight numbers do not all match is dropped and reading goes on with the next word.
void ReadKeys(std::FILE* file, const std::function<void(const FileKey&)>& onKey);
// The same over text in memory.
std::vector<FileKey> ParseKeys(std::string_view text);

// A camera pose on the path: position and rotation in radians.
struct PathPose {
  m3d::Vec3 position;
  m3d::Vec3 rotation;
};

// Samples the key table at a path time (Catmull-Rom through keys i-1 .. i+2 of the segment i that
// holds the time). Key 0 is the point before key 1. The search stops at the file's last key (the
// first key from 1 on whose successor has a lower time) and at key 999; a later time holds that
// key's pose. A segment whose two keys share a time gives the earlier key's pose.
PathPose SamplePath(const std::array<CameraKey, kCameraKeys>& keys, float pathTime);

// The view matrix of a camera standing at (x, y, z) turned by the angles in degrees: the inverse of
// roll about z, then pitch about x, then yaw about y, then the translation.
m3d::Mat4 PoseViewMatrix(float x, float y, float z, float rxDeg, float ryDeg, float rzDeg);

}  // namespace camera
