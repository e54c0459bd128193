// A picture decoded and a mesh file parsed away from the device: everything the loading sequence does
// to a file before the device makes a texture or a mesh of it. Either runs on any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/image/image.h"

struct DecodedPicture {
  std::vector<img::Image> chain;  // level 0 first; empty when the file could not be read
  bool hasAlpha = false;
  std::string error;  // why, when the chain is empty
};

struct ParsedMesh {
  bool ok = false;
  gpu::MeshGeometry geometry;
  std::vector<std::string> materialTextures;  // the picture each material names, as written; may be ""
  std::string error;                          // why, when not ok
};

// Reads a picture file and builds its full mip chain.
DecodedPicture DecodePicture(const std::string& path);
// Reads and checks a mesh file and packs its vertices in the layout the file supports.
ParsedMesh ParseMeshFile(const std::string& path);
