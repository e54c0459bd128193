/*
 * Encodes interleaved float stereo as a constant-bit-rate MP3. The stream goes to a temporary file
 * beside the target, its first frame is rewritten once encoding has ended, and the finished file
 * is renamed into place. Small owner types release the encoder, close the file and delete the
 * temporary on early returns, so a failed step just sets the error text and returns false.
 */
#include "mp3_writer.h"

#include <lame/lame.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace music {
namespace {

constexpr int kRate = 44100;
constexpr int kBitrateKbps = 192;
constexpr int kQuality = 3;       // LAME's 0 (best, slowest) .. 9; 2-5 is the usual range
constexpr int kChunkFrames = 8192;

struct LameDeleter {
  void operator()(lame_global_flags* lame) const { lame_close(lame); }
};
using LamePtr = std::unique_ptr<lame_global_flags, LameDeleter>;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Deletes the temporary file unless the write went through.
class TempFile {
 public:
  explicit TempFile(std::string path) : path_(std::move(path)) {}
  // The error_code overload keeps the destructor from throwing, and a file that was never created
  // is no error here.
  ~TempFile() {
    if (!kept_) {
      std::error_code ec;
      std::filesystem::remove(path_, ec);
    }
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& Path() const { return path_; }
  void Keep() { kept_ = true; }

 private:
  std::string path_;
  bool kept_ = false;
};

}  // namespace

// Samples must already be at 44100 Hz, as no rate is passed in. Progress is mapped onto the range
// from..to, so a caller can make encoding one part of a longer job.
bool WriteMp3(const std::vector<float>& interleaved, const std::string& path, std::string& error,
              void (*progress)(float), float from, float to) {
  if (path.empty()) {
    error = "empty output path";
    return false;
  }
  // An odd count would leave half a frame at the end.
  if (interleaved.size() % 2 != 0 || interleaved.size() / 2 > 0x7FFFFFFFu) {
    error = "sample buffer is not a stereo buffer of a supported length";
    return false;
  }
  const std::filesystem::path target(path);
  std::error_code ec;
  if (target.has_parent_path()) {
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) {
      error = "cannot create folder " + target.parent_path().string() + ": " + ec.message();
      return false;
    }
  }

  LamePtr lame(lame_init());
  if (!lame) {
    error = "lame_init failed";
    return false;
  }
  lame_set_in_samplerate(lame.get(), kRate);
  lame_set_out_samplerate(lame.get(), kRate);
  lame_set_num_channels(lame.get(), 2);
  lame_set_mode(lame.get(), JOINT_STEREO);
  lame_set_VBR(lame.get(), vbr_off);
  lame_set_brate(lame.get(), kBitrateKbps);
  lame_set_quality(lame.get(), kQuality);
  // This makes LAME reserve the first frame for the info tag. With automatic ID3 output off on the
  // next line, that frame sits at offset 0, where the rewrite below expects it.
  lame_set_bWriteVbrTag(lame.get(), 1);
  lame_set_write_id3tag_automatic(lame.get(), 0);
  if (lame_init_params(lame.get()) < 0) {
    error = "lame_init_params rejected the encoder settings";
    return false;
  }

  // Declared before the file handle, so on an early return the file is closed first and deleted
  // afterwards. The process id keeps parallel runs apart, and staying in the target's folder keeps
  // the rename within one directory.
  TempFile temp(path + ".tmp" + std::to_string(static_cast<long>(getpid())));
  FilePtr file(std::fopen(temp.Path().c_str(), "wb"));
  if (!file) {
    error = "cannot open " + temp.Path() + " for writing: " + std::strerror(errno);
    return false;
  }

  // LAME's documented worst case for one call: 1.25 * 8192 + 7200 = 17440 bytes. The flush reuses
  // the buffer.
  std::vector<unsigned char> out(static_cast<size_t>(1.25 * kChunkFrames + 7200));
  const size_t frames = interleaved.size() / 2;
  auto put = [&](int bytes) {
    // Zero bytes is normal, since the encoder holds samples back until it has a whole frame.
    return bytes == 0 || std::fwrite(out.data(), 1, static_cast<size_t>(bytes), file.get()) == static_cast<size_t>(bytes);
  };
  for (size_t done = 0; done < frames;) {
    // 20000 frames go out as 8192, 8192 and 3616. The sample offset is twice the frame offset
    // because the channels are interleaved.
    const int count = static_cast<int>(std::min<size_t>(kChunkFrames, frames - done));
    const int bytes = lame_encode_buffer_interleaved_ieee_float(lame.get(), interleaved.data() + 2 * done, count,
                                                                out.data(), static_cast<int>(out.size()));
    if (bytes < 0) {
      error = "the MP3 encoder failed (code " + std::to_string(bytes) + ")";
      return false;
    }
    if (!put(bytes)) {
      error = "cannot write " + temp.Path() + ": " + std::strerror(errno);
      return false;
    }
    done += static_cast<size_t>(count);
    // Reports about every 64 chunks, 524288 frames or roughly 12 seconds of sound.
    if (progress && (done / kChunkFrames) % 64 == 0) {
      progress(from + (to - from) * static_cast<float>(done) / static_cast<float>(frames));
    }
  }
  const int tail = lame_encode_flush(lame.get(), out.data(), static_cast<int>(out.size()));
  if (tail < 0 || !put(tail)) {
    error = "cannot finish the MP3 stream of " + temp.Path();
    return false;
  }

  // The first frame LAME wrote is a placeholder for the info tag, which only now knows the
  // stream's length, delay and padding: overwrite it in place.
  unsigned char tag[2880];
  const size_t tagBytes = lame_get_lametag_frame(lame.get(), tag, sizeof(tag));
  // A size above the buffer means the tag did not fit and was not copied.
  if (tagBytes == 0 || tagBytes > sizeof(tag)) {
    error = "the encoder produced no info tag";
    return false;
  }
  // The seek returns to the placeholder, and the tag replaces it without moving the audio behind
  // it. The last flush brings write errors out while they can still be reported.
  if (std::fflush(file.get()) != 0 || std::fseek(file.get(), 0, SEEK_SET) != 0 ||
      std::fwrite(tag, 1, tagBytes, file.get()) != tagBytes || std::fflush(file.get()) != 0) {
    error = "cannot write the info tag into " + temp.Path() + ": " + std::strerror(errno);
    return false;
  }
  // release() gives up ownership first, so the deleter cannot close the file a second time.
  // Closing before the rename means that buffered data which fails to reach the disk never
  // replaces an existing target.
  if (std::fclose(file.release()) != 0) {
    error = "cannot close " + temp.Path() + ": " + std::strerror(errno);
    return false;
  }
  std::filesystem::rename(temp.Path(), target, ec);
  if (ec) {
    error = "cannot rename " + temp.Path() + " to " + path + ": " + ec.message();
    return false;
  }
  temp.Keep();
  if (progress) progress(to);
  return true;
}

}  // namespace music
