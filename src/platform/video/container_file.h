// A video file written whole or not at all: libavformat's MP4 or Matroska writer (as the name's
// extension asks) writing into a temporary file beside the target, which Finish renames to the target
// once the index is written. Discard, a failed Finish or destroying an unfinished file removes the
// temporary file, so nothing ever appears under the target half-written.
//
// The temporary file is datafile::OutputFile's (a name of its own, created with O_EXCL); libavformat
// writes to it through its descriptor. MP4 files get their index at the front ("+faststart").
//
// Use: Create, add the streams to Context(), Begin (the header), Write every packet, Finish.
#pragma once

#include <memory>
#include <string>

#include "platform/video/container.h"
#include "platform/video/ffmpeg_handles.h"

namespace datafile {
class OutputFile;
}

namespace video {

struct CaptureRecord;

class ContainerFile {
 public:
  ContainerFile();
  ~ContainerFile();  // Discard() unless Finish succeeded
  ContainerFile(const ContainerFile&) = delete;
  ContainerFile& operator=(const ContainerFile&) = delete;

  // Sets up the writer for `path`; nothing is on disk yet. False with a one-line reason for a name
  // that is not .mp4 or .mkv, or that is a folder.
  bool Create(const std::string& path, std::string* error);
  // The writer, to add streams to before Begin.
  AVFormatContext* Context() const { return output_.get(); }
  Container Kind() const { return kind_; }

  // Makes the temporary file and writes the header. With a record, the file carries it
  // (capture_record.h). False with a one-line reason.
  bool Begin(const CaptureRecord* record, std::string* error);
  // Writes one packet (stream index and times in that stream's time base), interleaved with the other
  // streams by time. The packet's data is taken.
  bool Write(AVPacket* packet, std::string* error);
  // Writes the index, closes the file and renames it to the target. On failure nothing is left under
  // either name.
  bool Finish(std::string* error);
  // Closes and removes the temporary file. Safe to call twice.
  void Discard();

  const std::string& Path() const { return path_; }
  const std::string& TemporaryPath() const { return temporary_; }  // empty before Begin
  double WriteSeconds() const { return writeSeconds_; }             // spent in Write

 private:
  std::string path_;
  std::string temporary_;
  Container kind_ = Container::kMp4;
  OutputPtr output_;
  std::unique_ptr<datafile::OutputFile> file_;
  int fd_ = -1;  // file_'s descriptor, which io_ writes to
  CustomIoPtr io_;
  double writeSeconds_ = 0;
  bool finished_ = false;
};

}  // namespace video
