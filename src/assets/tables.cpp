// The texture and mesh slot tables: loading pictures and meshes into slots, and the soundtrack file.
//
// Show file names are relative, written with '\' separators and exact case ("Data\GFX2D\titre.jpg").
// They are looked up under the data directory with '/' separators and nothing else changed; a name that
// could reach outside that directory (absolute, a drive letter, a ".." component) fails like a missing
// file. A file that cannot be loaded leaves its slot empty and is listed for the error log; material
// textures of a mesh that cannot be loaded leave their subset untextured and are not listed (they are
// said on stderr, once a name).
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets/asset_store.h"
#include "assets/decoded_files.h"
#include "assets/file_prefetch.h"
#include "platform/file/data_file.h"
#include "platform/image/image.h"
#include "platform/mesh/xmesh.h"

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

// The mesh in the vertex layout its file supports: position always, then a normal where the file has
// normals, a diffuse colour where it has colours, one texture coordinate pair where it has them.
gpu::MeshGeometry ToGeometry(const meshx::MeshData& data) {
  gpu::MeshGeometry g;
  g.fvf = gpu::FVF_XYZ | (data.hasNormals ? gpu::FVF_NORMAL : 0u) | (data.hasColors ? gpu::FVF_DIFFUSE : 0u) |
          (data.hasTexcoords ? gpu::FVF_TEX1 : 0u);
  const size_t stride = 12 + (data.hasNormals ? 12 : 0) + (data.hasColors ? 4 : 0) + (data.hasTexcoords ? 8 : 0);
  g.vertexCount = static_cast<uint32_t>(data.vertices.size());
  g.vertices.resize(stride * data.vertices.size());
  uint8_t* p = g.vertices.data();
  auto put = [&p](const void* src, size_t n) {
    std::memcpy(p, src, n);
    p += n;
  };
  for (const meshx::Vertex& v : data.vertices) {
    const float position[3] = {v.px, v.py, v.pz};
    put(position, sizeof position);
    if (data.hasNormals) {
      const float normal[3] = {v.nx, v.ny, v.nz};
      put(normal, sizeof normal);
    }
    if (data.hasColors) put(&v.color, sizeof v.color);
    if (data.hasTexcoords) {
      const float uv[2] = {v.u, v.v};
      put(uv, sizeof uv);
    }
  }
  g.indices = data.indices;
  g.subsets.reserve(data.subsets.size());
  for (const meshx::Subset& s : data.subsets) g.subsets.push_back({s.firstIndex, s.indexCount});
  return g;
}

// Every index names a vertex and every subset lies inside the index list.
bool GeometryIsConsistent(const meshx::MeshData& data) {
  const size_t vertexCount = data.vertices.size();
  if (vertexCount == 0 || vertexCount > UINT32_MAX || data.indices.size() % 3 != 0) return false;
  for (uint32_t i : data.indices)
    if (i >= vertexCount) return false;
  for (const meshx::Subset& s : data.subsets)
    if (s.firstIndex > data.indices.size() || s.indexCount > data.indices.size() - s.firstIndex) return false;
  return true;
}

}  // namespace

DecodedPicture DecodePicture(const std::string& path) {
  DecodedPicture picture;
  img::Image image;
  if (!img::LoadImageFile(path, image, picture.error)) return picture;
  picture.hasAlpha = image.hasAlpha;
  picture.chain = img::BuildMipChain(image);
  if (picture.chain.empty()) picture.error = "no mip chain";
  return picture;
}

ParsedMesh ParseMeshFile(const std::string& path) {
  ParsedMesh parsed;
  meshx::MeshData data;
  if (!meshx::LoadXFile(path, data, parsed.error)) {
    // error says why
  } else if (data.indices.empty()) {
    parsed.error = "no faces";
  } else if (!GeometryIsConsistent(data)) {
    parsed.error = "inconsistent geometry";
  } else {
    parsed.ok = true;
    parsed.geometry = ToGeometry(data);
    parsed.materialTextures.reserve(data.materials.size());
    for (const meshx::Material& m : data.materials) parsed.materialTextures.push_back(m.textureFile);
  }
  return parsed;
}

bool ResolveShowFile(const std::string& dataDir, const char* fileName, std::string* path) {
  if (!fileName || !path || fileName[0] == '\0') return false;
  std::string name(fileName);
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name[0] == '/') return false;                                                     // absolute
  if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') return false;  // C:
  for (size_t start = 0; start <= name.size();) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return false;  // could climb out of the data directory
    start = end + 1;
  }
  std::string dir = dataDir.empty() ? std::string(".") : dataDir;
  if (dir.back() != '/') dir += '/';
  *path = dir + name;
  return true;
}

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

void AssetStore::LoadTexture(const char* fileName, int slot) {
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
    } else if (CreateTexture(device_, ReadPicture(texturePath), &target.subsetTextures[i], &textureError)) {
      continue;
    }
    target.subsetTextures[i].reset();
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
  for (auto& slot : meshTable_) {
    slot.subsetTextures.clear();
    slot.mesh.reset();
    slot.subsetCount = 0;
  }
  for (auto& t : textureTable_) t.reset();
}
