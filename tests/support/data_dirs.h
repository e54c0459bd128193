// Where the tests find data and put files: the fixtures of tests/data, the generated data pack, and
// temporary directories of their own.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace testdirs {

// A fresh empty directory under the system's temporary directory, removed with all it holds.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The small pictures and meshes made for the tests (tests/data).
std::string FixtureDir();

// The generated data pack named by BRINDLE_DATA_DIR, or empty when it is unset or holds no pack (no
// "camera.txt" in it).
std::string PackDir();

// A directory that holds none of the show's files: a show reading it plays with empty slots.
std::string NoDataDir();

// The pack when there is one, else NoDataDir(): for checks that hold with empty slots as well.
std::string PackOrNoDataDir();

}  // namespace testdirs

// Skips the current test when there is no pack.
#define SKIP_WITHOUT_PACK()                                                                   \
  do {                                                                                        \
    if (::testdirs::PackDir().empty())                                                        \
      GTEST_SKIP() << "BRINDLE_DATA_DIR is unset or holds no data pack: nothing to check"; \
  } while (0)
