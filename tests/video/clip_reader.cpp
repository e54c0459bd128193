/*
 * Reads a finished clip back through FFmpeg, either decoded into pictures and mono sound or as the
 * packets it stores. Both public functions clear their result, open the file through OpenClip and
 * pick one video and one audio stream. DecodeClip then feeds packets one by one to that stream's
 * decoder and drains the finished frames into a Decoding, which appends them to the caller's
 * DecodedClip. Once the file is read, each decoder must be flushed for the frames it still holds.
 * FFmpeg objects sit in unique_ptrs, so the early returns free them too.
 */
#include "clip_reader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cctype>
#include <memory>

namespace {

// FFmpeg's free functions here take a pointer to the pointer and null it; that hits only the
// deleter's own parameter, which is enough because unique_ptr drops its copy anyway.
struct InputClose {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFree>;

// Null on failure at any step; the half-built context is freed by its CodecPtr. The stream's
// parameters must be copied in before avcodec_open2, since they carry the setup data a decoder may
// need to start.
CodecPtr OpenDecoder(const AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (!codec) return nullptr;
  CodecPtr c(avcodec_alloc_context3(codec));
  if (!c || avcodec_parameters_to_context(c.get(), stream->codecpar) < 0) return nullptr;
  // Tells the decoder the unit of packet times. Without it FFmpeg cannot move a sound frame's time
  // forward when it drops skipped samples, and audioStartSeconds would be too early.
  c->pkt_timebase = stream->time_base;
  c->thread_count = 1;
  if (avcodec_open2(c.get(), codec, nullptr) < 0) return nullptr;
  return c;
}

// Appends decoded frames to a DecodedClip it does not own, which must outlive it. One object
// serves a whole clip, because the colour converter is kept from picture to picture.
class Decoding {
 public:
  explicit Decoding(DecodedClip* out) : out_(out) {}

  bool Picture(const AVFrame* f, const AVStream* stream) {
    // Built from the first picture and then reused, so size, pixel format and colour tags are
    // taken to hold for the whole clip.
    if (!sws_) {
      sws_.reset(sws_getContext(f->width, f->height, static_cast<AVPixelFormat>(f->format), f->width, f->height,
                                AV_PIX_FMT_RGB24, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                                nullptr, nullptr));
      if (!sws_) return false;
      // Back to RGB with the matrix and range the file is tagged with.
      const int space = f->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
      const int* table = sws_getCoefficients(space);
      // The same matrix serves both sides, and the output is full range (the 1). The source counts
      // as full range only when tagged so; an untagged file is read as limited range. 1 << 16 is
      // 1.0 in 16.16 fixed point, leaving contrast and saturation unchanged.
      sws_setColorspaceDetails(sws_.get(), table, f->color_range == AVCOL_RANGE_JPEG, table, 1, 0, 1 << 16, 1 << 16);
    }
    // Rows are packed without padding: 800x600 gives a stride of 2400 and 1,440,000 bytes.
    // TestFrame uses the same layout, so the two can be compared byte by byte.
    std::vector<uint8_t> rgb(static_cast<size_t>(f->width) * f->height * 3);
    uint8_t* dst[1] = {rgb.data()};
    int dstStride[1] = {f->width * 3};
    sws_scale(sws_.get(), f->data, f->linesize, 0, f->height, dst, dstStride);
    out_->frames.push_back(std::move(rgb));
    // Ticks times the time base give seconds: tick 256 at 1/15360 is 1/60 s. Pushed together with
    // the picture, so both vectors keep matching indexes.
    out_->frameSeconds.push_back(static_cast<double>(f->best_effort_timestamp) * av_q2d(stream->time_base));
    return true;
  }

  void Sound(const AVFrame* f, const AVStream* stream) {
    // Only the first sound frame sets the start. Later samples are appended back to back, so a
    // sample's time follows from its index and the rate as long as the stream has no gaps.
    if (out_->audio.empty()) {
      out_->audioStartSeconds = static_cast<double>(f->best_effort_timestamp) * av_q2d(stream->time_base);
    }
    const int channels = f->ch_layout.nb_channels;
    // Planar sound has one plane per channel; interleaved sound has all of them in plane 0, where
    // stereo sample 3 of channel 1 is at 3 * 2 + 1 = 7. Either way the decoder must output 32-bit
    // floats.
    const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(f->format));
    for (int i = 0; i < f->nb_samples; ++i) {
      float sum = 0;
      for (int c = 0; c < channels; ++c) {
        sum += planar ? reinterpret_cast<const float*>(f->extended_data[c])[i]
                      : reinterpret_cast<const float*>(f->extended_data[0])[i * channels + c];
      }
      out_->audio.push_back(sum / static_cast<float>(channels));
    }
  }

 private:
  DecodedClip* out_;
  std::unique_ptr<SwsContext, SwsFree> sws_;
};

// Opens a clip and reads its streams; null with the reason.
std::unique_ptr<AVFormatContext, InputClose> OpenClip(const std::string& path, std::string* error) {
  // This setting is global to the process: after the first open FFmpeg logs nothing, and callers
  // learn of a failure from the return value and the error text.
  av_log_set_level(AV_LOG_QUIET);
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) {
    *error = "cannot open " + path;
    return nullptr;
  }
  // Owned only from here on, as a failed avformat_open_input leaves nothing to free.
  std::unique_ptr<AVFormatContext, InputClose> input(raw);
  if (avformat_find_stream_info(input.get(), nullptr) < 0) {
    *error = "cannot read the streams of " + path;
    return nullptr;
  }
  return input;
}

}  // namespace

// A clip without video is an error; one without sound is not and leaves hasAudio false. After a
// failure the result may be partly filled.
bool DecodeClip(const std::string& path, DecodedClip* out, std::string* error) {
  *out = DecodedClip{};
  std::unique_ptr<AVFormatContext, InputClose> input = OpenClip(path, error);
  if (!input) return false;
  out->container = input->iformat->name;
  const int v = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int a = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (v < 0) {
    *error = path + " has no video stream";
    return false;
  }
  const AVStream* video = input->streams[v];
  CodecPtr videoDecoder = OpenDecoder(video);
  if (!videoDecoder) {
    *error = "cannot decode the video stream of " + path;
    return false;
  }
  out->videoCodec = avcodec_get_name(video->codecpar->codec_id);
  out->pixelFormat = av_get_pix_fmt_name(static_cast<AVPixelFormat>(video->codecpar->format));
  out->width = video->codecpar->width;
  out->height = video->codecpar->height;
  out->fps = av_q2d(video->avg_frame_rate);
  const AVStream* audio = a >= 0 ? input->streams[a] : nullptr;
  CodecPtr audioDecoder;
  if (audio) {
    audioDecoder = OpenDecoder(audio);
    if (!audioDecoder) {
      *error = "cannot decode the sound stream of " + path;
      return false;
    }
    out->hasAudio = true;
    out->audioCodec = avcodec_get_name(audio->codecpar->codec_id);
    out->audioRate = audio->codecpar->sample_rate;
  }

  Decoding decoding(out);
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  // Takes frames until the decoder wants more input or has ended; both come as negative codes. It
  // runs after each packet so that the decoder has room for the next. False means only that a
  // picture could not be converted.
  auto drain = [&](AVCodecContext* c, const AVStream* s) {
    while (avcodec_receive_frame(c, frame.get()) >= 0) {
      if (s == video) {
        if (!decoding.Picture(frame.get(), s)) return false;
      } else {
        decoding.Sound(frame.get(), s);
      }
    }
    return true;
  };
  while (av_read_frame(input.get(), packet.get()) >= 0) {
    // Packets of other streams get no decoder and are skipped.
    AVCodecContext* c = packet->stream_index == v ? videoDecoder.get()
                        : (audio && packet->stream_index == a) ? audioDecoder.get() : nullptr;
    if (c) {
      avcodec_send_packet(c, packet.get());
      if (!drain(c, input->streams[packet->stream_index])) {
        *error = "cannot convert the pictures of " + path;
        return false;
      }
    }
    av_packet_unref(packet.get());
  }
  // A null packet marks the end of input. H.264 decoders hold pictures back to put them in display
  // order, so without this the last ones would be missing.
  avcodec_send_packet(videoDecoder.get(), nullptr);
  if (!drain(videoDecoder.get(), video)) {
    *error = "cannot convert the pictures of " + path;
    return false;
  }
  if (audioDecoder) {
    avcodec_send_packet(audioDecoder.get(), nullptr);
    // The result needs no check: for sound, drain can only return true.
    drain(audioDecoder.get(), audio);
  }
  return true;
}

// Unlike DecodeClip, accepts a file lacking either stream; its list then stays empty and its time
// base 0/1.
bool ReadClipPackets(const std::string& path, ClipPackets* out, std::string* error) {
  *out = ClipPackets{};
  std::unique_ptr<AVFormatContext, InputClose> input = OpenClip(path, error);
  if (!input) return false;
  const AVDictionaryEntry* tag = nullptr;
  while ((tag = av_dict_get(input->metadata, "", tag, AV_DICT_IGNORE_SUFFIX))) {
    std::string key = tag->key;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Tags that differ only in case, such as TITLE and title, share one key, and the later one
    // wins.
    out->tags[key] = tag->value;
  }
  const int v = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int a = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (v >= 0) {
    out->videoTimeBase = {input->streams[v]->time_base.num, input->streams[v]->time_base.den};
  }
  if (a >= 0) {
    out->audioTimeBase = {input->streams[a]->time_base.num, input->streams[a]->time_base.den};
  }
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  int rc = 0;
  while ((rc = av_read_frame(input.get(), packet.get())) >= 0) {
    // A stream that was not found has a negative index, which matches no packet.
    if (packet->stream_index == v || packet->stream_index == a) {
      StoredPacket p;
      p.pts = packet->pts;
      p.dts = packet->dts;
      p.duration = packet->duration;
      p.key = (packet->flags & AV_PKT_FLAG_KEY) != 0;
      // Copies the bytes, because the unref below releases the packet's buffer.
      p.data.assign(packet->data, packet->data + packet->size);
      (packet->stream_index == v ? out->video : out->audio).push_back(std::move(p));
    }
    av_packet_unref(packet.get());
  }
  // av_read_frame also ends the loop on a read error, so only the end-of-file code means that the
  // list is complete.
  if (rc != AVERROR_EOF) {
    *error = "cannot read the packets of " + path;
    return false;
  }
  return true;
}
