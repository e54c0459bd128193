// Reading ahead of the loading sequence: the show's pictures decoded and its meshes parsed on a worker
// thread, in the order the loading sequence asks for them (both follow the loading plan of
// assets/show_files.h), while the main thread creates the device and uploads what is ready. The
// loading sequence itself is unchanged: it asks for each file in turn, takes the worker's result when
// it is the one it asks for, and otherwise reads the file itself, so the tables, the error log and the
// problems said are what they would be without it.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "assets/decoded_files.h"

class FilePrefetch {
 public:
  // Starts the worker on the show's files under `dataDir`: the pictures and meshes of the loading plan
  // in its order, each mesh followed by the pictures its materials name (each picture once).
  explicit FilePrefetch(std::string dataDir);
  ~FilePrefetch();  // stops the worker and waits for it
  FilePrefetch(const FilePrefetch&) = delete;
  FilePrefetch& operator=(const FilePrefetch&) = delete;

  // The worker's result for `path`, waiting for it while it is on its way. False when the worker has
  // none for it (read it directly then). Results before it that were never asked for are dropped.
  bool TakePicture(const std::string& path, DecodedPicture* out);
  bool TakeMesh(const std::string& path, ParsedMesh* out);

  // What became of the worker's results, once it has either published everything or is held up on
  // full results (waits for that). When the loading sequence and the worker follow one order, every
  // ask is answered and nothing is dropped or left over.
  struct Tally {
    int taken = 0;      // handed out
    int dropped = 0;    // thrown away unasked, because a later result was asked for
    int missed = 0;     // asks it had no result for (read where they were asked for)
    int unclaimed = 0;  // published and never asked for (the worker may hold up more behind them)
  };
  Tally Settle();

  // Results the worker keeps ready at most: bounds the memory spent ahead of the loading sequence.
  static constexpr size_t kMaxReady = 4;

 private:
  struct Result {
    bool isMesh = false;
    std::string path;
    DecodedPicture picture;
    ParsedMesh mesh;
  };
  void Run();
  bool Publish(Result result);  // false when the worker is to stop
  bool Take(bool isMesh, const std::string& path, Result* out);

  const std::string dataDir_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Result> ready_;
  bool finished_ = false;  // the worker has published everything
  bool stopping_ = false;
  Tally tally_;  // but `unclaimed`, counted by Settle()
  std::thread worker_;
};
