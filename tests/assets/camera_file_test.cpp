// The camera key file: which words become keys, and what the loader stores.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assets/asset_store.h"
#include "assets/camera.h"
#include "platform/gpu/device.h"
#include "support/data_dirs.h"

namespace {

// v lists position x, y, z and then rotation x, y, z. Numbers left out of an initializer become
// zero, so {2, 16, {}} expects a key with an all-zero pose.
struct Expected {
  int64_t number;
  uint32_t time;
  float v[6];
};

// An empty keys list means the text must yield no key at all. Otherwise the keys stand in text
// order, because the test compares them index by index.
struct ParseCase {
  const char* name;
  std::string text;
  std::vector<Expected> keys;
};

// Parentheses matter here: they ask for 300 copies of 'w', whereas braces would select the
// constructor taking a list of characters.
const std::string kLongWord(300, 'w');

// Each line of the malformed case is bad in one way and the good key 13 comes last, so it shows
// that reading recovered from everything before it; add new bad lines above it. In the overlong
// case the first long word is followed by a space, so key 8 counts, while the second is glued to
// the key word, which makes a different word, and key 9 must not appear.
std::vector<ParseCase> ParseCases() {
  return {
      {"example line", "retete.Add_Animation( 12, 500, 10.5, -3, 250, 0.1, 1.57, 0);\n",
       {{12, 500, {10.5f, -3, 250, 0.1f, 1.57f, 0}}}},
      {"comment words are skipped one by one",
       "// a camera path for the street\nretete.Add_Animation( 1, 0, 1, 2, 3, 4, 5, 6);\n",
       {{1, 0, {1, 2, 3, 4, 5, 6}}}},
      {"hexadecimal and octal times", "retete.Add_Animation( 2, 0x10, 0,0,0,0,0,0);\n"
                                      "retete.Add_Animation( 3, 020, 0,0,0,0,0,0);\n"
                                      "retete.Add_Animation( 4, 0X1f, 0,0,0,0,0,0);\n"
                                      "retete.Add_Animation( 5, 0, 0,0,0,0,0,0);\n",
       {{2, 16, {}}, {3, 16, {}}, {4, 31, {}}, {5, 0, {}}}},
      {"no white space after the parenthesis", "retete.Add_Animation(12, 500, 1, 2, 3, 4, 5, 6);\n", {}},
      {"a comment holding the key word is read as a key",
       "// retete.Add_Animation( 3, 7, 1, 1, 1, 0, 0, 0); old key\n", {{3, 7, {1, 1, 1, 0, 0, 0}}}},
      {"out-of-range key numbers are reported, not dropped, by the reader",
       "retete.Add_Animation( -1, 5, 0,0,0,0,0,0);\nretete.Add_Animation( 1000, 5, 0,0,0,0,0,0);\n",
       {{-1, 5, {}}, {1000, 5, {}}}},
      {"malformed keys are dropped and reading goes on",
       "retete.Add_Animation( 4, abc, 1, 2, 3, 4, 5, 6);\n"   // time not a number
       "retete.Add_Animation( 5, 08, 1, 2, 3, 4, 5, 6);\n"    // 8 is no octal digit
       "retete.Add_Animation( 6 , 1, 1, 2, 3, 4, 5, 6);\n"    // comma not directly after the number
       "retete.Add_Animation( 7, 1, 1, 2, 3, 4, 5);\n"        // five numbers
       "retete.Add_Animation( 8, 1, 1e, 2, 3, 4, 5, 6);\n"    // exponent without digits
       "retete.Add_Animation( 9, 1, nan, 2, 3, 4, 5, 6);\n"   // only decimal numbers
       "retete.Add_Animation( 10, 1, 1e39, 2, 3, 4, 5, 6);\n" // beyond a float
       "retete.Add_Animation( 11, 0x, 1, 2, 3, 4, 5, 6);\n"   // hexadecimal without digits
       "retete.Add_Animation( 12, 4294967296, 1, 2, 3, 4, 5, 6);\n"  // beyond 32 bits
       "retete.Add_Animation( 13, 2, 1, 2, 3, 4, 5, 6);\n",
       {{13, 2, {1, 2, 3, 4, 5, 6}}}},
      {"number forms and white space", "retete.Add_Animation(\r\n +7,\t9,-.5, 5., 1e2, -2.5E-1, +3, 0.125)\n",
       {{7, 9, {-0.5f, 5, 100, -0.25f, 3, 0.125f}}}},
      {"a negative time wraps into the unsigned field", "retete.Add_Animation( 2, -1, 0,0,0,0,0,0);",
       {{2, 4294967295u, {}}}},
      {"overlong words are read whole", kLongWord + " retete.Add_Animation( 8, 1, 0,0,0,0,0,0);\n" + kLongWord +
                                            "retete.Add_Animation( 9, 1, 0,0,0,0,0,0);\n",
       {{8, 1, {}}}},
      {"key word at the end of the text", "retete.Add_Animation(", {}},
      {"key word then partial numbers at the end", "retete.Add_Animation( 3, 5, 1.5", {}},
      {"empty text", "", {}},
  };
}

TEST(CameraFile, WordsThatBecomeKeys) {
  for (const ParseCase& c : ParseCases()) {
    SCOPED_TRACE(c.name);
    const std::vector<camera::FileKey> got = camera::ParseKeys(c.text);
    // This has to be an ASSERT: after a size mismatch the loop below would read past the end of
    // the expected keys. A failure also leaves the whole test, so later cases do not run.
    ASSERT_EQ(got.size(), c.keys.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].keyNumber, c.keys[i].number);
      EXPECT_EQ(got[i].time, c.keys[i].time);
      // Flattened into the order of Expected::v, so one loop can compare position and rotation.
      const float v[6] = {got[i].position.x, got[i].position.y, got[i].position.z,
                          got[i].rotation.x, got[i].rotation.y, got[i].rotation.z};
      // The comparison is exact, so the text 0.1 must parse to the same float as the literal 0.1f.
      for (int n = 0; n < 6; ++n) EXPECT_EQ(v[n], c.keys[i].v[n]) << "number " << n;
    }
  }
}

// A camera path read through an asset store whose data directory is a fresh one.
class CameraLoad : public ::testing::Test {
 protected:
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file, so a following Load sees all of the text. Binary mode keeps line ends exactly as the
  // test wrote them.
  void Write(const std::string& text) {
    std::ofstream(std::filesystem::path(dir_.Path()) / "camera.txt", std::ios::binary) << text;
  }
  void Load() { path_.LoadCameraPaths(assets_, "camera.txt"); }
  const std::array<CameraKey, kCameraKeys>& Keys() const { return path_.Keys(); }
  const std::vector<const char*>& Missing() const { return assets_.MissingFiles(); }

 private:
  // Members are built in declaration order and destroyed in reverse. The store takes both the
  // device and the directory path, so dir_ and device_ must stay above assets_.
  testdirs::TempDir dir_;
  std::unique_ptr<gpu::Device> device_ = gpu::CreateNullDevice();
  AssetStore assets_{*device_, dir_.Path()};
  CameraPath path_;
};

// The file lists key 2 before key 1 and key 0 last, so neither file order nor the last line read
// may decide where a key lands.
TEST_F(CameraLoad, KeyZeroMirrorsKeyOneAndKeysLandByNumber) {
  Write("// path\nretete.Add_Animation( 2, 1000, 4, 5, 6, 0.4, 0.5, 0.6);\n"
        "retete.Add_Animation( 1, 0x20, 1, 2, 3, 0.1, 0.2, 0.3);\n"
        "retete.Add_Animation( 0, 77, 9, 9, 9, 9, 9, 9);\n");
  Load();
  EXPECT_TRUE(Missing().empty());
  const CameraKey& k0 = Keys()[0];
  const CameraKey& k1 = Keys()[1];
  const CameraKey& k2 = Keys()[2];
  // The file gives this time as 0x20, which is 2 * 16 = 32.
  EXPECT_EQ(k1.time, 32u);
  EXPECT_EQ(k1.position.y, 2.0f);
  EXPECT_EQ(k2.time, 1000u);
  EXPECT_EQ(k2.rotation.z, 0.6f);
  // Key 0 is refreshed after every key, so the file's own key 0 is replaced by the copy of key 1.
  EXPECT_EQ(k0.time, 1u);
  // Pose values come from key 1, not the 9s on the file's own key 0 line, while the time is 1
  // rather than key 1's 32.
  EXPECT_EQ(k0.position.x, 1.0f);
  EXPECT_EQ(k0.rotation.z, 0.3f);
  EXPECT_EQ(Keys()[3].time, 0u);
}

TEST_F(CameraLoad, BadKeysLeaveTheTableAlone) {
  // The rejected lines carry 7s, so a stray write would show up as a nonzero position. The
  // twenty-digit key number is too large even for a signed 64-bit integer, which tops out near
  // 9.2e18.
  Write("retete.Add_Animation( 1, 10, 1, 1, 1, 0, 0, 0);\n"
        "retete.Add_Animation( 1000, 20, 7, 7, 7, 7, 7, 7);\n"
        "retete.Add_Animation( -1, 20, 7, 7, 7, 7, 7, 7);\n"
        "retete.Add_Animation( 99999999999999999999, 20, 7, 7, 7, 7, 7, 7);\n"
        "retete.Add_Animation( 2, 20, 7, 7, 7, oops, 7, 7);\n");
  Load();
  EXPECT_EQ(Keys()[1].time, 10u);
  // The partial key 2 stores nothing, not even its good numbers.
  EXPECT_EQ(Keys()[2].time, 0u);
  EXPECT_EQ(Keys()[2].position.x, 0.0f);
  // Keys 1 and 2 are checked above; this covers the rest of the table, where a wrapped or clamped
  // key number could have landed.
  for (size_t i = 3; i < Keys().size(); ++i) ASSERT_EQ(Keys()[i].position.x, 0.0f) << i;
}

TEST_F(CameraLoad, MissingFileIsRecordedAndKeysStayZero) {
  // Write is deliberately not called, so the fresh directory holds no camera.txt.
  Load();
  ASSERT_EQ(Missing().size(), 1u);
  // The recorded name is the one passed to the loader, without the directory. STREQ compares the
  // text, not the pointers.
  EXPECT_STREQ(Missing()[0], "camera.txt");
  for (const CameraKey& k : Keys()) ASSERT_EQ(k.time, 0u);
}

// Calls AddCameraKey directly, without the parser. The numbers -1 and kCameraKeys are the nearest
// invalid ones on either side, and kCameraKeys - 1 is the last valid one.
TEST(CameraKeys, AddCameraKeyIgnoresNumbersOutsideTheTable) {
  CameraPath path;
  path.AddCameraKey(-1, 5, 1, 1, 1, 1, 1, 1);
  path.AddCameraKey(kCameraKeys, 5, 1, 1, 1, 1, 1, 1);
  path.AddCameraKey(kCameraKeys - 1, 5, 1, 2, 3, 4, 5, 6);
  // Starting at 0 also shows that storing the last key leaves key 0 at time 0; the mirror with
  // time 1 seen after loading a file is not made by this call.
  for (int i = 0; i < kCameraKeys - 1; ++i) ASSERT_EQ(path.Keys()[static_cast<size_t>(i)].time, 0u);
  EXPECT_EQ(path.Keys()[kCameraKeys - 1].rotation.z, 6.0f);
}

}  // namespace
