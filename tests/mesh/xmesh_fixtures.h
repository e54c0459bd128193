// Shared helpers and fixture text for the .x reader tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mesh/xmesh.h"

namespace xmesh_test {

using Point = std::array<float, 3>;
using Triangle = std::array<Point, 3>;  // corners in index order

// Parses from a heap copy of exactly text.size() bytes, so that the address sanitizer sees
// any read past the end of the input.
inline bool Parse(std::string_view text, meshx::MeshData& out, std::string& error) {
  // The vector's heap block ends right after the last byte, whereas a view of a literal is
  // followed by a terminating zero that would hide an overrun.
  std::vector<char> bytes(text.begin(), text.end());
  // An empty vector's data() may or may not be null, so empty input is passed as an explicit null
  // pointer with size 0, the same on every standard library.
  return meshx::ParseX(bytes.empty() ? nullptr : bytes.data(), bytes.size(), out, error);
}

inline Point PositionOf(const meshx::Vertex& v) { return {v.px, v.py, v.pz}; }

// Lookups go through at(), so a bad subset, index or vertex number throws and fails the test
// instead of reading out of bounds.
inline std::vector<Triangle> SubsetTriangles(const meshx::MeshData& m, size_t subset) {
  std::vector<Triangle> tris;
  const meshx::Subset& s = m.subsets.at(subset);
  // Only whole triples are taken: with indexCount 7, i runs over 0 and 3, and the seventh index is
  // dropped. ExpectWellFormed is what rejects such a count.
  for (uint32_t i = 0; i + 2 < s.indexCount; i += 3) {
    Triangle t;
    for (int k = 0; k < 3; ++k)
      t[k] = PositionOf(m.vertices.at(m.indices.at(s.firstIndex + i + k)));
    tris.push_back(t);
  }
  return tris;
}

inline bool Near(const Point& a, const Point& b, float tol) {
  for (int i = 0; i < 3; ++i) {
    // Written as a negated <= so that a NaN coordinate, for which every comparison is false,
    // counts as a mismatch.
    if (!(std::fabs(a[i] - b[i]) <= tol)) return false;
  }
  return true;
}

// Same corners in the same cyclic order (so the same winding), starting anywhere.
inline bool SameTriangle(const Triangle& a, const Triangle& b, float tol) {
  // Tries the three rotations of b. For a = ABC and b = CAB, r = 1 pairs A, B, C with b[1], b[2],
  // b[0] and matches; the reversed ACB matches at no r as long as the corners are distinct.
  for (int r = 0; r < 3; ++r) {
    if (Near(a[0], b[r], tol) && Near(a[1], b[(r + 1) % 3], tol) &&
        Near(a[2], b[(r + 2) % 3], tol)) {
      return true;
    }
  }
  return false;
}

inline std::string ToString(const Triangle& t) {
  std::string s = "(";
  for (int k = 0; k < 3; ++k) {
    s += "[" + std::to_string(t[k][0]) + " " + std::to_string(t[k][1]) + " " +
         std::to_string(t[k][2]) + "]";
  }
  return s + ")";
}

// Multiset equality of triangles, with tolerance; explains the first difference.
inline ::testing::AssertionResult SameTriangles(const std::vector<Triangle>& got,
                                                const std::vector<Triangle>& want,
                                                float tol = 1e-4f) {
  // With equal sizes, giving each triangle in got its own partner in want also proves that none in
  // want is left over, so one pass over got is enough.
  if (got.size() != want.size()) {
    return ::testing::AssertionFailure() << got.size() << " triangles, expected " << want.size();
  }
  // Marks expected triangles already paired, so duplicates have to occur equally often: got {T, T}
  // against want {T, U} fails on the second T.
  std::vector<bool> used(want.size(), false);
  for (const Triangle& g : got) {
    bool found = false;
    for (size_t j = 0; j < want.size() && !found; ++j) {
      if (!used[j] && SameTriangle(g, want[j], tol)) used[j] = found = true;
    }
    if (!found) return ::testing::AssertionFailure() << "unexpected triangle " << ToString(g);
  }
  return ::testing::AssertionSuccess();
}

// The invariants every successful result keeps, whatever the input.
inline void ExpectWellFormed(const meshx::MeshData& m) {
  // A failing ASSERT returns from this helper only; the calling test carries on unless it checks
  // for the fatal failure itself.
  ASSERT_EQ(m.subsets.size(), m.materials.size());
  ASSERT_EQ(m.indices.size() % 3, 0u);
  ASSERT_FALSE(m.indices.empty());
  // Subsets must tile the index list in order without gaps or overlap: counts 6 and 9 need
  // firstIndex 0 and 6, and 15 indices in total. The sum is 64 bits wide so that large counts
  // cannot wrap it.
  uint64_t next = 0;
  for (const meshx::Subset& s : m.subsets) {
    ASSERT_EQ(s.firstIndex, next);
    ASSERT_EQ(s.indexCount % 3, 0u);
    next += s.indexCount;
  }
  // Catches indices after the last subset, which no material would cover.
  ASSERT_EQ(next, m.indices.size());
  for (uint32_t i : m.indices) ASSERT_LT(i, m.vertices.size());
}

// A file that uses every construct the reader knows, and some it skips.
inline constexpr std::string_view kRichFile = R"(xof 0302txt 0032
// exported by hand
template Vector {
 <3D82AB5E-62DA-11cf-AB39-0020AF71E433>
 FLOAT x;
 FLOAT y;
 FLOAT z;
}
template Mesh {
 <3D82AB44-62DA-11cf-AB39-0020AF71E433>
 DWORD nVertices;
 array Vector vertices[nVertices];
 DWORD nFaces;
 array MeshFace faces[nFaces];
 [...]
}
Header { 1; 0; 1; }
# a shared material
Material Brass {
 0.8;0.6;0.2;1.0;;
 12.0;
 1.0;1.0;1.0;;
 0.0;0.0;0.0;;
 TextureFilename { "Data\GFX\brass.jpg"; }
}
Frame Root {
 FrameTransformMatrix {
  1.0,0.0,0.0,0.0,
  0.0,1.0,0.0,0.0,
  0.0,0.0,1.0,0.0,
  0.0,0.0,5.0,1.0;;
 }
 Frame Body {
  FrameTransformMatrix {
   2.0,0.0,0.0,0.0,
   0.0,2.0,0.0,0.0,
   0.0,0.0,2.0,0.0,
   1.0,0.0,0.0,1.0;;
  }
  Mesh Box {
   5;
   0.0;0.0;0.0;,
   1.0;0.0;0.0;,
   1.0;1.0;0.0;,
   0.0;1.0;0.0;,
   0.5;0.5;1.0;;
   3;
   4;0,1,2,3;,
   3;0,1,4;,
   3;1,2,4;;
   MeshNormals {
    3;
    0.0;0.0;-1.0;,
    0.0;-1.0;0.0;,
    1.0;0.0;0.0;;
    3;
    4;0,0,0,0;,
    3;1,1,1;,
    3;2,2,2;;
   }
   MeshTextureCoords {
    5;
    0.0;0.0;,
    1.0;0.0;,
    1.0;1.0;,
    0.0;1.0;,
    0.5;0.5;;
   }
   MeshVertexColors {
    2;
    0;1.0;0.0;0.0;1.0;;,
    4;0.0;0.0;1.0;1.0;;;
   }
   VertexDuplicationIndices {
    5;
    5;
    0,1,2,3,4;
   }
   MeshMaterialList {
    2;
    3;
    0,1,1;;
    { Brass }
    Material Paint {
     0.1;0.2;0.9;1.0;;
     4.0;
     0.5;0.5;0.5;;
     0.0;0.0;0.1;;
    }
   }
  }
 }
}
AnimationSet Idle {
 Animation {
  { Body }
  AnimationKey { 0; 1; 0; 4; 1.0; 0.0; 0.0; 0.0;;; }
 }
}
)";

}  // namespace xmesh_test
