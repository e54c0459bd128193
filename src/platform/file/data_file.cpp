#include "platform/file/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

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

// The failing disk's stand-in (see the header): the byte offset at which reading `path` fails, or -1.
int64_t ReadErrorOffset(const std::string& path) {
  const char* setting = std::getenv("BRINDLE_READ_ERROR");
  if (setting == nullptr) return -1;
  const std::string_view value(setting);
  const size_t colon = value.rfind(':');
  if (colon == std::string_view::npos || colon == 0) return -1;
  const std::string_view name = value.substr(0, colon);
  if (!std::string_view(path).ends_with(name)) return -1;
  char* end = nullptr;
  const std::string offset(value.substr(colon + 1));
  const long long at = std::strtoll(offset.c_str(), &end, 10);
  return (end != offset.c_str() && *end == '\0' && at >= 0) ? at : -1;
}

// A stream over `fd` whose reads fail with EIO once `failAt` bytes have been read.
struct FailingRead {
  int fd;
  int64_t position;
  int64_t failAt;
};

ssize_t FailingReadRead(void* cookie, char* buffer, size_t size) {
  auto* state = static_cast<FailingRead*>(cookie);
  const int64_t left = state->failAt - state->position;
  if (left <= 0) {
    errno = EIO;
    return -1;
  }
  const ssize_t got = ::read(state->fd, buffer, std::min<size_t>(size, static_cast<size_t>(left)));
  if (got > 0) state->position += got;
  return got;
}

int FailingReadClose(void* cookie) {
  auto* state = static_cast<FailingRead*>(cookie);
  const int result = ::close(state->fd);
  delete state;
  return result;
}

File OpenFailingStream(int fd, int64_t failAt) {
  auto* state = new FailingRead{fd, 0, failAt};
  const cookie_io_functions_t functions{&FailingReadRead, nullptr, nullptr, &FailingReadClose};
  File file(::fopencookie(state, "rb", functions));
  if (!file) delete state;  // the caller closes fd
  return file;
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
  const int64_t failAt = ReadErrorOffset(path);
  File file(failAt >= 0 ? OpenFailingStream(fd, failAt) : File(::fdopen(fd, "rb")));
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
