// Opening and reading a data file of the show (a picture, a mesh, the camera keys, the soundtrack).
//
// Data files come from outside and are untrusted. Only a regular file is read: a directory, a FIFO,
// a socket or a device is refused without reading from it, and opening never blocks (a FIFO is
// opened without waiting for a writer, then refused). A file larger than kMaxFileBytes is refused
// from its size before any byte is read; a file that grows past the limit while it is being read is
// refused as well, after reading at most one byte more than the limit.
//
// A disk that fails in the middle of a file cannot be made on demand, so the reader carries its own
// stand-in for it: with BRINDLE_READ_ERROR=NAME:OFFSET in the environment, every data file whose path
// ends with NAME (forward slashes) reads its first OFFSET bytes and then fails with EIO, as a failing
// disk does. The bad-data tests use it; without the variable nothing changes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace datafile {

// No real asset of the show comes near this; anything larger is refused unread.
inline constexpr uint64_t kMaxFileBytes = uint64_t{256} * 1024 * 1024;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens `path` for reading in binary mode when it is a regular file of at most kMaxFileBytes.
// Null with a one-line reason naming the path otherwise. The stream reads the file from its start;
// a read error on it sets the stream's error flag (std::ferror), as at the end of a short read.
File OpenDataFile(const std::string& path, std::string* error);

// Reads the whole file under the same rules into `bytes` (emptied on failure).
bool ReadDataFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);

}  // namespace datafile
