// The missing-file list and "Error.txt": written only when something failed, byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "unit/toolkit_spy_device.h"

using toolkit_test::TestApp;
namespace fs = std::filesystem;

namespace {

struct TempDir {
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "brindle-log-XXXXXX").string();
    path = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path); }
  std::string path;
};

// Binary mode keeps every byte as written. A file that cannot be opened reads as an empty string.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ShowEnvironment In(const std::string& dir) {
  ShowEnvironment env = TestApp::QuietEnvironment();
  env.dataDir = dir;
  return env;
}

// \xE9 is a single byte, and the escape ends there because t is not a hex digit. Typed as a UTF-8
// letter it would be two bytes and the comparison would fail.
const std::string kHeader = "Erreur d\xE9tecter : \n";
// The number n is the entry's place in the list, counted from 1, and a space stands before the
// newline.
std::string Entry(const std::string& name, int n) {
  return " } Chargement texture -> Fichier non trouvable .. : " + name + " " + std::to_string(n) + " \n";
}

}  // namespace

// The first app lives in an inner scope so that it is destroyed before the check, which thus
// covers its destructor too.
TEST(AssetsErrorLog, NothingFailedWritesNothingAndKeepsAnOldLog) {
  TempDir dir;
  {
    TestApp t(In(dir.path));
    t.app.LogError();
  }
  EXPECT_FALSE(fs::exists(fs::path(dir.path) / "Error.txt"));

  const std::string old = "left by an earlier run\n";
  // The temporary stream closes at the end of the statement, so the old text is on disk before
  // LogError runs.
  std::ofstream(fs::path(dir.path) / "Error.txt", std::ios::binary) << old;
  TestApp t(In(dir.path));
  t.app.LogError();
  EXPECT_EQ(ReadAll(fs::path(dir.path) / "Error.txt"), old);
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
    // A new directory for each case, so the count of entries below sees only this case's files.
    TempDir dir;
    // An older, longer log is replaced entirely.
    std::ofstream(fs::path(dir.path) / "Error.txt", std::ios::binary) << std::string(4000, 'x');
    TestApp t(In(dir.path));
    for (const char* n : c.names) t.app.RecordMissingFile(n);
    t.app.LogError();
    EXPECT_EQ(ReadAll(fs::path(dir.path) / "Error.txt"), c.bytes);
    // Exactly the log is left in the directory: no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
  }
}

TEST(AssetsErrorLog, ListKeepsTheLoadersOwnNameStrings) {
  TempDir dir;
  TestApp t(In(dir.path));
  static const char kName[] = "Data\\GFX2D\\absent.jpg";
  t.app.LoadTexture(kName, 5);
  t.app.LoadMesh(1, "tube.x");
  ASSERT_EQ(t.app.missingFiles.size(), 2u);
  // Compares addresses, where EXPECT_STREQ below compares text. Since the list holds bare
  // pointers, a recorded name must outlive it.
  EXPECT_EQ(t.app.missingFiles[0], kName);  // the very pointer, not a copy
  EXPECT_STREQ(t.app.missingFiles[1], "tube.x");
  t.app.LogError();
  EXPECT_EQ(ReadAll(fs::path(dir.path) / "Error.txt"),
            kHeader + Entry("Data\\GFX2D\\absent.jpg", 1) + Entry("tube.x", 2));
}

TEST(AssetsErrorLog, UnwritableDirectoryIsSkippedQuietly) {
  TestApp t(In("/nonexistent/brindle/dir"));
  t.app.RecordMissingFile("a.jpg");
  t.app.LogError();  // nothing to check but that it returns
  SUCCEED();
}
