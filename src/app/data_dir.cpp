#include "app/data_dir.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Where the generated data is, seen from the program: in a build folder the program sits beside data/
// (or one level further down in an older build tree); installed (a package, `cmake --install`, the
// unpacked tarball) it is in bin/ and the data in share/brindle/data under the same prefix.
constexpr const char* kBesideProgram[] = {"data", "../data", "../share/brindle/data"};

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

}  // namespace

bool HoldsShowData(const std::string& dir) {
  std::error_code ec;
  const fs::path base = dir.empty() ? fs::path(".") : fs::path(dir);
  return fs::is_regular_file(base / "camera.txt", ec) || fs::is_directory(base / "Data", ec);
}

std::string ExecutableDir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path().string();
}

bool ChooseDataDir(const std::string& given, const std::string& executableDir, DataDirChoice* out,
                   std::string* error) {
  out->searched.clear();
  if (!given.empty()) {
    if (!IsDirectory(given)) {
      *error = "data directory " + given + " does not exist or is not a directory";
      return false;
    }
    out->dir = given;
    out->searched.push_back(given);
    return true;
  }
  out->dir = ".";
  std::error_code ec;
  const fs::path cwd = fs::current_path(ec);
  out->searched.push_back(ec ? std::string(".") : cwd.string());
  if (HoldsShowData(".")) return true;
  if (executableDir.empty()) return true;
  for (const char* rel : kBesideProgram) {
    const fs::path candidate = (fs::path(executableDir) / rel).lexically_normal();
    std::error_code same;
    if (!ec && fs::equivalent(candidate, cwd, same)) continue;  // already looked there
    out->searched.push_back(candidate.string());
    if (HoldsShowData(candidate.string())) {
      out->dir = candidate.string();
      return true;
    }
  }
  return true;  // nothing found: the working directory, where Error.txt will say what is missing
}
