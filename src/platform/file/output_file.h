// Writing an output file whole or not at all: the bytes go to a new temporary file beside the target,
// which is renamed over the target only once everything is written and closed.
//
// The temporary file is made under a name of its own with O_EXCL, so whatever already lies in the
// folder (a link that would redirect the write, a FIFO that would block the open, a stale file of an
// earlier run) is never followed, waited on or reused. Readers of the target see the old file or the new one.
#pragma once

#include <cstdio>
#include <string>

namespace datafile {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // removes the temporary file unless Commit succeeded
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file for `path` (rw-rw-rw- less the umask). False with a one-line reason.
  bool Open(const std::string& path, std::string* error);
  // The stream to write to, open for binary writing until Commit; null before Open.
  std::FILE* Stream() const { return stream_; }
  // The temporary file's name (for writers that want a name rather than a stream).
  const std::string& TemporaryPath() const { return temporary_; }
  // Closes the stream and renames the temporary file over the target. False with a one-line reason,
  // the temporary file removed and the target untouched.
  bool Commit(std::string* error);

 private:
  std::string path_, temporary_;
  std::FILE* stream_ = nullptr;
};

// `size` bytes from `data` written to `path` through an OutputFile. False with a one-line reason.
bool WriteOutputFile(const std::string& path, const void* data, size_t size, std::string* error);

}  // namespace datafile
