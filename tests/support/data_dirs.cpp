/*
 * Resolves the directories the tests read and write: a compiled-in path, an environment variable
 * looked up again on each call, or a directory made on demand and removed by its owner's
 * destructor.
 */
#include "support/data_dirs.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace testdirs {

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "brindle-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds a real name only on success; otherwise
  // path_ stays empty and the destructor removes nothing.
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

std::string FixtureDir() { return BRINDLE_TEST_FIXTURES; }

std::string PackDir() {
  const char* dir = std::getenv("BRINDLE_DATA_DIR");
  if (dir == nullptr || dir[0] == '\0') return {};
  std::error_code ec;
  if (!fs::is_regular_file(fs::path(dir) / "camera.txt", ec)) return {};
  return dir;
}

std::string NoDataDir() {
  // One empty directory for the whole test program: the show may write its error log there.
  static const TempDir empty;
  return empty.Path();
}

std::string PackOrNoDataDir() {
  const std::string pack = PackDir();
  return pack.empty() ? NoDataDir() : pack;
}

}  // namespace testdirs
