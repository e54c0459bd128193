/*
 * Drives libmpg123 through a fixed sequence: restrict the output format, open the file, query the
 * format, scan, then read until the end. A step that fails fatally stores a message and returns
 * with ok still false, and the deleter releases the handle on each path.
 */
#include "decode_mp3.h"

#include <mpg123.h>

#include <memory>

namespace {
struct HandleDeleter {
  void operator()(mpg123_handle* h) const {
    mpg123_close(h);
    mpg123_delete(h);
  }
};
}  // namespace

DecodedMp3 DecodeMp3(const std::string& path) {
  DecodedMp3 out;
  int err = MPG123_OK;
  std::unique_ptr<mpg123_handle, HandleDeleter> mh(mpg123_new(nullptr, &err));
  if (!mh) {
    out.error = "mpg123_new failed";
    return out;
  }
  mpg123_param(mh.get(), MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
  // Clears the default formats, so the next call leaves 44100 Hz float as the only output allowed.
  mpg123_format_none(mh.get());
  mpg123_format(mh.get(), 44100, MPG123_STEREO | MPG123_MONO, MPG123_ENC_FLOAT_32);
  if (mpg123_open(mh.get(), path.c_str()) != MPG123_OK) {
    out.error = std::string("cannot open: ") + mpg123_strerror(mh.get());
    return out;
  }
  int encoding = 0;
  if (mpg123_getformat(mh.get(), &out.rate, &out.channels, &encoding) != MPG123_OK) {
    out.error = std::string("no format: ") + mpg123_strerror(mh.get());
    return out;
  }
  mpg123_scan(mh.get());
  out.reportedFrames = static_cast<long long>(mpg123_length(mh.get()));
  mpg123_frameinfo info{};
  if (mpg123_info(mh.get(), &info) == MPG123_OK) {
    out.bitrateKbps = info.bitrate;
    out.constantBitrate = info.vbr == MPG123_CBR;
  }
  std::vector<float> buffer(1 << 14);
  for (;;) {
    size_t done = 0;
    const int rc = mpg123_read(mh.get(), buffer.data(), buffer.size() * sizeof(float), &done);
    // Appended before rc is checked, because a read can deliver its last samples together with
    // MPG123_DONE. The count in done is in bytes.
    out.samples.insert(out.samples.end(), buffer.begin(), buffer.begin() + static_cast<long>(done / sizeof(float)));
    if (rc == MPG123_DONE) break;
    if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) {
      out.error = std::string("decode error: ") + mpg123_strerror(mh.get());
      return out;
    }
  }
  out.ok = true;
  return out;
}
