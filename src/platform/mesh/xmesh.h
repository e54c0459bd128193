// Reader for DirectX .x mesh files in the text format.
//
// What it reads
//   - Header "xof 03xxtxt 0032" or "... 0064". Binary ("bin ") and compressed ("tzip",
//     "bzip") files are refused with an error that says so.
//   - Templates, "//" and "#" comments and data objects it does not know are skipped.
//   - Frame (nested, with FrameTransformMatrix), Mesh, MeshNormals, MeshTextureCoords,
//     MeshVertexColors, MeshMaterialList, Material and TextureFilename. Named Materials
//     declared before a MeshMaterialList can be referenced from it as `{ Name }`; other
//     references (a `{ Name }` inside a Frame, instancing a Mesh) are skipped.
//
// What comes back: one mesh for the whole file
//   - Every Mesh of the file, in file order, is placed by the FrameTransformMatrix of each
//     enclosing Frame, innermost first: p' = p * M_inner * ... * M_outer (row vectors, the
//     translation in the fourth row). Normals go through the inverse transpose of each 3x3
//     part and are renormalised.
//   - Materials in file order: each Mesh appends the materials of its MeshMaterialList, or
//     one default material (white diffuse, no texture) when it has none. Subset i holds
//     exactly the faces of material i, possibly none.
//   - Polygons are fanned: corners (0,1,2), (0,2,3), ... Coordinates, winding and texture v
//     stay as the file has them (left-handed; nothing is mirrored or flipped).
//   - A file position is one vertex unless MeshNormals gives it different normals on
//     different corners; each further normal makes a further vertex.
//   - Attributes a Mesh lacks while another Mesh has them are filled with defaults: normal
//     (0,0,0), texture coordinate (0,0), colour 0xFFFFFFFF.
//
// What it refuses: counts the remaining text could not hold, indices out of range, names
// longer than kMaxNameLength, strings longer than kMaxStringLength, objects nested deeper
// than kMaxDepth, more than kMaxMaterials materials, a file with no faces at all.
// MeshMaterialList details: one face index stands for every face, otherwise there is one
// per face; materials a list declares but does not give are white; a list may not give more
// than it declares; a `{ Name }` reference takes the latest Material of that name declared
// before it. Faces with fewer than 3 corners give no triangle but keep their material slot.
// No input makes it read or write out of bounds, allocate beyond a size proportional to
// the input, or recurse past kMaxDepth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file/data_file.h"

namespace meshx {

inline constexpr size_t kMaxFileBytes = datafile::kMaxFileBytes;  // LoadXFile refuses larger files
inline constexpr int kMaxDepth = 64;                           // nesting of { } in the file
inline constexpr size_t kMaxNameLength = 1024;                 // names and numbers
inline constexpr size_t kMaxStringLength = 4096;               // quoted strings (file names)
inline constexpr uint32_t kMaxMaterials = 65536;               // materials (= subsets) per file

struct Vertex {
  float px, py, pz;
  float nx, ny, nz;
  float u, v;
  uint32_t color;  // ARGB, 0xFFFFFFFF when the file gives none
};

struct Material {
  float diffuse[4];  // RGBA
  float power;
  float specular[3];
  float emissive[3];
  std::string textureFile;  // exactly as written in the file; empty when none
};

// A contiguous run of MeshData::indices (a triangle list).
struct Subset {
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
};

struct MeshData {
  std::vector<Vertex> vertices;
  std::vector<uint32_t> indices;  // triangle list, sorted by subset
  std::vector<Subset> subsets;    // subsets.size() == materials.size()
  std::vector<Material> materials;
  bool hasNormals = false, hasTexcoords = false, hasColors = false;
};

// Parses a whole text .x file held in memory. On failure `out` is left empty and `error`
// says what was wrong and on which line.
bool ParseX(const char* data, size_t size, MeshData& out, std::string& error);

// Reads the file (a regular file of at most kMaxFileBytes, see platform/file) and parses it with
// ParseX.
bool LoadXFile(const std::string& path, MeshData& out, std::string& error);

}  // namespace meshx
