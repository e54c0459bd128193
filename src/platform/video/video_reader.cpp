/*
 * Opens a video file through libavformat, decodes its best video stream and converts the pictures
 * to tightly packed RGBA. Open does the setup and fills in the VideoInfo, whose size then fixes
 * the output size. Next pulls one picture per call: it asks the decoder first, feeds it packets
 * when it wants more, and drains it once the input has ended. The demuxer, the decoder and the
 * cached scaler live in Impl between calls.
 */
#include "platform/video/video_reader.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "platform/video/ffmpeg_handles.h"

namespace video {

namespace {

constexpr int kLargestSide = 16384;

}  // namespace

// One packet and one frame are allocated in Open and reused for all pictures, so their contents
// are released after each use. inputDone is set before the decoder is empty: pictures it held back
// can still follow until decoderDone.
struct VideoReader::Impl {
  InputPtr input;
  CodecContextPtr decoder;
  PacketPtr packet;
  FramePtr frame;
  SwsPtr sws;
  int stream = -1;
  bool inputDone = false;    // every packet was sent (and the decoder told to drain)
  bool decoderDone = false;  // the decoder gave its last picture
  int swsFormat = -1, swsWidth = 0, swsHeight = 0;

  // The picture in `frame` as RGBA of the stream's first size.
  bool Convert(const VideoInfo& info, std::vector<uint8_t>* rgba, std::string* error) {
    // The scaler is kept between pictures and rebuilt when format or size changes in mid-stream.
    // The target stays at the stream's first size, so a later picture of another size is scaled to
    // it and the caller's buffer size holds.
    if (!sws || frame->format != swsFormat || frame->width != swsWidth || frame->height != swsHeight) {
      sws.reset(sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), info.width,
                               info.height, AV_PIX_FMT_RGBA, SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT,
                               nullptr, nullptr, nullptr));
      if (!sws) {
        *error = "cannot convert pictures of this kind to RGB";
        return false;
      }
      const int space = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
      const int* table = sws_getCoefficients(space);
      // The source counts as full range only when tagged so; the output is full range, which
      // stretches limited-range luma of 16 to 235 to 0 to 255. Brightness 0 and 1 << 16, which is
      // 1.0 in fixed point, leave the picture otherwise unchanged.
      sws_setColorspaceDetails(sws.get(), table, frame->color_range == AVCOL_RANGE_JPEG, table, 1, 0, 1 << 16,
                               1 << 16);
      swsFormat = frame->format;
      swsWidth = frame->width;
      swsHeight = frame->height;
    }
    // Rows follow each other without padding: a width of 1920 gives 7680 bytes a row.
    rgba->resize(static_cast<size_t>(info.width) * info.height * 4);
    uint8_t* dst[1] = {rgba->data()};
    int dstStride[1] = {info.width * 4};
    sws_scale(sws.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    return true;
  }
};

VideoReader::VideoReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because deleting Impl needs its complete type, which the header only declares.
VideoReader::~VideoReader() = default;

std::unique_ptr<VideoReader> VideoReader::Open(const std::string& path, std::string* error) {
  SilenceFfmpegLog();
  auto impl = std::make_unique<Impl>();
  AVFormatContext* raw = nullptr;
  const int opened = avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
  if (opened < 0) {
    *error = "cannot open " + path + ": " + AvErrorText(opened);
    return nullptr;
  }
  // From here impl owns the context and the early returns below close it; raw goes on as a
  // borrowed pointer. When opening fails, libavformat has freed the context itself.
  impl->input.reset(raw);
  if (avformat_find_stream_info(raw, nullptr) < 0) {
    *error = "cannot read the streams of " + path + ": it is damaged or no video file";
    return nullptr;
  }
  impl->stream = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (impl->stream < 0) {
    *error = path + " has no video stream";
    return nullptr;
  }
  const AVStream* stream = raw->streams[impl->stream];
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (codec == nullptr) {
    *error = "no decoder here for the pictures of " + path;
    return nullptr;
  }
  impl->decoder.reset(avcodec_alloc_context3(codec));
  if (!impl->decoder || avcodec_parameters_to_context(impl->decoder.get(), stream->codecpar) < 0) {
    *error = "cannot set up a decoder for " + path;
    return nullptr;
  }
  // Tells the decoder the unit of the packets' timestamps, which it cannot learn from the codec
  // parameters.
  impl->decoder->pkt_timebase = stream->time_base;
  impl->decoder->thread_count = 0;  // as many as the machine has: the analysis waits for the pictures
  if (avcodec_open2(impl->decoder.get(), codec, nullptr) < 0) {
    *error = "cannot open a decoder for the pictures of " + path;
    return nullptr;
  }
  VideoInfo info;
  info.width = stream->codecpar->width;
  info.height = stream->codecpar->height;
  if (info.width <= 0 || info.height <= 0 || info.width > kLargestSide || info.height > kLargestSide) {
    *error = path + ": pictures of " + std::to_string(info.width) + "x" + std::to_string(info.height) +
             " cannot be read";
    return nullptr;
  }
  AVRational rate = stream->avg_frame_rate;
  // The average rate can be missing, in which case libavformat estimates one. If that fails too,
  // fps stays 0 and the duration cannot give a frame count.
  if (rate.num <= 0 || rate.den <= 0) rate = av_guess_frame_rate(raw, const_cast<AVStream*>(stream), nullptr);
  info.fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
  if (stream->nb_frames > 0) {
    info.frameCountGuess = stream->nb_frames;
  } else if (raw->duration > 0 && info.fps > 0) {
    // The duration is in units of 1 / AV_TIME_BASE s. 10010000 at 29.97 fps is about 299.9997
    // pictures, and adding 0.5 before the cast rounds this to 300.
    info.frameCountGuess = static_cast<int64_t>(static_cast<double>(raw->duration) / AV_TIME_BASE * info.fps + 0.5);
  }
  if (const AVDictionaryEntry* tag = av_dict_get(raw->metadata, kCaptureRecordKey, nullptr, 0)) {
    CaptureRecord record;
    // A tag that does not parse leaves capture empty, and the file is still read as an ordinary
    // video.
    if (ParseCaptureRecord(tag->value, &record)) info.capture = record;
  }
  impl->packet.reset(av_packet_alloc());
  impl->frame.reset(av_frame_alloc());
  if (!impl->packet || !impl->frame) {
    *error = "out of memory opening " + path;
    return nullptr;
  }
  std::unique_ptr<VideoReader> reader(new VideoReader(std::move(impl)));
  reader->info_ = info;
  return reader;
}

// The end of the file returns false without touching `error`, so the caller must pass it in empty
// to tell the end from a failure. Further calls after the end return false at once through
// decoderDone.
bool VideoReader::Next(std::vector<uint8_t>* rgba, std::string* error) {
  Impl& d = *impl_;
  while (!d.decoderDone) {
    const int got = avcodec_receive_frame(d.decoder.get(), d.frame.get());
    if (got == 0) {
      const bool converted = d.Convert(info_, rgba, error);
      // Released on failure too, so that the decoder gets its picture buffer back before the next
      // receive.
      av_frame_unref(d.frame.get());
      return converted;
    }
    if (got == AVERROR_EOF) {
      d.decoderDone = true;
      break;
    }
    if (got != AVERROR(EAGAIN)) {
      *error = "the pictures are damaged: " + AvErrorText(got);
      return false;
    }
    if (d.inputDone) {  // drained, yet the decoder wants more: nothing more will come
      d.decoderDone = true;
      break;
    }
    // The decoder wants the next packet of the video stream.
    for (;;) {
      const int read = av_read_frame(d.input.get(), d.packet.get());
      if (read < 0) {
        d.inputDone = true;
        // A null packet starts the drain: pictures held back for reordering or by decoder threads
        // still come out of later receive calls, followed by AVERROR_EOF.
        avcodec_send_packet(d.decoder.get(), nullptr);  // drain
        break;
      }
      if (d.packet->stream_index != d.stream) {
        av_packet_unref(d.packet.get());
        continue;
      }
      const int sent = avcodec_send_packet(d.decoder.get(), d.packet.get());
      // The decoder keeps its own reference to what it needs, so the packet can be emptied right
      // after sending, whatever the result.
      av_packet_unref(d.packet.get());
      // A damaged packet is skipped as a player would; the pictures around it still count.
      if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA) {
        *error = "the pictures cannot be decoded: " + AvErrorText(sent);
        return false;
      }
      break;
    }
  }
  return false;
}

}  // namespace video
