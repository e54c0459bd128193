// Reading ahead of the loading sequence: the show's pictures decoded and its meshes parsed on a worker
// thread, in the order the loading sequence asks for them, while the main thread creates the device
// and uploads what is ready. The loading sequence itself is unchanged: it asks for each file in turn,
// takes the worker's result when it is the one it asks for, and otherwise reads the file itself, so
// the tables, the error log and the problems said are what they would be without it.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "assets/decoded_files.h"

class FilePrefetch {
 public:
  // Starts the worker on the show's files under `dataDir` (assets/show_files.h): the loading picture,
  // each mesh followed by the pictures its materials name, then the other pictures.
  explicit FilePrefetch(std::string dataDir);
  ~FilePrefetch();  // stops the worker and waits for it
  FilePrefetch(const FilePrefetch&) = delete;
  FilePrefetch& operator=(const FilePrefetch&) = delete;

  // The worker's result for `path`, waiting for it while it is on its way. False when the worker has
  // none for it (read it directly then). Results before it that were never asked for are dropped.
  bool TakePicture(const std::string& path, DecodedPicture* out);
  bool TakeMesh(const std::string& path, ParsedMesh* out);
  int Taken() const;  // results handed out so far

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
  int taken_ = 0;
  std::thread worker_;
};
