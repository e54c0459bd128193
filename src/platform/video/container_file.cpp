/*
 * Runs a libavformat writer over a temporary file's descriptor and gives it the target name only
 * at the end. Create picks the format without touching the disk, the caller adds its streams,
 * Begin opens the file and writes the header, and packets then pass through libavformat's buffer
 * to the two callbacks. Finish writes the trailer, flushes and commits. Failures in Begin after
 * the file is open, and failures in Finish, go through Discard, while a failed Write leaves that
 * to the caller or the destructor.
 */
#include "platform/video/container_file.h"

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "platform/file/output_file.h"
#include "platform/video/capture_record.h"

namespace video {
namespace {

constexpr int kIoBufferBytes = 64 * 1024;

// libavformat hands its bytes over as const from version 61 on.
#if LIBAVFORMAT_VERSION_MAJOR >= 61
using WrittenBytes = const uint8_t*;
#else
using WrittenBytes = uint8_t*;
#endif

int WriteToDescriptor(void* opaque, WrittenBytes bytes, int size) {
  const int fd = *static_cast<const int*>(opaque);
  int done = 0;
  // write may take fewer bytes than asked: of 65536 with 40000 taken, the next round sends the
  // remaining 25536 from offset 40000.
  while (done < size) {
    const ssize_t n = ::write(fd, bytes + done, static_cast<size_t>(size - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return AVERROR(errno);
    }
    done += static_cast<int>(n);
  }
  return size;
}

// The writers seek back to fill in sizes and indexes (Matroska's cues, MP4's index moved to the front).
int64_t SeekDescriptor(void* opaque, int64_t offset, int whence) {
  const int fd = *static_cast<const int*>(opaque);
  // A question about the file's size, not a move; the position stays where it is.
  if (whence & AVSEEK_SIZE) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : AVERROR(errno);
  }
  // AVSEEK_FORCE is FFmpeg's own flag and would make whence invalid for lseek.
  const off_t at = ::lseek(fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : static_cast<int64_t>(at);
}

}  // namespace

ContainerFile::ContainerFile() = default;

ContainerFile::~ContainerFile() {
  if (!finished_) Discard();
}

bool ContainerFile::Create(const std::string& path, std::string* error) {
  SilenceFfmpegLog();
  if (!ContainerForPath(path, &kind_, error)) return false;
  std::error_code ec;
  // With the error code overload, a path that cannot be examined counts as no folder and goes on.
  if (std::filesystem::is_directory(path, ec)) {
    *error = "cannot write " + path + ": it is a folder";
    return false;
  }
  path_ = path;
  AVFormatContext* raw = nullptr;
  const ContainerInfo& info = InfoOf(kind_);
  const int rc = avformat_alloc_output_context2(&raw, nullptr, info.muxer, nullptr);
  if (rc < 0 || !raw) {
    *error = "cannot set up the " + std::string(info.title) + " writer: " + AvErrorText(rc);
    return false;
  }
  output_.reset(raw);
  return true;
}

bool ContainerFile::Begin(const CaptureRecord* record, std::string* error) {
  // The first byte written anywhere: the temporary file.
  file_ = std::make_unique<datafile::OutputFile>();
  if (!file_->Open(path_, error)) return false;
  temporary_ = file_->TemporaryPath();
  fd_ = ::fileno(file_->Stream());
  // Must come from av_malloc, because libavformat may replace the buffer and CustomIoFree releases
  // it with av_freep.
  auto* buffer = static_cast<uint8_t*>(av_malloc(kIoBufferBytes));
  if (!buffer) {
    Discard();
    *error = "out of memory writing " + path_;
    return false;
  }
  // The callbacks get the address of fd_, not its value, so this object must stay in place while
  // io_ lives.
  io_.reset(avio_alloc_context(buffer, kIoBufferBytes, 1, &fd_, nullptr, WriteToDescriptor, SeekDescriptor));
  if (!io_) {
    // Without a context nothing else owns the buffer yet.
    av_free(buffer);
    Discard();
    *error = "out of memory writing " + path_;
    return false;
  }
  output_->pb = io_.get();
  // The MP4 writer reads the file back by this name to move its index to the front.
  av_freep(&output_->url);
  // A failed copy leaves url null, which is reported as out of memory at the header step.
  output_->url = av_strdup(temporary_.c_str());

  const ContainerInfo& info = InfoOf(kind_);
  AVDictionary* options = nullptr;
  if (record) {
    av_dict_set(&output_->metadata, kCaptureRecordKey, FormatCaptureRecord(*record).c_str(), 0);
    // Said again where any player shows it: the pictures are not the show's as drawn.
    if (record->reduceFlashing) {
      av_dict_set(&output_->metadata, "comment",
                  "brindle with its reduce-flashing filter: flashing held to the WCAG 2.3.1 limits", 0);
    }
    if (info.recordMovFlags) av_dict_set(&options, "movflags", info.recordMovFlags, 0);
  }
  // Appending keeps the flags set for a record: an MP4 with one gets
  // "+use_metadata_tags+faststart".
  if (info.movFlags) av_dict_set(&options, "movflags", info.movFlags, AV_DICT_APPEND);
  const int rc = output_->url ? avformat_write_header(output_.get(), &options) : AVERROR(ENOMEM);
  av_dict_free(&options);
  if (rc < 0) {
    Discard();
    *error = "cannot write the header of " + path_ + ": " + AvErrorText(rc);
    return false;
  }
  return true;
}

bool ContainerFile::Write(AVPacket* packet, std::string* error) {
  const auto start = std::chrono::steady_clock::now();
  // Packets may wait in libavformat's queue for other streams, so an error here can belong to an
  // earlier packet.
  const int rc = av_interleaved_write_frame(output_.get(), packet);
  writeSeconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (rc < 0) {
    *error = "cannot write " + path_ + ": " + AvErrorText(rc);
    return false;
  }
  return true;
}

bool ContainerFile::Finish(std::string* error) {
  if (finished_ || !file_ || !io_) {
    *error = "the video " + path_ + " is not open";
    return false;
  }
  int rc = av_write_trailer(output_.get());
  if (rc < 0) {
    *error = "cannot finish " + path_ + ": " + AvErrorText(rc);
    Discard();
    return false;
  }
  avio_flush(io_.get());
  // avio_flush returns nothing; a failed write shows only in this field, and must be caught before
  // the rename.
  if (io_->error < 0) {
    *error = "cannot write " + path_ + ": " + AvErrorText(io_->error);
    Discard();
    return false;
  }
  // The context only borrows the I/O object, so the pointer is cleared before that object is
  // freed.
  output_->pb = nullptr;
  io_.reset();
  if (!file_->Commit(error)) {
    Discard();
    return false;
  }
  finished_ = true;
  output_.reset();
  file_.reset();
  return true;
}

// Releases the context first, then the I/O object, then the file whose descriptor it used. The
// handles end up null, so a repeated call does nothing and Finish refuses afterwards.
void ContainerFile::Discard() {
  if (output_) output_->pb = nullptr;
  output_.reset();
  io_.reset();
  file_.reset();  // removes the temporary file unless it was renamed
  fd_ = -1;
}

}  // namespace video
