/*
 * Opens the file the environment names, then writes frame and device times to it at spaced
 * intervals, flushing after each line.
 */
#include "app/sync_log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int64_t kSyncLogIntervalMs = 1000;

}  // namespace

SyncLog SyncLog::FromEnvironment() {
  SyncLog log;
  const char* path = std::getenv("BRINDLE_SYNC_LOG");
  if (path == nullptr || *path == '\0') return log;
  log.file_.reset(std::fopen(path, "w"));
  if (!log.file_) std::fprintf(stderr, "brindle: BRINDLE_SYNC_LOG: cannot write %s: %s\n", path, std::strerror(errno));
  return log;
}

void SyncLog::Note(int32_t frameMs, std::optional<double> deviceMs, int64_t wallMs) {
  // The gap runs from the last line written: after one at 5000, a call at 5999 is dropped and one
  // at 6000 is written. The first call always passes, since lastWallMs_ is still empty.
  if (!file_ || (lastWallMs_ && wallMs - *lastWallMs_ < kSyncLogIntervalMs)) return;
  lastWallMs_ = wallMs;
  if (deviceMs) {
    std::fprintf(file_.get(), "%d %.1f\n", frameMs, *deviceMs);
  } else {
    std::fprintf(file_.get(), "%d -\n", frameMs);
  }
  std::fflush(file_.get());  // read while the run goes on, and complete if it is killed
}
