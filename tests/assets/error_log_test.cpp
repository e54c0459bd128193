// The missing-file list and "Error.txt": written only when something failed, byte for byte.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "assets/asset_store.h"
#include "platform/gpu/device.h"
#include "support/data_dirs.h"

namespace fs = std::filesystem;
using testdirs::TempDir;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An asset store whose data directory (where the log goes) is `dir`, on a null device.
struct Store {
  explicit Store(const std::string& dir) : assets(*device, dir) {}
  std::unique_ptr<gpu::Device> device = gpu::CreateNullDevice();
  AssetStore assets;
};

const std::string kHeader = "Erreur d\xE9tecter : \n";
std::string Entry(const std::string& name, int n) {
  return " } Chargement texture -> Fichier non trouvable .. : " + name + " " + std::to_string(n) + " \n";
}

}  // namespace

TEST(AssetsErrorLog, NothingFailedWritesNothingAndKeepsAnOldLog) {
  TempDir dir;
  {
    Store t(dir.Path());
    t.assets.LogError();
  }
  EXPECT_FALSE(fs::exists(fs::path(dir.Path()) / "Error.txt"));

  const std::string old = "left by an earlier run\n";
  std::ofstream(fs::path(dir.Path()) / "Error.txt", std::ios::binary) << old;
  Store t(dir.Path());
  t.assets.LogError();
  EXPECT_EQ(ReadAll(fs::path(dir.Path()) / "Error.txt"), old);
}

TEST(AssetsErrorLog, ExactBytesForOneAndTwoFailures) {
  struct Case {
    std::vector<const char*> names;
    std::string bytes;
  } cases[] = {
      {{"Data\\EFFETS\\blanc.png"}, kHeader + Entry("Data\\EFFETS\\blanc.png", 1)},
      {{"tube.x", "camera.txt"}, kHeader + Entry("tube.x", 1) + Entry("camera.txt", 2)},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // An older, longer log is replaced entirely.
    std::ofstream(fs::path(dir.Path()) / "Error.txt", std::ios::binary) << std::string(4000, 'x');
    Store t(dir.Path());
    for (const char* n : c.names) t.assets.RecordMissingFile(n);
    t.assets.LogError();
    EXPECT_EQ(ReadAll(fs::path(dir.Path()) / "Error.txt"), c.bytes);
    // Exactly the log is left in the directory: no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
  }
}

TEST(AssetsErrorLog, ListKeepsTheLoadersOwnNameStrings) {
  TempDir dir;
  Store t(dir.Path());
  static const char kName[] = "Data\\GFX2D\\absent.jpg";
  t.assets.LoadTexture(5, kName);
  t.assets.LoadMesh(1, "tube.x");
  ASSERT_EQ(t.assets.MissingFiles().size(), 2u);
  EXPECT_EQ(t.assets.MissingFiles()[0], kName);  // the very pointer, not a copy
  EXPECT_STREQ(t.assets.MissingFiles()[1], "tube.x");
  t.assets.LogError();
  EXPECT_EQ(ReadAll(fs::path(dir.Path()) / "Error.txt"),
            kHeader + Entry("Data\\GFX2D\\absent.jpg", 1) + Entry("tube.x", 2));
}

TEST(AssetsErrorLog, UnwritableDirectoryIsSkippedQuietly) {
  Store t("/nonexistent/brindle/dir");
  t.assets.RecordMissingFile("a.jpg");
  t.assets.LogError();  // nothing to check but that it returns
  SUCCEED();
}

// Whatever already lies in the data directory beside the log is neither followed, waited on nor
// overwritten: a link or a FIFO under the names an earlier writer would have used, or a link as the
// log itself (replaced, not written through).
TEST(AssetsErrorLog, WritesItsOwnNewFileWhateverLiesBesideIt) {
  struct Case {
    const char* what;
    void (*plant)(const fs::path& dir, const fs::path& outside);
  };
  const Case cases[] = {
      {"a link under the old temporary name",
       [](const fs::path& dir, const fs::path& outside) { fs::create_symlink(outside, dir / "Error.txt.tmp"); }},
      {"a FIFO under the old temporary name",
       [](const fs::path& dir, const fs::path&) { ASSERT_EQ(::mkfifo((dir / "Error.txt.tmp").c_str(), 0644), 0); }},
      {"the log itself a link to a file outside",
       [](const fs::path& dir, const fs::path& outside) { fs::create_symlink(outside, dir / "Error.txt"); }},
  };
  for (const Case& c : cases) {
    TempDir dir, elsewhere;
    const fs::path outside = fs::path(elsewhere.Path()) / "precious.txt";
    std::ofstream(outside) << "keep me";
    c.plant(dir.Path(), outside);
    Store t(dir.Path());
    t.assets.RecordMissingFile("a.jpg");
    t.assets.LogError();  // returns: a FIFO is never opened
    EXPECT_EQ(ReadAll(outside), "keep me") << c.what;
    EXPECT_FALSE(fs::is_symlink(fs::path(dir.Path()) / "Error.txt")) << c.what;
    EXPECT_EQ(ReadAll(fs::path(dir.Path()) / "Error.txt"), kHeader + Entry("a.jpg", 1)) << c.what;
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(dir.Path())) entries += e.path().filename() != "Error.txt.tmp";
    EXPECT_EQ(entries, 1u) << c.what << ": no temporary file is left behind";
  }
}
