// Malformed and hostile input: each case must fail with the error that names its fault,
// and no input may crash the reader (run under -fsanitize=address,undefined).
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "xmesh_fixtures.h"

namespace {

using meshx::MeshData;
using xmesh_test::Parse;

// The first line that the text cases start from. Version, format and float size sit at fixed
// places in it, and the header cases further down each change one of them, such as "0201" for the
// version, "bin " for the format or "0016" for the float size.
const std::string kHeader = "xof 0302txt 0032\n";
// The inside of a Mesh with three vertices and one face, without "Mesh {" or the closing brace. A
// case can so append child objects after the face list, or leave the brace off to cut the file
// short.
const std::string kTriangle = "3; 0;0;0;, 1;0;0;, 0;1;0;;\n1; 3;0,1,2;;\n";

// Fills with spaces up to an exact size, and would cut a text longer than that. The billion-vertex
// case is 74 bytes before padding, so it gains 26 spaces and stays whole.
std::string Pad(std::string text, size_t size) {
  text.resize(size, ' ');
  return text;
}

// A complete material with all its required values, so a case built with it fails for its own
// reason. It serves both at the top level of a file and inline in a MeshMaterialList.
std::string MaterialObject(const char* name) {
  return std::string("Material ") + name + " { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }\n";
}

// Returns a whole file, header included, so callers must not prepend kHeader. The object in inner
// lands one level below the last Frame: with depth 63, a Mesh passed as inner is at level 64.
std::string NestedFrames(int depth, const std::string& inner) {
  std::string text = kHeader;
  for (int i = 0; i < depth; ++i) text += "Frame{";
  text += inner;
  for (int i = 0; i < depth; ++i) text += "}";
  return text;
}

// The name becomes part of the GoogleTest test name, so it must be unique in the list and hold
// only letters, digits and underscores.
struct RejectCase {
  const char* name;
  std::string text;
  const char* wantError;  // a piece of the error message that names the fault
};

// GoogleTest finds this overload through the argument's namespace. Failure output then shows the
// case name instead of a dump of the struct's bytes.
void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.name; }

std::vector<RejectCase> RejectCases() {
  // Both lengths lie past the limits quoted in the expected errors: 2000 against 1024 for names,
  // 5000 against 4096 for strings.
  const std::string longName(2000, 'n');
  const std::string longString(5000, 's');
  // The Mesh in front is valid and the braces balance, so depth is the only thing left to reject,
  // and it must be noticed while an object of no interest to the mesh is being passed over.
  std::string deepObjects = kHeader + "Mesh {" + kTriangle + "}\nAnimationSet ";
  for (int i = 0; i < 10000; ++i) deepObjects += "{";
  for (int i = 0; i < 10000; ++i) deepObjects += "}";
  // All 70000 references name one declared material, and the case using them declares a count of
  // 70000 too. Neither an unknown name nor a surplus over the declared count can therefore fail
  // first; only the total of 65536 is exceeded.
  std::string manyReferences;
  for (int i = 0; i < 70000; ++i) manyReferences += "{A}";
  return {
      {"FaceIndexEqualsVertexCount", kHeader + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,3;; }",
       "uses vertex 3 of a Mesh with 3"},
      {"VertexCountOfBillionIn100Bytes",
       Pad(kHeader + "Mesh { 1000000000; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }", 100),
       "vertex count 1000000000 is more than"},
      {"FaceCountOfBillion", kHeader + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1000000000; 3;0,1,2;; }",
       "face count 1000000000"},
      {"CornerCountOfBillion",
       kHeader + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 1000000000;0,1,2;; }",
       "corner count 1000000000"},
      {"NormalCountOfBillion",
       kHeader + "Mesh {" + kTriangle + "MeshNormals { 1000000000; 0;0;1;; 1; 3;0,0,0;; } }",
       "normal count 1000000000"},
      {"ColourCountOfBillion",
       kHeader + "Mesh {" + kTriangle + "MeshVertexColors { 1000000000; 0;1;1;1;1;;; } }",
       "vertex colour count 1000000000"},
      {"MaterialCountOfBillion",
       kHeader + "Mesh {" + kTriangle + "MeshMaterialList { 1000000000; 1; 0;; } }",
       "material count 1000000000"},
      {"CountPast32Bits", kHeader + "Mesh { 4294967296; 0;0;0;; }", "too large"},
      {"NegativeCount", kHeader + "Mesh { -3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }",
       "not a whole number"},
      {"FractionalIndex", kHeader + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1.5,2;; }",
       "not a whole number"},
      {"InfiniteCoordinate", kHeader + "Mesh { 3; 0;0;1e999;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }",
       "not a usable number"},
      {"NameOf2000Characters", kHeader + "Mesh " + longName + " {" + kTriangle + "}",
       "name longer than 1024"},
      {"TextureNameOf5000Characters",
       kHeader + "Material M { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { \"" + longString +
           "\"; } }\nMesh {" + kTriangle + "}",
       "string longer than 4096"},
      {"UnterminatedString",
       kHeader + "Mesh {" + kTriangle +
           "MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 0; "
           "0;0;0;; 0;0;0;; TextureFilename { \"a.png; } } } }",
       "unterminated string"},
      {"MaterialIndexPastList",
       kHeader + "Mesh {" + kTriangle + "MeshMaterialList { 2; 1; 2;; " + MaterialObject("A") +
           MaterialObject("B") + "} }",
       "uses material 2 of a MeshMaterialList with 2"},
      {"FaceIndexCountNeitherOneNorFaceCount",
       kHeader +
           "Mesh { 4; 0;0;0;, 1;0;0;, 0;1;0;, 1;1;0;; 3; 3;0,1,2;, 3;1,3,2;, 3;0,1,3;; "
           "MeshMaterialList { 1; 2; 0,0;; " +
           MaterialObject("A") + "} }",
       "2 face indexes for a Mesh with 3 faces"},
      {"MoreMaterialsThanDeclared",
       kHeader + "Mesh {" + kTriangle + "MeshMaterialList { 1; 1; 0;; " + MaterialObject("A") +
           MaterialObject("B") + "} }",
       "holds more"},
      {"MoreMaterialsThanTheFileMayHold",
       kHeader + MaterialObject("A") + "Mesh {" + kTriangle + "MeshMaterialList { 70000; 1; 0;; " +
           manyReferences + "} }",
       "more than 65536 materials"},
      {"ReferenceToUnknownMaterial",
       kHeader + MaterialObject("Silver") + "Mesh {" + kTriangle +
           "MeshMaterialList { 1; 1; 0;; { Gold } } }",
       "unknown material 'Gold'"},
      {"ReferenceBeforeDeclaration",
       kHeader + "Mesh {" + kTriangle + "MeshMaterialList { 1; 1; 0;; { Late } } }\n" +
           MaterialObject("Late"),
       "unknown material 'Late'"},
      {"NormalFaceCountDiffers",
       kHeader + "Mesh {" + kTriangle + "MeshNormals { 1; 0;0;1;; 2; 3;0,0,0;, 3;0,0,0;; } }",
       "MeshNormals has 2 faces"},
      {"NormalCornerCountDiffers",
       kHeader + "Mesh {" + kTriangle + "MeshNormals { 1; 0;0;1;; 1; 4;0,0,0,0;; } }",
       "has 4 corners"},
      {"NormalIndexPastList",
       kHeader + "Mesh {" + kTriangle + "MeshNormals { 1; 0;0;1;; 1; 3;0,1,0;; } }",
       "uses normal 1 of 1"},
      {"TexcoordCountDiffers",
       kHeader + "Mesh {" + kTriangle + "MeshTextureCoords { 2; 0;0;, 1;1;; } }",
       "MeshTextureCoords has 2 coordinates"},
      {"ColourIndexPastVertices",
       kHeader + "Mesh {" + kTriangle + "MeshVertexColors { 1; 3;1;1;1;1;;; } }",
       "MeshVertexColors names vertex 3"},
      {"FramesNested10000Deep", NestedFrames(10000, "Mesh {" + kTriangle + "}"), "nested deeper"},
      {"UnknownObjectsNested10000Deep", deepObjects, "nested deeper"},
      {"TruncatedInsideMesh", kHeader + "Mesh {" + kTriangle, "unexpected end of file in a Mesh"},
      {"StrayCharacterInMesh", kHeader + "Mesh {" + kTriangle + "@ }", "unexpected '@'"},
      {"BinaryHeader", "xof 0302bin 0032" + std::string(64, '\0'), "binary"},
      {"TzipHeader", "xof 0303tzip0032" + std::string(64, 'z'), "compressed"},
      {"BzipHeader", "xof 0303bzip0032" + std::string(64, 'z'), "compressed"},
      {"NotAnXFile", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", "xof"},
      {"ShorterThanHeader", "xof 0302", "xof"},
      {"OldVersion", "xof 0201txt 0032\nMesh {" + kTriangle + "}", "version"},
      {"OddFloatSize", "xof 0302txt 0016\nMesh {" + kTriangle + "}", "float size"},
      {"HeaderOnly", kHeader, "no faces"},
      {"MeshWithoutFaces", kHeader + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 0;; }", "no faces"},
      {"OnlyLinesAndPoints", kHeader + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 2; 2;0,1;, 1;2;; }",
       "no faces"},
  };
}

class XMeshRejects : public ::testing::TestWithParam<RejectCase> {};

// The checks are EXPECT, not ASSERT, so one run reports a wrong message and leftover mesh data
// together.
TEST_P(XMeshRejects, FailsWithTheReason) {
  const RejectCase& c = GetParam();
  MeshData m;
  m.vertices.resize(3);  // stale content must not survive a failed parse
  m.indices = {0, 1, 2};
  std::string error;
  EXPECT_FALSE(Parse(c.text, m, error));
  // A substring match leaves the rest of the message free to change. Rewording the quoted part in
  // the reader means updating wantError as well.
  EXPECT_NE(error.find(c.wantError), std::string::npos) << "error was: " << error;
  EXPECT_TRUE(m.vertices.empty());
  EXPECT_TRUE(m.indices.empty());
  EXPECT_TRUE(m.subsets.empty());
}

// The lambda puts the case name in the test name, giving for example
// Cases/XMeshRejects.FailsWithTheReason/NegativeCount, which can be picked out with a filter.
INSTANTIATE_TEST_SUITE_P(Cases, XMeshRejects, ::testing::ValuesIn(RejectCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XMeshLimits, NestingUpToTheLimitIsRead) {
  MeshData m;
  std::string error;
  // Frames at depths 1..63 and the Mesh at 64.
  EXPECT_TRUE(Parse(NestedFrames(meshx::kMaxDepth - 1, "Mesh {" + kTriangle + "}"), m, error))
      << error;
  // One Frame more pushes the Mesh to level 65, the first that must fail, so the two calls pin the
  // limit from both sides.
  EXPECT_FALSE(Parse(NestedFrames(meshx::kMaxDepth, "Mesh {" + kTriangle + "}"), m, error));
  EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
}

// Both lengths are exactly at the limit. The long name is read twice, in the declaration and in
// the reference, and the lookup has to match it.
TEST(XMeshLimits, LongestNameAndStringAreRead) {
  const std::string name(meshx::kMaxNameLength, 'n');
  const std::string file(meshx::kMaxStringLength, 'f');
  MeshData m;
  std::string error;
  ASSERT_TRUE(Parse(kHeader + "Material " + name + " { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; " +
                        "TextureFilename { \"" + file + "\"; } }\nMesh {" + kTriangle +
                        "MeshMaterialList { 1; 1; 0;; { " + name + " } } }",
                    m, error))
      << error;
  // Comparing the whole string shows that the longest file name arrives uncut.
  EXPECT_EQ(m.materials.at(0).textureFile, file);
}

// Every prefix of a good file: no crash, and a mesh is never accepted from a cut that ends
// before the last Frame closes.
TEST(XMeshRobustness, EveryTruncationOfAGoodFileIsSafe) {
  const std::string_view full = xmesh_test::kRichFile;
  // Steps back from "AnimationSet" over one newline to the brace that closes the outermost Frame.
  // This relies on the fixture's layout, which the next line checks.
  const size_t rootClose = full.find("AnimationSet") - 2;
  ASSERT_EQ(full[rootClose], '}');
  // Starts with empty input and stops one byte short of the full file.
  for (size_t cut = 0; cut < full.size(); ++cut) {
    MeshData m;
    std::string error;
    const bool ok = Parse(full.substr(0, cut), m, error);
    if (ok) {
      xmesh_test::ExpectWellFormed(m);
      // A prefix of length cut ends at byte cut - 1, so it includes the brace only when cut is
      // greater than rootClose. With the brace at byte 500, a cut of 500 must be refused and 501
      // may pass.
      EXPECT_GT(cut, rootClose) << "accepted a file cut at byte " << cut;
    } else {
      EXPECT_FALSE(error.empty()) << "cut " << cut;
    }
  }
}

// Every byte of a good file replaced in turn by characters that change its structure.
TEST(XMeshRobustness, EverySingleByteMutationIsSafe) {
  const std::string full(xmesh_test::kRichFile);
  // Besides the structural characters, '9' and '-' turn counts and indexes large or negative, '"'
  // opens or closes a string, and '\0' puts a zero byte inside the text.
  const char replacements[] = {'{', '}', ';', ',', '"', '<', '9', '-', 'x', '\n', '\0'};
  size_t accepted = 0;
  for (size_t at = 0; at < full.size(); ++at) {
    for (char r : replacements) {
      // A fresh copy for each replacement keeps the mutations from piling up, so a failure comes
      // from a single changed byte.
      std::string text = full;
      text[at] = r;
      MeshData m;
      std::string error;
      // Either outcome is allowed here; an accepted mesh must still be consistent.
      if (Parse(text, m, error)) {
        ++accepted;
        xmesh_test::ExpectWellFormed(m);
        // A fatal assertion inside a helper returns only from that helper. Without this check the
        // loops would go on and could repeat the same failure for many more mutations.
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
  // Many mutations land in comments, names or digits and are harmless.
  EXPECT_GT(accepted, 0u);
}

}  // namespace
