// Reads the pictures of any video file libavformat opens, one at a time, as RGBA (R, G, B, 255, top
// row first) in display order: for an analysis that looks at every frame without holding the file in
// memory. The file's own colour matrix and range are used to turn its pictures back into RGB.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/video/capture_record.h"

namespace video {

struct VideoInfo {
  int width = 0;
  int height = 0;
  double fps = 0;                 // the stream's average frame rate (its guessed one when none is stored)
  int64_t frameCountGuess = 0;    // from the stored count or the duration; 0 when unknown (progress only)
  std::optional<CaptureRecord> capture;  // the stretch of show time, when the file is a capture of ours
};

class VideoReader {
 public:
  ~VideoReader();
  VideoReader(const VideoReader&) = delete;
  VideoReader& operator=(const VideoReader&) = delete;

  // Opens `path` and its best video stream. Null with a one-line reason naming the file: missing,
  // unreadable, not a video, no decoder for its pictures, sides of 0 or above 16384.
  static std::unique_ptr<VideoReader> Open(const std::string& path, std::string* error);

  const VideoInfo& Info() const { return info_; }
  // The next picture into `rgba` (resized to width * height * 4). False at the end of the file, or on a
  // damaged stream, with `error` set in the second case only.
  bool Next(std::vector<uint8_t>* rgba, std::string* error);

 private:
  struct Impl;
  explicit VideoReader(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  VideoInfo info_;
};

}  // namespace video
