/*
 * Keeps the cut MP3 frames and hands them to the container in order, through one position that
 * WriteUntil and WriteRest share and that only moves forward. Without a stream both succeed and
 * write nothing.
 */
#include "platform/video/soundtrack_stream.h"

extern "C" {
#include <libavutil/mathematics.h>
}

namespace video {

bool SoundtrackStream::Add(ContainerFile& file, std::span<const uint8_t> mp3, int64_t fromMs, int64_t toMs,
                           std::string* error) {
  if (mp3.empty()) return true;
  if (!CutMp3(mp3, fromMs, toMs, &cut_, error, InfoOf(file.Kind()).mp3Start)) return false;
  // The MP3 frames as they are.
  stream_ = avformat_new_stream(file.Context(), nullptr);
  if (!stream_ || avcodec_parameters_copy(stream_->codecpar, cut_.params.get()) < 0) {
    stream_ = nullptr;
    *error = "out of memory setting up the sound stream";
    return false;
  }
  stream_->codecpar->codec_tag = 0;  // the container picks its own
  stream_->time_base = AVRational{1, cut_.sampleRate};
  return true;
}

bool SoundtrackStream::WriteNext(ContainerFile& file, std::string* error) {
  AVPacket* p = cut_.frames[next_++].get();
  // Frames wait in samples and are rescaled in place just before writing, because a muxer may
  // change the stream's time base when it writes its header. A frame must therefore pass here once
  // only, and WriteUntil can compare the waiting ones in samples. The callers check next_ against
  // the size first.
  av_packet_rescale_ts(p, AVRational{1, cut_.sampleRate}, stream_->time_base);
  p->stream_index = stream_->index;
  return file.Write(p, error);
}

bool SoundtrackStream::WriteUntil(ContainerFile& file, int64_t time, AVRational timeBase, std::string* error) {
  if (!stream_) return true;
  const int64_t until = av_rescale_q(time, timeBase, AVRational{1, cut_.sampleRate});
  while (next_ < cut_.frames.size() && cut_.frames[next_]->pts <= until) {
    if (!WriteNext(file, error)) return false;
  }
  return true;
}

bool SoundtrackStream::WriteRest(ContainerFile& file, std::string* error) {
  if (!stream_) return true;
  while (next_ < cut_.frames.size()) {
    if (!WriteNext(file, error)) return false;
  }
  return true;
}

}  // namespace video
