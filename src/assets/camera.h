// Camera paths: the key table, the key file reader and path sampling (a pure function of the keys).
// Setting the view from a pose is the toolkit's (render/camera_poses.cpp).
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

#include "platform/math/math3d.h"

class AssetStore;

struct CameraKey {
  uint32_t time = 0;
  m3d::Vec3 position;
  m3d::Vec3 rotation;  // radians: x pitch, y yaw, z roll
};

constexpr int kCameraKeys = 1000;

namespace camera {

// The word that opens a key; the parenthesis belongs to it.
inline constexpr std::string_view kKeyWord = "retete.Add_Animation(";

// One key group as the file spells it. keyNumber is not range-checked here.
struct FileKey {
  int64_t keyNumber = 0;
  uint32_t time = 0;
  m3d::Vec3 position;
  m3d::Vec3 rotation;
  int line = 0;  // the line its key word stands on, from 1
};

// Reads every key group of an open file in file order and hands each complete one to onKey.
// A group whose eight numbers do not all match is dropped (onDropped, when given, gets the line of its
// key word) and reading goes on with the next word.
void ReadKeys(std::FILE* file, const std::function<void(const FileKey&)>& onKey,
              const std::function<void(int line)>& onDropped = nullptr);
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

}  // namespace camera

// The camera path of the show: 1000 keys, all zero until the key file is read. Keys 1 and up hold the
// file's keys by their numbers; key 0 always mirrors key 1 (the point before it).
class CameraPath {
 public:
  // Reads the key file through the store: a load the error log counts, a missing file listed there.
  void LoadCameraPaths(AssetStore& store, const char* fileName);
  // Stores one key; a key number outside the table is ignored.
  void AddCameraKey(int keyNumber, uint32_t time, float px, float py, float pz, float rx, float ry, float rz);
  // The pose of the path at a path time (camera::SamplePath).
  camera::PathPose Sample(float pathTime) const;
  const std::array<CameraKey, kCameraKeys>& Keys() const { return cameraKeys_; }

 private:
  std::array<CameraKey, kCameraKeys> cameraKeys_{};
};
