// The show's pictures, meshes and camera path, made by code.
#pragma once

#include <string>

namespace assetgen {

// Writes every picture, mesh (with the textures its materials name) and "camera.txt" under
// dataDir, creating folders as needed. Names follow the show's own file names with their
// exact case: "Data\EFFETS\x.png" becomes dataDir/Data/EFFETS/x.png; meshes, "camera.txt"
// and the three top-level pictures go directly into dataDir. Each file is written under a
// temporary name and renamed when complete. The bytes are the same on every run.
// progress, when given, is called with each file's relative path after it is written.
// Returns false with `error` set on the first failure.
bool WriteVisualAssets(const std::string& dataDir, std::string& error,
                       void (*progress)(const char* name) = nullptr);

}  // namespace assetgen
