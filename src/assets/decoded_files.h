// A show file found, a picture decoded and a mesh file parsed away from the device: everything the
// loading sequence does to a file before the device makes a texture or a mesh of it (assets/
// decoded_files.cpp). Any of them runs on any thread. The asset store and the read-ahead both read their
// files through these, so that what the read-ahead hands over is what the store would have read itself.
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

// Maps a show file name to a path under `dataDir`. Show file names are relative, written with '\'
// separators and exact case ("Data\GFX2D\titre.jpg"); the path has '/' separators and nothing else
// changed. False when the name could reach outside `dataDir` (absolute, a drive letter, a ".." component).
bool ResolveShowFile(const std::string& dataDir, const char* fileName, std::string* path);

// Reads a picture file and builds its full mip chain.
DecodedPicture DecodePicture(const std::string& path);
// Reads and checks a mesh file and packs its vertices in the layout the file supports.
ParsedMesh ParseMeshFile(const std::string& path);
