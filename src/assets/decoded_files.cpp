// Reading the show's files away from the device: a show file name mapped into the data directory, a
// picture decoded with its mip chain, a mesh file read, checked and packed. No tables and no device: the
// asset store and the read-ahead both call these, each from its own thread.
#include "assets/decoded_files.h"

#include <cctype>
#include <cstdint>
#include <cstring>

#include "platform/mesh/xmesh.h"

namespace {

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
