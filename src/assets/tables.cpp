// The texture and mesh slot tables: loading pictures and meshes into slots, and the soundtrack file.
//
// Show file names are looked up under the data directory (ResolveShowFile, assets/decoded_files.h); a
// name that could reach outside that directory fails like a missing file. A file that cannot be loaded
// leaves its slot empty and is listed for the error log; material textures of a mesh that cannot be
// loaded leave their subset untextured and are not listed (they are said on stderr, once a name). A
// material picture is read once, however many subsets and meshes name it.
#include <string>
#include <vector>

#include "assets/asset_store.h"
#include "assets/decoded_files.h"
#include "assets/file_prefetch.h"
#include "platform/file/data_file.h"
#include "platform/image/image.h"

namespace {

// Decoded picture -> texture. False with a reason in `error`.
bool CreateTexture(gpu::Device& device, DecodedPicture picture, std::unique_ptr<gpu::Texture>* out,
                   std::string* error) {
  if (picture.chain.empty()) {
    *error = picture.error;
    return false;
  }
  std::vector<const uint8_t*> levels;
  levels.reserve(picture.chain.size());
  for (const img::Image& level : picture.chain) levels.push_back(level.rgba.data());
  std::unique_ptr<gpu::Texture> texture;
  const gpu::HRESULT hr =
      device.CreateTextureFromPixels(levels, static_cast<uint32_t>(picture.chain[0].width),
                                     static_cast<uint32_t>(picture.chain[0].height), picture.hasAlpha, &texture);
  if (hr < 0 || !texture) {
    *error = "the device refused the texture";
    return false;
  }
  *out = std::move(texture);
  return true;
}

}  // namespace

AssetStore::AssetStore(gpu::Device& device, std::string dataDir, std::vector<std::string> dataDirsSearched)
    : device_(device), dataDir_(std::move(dataDir)), dataDirsSearched_(std::move(dataDirsSearched)) {
  textTable_.fill("");
}

AssetStore::~AssetStore() = default;

bool AssetStore::ResolveDataPath(const char* fileName, std::string* path) const {
  return ResolveShowFile(dataDir_, fileName, path);
}

void AssetStore::UsePrefetch(std::shared_ptr<FilePrefetch> prefetch) { prefetch_ = std::move(prefetch); }

DecodedPicture AssetStore::ReadPicture(const std::string& path) {
  DecodedPicture picture;
  if (prefetch_ && prefetch_->TakePicture(path, &picture)) return picture;
  return DecodePicture(path);
}

ParsedMesh AssetStore::ReadMesh(const std::string& path) {
  ParsedMesh mesh;
  if (prefetch_ && prefetch_->TakeMesh(path, &mesh)) return mesh;
  return ParseMeshFile(path);
}

std::shared_ptr<gpu::Texture> AssetStore::MaterialTexture(const std::string& path, std::string* error) {
  auto [it, first] = materialPictures_.try_emplace(path);
  MaterialPicture& picture = it->second;
  if (first) {
    std::unique_ptr<gpu::Texture> texture;
    if (CreateTexture(device_, ReadPicture(path), &texture, &picture.error)) picture.texture = std::move(texture);
  }
  if (!picture.texture) *error = picture.error;
  return picture.texture;
}

void AssetStore::LoadTexture(int slot, const char* fileName) {
  ++filesTried_;
  if (slot < 0 || slot >= kTextureSlots) {
    RecordMissingFile(fileName);
    return;
  }
  textureTable_[slot].reset();
  std::string path, error;
  if (!ResolveDataPath(fileName, &path)) {
    error = "name outside the data directory";
  } else if (CreateTexture(device_, ReadPicture(path), &textureTable_[slot], &error)) {
    return;
  }
  ReportLoadProblem(std::string("texture ") + (fileName ? fileName : "(null)") + ": " + error);
  RecordMissingFile(fileName);
}

void AssetStore::LoadMesh(int slot, const char* fileName) {
  ++filesTried_;
  if (slot < 0 || slot >= kMeshSlots) {
    RecordMissingFile(fileName);
    return;
  }
  MeshSlot& target = meshTable_[slot];
  target = MeshSlot{};

  std::string path, error;
  ParsedMesh parsed;
  std::unique_ptr<gpu::Mesh> mesh;
  if (!ResolveDataPath(fileName, &path)) {
    error = "name outside the data directory";
  } else {
    parsed = ReadMesh(path);
    if (!parsed.ok) {
      error = parsed.error;
    } else if (device_.CreateMesh(parsed.geometry, &mesh) < 0 || !mesh) {
      error = "the device refused the mesh";
    }
  }
  if (!mesh) {
    ReportLoadProblem(std::string("mesh ") + (fileName ? fileName : "(null)") + ": " + error);
    RecordMissingFile(fileName);
    return;
  }

  // One subset per material, in file order; each takes the texture its material names, if it loads.
  target.mesh = std::move(mesh);
  target.subsetCount = static_cast<uint32_t>(parsed.materialTextures.size());
  target.subsetTextures.resize(parsed.materialTextures.size());
  for (size_t i = 0; i < parsed.materialTextures.size(); ++i) {
    const std::string& textureName = parsed.materialTextures[i];
    if (textureName.empty()) continue;
    std::string texturePath, textureError;
    if (!ResolveDataPath(textureName.c_str(), &texturePath)) {
      textureError = "name outside the data directory";
    } else if ((target.subsetTextures[i] = MaterialTexture(texturePath, &textureError))) {
      continue;
    }
    // Not in the error log (the show's own list leaves material pictures out), but said once a name.
    if (materialProblems_.insert(textureName).second)
      ReportLoadProblem("picture " + textureName + " of mesh " + fileName + ": " + textureError +
                        "; drawn without it");
  }
}

std::vector<uint8_t> AssetStore::ReadSoundtrack(const char* fileName, std::string* problem) const {
  std::string fullPath, readError;
  std::vector<uint8_t> soundtrackBuffer;
  if (ResolveDataPath(fileName, &fullPath)) datafile::ReadDataFile(fullPath, &soundtrackBuffer, &readError);
  if (soundtrackBuffer.empty() && problem != nullptr)
    *problem = fullPath.empty() ? "name outside the data directory" : readError.empty() ? "empty file" : readError;
  return soundtrackBuffer;
}

void AssetStore::SetText(int index, const char* text) {
  if (index >= 0 && index < kTextSlots) textTable_[static_cast<size_t>(index)] = text ? text : "";
}

gpu::Texture* AssetStore::Texture(int slot) const {
  return (slot >= 0 && slot < kTextureSlots) ? textureTable_[static_cast<size_t>(slot)].get() : nullptr;
}

const MeshSlot* AssetStore::Mesh(int slot) const {
  return (slot >= 0 && slot < kMeshSlots) ? &meshTable_[static_cast<size_t>(slot)] : nullptr;
}

uint32_t AssetStore::SubsetCount(int meshSlot) const {
  const MeshSlot* slot = Mesh(meshSlot);
  return slot ? slot->subsetCount : 0;
}

const char* AssetStore::Text(int index) const {
  return (index >= 0 && index < kTextSlots) ? textTable_[static_cast<size_t>(index)] : "";
}

std::unique_ptr<gpu::Texture> AssetStore::PutTexture(int slot, std::unique_ptr<gpu::Texture> texture) {
  if (slot < 0 || slot >= kTextureSlots) return texture;
  std::swap(textureTable_[static_cast<size_t>(slot)], texture);
  return texture;
}

MeshSlot AssetStore::PutMesh(int slot, MeshSlot mesh) {
  if (slot < 0 || slot >= kMeshSlots) return mesh;
  std::swap(meshTable_[static_cast<size_t>(slot)], mesh);
  return mesh;
}

void AssetStore::Release() {
  materialPictures_.clear();
  for (auto& slot : meshTable_) {
    slot.subsetTextures.clear();
    slot.mesh.reset();
    slot.subsetCount = 0;
  }
  for (auto& t : textureTable_) t.reset();
}
