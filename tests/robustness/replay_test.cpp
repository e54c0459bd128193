// Every seed and every kept regression input of the fuzz targets, replayed through its target in the
// ordinary build: each must come back (no crash, no broken promise) within a few seconds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "child_run.h"
#include "targets.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replays every file under fuzz/<folder>/<target>/; returns how many there were.
size_t Replay(const char* folder, const fuzz::Target& target) {
  const fs::path dir = fs::path(BRINDLE_FUZZ_DIR) / folder / target.name;
  if (!fs::is_directory(dir)) return 0;
  size_t count = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
    ++count;
    const std::vector<uint8_t> bytes = ReadAll(entry.path());
    const robustness::ChildResult result = robustness::RunInChild(
        [&]() { return target.function(bytes.data(), bytes.size()); }, std::chrono::seconds(60));
    EXPECT_TRUE(result.finished && result.exitCode == 0 && result.signal == 0)
        << entry.path().string() << ": " << result.Describe();
  }
  return count;
}

TEST(FuzzReplay, SeedsPassThroughTheirTargets) {
  for (const fuzz::Target& target : fuzz::kTargets) {
    SCOPED_TRACE(std::string(target.name));
    EXPECT_GE(Replay("corpus", target), 2u) << "every target has a few seeds";
  }
}

TEST(FuzzReplay, KeptRegressionsPassThroughTheirTargets) {
  for (const fuzz::Target& target : fuzz::kTargets) {
    SCOPED_TRACE(std::string(target.name));
    Replay("regressions", target);
  }
}

}  // namespace
