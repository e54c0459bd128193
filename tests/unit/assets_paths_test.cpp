// Show file names to paths under the data directory.
#include <gtest/gtest.h>

#include "unit/toolkit_spy_device.h"

using toolkit_test::TestApp;

TEST(AssetsPaths, ShowNamesMapUnderTheDataDirectory) {
  // The directory and name are joined by exactly one slash, so a trailing slash on dataDir is not
  // doubled, and an empty dataDir acts as ".". Backslashes in the name come out as forward
  // slashes.
  struct Case {
    const char* dataDir;
    const char* name;
    const char* path;  // null: refused
  } cases[] = {
      {"/srv/show", "Data\\GFX2D\\titre.jpg", "/srv/show/Data/GFX2D/titre.jpg"},
      {"/srv/show", "char.x", "/srv/show/char.x"},
      {"/srv/show", "Data\\EFFETS\\GRASS.JPG", "/srv/show/Data/EFFETS/GRASS.JPG"},  // case kept
      {"/srv/show", "Data/ZIC/TSV_Kovalo.mp3", "/srv/show/Data/ZIC/TSV_Kovalo.mp3"},
      {"/srv/show", "Data\\..x\\a..b.jpg", "/srv/show/Data/..x/a..b.jpg"},  // dots inside names are fine
      {"/srv/show/", "tube.x", "/srv/show/tube.x"},
      {".", "camera.txt", "./camera.txt"},
      {"", "camera.txt", "./camera.txt"},
      // Names that could leave the data directory fail like missing files.
      {"/srv/show", "/etc/passwd", nullptr},
      {"/srv/show", "\\etc\\passwd", nullptr},
      {"/srv/show", "C:\\Data\\x.jpg", nullptr},
      {"/srv/show", "c:x.jpg", nullptr},
      {"/srv/show", "..\\secret.jpg", nullptr},
      {"/srv/show", "Data\\..\\..\\secret.jpg", nullptr},
      {"/srv/show", "Data/..", nullptr},
      {"/srv/show", "..", nullptr},
      {"/srv/show", "", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowEnvironment env = TestApp::QuietEnvironment();
    // The directory reaches the app through the environment at construction, so each row builds
    // its own app.
    env.dataDir = c.dataDir;
    TestApp t(env);
    std::string path = "untouched";
    const bool ok = t.app.ResolveDataPath(c.name, &path);
    if (c.path) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(path, c.path);
    } else {
      // Only the return value is checked on refusal. The content of the out string is left open,
      // so a caller must test the result before using the path.
      EXPECT_FALSE(ok);
    }
  }
  TestApp t;
  std::string path;
  EXPECT_FALSE(t.app.ResolveDataPath(nullptr, &path));
}

TEST(AssetsPaths, RefusedNamesAreRecordedAsMissing) {
  TestApp t;
  t.app.LoadTexture("..\\..\\etc\\passwd", 3);
  t.app.LoadMesh(2, "/etc/hostname");
  // Each refused load adds one entry, in call order. ASSERT ends the test here on a wrong count,
  // before the list is indexed.
  ASSERT_EQ(t.app.missingFiles.size(), 2u);
  // The entry is the name as the caller spelled it, backslashes included, not a resolved path.
  EXPECT_STREQ(t.app.missingFiles[0], "..\\..\\etc\\passwd");
  EXPECT_STREQ(t.app.missingFiles[1], "/etc/hostname");
  EXPECT_EQ(t.app.textureTable[3], nullptr);
  EXPECT_EQ(t.app.meshTable[2].subsetCount, 0u);
}
