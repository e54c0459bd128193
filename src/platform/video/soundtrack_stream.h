// The soundtrack in a video file: the MP3 frames of a stretch of show time, cut as the file's
// container wants them (mp3_cut.h: with a preroll for MP4's edit list, from the nearest frame boundary
// in Matroska), their stream, and their writing in time order beside the pictures. The capture's
// writer and the join of captures both sound a stretch through this, so the two give the same sound.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/video/container_file.h"
#include "platform/video/mp3_cut.h"

namespace video {

class SoundtrackStream {
 public:
  // Cuts show time [fromMs, toMs) out of `mp3` (a whole MP3 file) and adds its stream to `file`
  // (before its Begin). An empty `mp3` adds nothing: the video is silent. False with a one-line reason
  // when the bytes are not MP3 or the stretch is not inside the music.
  bool Add(ContainerFile& file, std::span<const uint8_t> mp3, int64_t fromMs, int64_t toMs, std::string* error);
  bool Present() const { return stream_ != nullptr; }

  // Writes the frames that start no later than `time` (in `timeBase`; 0 is the first picture).
  bool WriteUntil(ContainerFile& file, int64_t time, AVRational timeBase, std::string* error);
  // Writes the frames left.
  bool WriteRest(ContainerFile& file, std::string* error);

 private:
  bool WriteNext(ContainerFile& file, std::string* error);

  Mp3Cut cut_;
  AVStream* stream_ = nullptr;
  size_t next_ = 0;
};

}  // namespace video
