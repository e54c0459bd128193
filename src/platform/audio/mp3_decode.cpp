#include "platform/audio/mp3_decode.h"

#include <mpg123.h>
#include <sys/types.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace audio {
namespace {

// An hour at the highest MPEG sample rate is plenty for a soundtrack; decoding stops there.
constexpr uint64_t kMaxFrames = uint64_t{60} * 60 * 48000;
// The densest MPEG audio frame: Layer III of MPEG 2.5 at 8 kbit/s and 8 kHz, 576 sample frames in
// 72 bytes. Free-format streams can go lower still, hence the margin.
constexpr uint64_t kMaxFramesPerByte = 64;

struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

mpg123_ssize_t ReadMemory(void* handle, void* buffer, size_t count) {
  auto* r = static_cast<MemoryReader*>(handle);
  const size_t n = std::min(count, r->size - r->pos);
  if (n == 0) return 0;  // an empty stream may have no data pointer at all
  std::memcpy(buffer, r->data + r->pos, n);
  r->pos += n;
  return static_cast<mpg123_ssize_t>(n);
}

off_t SeekMemory(void* handle, off_t offset, int whence) {
  auto* r = static_cast<MemoryReader*>(handle);
  off_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<off_t>(r->pos);
  else if (whence == SEEK_END) base = static_cast<off_t>(r->size);
  const off_t target = base + offset;
  if (target < 0 || static_cast<size_t>(target) > r->size) return -1;
  r->pos = static_cast<size_t>(target);
  return target;
}

struct HandleCloser {
  void operator()(mpg123_handle* h) const {
    mpg123_close(h);
    mpg123_delete(h);
  }
};

}  // namespace

bool DecodeMp3(const uint8_t* data, size_t size, Pcm* out, std::string* error) {
  out->samples.clear();
  out->sampleRate = 0;
  static const bool initialised = mpg123_init() == MPG123_OK;
  if (!initialised) {
    *error = "the MP3 decoder could not be initialised";
    return false;
  }
  int err = MPG123_OK;
  std::unique_ptr<mpg123_handle, HandleCloser> mh(mpg123_new(nullptr, &err));
  if (!mh) {
    *error = "the MP3 decoder could not be created";
    return false;
  }
  mpg123_param(mh.get(), MPG123_FLAGS, MPG123_GAPLESS | MPG123_QUIET | MPG123_FORCE_STEREO, 0.0);
  mpg123_format_none(mh.get());
  for (long rate : {44100L, 48000L, 32000L, 22050L, 24000L, 16000L, 11025L, 12000L, 8000L})
    mpg123_format(mh.get(), rate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
  MemoryReader reader{data, size, 0};
  mpg123_replace_reader_handle(mh.get(), ReadMemory, SeekMemory, nullptr);
  if (mpg123_open_handle(mh.get(), &reader) != MPG123_OK) {
    *error = std::string("not an MP3 stream: ") + mpg123_strerror(mh.get());
    return false;
  }
  mpg123_scan(mh.get());  // exact length and gapless trimming from the whole stream
  long rate = 0;
  int channels = 0, encoding = 0;
  if (mpg123_getformat(mh.get(), &rate, &channels, &encoding) != MPG123_OK || rate <= 0) {
    *error = "the MP3 stream has no usable audio format";
    return false;
  }
  // The length a header declares is only believed as far as the bytes could hold it: no MPEG audio
  // frame carries more than kMaxFramesPerByte sample frames per byte of the file.
  const off_t total = mpg123_length(mh.get());
  const uint64_t couldHold = static_cast<uint64_t>(size) * kMaxFramesPerByte;
  if (total > 0 && static_cast<uint64_t>(total) <= std::min(couldHold, kMaxFrames))
    out->samples.reserve(static_cast<size_t>(total) * 2);
  unsigned char buffer[16384];
  for (;;) {
    size_t done = 0;
    const int rc = mpg123_read(mh.get(), buffer, sizeof buffer, &done);
    const size_t count = done / sizeof(int16_t);
    if (count > 0) {  // an empty vector may have no storage at all, not even for a copy of nothing
      const size_t old = out->samples.size();
      out->samples.resize(old + count);
      std::memcpy(out->samples.data() + old, buffer, count * sizeof(int16_t));
    }
    if (rc == MPG123_DONE) break;
    if (rc == MPG123_NEW_FORMAT) continue;
    if (rc != MPG123_OK) {
      if (out->samples.empty()) {
        *error = std::string("the MP3 stream could not be decoded: ") + mpg123_strerror(mh.get());
        return false;
      }
      break;  // a damaged tail: keep what decoded
    }
    if (out->samples.size() > kMaxFrames * 2) break;
  }
  if (out->samples.empty()) {
    *error = "the MP3 stream holds no audio";
    return false;
  }
  out->sampleRate = static_cast<int>(rate);
  return true;
}

}  // namespace audio
