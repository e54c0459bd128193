// Owning handles for the FFmpeg objects the video module uses: each one is freed by the FFmpeg call
// made for it, whatever path leaves the scope.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>

namespace video {

struct CodecContextFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct CodecParametersFree {
  void operator()(AVCodecParameters* p) const { avcodec_parameters_free(&p); }
};
struct SwsFree {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
// An input opened with avformat_open_input.
struct InputClose {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
// An output context; its AVIOContext (if any) is owned separately.
struct OutputFree {
  void operator()(AVFormatContext* f) const { avformat_free_context(f); }
};
// An AVIOContext made with avio_alloc_context (our buffer, our callbacks).
struct CustomIoFree {
  void operator()(AVIOContext* io) const {
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
  }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using CodecParametersPtr = std::unique_ptr<AVCodecParameters, CodecParametersFree>;
using SwsPtr = std::unique_ptr<SwsContext, SwsFree>;
using InputPtr = std::unique_ptr<AVFormatContext, InputClose>;
using OutputPtr = std::unique_ptr<AVFormatContext, OutputFree>;
using CustomIoPtr = std::unique_ptr<AVIOContext, CustomIoFree>;

// FFmpeg's text for an error code, e.g. "No such file or directory".
std::string AvErrorText(int code);

// FFmpeg prints its own notes (x264's start-up lines, demuxer and decoder warnings) on stderr, which
// would run through a progress bar. Deliberately silenced for the whole process the first time the
// module is used: every failure reaches the caller as a status line instead.
void SilenceFfmpegLog();

}  // namespace video
