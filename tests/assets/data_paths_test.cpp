// Show file names to paths under the data directory.
#include <gtest/gtest.h>

#include <memory>

#include "assets/asset_store.h"
#include "platform/gpu/device.h"

namespace {

// An asset store reading `dataDir` on a null device.
struct Store {
  // The store is built from *device, which works because device is declared before assets and so
  // already exists. Swapping the two members would dereference a pointer that is not yet set.
  explicit Store(const std::string& dataDir = ".") : assets(*device, dataDir) {}
  std::unique_ptr<gpu::Device> device = gpu::CreateNullDevice();
  AssetStore assets;
};

}  // namespace

TEST(AssetsPaths, ShowNamesMapUnderTheDataDirectory) {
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
    // The data directory is given at construction, so each case needs its own store.
    Store t(c.dataDir);
    // The starting text makes an accepted name fail if the call reports success without writing
    // the path. For refused names the path is not checked.
    std::string path = "untouched";
    const bool ok = t.assets.ResolveDataPath(c.name, &path);
    if (c.path) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(path, c.path);
    } else {
      EXPECT_FALSE(ok);
    }
  }
  Store t;
  std::string path;
  // A null name is refused by returning false, just as the empty name is in the table.
  EXPECT_FALSE(t.assets.ResolveDataPath(nullptr, &path));
}

TEST(AssetsPaths, RefusedNamesAreRecordedAsMissing) {
  Store t;
  // The numbers 3 and 2 are the slots queried at the end of the test.
  t.assets.LoadTexture(3, "..\\..\\etc\\passwd");
  t.assets.LoadMesh(2, "/etc/hostname");
  ASSERT_EQ(t.assets.MissingFiles().size(), 2u);
  // Names are recorded in call order and exactly as given, with their backslashes kept.
  EXPECT_STREQ(t.assets.MissingFiles()[0], "..\\..\\etc\\passwd");
  EXPECT_STREQ(t.assets.MissingFiles()[1], "/etc/hostname");
  // A refused load leaves its slot empty: no texture, and a mesh with no subsets.
  EXPECT_EQ(t.assets.Texture(3), nullptr);
  EXPECT_EQ(t.assets.SubsetCount(2), 0u);
}
