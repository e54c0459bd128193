#include "platform/file/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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
  std::string name = path + ".XXXXXX";
  const int fd = ::mkstemp(name.data());  // O_CREAT | O_EXCL, mode 0600
  if (fd < 0) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // mkstemp's 0600 would make the result private; give it the mode a plain create would. The owner
  // keeps read and write whatever umask says: the browser build's umask stub answers 0777.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, (0644 & ~mask) | S_IRUSR | S_IWUSR);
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
