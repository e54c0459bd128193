// Our reader against Assimp on the same generated files. Assimp's X importer converts to
// right-handed axes (mirrors z, flips v, reverses the winding); aiProcess_ConvertToLeftHanded
// undoes all three, aiProcess_Triangulate fans convex quads as (0,1,2),(0,2,3), and
// aiProcess_PreTransformVertices applies the frames (normals by the inverse transpose). So
// per material the triangles must agree corner by corner: position, winding, normal,
// texture coordinate and colour.
//
// Fixture rules that keep the comparison fair:
//  - Every number has a decimal point: Assimp's X parser misreads some integer-only lists.
//  - Materials are inline: Assimp maps `{ Name }` references to the wrong material.
//  - Polygons are triangles and convex quads: for larger polygons Assimp clips ears instead
//    of fanning, which covers the same area with different triangles.
//  - With more than one Mesh, every Mesh sits in a Frame: when a file also has a Mesh outside
//    any Frame, Assimp 5.2 keeps only such Meshes and drops every framed one. (A Mesh after
//    the Frames is covered by our own frame tests.)
//  - Every material has a distinct diffuse colour and at least one face; materials are matched
//    by that colour, since Assimp drops unused materials and orders the rest its own way.
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "xmesh_fixtures.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// --- Fixture generation -----------------------------------------------------------------

std::string Num(float f) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6f", f);
  return buf;
}

struct Mat4 {
  float m[16];
};

Mat4 Identity() { return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}; }

Mat4 Mul(const Mat4& a, const Mat4& b) {  // a then b, row vectors
  Mat4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[i * 4 + j] += a.m[i * 4 + k] * b.m[k * 4 + j];
  return r;
}

Mat4 Translate(float x, float y, float z) {
  Mat4 r = Identity();
  r.m[12] = x;
  r.m[13] = y;
  r.m[14] = z;
  return r;
}

Mat4 Scale(float x, float y, float z) {
  Mat4 r = Identity();
  r.m[0] = x;
  r.m[5] = y;
  r.m[10] = z;
  return r;
}

Mat4 RotateY(float a) {
  Mat4 r = Identity();
  r.m[0] = std::cos(a);
  r.m[2] = -std::sin(a);
  r.m[8] = std::sin(a);
  r.m[10] = std::cos(a);
  return r;
}

Mat4 RotateX(float a) {
  Mat4 r = Identity();
  r.m[5] = std::cos(a);
  r.m[6] = std::sin(a);
  r.m[9] = -std::sin(a);
  r.m[10] = std::cos(a);
  return r;
}

std::string MatrixObject(const Mat4& m) {
  std::string s = "FrameTransformMatrix {\n";
  for (int i = 0; i < 16; ++i) s += Num(m.m[i]) + (i == 15 ? ";;\n" : ",");
  return s + "}\n";
}

// A band of quads around the y axis (optionally split into triangles), with a material
// pattern over the faces, flat or smooth normals, texture coordinates and vertex colours.
struct BandShape {
  int segments = 6;
  int rows = 2;
  float radius = 1.0f;
  bool splitQuads = false;
  bool flatNormals = false;
  bool colours = false;
  int materials = 2;
  float materialHue = 0.0f;  // makes each band's diffuse colours distinct
};

std::string BandMesh(const BandShape& b) {
  const int ringVerts = b.segments + 1;  // the seam is duplicated so u can reach 1
  const int vertexCount = ringVerts * (b.rows + 1);
  auto vid = [&](int row, int seg) { return row * ringVerts + seg; };
  std::string s = "Mesh {\n" + std::to_string(vertexCount) + ";\n";
  for (int r = 0; r <= b.rows; ++r) {
    for (int i = 0; i < ringVerts; ++i) {
      const float a = 2 * kPi * float(i) / float(b.segments);
      s += Num(b.radius * std::cos(a)) + ";" + Num(0.5f * float(r)) + ";" +
           Num(b.radius * std::sin(a)) + ";" + (vid(r, i) + 1 == vertexCount ? ";\n" : ",\n");
    }
  }
  struct Face {
    std::vector<int> v;
    int row, seg;
  };
  std::vector<Face> faces;
  for (int r = 0; r < b.rows; ++r) {
    for (int i = 0; i < b.segments; ++i) {
      const int a = vid(r, i), c = vid(r, i + 1), d = vid(r + 1, i + 1), e = vid(r + 1, i);
      if (b.splitQuads) {
        faces.push_back({{a, c, d}, r, i});
        faces.push_back({{a, d, e}, r, i});
      } else {
        faces.push_back({{a, c, d, e}, r, i});
      }
    }
  }
  s += std::to_string(faces.size()) + ";\n";
  for (size_t f = 0; f < faces.size(); ++f) {
    s += std::to_string(faces[f].v.size()) + ";";
    for (size_t k = 0; k < faces[f].v.size(); ++k) {
      s += std::to_string(faces[f].v[k]) + (k + 1 < faces[f].v.size() ? "," : "");
    }
    s += f + 1 < faces.size() ? ";,\n" : ";;\n";
  }

  s += "MeshNormals {\n";
  if (b.flatNormals) {
    // One normal per face, pointing out through the face's middle.
    s += std::to_string(faces.size()) + ";\n";
    for (size_t f = 0; f < faces.size(); ++f) {
      const float a = 2 * kPi * (float(faces[f].seg) + 0.5f) / float(b.segments);
      s += Num(std::cos(a)) + ";0.000000;" + Num(std::sin(a)) +
           (f + 1 < faces.size() ? ";,\n" : ";;\n");
    }
    s += std::to_string(faces.size()) + ";\n";
    for (size_t f = 0; f < faces.size(); ++f) {
      s += std::to_string(faces[f].v.size()) + ";";
      for (size_t k = 0; k < faces[f].v.size(); ++k) {
        s += std::to_string(f) + (k + 1 < faces[f].v.size() ? "," : "");
      }
      s += f + 1 < faces.size() ? ";,\n" : ";;\n";
    }
  } else {
    // One normal per vertex: radial.
    s += std::to_string(vertexCount) + ";\n";
    for (int r = 0; r <= b.rows; ++r) {
      for (int i = 0; i < ringVerts; ++i) {
        const float a = 2 * kPi * float(i) / float(b.segments);
        s += Num(std::cos(a)) + ";0.000000;" + Num(std::sin(a)) +
             (vid(r, i) + 1 == vertexCount ? ";;\n" : ";,\n");
      }
    }
    s += std::to_string(faces.size()) + ";\n";
    for (size_t f = 0; f < faces.size(); ++f) {
      s += std::to_string(faces[f].v.size()) + ";";
      for (size_t k = 0; k < faces[f].v.size(); ++k) {
        s += std::to_string(faces[f].v[k]) + (k + 1 < faces[f].v.size() ? "," : "");
      }
      s += f + 1 < faces.size() ? ";,\n" : ";;\n";
    }
  }
  s += "}\n";

  s += "MeshTextureCoords {\n" + std::to_string(vertexCount) + ";\n";
  for (int r = 0; r <= b.rows; ++r) {
    for (int i = 0; i < ringVerts; ++i) {
      s += Num(float(i) / float(b.segments)) + ";" + Num(0.25f * float(r)) +
           (vid(r, i) + 1 == vertexCount ? ";;\n" : ";,\n");
    }
  }
  s += "}\n";

  if (b.colours) {
    s += "MeshVertexColors {\n" + std::to_string(vertexCount) + ";\n";
    for (int v = 0; v < vertexCount; ++v) {
      s += std::to_string(v) + ";" + Num(float(v % 5) / 4.0f) + ";" + Num(float(v % 3) / 2.0f) +
           ";" + Num(float(v % 2)) + ";1.000000;;" + (v + 1 == vertexCount ? ";\n" : ",\n");
    }
    s += "}\n";
  }

  s += "MeshMaterialList {\n" + std::to_string(b.materials) + ";\n" + std::to_string(faces.size()) +
       ";\n";
  for (size_t f = 0; f < faces.size(); ++f) {
    const int m = (faces[f].row + faces[f].seg) % b.materials;
    s += std::to_string(m) + (f + 1 < faces.size() ? ",\n" : ";;\n");
  }
  for (int m = 0; m < b.materials; ++m) {
    s += "Material {\n" + Num(0.1f + 0.2f * float(m)) + ";" + Num(b.materialHue) + ";" +
         Num(0.9f - 0.1f * float(m)) + ";1.000000;;\n" + Num(4.0f + float(m)) +
         ";\n0.500000;0.500000;0.500000;;\n0.000000;0.000000;0.000000;;\n";
    if (m == 0) s += "TextureFilename {\n\"Data\\\\band.png\";\n}\n";
    s += "}\n";
  }
  s += "}\n}\n";
  return s;
}

struct OracleCase {
  const char* name;
  std::string text;
};

void PrintTo(const OracleCase& c, std::ostream* os) { *os << c.name; }

std::vector<OracleCase> OracleCases() {
  const std::string header = "xof 0302txt 0032\n";
  BandShape quads;
  BandShape flat;
  flat.flatNormals = true;
  flat.splitQuads = true;
  flat.colours = true;
  flat.materials = 3;
  flat.materialHue = 0.5f;
  BandShape wide;
  wide.segments = 8;
  wide.rows = 3;
  wide.radius = 2.0f;
  wide.materialHue = 0.25f;
  wide.materials = 3;
  wide.colours = true;

  return {
      {"QuadBandSmoothNormals", header + BandMesh(quads)},
      {"SplitBandFlatNormalsAndColours", header + BandMesh(flat)},
      {"NestedFramesTwoMeshes",
       header + "Frame Outer {\n" + MatrixObject(Mul(RotateY(0.5f), Translate(1.0f, 2.0f, 3.0f))) +
           BandMesh(quads) + "Frame Inner {\n" +
           MatrixObject(Mul(Scale(1.0f, 2.0f, 0.5f), RotateX(0.7f))) + BandMesh(flat) +
           "}\n}\nFrame Other {\n" + BandMesh(wide) + "}\n"},
      {"DeepFramesNonUniformScale",
       header + "Frame A {\n" + MatrixObject(Translate(0.0f, -1.0f, 4.0f)) + "Frame B {\n" +
           MatrixObject(RotateX(-1.1f)) + "Frame C {\n" + MatrixObject(Scale(3.0f, 0.5f, 1.5f)) +
           BandMesh(wide) + "}\n}\n}\n"},
  };
}

// --- Comparison ---------------------------------------------------------------------------

struct Corner {
  float p[3];
  float n[3];
  float uv[2];
  uint32_t color;
};
using Tri = std::array<Corner, 3>;

struct Group {
  float diffuse[3];
  std::vector<Tri> tris;
};

bool CloseTo(const float* a, const float* b, int n, float tol) {
  for (int i = 0; i < n; ++i) {
    if (!(std::fabs(a[i] - b[i]) <= tol)) return false;
  }
  return true;
}

bool SameColor(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int x = int((a >> shift) & 0xFF), y = int((b >> shift) & 0xFF);
    if (std::abs(x - y) > 1) return false;
  }
  return true;
}

bool SameCorner(const Corner& a, const Corner& b, bool normals, bool colors) {
  return CloseTo(a.p, b.p, 3, 1e-4f) && (!normals || CloseTo(a.n, b.n, 3, 1e-4f)) &&
         CloseTo(a.uv, b.uv, 2, 1e-5f) && (!colors || SameColor(a.color, b.color));
}

bool SameTri(const Tri& a, const Tri& b, bool normals, bool colors) {
  for (int r = 0; r < 3; ++r) {
    if (SameCorner(a[0], b[r], normals, colors) &&
        SameCorner(a[1], b[(r + 1) % 3], normals, colors) &&
        SameCorner(a[2], b[(r + 2) % 3], normals, colors)) {
      return true;
    }
  }
  return false;
}

uint8_t ToByte(float c) {
  if (!(c > 0.0f)) return 0;
  if (c >= 1.0f) return 255;
  return uint8_t(c * 255.0f + 0.5f);
}

std::vector<Group> OursByMaterial(const meshx::MeshData& m) {
  std::vector<Group> groups;
  for (size_t s = 0; s < m.subsets.size(); ++s) {
    Group g;
    for (int i = 0; i < 3; ++i) g.diffuse[i] = m.materials[s].diffuse[i];
    const meshx::Subset& sub = m.subsets[s];
    for (uint32_t i = 0; i < sub.indexCount; i += 3) {
      Tri t;
      for (int k = 0; k < 3; ++k) {
        const meshx::Vertex& v = m.vertices[m.indices[sub.firstIndex + i + k]];
        t[k] = Corner{{v.px, v.py, v.pz}, {v.nx, v.ny, v.nz}, {v.u, v.v}, v.color};
      }
      g.tris.push_back(t);
    }
    groups.push_back(std::move(g));
  }
  return groups;
}

std::vector<Group> AssimpByMaterial(const aiScene& scene) {
  std::vector<Group> groups(scene.mNumMaterials);
  for (unsigned i = 0; i < scene.mNumMaterials; ++i) {
    aiColor4D d(0, 0, 0, 0);
    scene.mMaterials[i]->Get(AI_MATKEY_COLOR_DIFFUSE, d);
    groups[i].diffuse[0] = d.r;
    groups[i].diffuse[1] = d.g;
    groups[i].diffuse[2] = d.b;
  }
  for (unsigned mi = 0; mi < scene.mNumMeshes; ++mi) {
    const aiMesh& mesh = *scene.mMeshes[mi];
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
      const aiFace& face = mesh.mFaces[f];
      if (face.mNumIndices != 3) continue;  // points and lines
      Tri t;
      for (int k = 0; k < 3; ++k) {
        const unsigned j = face.mIndices[k];
        Corner& c = t[k];
        c = Corner{{mesh.mVertices[j].x, mesh.mVertices[j].y, mesh.mVertices[j].z},
                   {0, 0, 0},
                   {0, 0},
                   0xFFFFFFFFu};
        if (mesh.mNormals) {
          c.n[0] = mesh.mNormals[j].x;
          c.n[1] = mesh.mNormals[j].y;
          c.n[2] = mesh.mNormals[j].z;
        }
        if (mesh.mTextureCoords[0]) {
          c.uv[0] = mesh.mTextureCoords[0][j].x;
          c.uv[1] = mesh.mTextureCoords[0][j].y;
        }
        if (mesh.mColors[0]) {
          const aiColor4D& col = mesh.mColors[0][j];
          c.color = uint32_t(ToByte(col.a)) << 24 | uint32_t(ToByte(col.r)) << 16 |
                    uint32_t(ToByte(col.g)) << 8 | uint32_t(ToByte(col.b));
        }
      }
      groups.at(mesh.mMaterialIndex).tris.push_back(t);
    }
  }
  return groups;
}

class XMeshOracle : public ::testing::TestWithParam<OracleCase> {};

TEST_P(XMeshOracle, AgreesWithAssimpPerMaterial) {
  const OracleCase& c = GetParam();
  const std::string path = ::testing::TempDir() + "xmesh_oracle_" + c.name + ".x";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(c.text.data(), 1, c.text.size(), f);
    std::fclose(f);
  }

  meshx::MeshData ours;
  std::string error;
  ASSERT_TRUE(meshx::LoadXFile(path, ours, error)) << error;

  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(
      path, aiProcess_ConvertToLeftHanded | aiProcess_Triangulate | aiProcess_PreTransformVertices);
  ASSERT_NE(scene, nullptr) << importer.GetErrorString();
  std::remove(path.c_str());

  const std::vector<Group> mine = OursByMaterial(ours);
  const std::vector<Group> theirs = AssimpByMaterial(*scene);
  size_t total = 0;
  for (const Group& g : mine) {
    ASSERT_FALSE(g.tris.empty()) << "fixtures give every material a face";
    total += g.tris.size();
    // The Assimp material with the same diffuse colour; its triangles are the same multiset.
    const Group* match = nullptr;
    for (const Group& t : theirs) {
      if (CloseTo(g.diffuse, t.diffuse, 3, 1e-5f)) {
        ASSERT_EQ(match, nullptr) << "two Assimp materials share a colour";
        match = &t;
      }
    }
    ASSERT_NE(match, nullptr) << "no Assimp material with diffuse " << g.diffuse[0] << ","
                              << g.diffuse[1] << "," << g.diffuse[2];
    ASSERT_EQ(g.tris.size(), match->tris.size());
    std::vector<bool> used(match->tris.size(), false);
    for (const Tri& t : g.tris) {
      bool found = false;
      for (size_t j = 0; j < match->tris.size() && !found; ++j) {
        if (!used[j] && SameTri(t, match->tris[j], ours.hasNormals, ours.hasColors)) {
          used[j] = found = true;
        }
      }
      ASSERT_TRUE(found) << "triangle at (" << t[0].p[0] << "," << t[0].p[1] << "," << t[0].p[2]
                         << ") has no counterpart in Assimp's material";
    }
  }
  size_t theirTotal = 0;
  for (const Group& t : theirs) theirTotal += t.tris.size();
  EXPECT_EQ(total, theirTotal);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, XMeshOracle, ::testing::ValuesIn(OracleCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
