// What a well-formed file turns into: fans, frames, subsets, normals, references, colours.
// Expected values are worked out by hand from the file text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

#include "xmesh_fixtures.h"

namespace {

using meshx::MeshData;
using xmesh_test::Parse;
using xmesh_test::Point;
using xmesh_test::SameTriangles;
using xmesh_test::SubsetTriangles;
using xmesh_test::Triangle;

constexpr const char* kHeader = "xof 0302txt 0032\n";

MeshData MustParse(const std::string& text) {
  MeshData m;
  std::string error;
  EXPECT_TRUE(Parse(text, m, error)) << error;
  xmesh_test::ExpectWellFormed(m);
  return m;
}

// The vertex the triangle list uses at position `corner` of `indices`.
const meshx::Vertex& CornerVertex(const MeshData& m, size_t corner) {
  return m.vertices.at(m.indices.at(corner));
}

TEST(XMeshConventions, QuadIsFannedWithCoordinatesVAndWindingAsWritten) {
  const MeshData m = MustParse(std::string(kHeader) + R"(
Mesh Quad {
 4;
 0.0;0.0;1.5;,
 2.0;0.0;1.5;,
 2.0;1.0;-2.5;,
 0.0;1.0;-2.5;;
 1;
 4;0,1,2,3;;
 MeshTextureCoords { 4; 0.0;0.0;, 1.0;0.0;, 1.0;0.25;, 0.0;0.25;; }
})");
  ASSERT_EQ(m.indices.size(), 6u);
  // The fan (0,1,2),(0,2,3) in index order: same cyclic order means the same winding.
  const Point p0{0, 0, 1.5f}, p1{2, 0, 1.5f}, p2{2, 1, -2.5f}, p3{0, 1, -2.5f};
  const Point want[6] = {p0, p1, p2, p0, p2, p3};
  const float wantV[6] = {0.0f, 0.0f, 0.25f, 0.0f, 0.25f, 0.25f};
  for (size_t i = 0; i < 6; ++i) {
    const meshx::Vertex& v = CornerVertex(m, i);
    EXPECT_EQ(xmesh_test::PositionOf(v), want[i]) << "corner " << i;
    EXPECT_EQ(v.v, wantV[i]) << "corner " << i;
  }
  EXPECT_TRUE(m.hasTexcoords);
  EXPECT_FALSE(m.hasNormals);
  EXPECT_FALSE(m.hasColors);
  // No MeshMaterialList: one white, untextured material holding every face.
  ASSERT_EQ(m.materials.size(), 1u);
  EXPECT_EQ(m.materials[0].diffuse[0], 1.0f);
  EXPECT_EQ(m.materials[0].diffuse[3], 1.0f);
  EXPECT_TRUE(m.materials[0].textureFile.empty());
  EXPECT_EQ(m.subsets[0].indexCount, 6u);
  // Four positions, no normals: nothing needs to be duplicated.
  EXPECT_EQ(m.vertices.size(), 4u);
}

TEST(XMeshConventions, PolygonFanCoversEveryCorner) {
  const MeshData m = MustParse(std::string(kHeader) + R"(
Mesh { 5; 0;0;0;, 1;0;0;, 2;1;0;, 1;2;0;, 0;1;0;; 1; 5;0,1,2,3,4;; })");
  const Point p[5] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}};
  EXPECT_TRUE(SameTriangles(SubsetTriangles(m, 0),
                            {{p[0], p[1], p[2]}, {p[0], p[2], p[3]}, {p[0], p[3], p[4]}}));
}

// Frames: p' = p * M_inner * M_outer. Inner translate by (1,0,0) then outer rotate 90
// degrees about z (row vectors: (1,0,0) -> (0,1,0)), against the reverse order.
struct FrameCase {
  const char* name;
  const char* innerMatrix;
  const char* outerMatrix;
  Triangle want;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

constexpr const char* kTranslateX = "1,0,0,0, 0,1,0,0, 0,0,1,0, 1,0,0,1;;";
constexpr const char* kRotateZ90 = "0,1,0,0, -1,0,0,0, 0,0,1,0, 0,0,0,1;;";

class XMeshFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(XMeshFrames, NestedTransformsApplyInnermostFirst) {
  const FrameCase& c = GetParam();
  const std::string text = std::string(kHeader) + "Frame Outer {\n FrameTransformMatrix { " +
                           c.outerMatrix + " }\n Frame Inner {\n  FrameTransformMatrix { " +
                           c.innerMatrix +
                           " }\n  Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n }\n}\n"
                           // A Mesh after the Frames is not placed by them.
                           "Mesh { 3; 0;0;9;, 1;0;9;, 0;1;9;; 1; 3;0,1,2;; }\n";
  const MeshData m = MustParse(text);
  ASSERT_EQ(m.subsets.size(), 2u);
  EXPECT_TRUE(SameTriangles(SubsetTriangles(m, 0), {c.want}));
  EXPECT_TRUE(SameTriangles(SubsetTriangles(m, 1), {{{{0, 0, 9}, {1, 0, 9}, {0, 1, 9}}}}));
}

INSTANTIATE_TEST_SUITE_P(
    Order, XMeshFrames,
    ::testing::Values(
        // (0,0,0)->(1,0,0)->(0,1,0); (1,0,0)->(2,0,0)->(0,2,0); (0,1,0)->(1,1,0)->(-1,1,0)
        FrameCase{"InnerTranslateOuterRotate",
                  kTranslateX,
                  kRotateZ90,
                  {{{0, 1, 0}, {0, 2, 0}, {-1, 1, 0}}}},
        // (0,0,0)->(0,0,0)->(1,0,0); (1,0,0)->(0,1,0)->(1,1,0); (0,1,0)->(-1,0,0)->(0,0,0)
        FrameCase{"InnerRotateOuterTranslate",
                  kRotateZ90,
                  kTranslateX,
                  {{{1, 0, 0}, {1, 1, 0}, {0, 0, 0}}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XMeshConventions, NormalsFollowTheFrameAndStayPerpendicular) {
  // The plane x + y = 1 with its unit normal, stretched by 2 along x and turned 90 degrees
  // about z by the outer Frame. The normal must stay unit length and perpendicular to the
  // placed triangle's edges, and point to the same side as the placed geometry's normal.
  const MeshData m = MustParse(std::string(kHeader) + R"(
Frame Outer {
 FrameTransformMatrix { 0,1,0,0, -1,0,0,0, 0,0,1,0, 0,0,0,1;; }
 Frame Inner {
  FrameTransformMatrix { 2,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }
  Mesh {
   3; 1;0;0;, 0;1;0;, 1;0;1;;
   1; 3;0,1,2;;
   MeshNormals { 1; 0.70710678;0.70710678;0.0;; 1; 3;0,0,0;; }
  }
 }
})");
  ASSERT_TRUE(m.hasNormals);
  ASSERT_EQ(m.indices.size(), 3u);
  const meshx::Vertex& a = CornerVertex(m, 0);
  const meshx::Vertex& b = CornerVertex(m, 1);
  const meshx::Vertex& c = CornerVertex(m, 2);
  // Placed corners by hand: (x,y,z) -> (2x,y,z) -> (-y,2x,z).
  EXPECT_EQ(xmesh_test::PositionOf(a), (Point{0, 2, 0}));
  EXPECT_EQ(xmesh_test::PositionOf(b), (Point{-1, 0, 0}));
  EXPECT_EQ(xmesh_test::PositionOf(c), (Point{0, 2, 1}));
  for (const meshx::Vertex* v : {&a, &b, &c}) {
    const float len = std::sqrt(v->nx * v->nx + v->ny * v->ny + v->nz * v->nz);
    EXPECT_NEAR(len, 1.0f, 1e-5f);
    const float e1[3] = {b.px - a.px, b.py - a.py, b.pz - a.pz};
    const float e2[3] = {c.px - a.px, c.py - a.py, c.pz - a.pz};
    EXPECT_NEAR(v->nx * e1[0] + v->ny * e1[1] + v->nz * e1[2], 0.0f, 1e-5f);
    EXPECT_NEAR(v->nx * e2[0] + v->ny * e2[1] + v->nz * e2[2], 0.0f, 1e-5f);
    // Like the original normal, the placed one points away from the origin.
    EXPECT_GT(v->nx * a.px + v->ny * a.py + v->nz * a.pz, 0.0f);
  }
}

TEST(XMeshConventions, TwoMeshesAppendTheirMaterialsAndKeepEmptySubsets) {
  // Mesh A: materials A0, A1; faces use 1,0,1. Mesh B: B0, B1, B2; faces use 2,0,2,0 and
  // B1 has no face. Subsets are global materials A0 A1 B0 B1 B2.
  const MeshData m = MustParse(std::string(kHeader) + R"(
Mesh A {
 9; 0;0;0;, 1;0;0;, 0;1;0;, 0;0;1;, 1;0;1;, 0;1;1;, 0;0;2;, 1;0;2;, 0;1;2;;
 3; 3;0,1,2;, 3;3,4,5;, 3;6,7,8;;
 MeshMaterialList {
  2; 3; 1,0,1;;
  Material A0 { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; }
  Material A1 { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; }
 }
}
Mesh B {
 4; 5;0;0;, 6;0;0;, 5;1;0;, 6;1;0;;
 4; 3;0,1,2;, 3;1,3,2;, 3;0,2,1;, 3;2,3,1;;
 MeshMaterialList {
  3; 4; 2,0,2,0;;
  Material B0 { 0;0;1;1;; 0; 0;0;0;; 0;0;0;; }
  Material B1 { 1;1;0;1;; 0; 0;0;0;; 0;0;0;; }
  Material B2 { 0;1;1;1;; 0; 0;0;0;; 0;0;0;; }
 }
})");
  ASSERT_EQ(m.materials.size(), 5u);
  ASSERT_EQ(m.subsets.size(), 5u);
  const float wantRed[5] = {1, 0, 0, 1, 0};
  const float wantGreen[5] = {0, 1, 0, 1, 1};
  const float wantBlue[5] = {0, 0, 1, 0, 1};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(m.materials[i].diffuse[0], wantRed[i]) << i;
    EXPECT_EQ(m.materials[i].diffuse[1], wantGreen[i]) << i;
    EXPECT_EQ(m.materials[i].diffuse[2], wantBlue[i]) << i;
  }
  const Point a[9] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1},
                      {0, 1, 1}, {0, 0, 2}, {1, 0, 2}, {0, 1, 2}};
  const Point b[4] = {{5, 0, 0}, {6, 0, 0}, {5, 1, 0}, {6, 1, 0}};
  EXPECT_TRUE(SameTriangles(SubsetTriangles(m, 0), {{a[3], a[4], a[5]}}));
  EXPECT_TRUE(SameTriangles(SubsetTriangles(m, 1), {{a[0], a[1], a[2]}, {a[6], a[7], a[8]}}));
  EXPECT_TRUE(SameTriangles(SubsetTriangles(m, 2), {{b[1], b[3], b[2]}, {b[2], b[3], b[1]}}));
  EXPECT_EQ(m.subsets[3].indexCount, 0u);
  EXPECT_TRUE(SameTriangles(SubsetTriangles(m, 4), {{b[0], b[1], b[2]}, {b[0], b[2], b[1]}}));
}

TEST(XMeshConventions, OneFaceIndexAppliesToEveryFace) {
  const MeshData m = MustParse(std::string(kHeader) + R"(
Mesh {
 4; 0;0;0;, 1;0;0;, 0;1;0;, 1;1;0;;
 2; 3;0,1,2;, 3;1,3,2;;
 MeshMaterialList {
  2; 1; 1;;
  Material { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; }
  Material { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; }
 }
})");
  ASSERT_EQ(m.subsets.size(), 2u);
  EXPECT_EQ(m.subsets[0].indexCount, 0u);
  EXPECT_EQ(m.subsets[1].indexCount, 6u);
}

// Two triangles sharing the edge 0-2. With one normal per face the shared positions carry
// two normals and must become two vertices each; with one normal per position they stay
// shared. Normals equal in value but stored twice are still one vertex.
struct NormalCase {
  const char* name;
  const char* normals;  // MeshNormals body
  size_t wantVertices;
};

void PrintTo(const NormalCase& c, std::ostream* os) { *os << c.name; }

class XMeshNormalSplit : public ::testing::TestWithParam<NormalCase> {};

TEST_P(XMeshNormalSplit, VerticesSplitOnlyWhereCornerNormalsDiffer) {
  const NormalCase& c = GetParam();
  const std::string text = std::string(kHeader) +
                           "Mesh {\n 4; 0;0;0;, 1;0;0;, 1;1;1;, 0;1;0;;\n"
                           " 2; 3;0,1,2;, 3;0,2,3;;\n MeshNormals { " +
                           c.normals + " }\n}\n";
  MeshData m;
  std::string error;
  ASSERT_TRUE(Parse(text, m, error)) << error;
  EXPECT_EQ(m.vertices.size(), c.wantVertices);
  // Each corner carries exactly the normal the file gives that corner; parse them back.
  // Bodies below use normals (0,0,1), (0,1,0), (1,0,0) and (0,0,1) again.
  ASSERT_EQ(m.indices.size(), 6u);
  std::vector<Point> cornerNormals;
  for (uint32_t i : m.indices) {
    cornerNormals.push_back({m.vertices[i].nx, m.vertices[i].ny, m.vertices[i].nz});
  }
  const std::string name = c.name;
  if (name == "FlatFaces") {
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(cornerNormals[i], (Point{0, 0, 1})) << i;
    for (size_t i = 3; i < 6; ++i) EXPECT_EQ(cornerNormals[i], (Point{0, 1, 0})) << i;
  } else {
    // Per-position normals: position 0 -> n0, 1 -> n1, 2 -> n2, 3 -> n3.
    const Point n[4] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
    const int corners[6] = {0, 1, 2, 0, 2, 3};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(cornerNormals[i], n[corners[i]]) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XMeshNormalSplit,
    ::testing::Values(
        // Positions 0 and 2 are used by both faces with different normals: 4 + 2 vertices.
        NormalCase{"FlatFaces", "2; 0;0;1;, 0;1;0;; 2; 3;0,0,0;, 3;1,1,1;;", 6},
        NormalCase{"SmoothPerPosition", "4; 0;0;1;, 0;1;0;, 1;0;0;, 0;0;1;; 2; 3;0,1,2;, 3;0,2,3;;",
                   4},
        // Normal 4 repeats normal 0's value on position 0's second corner: still shared.
        NormalCase{"SameValueTwice",
                   "5; 0;0;1;, 0;1;0;, 1;0;0;, 0;0;1;, 0;0;1;; 2; 3;0,1,2;, 3;4,2,3;;", 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XMeshConventions, MaterialReferencesPickTheNamedMaterial) {
  // Declared Red, Green, Blue; referenced in a different order and spacing. A reference
  // may carry a GUID; a later declaration of the same name is the one referenced after it.
  const MeshData m = MustParse(std::string(kHeader) + R"(
Material Red { 1;0;0;1;; 1; 0;0;0;; 0;0;0;; TextureFilename { "Data\EFFETS\red.png"; } }
Material Green { 0;1;0;1;; 2; 0;0;0;; 0;0;0;; }
Material Blue { 0;0;1;1;; 3; 0;0;0;; 0;0;0;; TextureFileName { "blue.jpg"; } }
Mesh {
 3; 0;0;0;, 1;0;0;, 0;1;0;;
 1; 3;0,1,2;;
 MeshMaterialList { 3; 1; 0;; { Blue } {Red} { Green <3D82AB4D-62DA-11cf-AB39-0020AF71E433> } }
}
Material Red { 0.5;0.5;0.5;1;; 9; 0;0;0;; 0;0;0;; }
Mesh {
 3; 0;0;1;, 1;0;1;, 0;1;1;;
 1; 3;0,1,2;;
 MeshMaterialList { 1; 1; 0;; {Red} }
})");
  ASSERT_EQ(m.materials.size(), 4u);
  EXPECT_EQ(m.materials[0].diffuse[2], 1.0f);
  EXPECT_EQ(m.materials[0].power, 3.0f);
  EXPECT_EQ(m.materials[0].textureFile, "blue.jpg");
  EXPECT_EQ(m.materials[1].diffuse[0], 1.0f);
  EXPECT_EQ(m.materials[1].power, 1.0f);
  EXPECT_EQ(m.materials[1].textureFile, "Data\\EFFETS\\red.png");
  EXPECT_EQ(m.materials[2].diffuse[1], 1.0f);
  EXPECT_EQ(m.materials[2].power, 2.0f);
  EXPECT_TRUE(m.materials[2].textureFile.empty());
  EXPECT_EQ(m.materials[3].power, 9.0f);
  EXPECT_EQ(m.subsets[0].indexCount, 3u);
  EXPECT_EQ(m.subsets[1].indexCount, 0u);
  EXPECT_EQ(m.subsets[3].indexCount, 3u);
}

TEST(XMeshConventions, VertexColoursBecomeArgbAndMissingOnesWhite) {
  const MeshData m = MustParse(std::string(kHeader) + R"(
Mesh {
 4; 0;0;0;, 1;0;0;, 0;1;0;, 1;1;0;;
 2; 3;0,1,2;, 3;1,3,2;;
 MeshVertexColors {
  3;
  0;1.0;0.0;0.0;1.0;;,
  1;0.0;1.0;0.0;0.2;;,
  3;0.2;0.6;1.0;0.0;;;
 }
})");
  ASSERT_TRUE(m.hasColors);
  ASSERT_EQ(m.vertices.size(), 4u);
  EXPECT_EQ(m.vertices[0].color, 0xFFFF0000u);
  EXPECT_EQ(m.vertices[1].color, 0x3300FF00u);
  EXPECT_EQ(m.vertices[2].color, 0xFFFFFFFFu);
  EXPECT_EQ(m.vertices[3].color, 0x003399FFu);
}

// The same triangle with the separators written in the ways exporters write them.
class XMeshSeparators : public ::testing::TestWithParam<const char*> {};

TEST_P(XMeshSeparators, AreTolerated) {
  const MeshData m = MustParse(std::string(kHeader) + GetParam());
  EXPECT_TRUE(SameTriangles(SubsetTriangles(m, 0), {{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0.5f}}}}));
}

INSTANTIATE_TEST_SUITE_P(
    Styles, XMeshSeparators,
    ::testing::Values("Mesh{3;0.0;0.0;0.0;,1.0;0.0;0.0;,0.0;1.0;0.5;;1;3;0,1,2;;}",
                      "Mesh {\n3;\n0,0,0,\n1,0,0,\n0,1,0.5;\n1;\n3;0;1;2;;\n}",
                      "Mesh m { 3 0 0 0 1 0 0 0 1 5e-1 1 3 0 1 2 }",
                      "Mesh { 3;; +0.0;-0.0;0.;, 1.0;0;0;, .0;1;.5;;; 1;; 3;0,1,2;,; }"));

TEST(XMeshConventions, RichFileReadsEveryConstruct) {
  const MeshData m = MustParse(std::string(xmesh_test::kRichFile));
  // Body scales by 2 and moves by (1,0,0), Root moves by (0,0,5): (2x+1, 2y, 2z+5).
  const Point v0{1, 0, 5}, v1{3, 0, 5}, v2{3, 2, 5}, v3{1, 2, 5}, v4{2, 1, 7};
  ASSERT_EQ(m.materials.size(), 2u);
  EXPECT_TRUE(SameTriangles(SubsetTriangles(m, 0), {{v0, v1, v2}, {v0, v2, v3}}));
  EXPECT_TRUE(SameTriangles(SubsetTriangles(m, 1), {{v0, v1, v4}, {v1, v2, v4}}));
  EXPECT_EQ(m.materials[0].textureFile, "Data\\GFX\\brass.jpg");
  EXPECT_EQ(m.materials[0].diffuse[0], 0.8f);
  EXPECT_EQ(m.materials[0].power, 12.0f);
  EXPECT_EQ(m.materials[1].diffuse[2], 0.9f);
  EXPECT_EQ(m.materials[1].specular[0], 0.5f);
  EXPECT_EQ(m.materials[1].emissive[2], 0.1f);
  EXPECT_TRUE(m.hasNormals && m.hasTexcoords && m.hasColors);
  // Corner normals: the quad (0,0,-1), face 1 (0,-1,0), face 2 (1,0,0). Position 0 has
  // two normals, 1 three, 2 two, 3 one, 4 two: 10 vertices.
  EXPECT_EQ(m.vertices.size(), 10u);
  for (size_t s = 0; s < 2; ++s) {
    const meshx::Subset& sub = m.subsets[s];
    for (uint32_t i = 0; i < sub.indexCount; ++i) {
      const meshx::Vertex& v = m.vertices[m.indices[sub.firstIndex + i]];
      // Texture coordinates and colours follow the position, whichever copy it is.
      EXPECT_EQ(v.u, (v.px - 1) / 2) << s << "/" << i;
      const bool isV0 = v.px == 1 && v.py == 0;
      const bool isV4 = v.pz == 7;
      EXPECT_EQ(v.color, isV0 ? 0xFFFF0000u : isV4 ? 0xFF0000FFu : 0xFFFFFFFFu);
    }
  }
  // Triangle normals per subset, as stored in the file (the frames only scale uniformly).
  const Point quadNormal{0, 0, -1};
  for (uint32_t i = 0; i < 6; ++i) {
    EXPECT_EQ((Point{CornerVertex(m, i).nx, CornerVertex(m, i).ny, CornerVertex(m, i).nz}),
              quadNormal);
  }
}

TEST(XMeshConventions, HeaderVariantsAreAccepted) {
  for (const char* header : {"xof 0302txt 0032", "xof 0303txt 0032", "xof 0302txt 0064"}) {
    MeshData m;
    std::string error;
    EXPECT_TRUE(
        Parse(std::string(header) + "\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }", m, error))
        << header << ": " << error;
  }
}

TEST(XMeshConventions, LoadXFileReadsFromDisk) {
  const std::string path = ::testing::TempDir() + "xmesh_load_test.x";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(xmesh_test::kRichFile.data(), 1, xmesh_test::kRichFile.size(), f);
  std::fclose(f);
  MeshData m;
  std::string error;
  ASSERT_TRUE(meshx::LoadXFile(path, m, error)) << error;
  EXPECT_EQ(m.indices.size(), 12u);
  std::remove(path.c_str());

  EXPECT_FALSE(meshx::LoadXFile(path, m, error));
  EXPECT_NE(error.find("cannot open"), std::string::npos) << error;
  EXPECT_TRUE(m.indices.empty());
}

}  // namespace
