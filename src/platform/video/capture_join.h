// Captures of consecutive stretches of the show (each an ordinary capture, made by a process or machine
// of its own) joined into one file without decoding a picture: the H.264 packets of every file in turn
// in one stream, their times moved on so that they continue exactly, and the soundtrack cut once for
// the whole stretch (soundtrack_stream.h), as a capture of the whole stretch has it.
//
// Which stretches follow on from which and how many frames each holds is the caller's to say: it knows
// the show's frame grid. The join checks what the files themselves say: each one is readable, carries a
// capture record (capture_record.h) of the first one's rate and size, holds one H.264 picture stream of
// that size with the first one's codec parameters, and holds exactly the frames it is said to hold,
// each once.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/video/capture_record.h"
#include "platform/video/ffmpeg_handles.h"

namespace video {

class CaptureJoin {
 public:
  // Opens the files, in the order they are to be joined, and reads their records and picture streams.
  // False with one line that names the file: missing or unreadable, not a brindle capture, no single
  // H.264 picture stream of the record's size, or a rate, size or codec parameters other than the
  // first file's.
  bool Open(const std::vector<std::string>& paths, std::string* error);
  const std::vector<CaptureRecord>& Records() const { return records_; }

  // Writes `path` (.mp4 or .mkv, through a temporary file): the `frames[k]` frames of file k after
  // those of the files before it, the sound of `whole`'s stretch cut from `soundtrack` (a whole MP3
  // file; empty: a silent video), and `whole` as the file's record. `stop` (may be null) is read
  // between packets. False with a one-line reason (a damaged file is named); nothing is then left
  // under `path`.
  bool Write(const std::string& path, const CaptureRecord& whole, const std::vector<int64_t>& frames,
             std::span<const uint8_t> soundtrack, const std::atomic<bool>* stop, std::string* error);

 private:
  struct Input {
    std::string path;
    InputPtr format;
    AVStream* pictures = nullptr;
  };
  std::vector<Input> inputs_;
  std::vector<CaptureRecord> records_;
};

}  // namespace video
