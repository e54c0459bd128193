#include "platform/file/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace datafile {
namespace {

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

std::string TooLarge(const std::string& path) {
  return Quoted(path) + " is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
}

}  // namespace

File OpenDataFile(const std::string& path, std::string* error) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer. It is switched off
  // again once the file is known to be regular, where it has no effect anyway.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *error = "cannot open " + Quoted(path) + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    *error = "cannot examine " + Quoted(path) + ": " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  if (!S_ISREG(info.st_mode)) {
    *error = "cannot read " + Quoted(path) + ": it is " + KindOf(info.st_mode);
    ::close(fd);
    return nullptr;
  }
  if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > kMaxFileBytes) {
    *error = TooLarge(path);
    ::close(fd);
    return nullptr;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  File file(::fdopen(fd, "rb"));
  if (!file) {
    *error = "cannot open " + Quoted(path) + ": " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  return file;
}

bool ReadDataFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error) {
  bytes->clear();
  File file = OpenDataFile(path, error);
  if (!file) return false;
  struct stat info {};
  const uint64_t expected = ::fstat(::fileno(file.get()), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;

  // Read until the end whatever the size said: the file may change while it is read. The first read
  // asks for one byte more than the size, so a file that stayed as it was needs no second one; reading
  // stops one byte past the limit.
  constexpr uint64_t kChunk = uint64_t{1} << 16;
  uint64_t want = std::min(expected + 1, kMaxFileBytes + 1);
  for (;;) {
    const size_t used = bytes->size();
    bytes->resize(used + static_cast<size_t>(want));
    const size_t got = std::fread(bytes->data() + used, 1, static_cast<size_t>(want), file.get());
    bytes->resize(used + got);
    if (bytes->size() > kMaxFileBytes) {
      bytes->clear();
      *error = TooLarge(path);
      return false;
    }
    if (got < want) break;
    want = std::min(kChunk, kMaxFileBytes + 1 - bytes->size());
  }
  if (std::ferror(file.get())) {
    bytes->clear();
    *error = "cannot read " + Quoted(path) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace datafile
