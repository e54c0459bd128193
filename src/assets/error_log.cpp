// The list of files that failed to load, and "Error.txt" written from it once after loading.
//
// The file is single-byte Latin-1 text with "\n" line endings; it is written only when something failed,
// so a log from an earlier run stays untouched by a run without failures. It goes to the data directory
// (the working directory by default), through a temporary file and a rename, so a reader never sees a
// half-written log.
#include <cstdio>
#include <string>

#include "assets/asset_store.h"
#include "platform/file/output_file.h"

namespace {

// The loading sequence makes 54 loads; the list keeps the original's room for 200 names.
constexpr size_t kMaxMissingFiles = 200;

constexpr char kLogName[] = "Error.txt";
constexpr char kHeader[] = "Erreur d\xE9tecter : \n";  // 0xE9 is e-acute in Latin-1
constexpr char kEntryBefore[] = " } Chargement texture -> Fichier non trouvable .. : ";

std::string LogText(const std::vector<const char*>& names) {
  std::string text = kHeader;
  for (size_t i = 0; i < names.size(); ++i) {
    // The same line for every kind of file: " } ... : <name> <number> \n", numbered from 1.
    text += kEntryBefore;
    text += names[i];
    text += ' ';
    text += std::to_string(i + 1);
    text += " \n";
  }
  return text;
}

}  // namespace

void AssetStore::RecordMissingFile(const char* fileName) {
  if (!fileName || missingFiles_.size() >= kMaxMissingFiles) return;
  missingFiles_.push_back(fileName);  // the very name string the loader was given
}

void AssetStore::ReportLoadProblem(const std::string& line) { loadProblems_.push_back(line); }

void AssetStore::ReportLoadProblems(bool soundtrackFound) {
  const bool nothingFound = filesTried_ > 0 && missingFiles_.size() == static_cast<size_t>(filesTried_) &&
                            !soundtrackFound;
  if (nothingFound) {
    std::string where;
    for (const std::string& dir : dataDirsSearched_) where += (where.empty() ? "" : ", ") + dir;
    if (where.empty()) where = dataDir_;
    std::fprintf(stderr,
                 "brindle: none of the show's files was found (looked in %s); the show plays empty. "
                 "Point it at the data with --data DIR\n",
                 where.c_str());
  } else {
    for (const std::string& line : loadProblems_) std::fprintf(stderr, "brindle: %s\n", line.c_str());
  }
  loadProblems_.clear();
}

void AssetStore::LogError() {
  if (missingFiles_.empty()) return;

  const std::string dir = dataDir_.empty() ? std::string(".") : dataDir_;
  const std::string path = dir + "/" + kLogName;
  const std::string text = LogText(missingFiles_);
  std::string error;
  if (!datafile::WriteOutputFile(path, text.data(), text.size(), &error))
    std::fprintf(stderr, "brindle: %s\n", error.c_str());
}
