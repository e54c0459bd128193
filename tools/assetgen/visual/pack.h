// The asset pack in memory: what the generator makes before it is written out, kept in a
// form the preview renderer and the tests can look at.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "codecs.h"
#include "image.h"
#include "showmath.h"
#include "xmesh.h"

namespace assetgen {

// A file of the pack: its path relative to the data folder with '/' separators, exact case.
struct PackFile {
    std::string path;
    Bytes bytes;
};

struct NumberedKey {
    int number = 0;
    CameraKey key;
};

struct Pack {
    std::vector<PackFile> files;
    std::map<std::string, Image> pictures;  // by the show's name, e.g. "Data\EFFETS\bruit.png"
    std::map<std::string, Mesh> meshes;     // by file name, e.g. "tunel.x"
    std::vector<NumberedKey> cameraKeys;
    std::string error;  // first failure, empty while all is well

    bool Ok() const { return error.empty(); }
    void Fail(const std::string& e) {
        if (error.empty()) error = e;
    }
    // Encodes a picture by its extension (.jpg/.JPG: JPEG quality 90; .png: PNG; .tga:
    // TGA) and adds it under the show's name.
    void AddPicture(const std::string& showName, const Image& img, bool withAlpha);
    void AddMesh(const std::string& fileName, const Mesh& mesh);
    void AddText(const std::string& path, const std::string& text);
};

// The show's name for a file ("Data\EFFETS\x.png") as a relative path ("Data/EFFETS/x.png").
std::string ShowNameToPath(const std::string& showName);

// Builders of the parts of the pack.
void MakePictures(Pack& pack);
void MakeMeshes(Pack& pack);
void MakeCameraPath(Pack& pack);
// All of it, in a fixed order.
void MakePack(Pack& pack);

// Writes every file of a made pack under dataDir (see WriteVisualAssets).
bool WritePack(const Pack& pack, const std::string& dataDir, std::string& error,
               void (*progress)(const char* name) = nullptr);

// The camera keys as the text of "camera.txt".
std::string CameraFileText(const std::vector<NumberedKey>& keys);
// The key table the show would hold after reading those keys.
CameraTable CameraTableOf(const std::vector<NumberedKey>& keys);

}  // namespace assetgen
