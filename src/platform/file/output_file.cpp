#include "platform/file/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace datafile {

OutputFile::~OutputFile() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

bool OutputFile::Open(const std::string& path, std::string* error) {
  if (stream_ != nullptr || !temporary_.empty()) {
    *error = "cannot write " + path + ": already open";
    return false;
  }
  // A name of our own beside the target, created with O_EXCL: an existing entry of that name (a link,
  // a FIFO, a stale file) makes the open fail instead of being followed, waited on or reused, and the
  // next name is tried. The mode is a plain create's (0666 less the umask).
  static std::atomic<unsigned> serial{0};
  int fd = -1;
  std::string name;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    name = path + ".tmp" + std::to_string(static_cast<long>(::getpid())) + "-" + std::to_string(serial++);
    fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    ::close(fd);
    ::unlink(name.c_str());
    return false;
  }
  path_ = path;
  temporary_ = name;
  return true;
}

bool OutputFile::Commit(std::string* error) {
  if (stream_ == nullptr) {
    *error = "cannot write " + (path_.empty() ? std::string("a file that was never opened") : path_);
    return false;
  }
  const bool written = std::ferror(stream_) == 0;
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  if (!written || !closed) {
    *error = "cannot write " + path_ + ": the data did not all reach the disk";
    return false;  // the destructor removes the temporary file
  }
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    *error = "cannot write " + path_ + ": " + std::strerror(errno);
    return false;
  }
  temporary_.clear();
  return true;
}

bool WriteOutputFile(const std::string& path, const void* data, size_t size, std::string* error) {
  OutputFile out;
  if (!out.Open(path, error)) return false;
  if (size > 0 && std::fwrite(data, 1, size, out.Stream()) != size) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  return out.Commit(error);
}

}  // namespace datafile
