// Where the program looks for its data: --data, the working directory, then the build's data folder
// beside the program, then the installed data under the program's prefix.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/data_dir.h"
#include "support/data_dirs.h"

namespace fs = std::filesystem;

namespace {

// A scratch tree: work/ (the working directory), bin/ (the program), bin/data, bin/../data or
// bin/../share/brindle/data.
class DataDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = tree_.Path();
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "bin");
    previous_ = fs::current_path();
    fs::current_path(root_ / "work");
  }
  void TearDown() override { fs::current_path(previous_); }
  void MakeData(const fs::path& dir, bool withCamera, bool withDataFolder) {
    fs::create_directories(dir);
    if (withCamera) std::ofstream(dir / "camera.txt") << "\n";
    if (withDataFolder) fs::create_directories(dir / "Data");
  }
  testdirs::TempDir tree_;
  fs::path root_, previous_;
};

TEST_F(DataDirTest, SearchOrder) {
  struct Case {
    const char* name;
    bool workHasData;       // camera.txt in the working directory
    const char* besideBin;  // where the build's data folder is, relative to bin/ ("" for none)
    const char* expect;     // the chosen directory, relative to root ("work" means ".")
    size_t searched;
  } cases[] = {
      {"the working directory holds data", true, "data", "work", 1},
      {"nothing here: the build's data beside the program", false, "data", "bin/data", 2},
      {"older build tree: one level up", false, "../data", "data", 3},
      {"installed: share/brindle/data under the program's prefix", false, "../share/brindle/data",
       "share/brindle/data", 4},
      {"installed, started from a folder with data: that folder", true, "../share/brindle/data", "work", 1},
      {"nothing anywhere: the working directory", false, "", "work", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(root_ / "work" / "camera.txt");  // the working directory itself stays: it is the cwd
    fs::remove_all(root_ / "bin" / "data");
    fs::remove_all(root_ / "data");
    fs::remove_all(root_ / "share");
    if (c.workHasData) MakeData(root_ / "work", true, false);
    if (*c.besideBin != '\0') MakeData(root_ / "bin" / c.besideBin, false, true);
    DataDirChoice choice;
    std::string error;
    ASSERT_TRUE(ChooseDataDir("", (root_ / "bin").string(), &choice, &error)) << error;
    if (std::string(c.expect) == "work") {
      EXPECT_EQ(choice.dir, ".");
    } else {
      EXPECT_TRUE(fs::equivalent(choice.dir, root_ / c.expect)) << choice.dir;
    }
    EXPECT_EQ(choice.searched.size(), c.searched);
  }
}

TEST_F(DataDirTest, GivenDirectoryMustExist) {
  struct Case {
    const char* name;
    std::string given;
    bool ok;
  } cases[] = {
      {"an existing folder, even without data", (root_ / "bin").string(), true},
      {"a missing folder", (root_ / "nonexistent").string(), false},
      {"a file", (root_ / "work" / "file").string(), false},
  };
  std::ofstream(root_ / "work" / "file") << "x";
  MakeData(root_ / "bin" / "data", true, true);  // never used when --data is given
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataDirChoice choice;
    std::string error;
    EXPECT_EQ(ChooseDataDir(c.given, (root_ / "bin").string(), &choice, &error), c.ok);
    if (c.ok) {
      EXPECT_EQ(choice.dir, c.given);
    } else {
      EXPECT_NE(error.find(c.given), std::string::npos) << error;
    }
  }
}

}  // namespace
