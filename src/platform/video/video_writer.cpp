/*
 * Encodes raw RGB pictures to H.264 on a worker thread and muxes them, with the soundtrack if
 * there is one, into a temporary file that Close turns into the final one. Callers fill a buffer
 * from TakeBuffer and hand it to Push, which waits while the queue is full; Work encodes it and
 * returns the buffer to the pool. The mutex guards the queue, the pool, the flags and the
 * statistics, while the FFmpeg objects pass from Open to the worker and, after the join, to Close.
 * A worker error is stored and reported by the next Push or by Close.
 */
#include "platform/video/video_writer.h"

extern "C" {
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/video/capture_record.h"
#include "platform/video/container_file.h"
#include "platform/video/ffmpeg_handles.h"
#include "platform/video/soundtrack_stream.h"

namespace video {

namespace {

constexpr int kMaxSide = 8192;
constexpr int kMaxFps = 240;
constexpr int kMaxQueueFrames = 16;
constexpr int kKeyFrameSeconds = 2;  // a key frame every 2 s: players seek quickly, the file grows <1 %

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool CheckSettings(const VideoSettings& s, std::string* error) {
  // Sides must be even because yuv420p stores one chroma sample for each 2x2 block of pixels.
  if (s.width < 2 || s.height < 2 || s.width > kMaxSide || s.height > kMaxSide || s.width % 2 || s.height % 2) {
    *error = "the video size " + std::to_string(s.width) + "x" + std::to_string(s.height) +
             " is not supported (even sides from 2 to " + std::to_string(kMaxSide) + ")";
    return false;
  }
  if (s.fps < 1 || s.fps > kMaxFps) {
    *error = "the frame rate " + std::to_string(s.fps) + " is not supported (1 to " + std::to_string(kMaxFps) + ")";
    return false;
  }
  if (s.crf < 0 || s.crf > 51) {
    *error = "the quality factor " + std::to_string(s.crf) + " is outside 0..51";
    return false;
  }
  if (s.queueFrames < 1 || s.queueFrames > kMaxQueueFrames) {
    *error = "the frame queue must hold 1 to " + std::to_string(kMaxQueueFrames) + " frames";
    return false;
  }
  // An empty range is refused only when there is sound to cut. Without a soundtrack it is allowed,
  // and Open then writes no capture record.
  if (s.fromMs < 0 || (!s.soundtrack.empty() && s.toMs <= s.fromMs)) {
    *error = "the range " + std::to_string(s.fromMs) + ".." + std::to_string(s.toMs) + " ms is empty";
    return false;
  }
  return true;
}

int BytesPerPixel(PixelLayout layout) { return layout == PixelLayout::kRgb ? 3 : 4; }

}  // namespace

struct VideoWriter::State {
  std::string path;
  VideoSettings settings;  // the soundtrack span is not used after Open
  size_t frameBytes = 0;

  // FFmpeg objects, used by Open, then by the worker only, then by Close after the worker ended.
  ContainerFile file;
  CodecContextPtr encoder;
  SwsPtr convert;
  FramePtr picture;
  PacketPtr packet;
  AVStream* videoStream = nullptr;
  SoundtrackStream sound;
  int64_t nextPts = 0;
  bool finished = false;  // closed or aborted: the worker is gone, the temporary file is dealt with

  // Hand-over between the caller and the worker.
  mutable std::mutex mutex;
  // Serves both directions: the worker waits for a frame or a stop, Push for room or a failure.
  // Wake-ups therefore use notify_all, as notify_one could wake a thread whose condition does not
  // hold.
  std::condition_variable changed;
  std::deque<std::vector<uint8_t>> queue;
  // Used buffers on their way back to TakeBuffer, which spares an allocation per frame.
  std::vector<std::vector<uint8_t>> pool;
  // closing lets the worker empty the queue before it ends; aborting makes it leave the queued
  // frames behind.
  bool closing = false;
  bool aborting = false;
  std::string failure;  // the first error of the worker
  WriterStats stats;
  std::thread worker;

  bool Fail(std::string* error, std::string message) {
    *error = std::move(message);
    return false;
  }

  // Takes every packet the encoder has ready and writes it, with the sound up to the same time.
  bool DrainEncoder(std::string* error) {
    for (;;) {
      int rc = avcodec_receive_packet(encoder.get(), packet.get());
      // EAGAIN means the encoder wants another picture first, AVERROR_EOF that it is empty after
      // the flush in Close. Both end the drain successfully.
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
      if (rc < 0) return Fail(error, "the H.264 encoder failed: " + AvErrorText(rc));
      // The muxer may have chosen another time base when the header was written. From 1/60 to
      // 1/15360, for instance, pts 3 becomes 768.
      av_packet_rescale_ts(packet.get(), encoder->time_base, videoStream->time_base);
      packet->stream_index = videoStream->index;
      // The sound up to the last picture handed to the encoder, then this one.
      if (!sound.WriteUntil(file, nextPts, encoder->time_base, error)) return false;
      if (!file.Write(packet.get(), error)) return false;
    }
  }

  bool EncodeFrame(const std::vector<uint8_t>& pixels, std::string* error) {
    auto start = std::chrono::steady_clock::now();
    // The encoder may still hold a reference to the buffer sent last time. This gives the picture
    // a buffer of its own in that case, so the conversion does not overwrite a frame still waiting
    // to be encoded.
    int rc = av_frame_make_writable(picture.get());
    if (rc < 0) return Fail(error, "out of memory encoding a frame: " + AvErrorText(rc));
    const int stride = settings.width * BytesPerPixel(settings.layout);
    const uint8_t* top = pixels.data();
    int linesize = stride;
    if (settings.bottomRowFirst) {
      // swscale walks upwards when it gets the last row and a negative stride, which flips the
      // picture without a copy. For 1920x1080 RGB the stride is 5760 and the start lies 1079 *
      // 5760 = 6215040 bytes in.
      top = pixels.data() + static_cast<size_t>(settings.height - 1) * stride;
      linesize = -stride;
    }
    sws_scale(convert.get(), &top, &linesize, 0, settings.height, picture->data, picture->linesize);
    picture->pts = nextPts++;
    const double converted = SecondsSince(start);

    start = std::chrono::steady_clock::now();
    const double muxBefore = file.WriteSeconds();
    rc = avcodec_send_frame(encoder.get(), picture.get());
    if (rc < 0) return Fail(error, "the H.264 encoder refused a frame: " + AvErrorText(rc));
    const bool drained = DrainEncoder(error);
    const double encoded = SecondsSince(start);
    std::lock_guard lock(mutex);
    stats.convertSeconds += converted;
    // The drain also writes packets, so the time the file spent writing meanwhile is taken out of
    // the encoding time. muxSeconds is assigned, not added, because WriteSeconds is already a
    // running total.
    stats.encodeSeconds += encoded - (file.WriteSeconds() - muxBefore);
    stats.muxSeconds = file.WriteSeconds();
    ++stats.framesEncoded;
    return drained;
  }

  void Work() {
    for (;;) {
      std::vector<uint8_t> frame;
      bool failed = false;
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return aborting || closing || !queue.empty(); });
        // After the wait an empty queue can only mean closing, so the frames pushed before a Close
        // are all encoded first.
        if (aborting || queue.empty()) return;
        frame = std::move(queue.front());
        queue.pop_front();
        // Read under the lock together with the frame. After a failure the remaining frames are
        // still taken and their buffers pooled, but not encoded, so the queue runs empty.
        failed = !failure.empty();
      }
      // Tells a waiting Push about the free place before the slow encoding starts, so the caller
      // can prepare the next frame meanwhile.
      changed.notify_all();
      std::string error;
      const bool ok = failed || EncodeFrame(frame, &error);
      {
        std::lock_guard lock(mutex);
        pool.push_back(std::move(frame));
        // Only the first error is kept, as later ones tend to be its consequences.
        if (!ok && failure.empty()) failure = error;
      }
      changed.notify_all();
    }
  }

  void StopWorker(bool abort) {
    {
      // The flag changes under the mutex so that the worker cannot miss the wake-up between
      // testing its condition and going to sleep. The lock must be gone before the join, because
      // the worker needs it to finish.
      std::lock_guard lock(mutex);
      (abort ? aborting : closing) = true;
    }
    changed.notify_all();
    if (worker.joinable()) worker.join();
  }

  // Frees every FFmpeg object (closing the file) and removes the temporary file.
  void Discard() {
    // To be called only once the worker has ended, since it frees objects the worker uses without
    // a lock. `finished` is set under the mutex because Push reads it there.
    convert.reset();
    encoder.reset();
    file.Discard();
    std::lock_guard lock(mutex);
    finished = true;
  }
};

VideoWriter::VideoWriter(std::unique_ptr<State> state) : state_(std::move(state)) {}

// A writer dropped without Close counts as aborted: the thread is joined before State goes away,
// and the unfinished file is removed.
VideoWriter::~VideoWriter() {
  if (state_ && !state_->finished) Abort();
}

std::unique_ptr<VideoWriter> VideoWriter::Open(const std::string& path, const VideoSettings& settings,
                                               std::string* error) {
  SilenceFfmpegLog();
  if (!CheckSettings(settings, error)) return nullptr;
  auto s = std::make_unique<State>();
  if (!s->file.Create(path, error)) return nullptr;
  s->path = path;
  s->settings = settings;
  // The span views the caller's memory, which need not outlive Open, so the stored copy is
  // emptied. The sound is cut further down from the `settings` argument instead.
  s->settings.soundtrack = {};
  s->frameBytes = static_cast<size_t>(settings.width) * settings.height * BytesPerPixel(settings.layout);

  const AVCodec* h264 = avcodec_find_encoder_by_name("libx264");
  if (!h264) {
    *error = "this FFmpeg has no libx264 H.264 encoder";
    return nullptr;
  }

  // Picture: H.264 yuv420p, BT.709 colours in limited range, tagged so players convert back alike.
  s->encoder.reset(avcodec_alloc_context3(h264));
  s->picture.reset(av_frame_alloc());
  s->packet.reset(av_packet_alloc());
  if (!s->encoder || !s->picture || !s->packet) {
    *error = "out of memory setting up the video encoder";
    return nullptr;
  }
  AVCodecContext* enc = s->encoder.get();
  enc->width = settings.width;
  enc->height = settings.height;
  enc->pix_fmt = AV_PIX_FMT_YUV420P;
  enc->time_base = AVRational{1, settings.fps};
  enc->framerate = AVRational{settings.fps, 1};
  enc->gop_size = kKeyFrameSeconds * settings.fps;
  enc->thread_count = settings.encoderThreads;
  enc->color_range = AVCOL_RANGE_MPEG;
  enc->colorspace = AVCOL_SPC_BT709;
  enc->color_primaries = AVCOL_PRI_BT709;
  enc->color_trc = AVCOL_TRC_BT709;
  // Some containers, MP4 among them, keep the H.264 parameter sets in the file header instead of
  // in the stream. The encoder must know this before it is opened.
  if (s->file.Context()->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av_opt_set(enc->priv_data, "preset", settings.preset.c_str(), 0);
  av_opt_set_double(enc->priv_data, "crf", settings.crf, 0);
  int rc = avcodec_open2(enc, h264, nullptr);
  if (rc < 0) {
    *error = "cannot start the H.264 encoder (preset \"" + settings.preset + "\"): " + AvErrorText(rc);
    return nullptr;
  }
  s->picture->format = enc->pix_fmt;
  s->picture->width = enc->width;
  s->picture->height = enc->height;
  // Format and size must be set first, as the buffer is laid out from them.
  if (av_frame_get_buffer(s->picture.get(), 0) < 0) {
    *error = "out of memory setting up the video encoder";
    return nullptr;
  }
  // RGB0 has four bytes per pixel and ignores the last, so an alpha value in the input has no
  // effect.
  const AVPixelFormat source = settings.layout == PixelLayout::kRgb ? AV_PIX_FMT_RGB24 : AV_PIX_FMT_RGB0;
  s->convert.reset(sws_getContext(settings.width, settings.height, source, settings.width, settings.height,
                                  AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr));
  if (!s->convert) {
    *error = "cannot set up the RGB to YUV conversion";
    return nullptr;
  }
  const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
  // Full-range RGB goes in and limited-range YUV comes out, both by the BT.709 table. swscale's
  // default is BT.601, which would contradict the colour tags set on the encoder and shift the
  // colours in players.
  sws_setColorspaceDetails(s->convert.get(), bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);

  s->videoStream = avformat_new_stream(s->file.Context(), nullptr);
  // Copied after the encoder was opened, because only then does it have the parameter sets that
  // belong in the header.
  if (!s->videoStream || avcodec_parameters_from_context(s->videoStream->codecpar, enc) < 0) {
    *error = "out of memory setting up the video stream";
    return nullptr;
  }
  s->videoStream->time_base = enc->time_base;
  s->videoStream->avg_frame_rate = enc->framerate;

  // The sound stream has to exist before Begin, as the container's header lists its streams.
  if (!s->sound.Add(s->file, settings.soundtrack, settings.fromMs, settings.toMs, error)) return nullptr;

  // A stretch of the show is recorded in the file, so that captures of consecutive stretches can be joined.
  const CaptureRecord record{settings.fromMs, settings.toMs, settings.fps, settings.width, settings.height,
                             settings.reduceFlashing};
  if (!s->file.Begin(settings.toMs > settings.fromMs ? &record : nullptr, error)) return nullptr;

  // The thread starts last, so no failure above leaves one running. It keeps a plain pointer,
  // which stays valid because moving the unique_ptr does not move the State on the heap.
  State* state = s.get();
  state->worker = std::thread([state] { state->Work(); });
  return std::unique_ptr<VideoWriter>(new VideoWriter(std::move(s)));
}

size_t VideoWriter::FrameBytes() const { return state_->frameBytes; }

std::vector<uint8_t> VideoWriter::TakeBuffer() {
  std::vector<uint8_t> buffer;
  {
    std::lock_guard lock(state_->mutex);
    if (!state_->pool.empty()) {
      buffer = std::move(state_->pool.back());
      state_->pool.pop_back();
    }
  }
  // A pooled buffer still holds an old picture, so the caller must overwrite all of it. An empty
  // pool gives a new buffer filled with zeros.
  buffer.resize(state_->frameBytes);
  return buffer;
}

// The pixels are taken by value and moved into the queue, so a caller that moves its buffer in
// pays for no copy. On failure the buffer is dropped and not returned to the pool.
bool VideoWriter::Push(std::vector<uint8_t> pixels, std::string* error) {
  State& s = *state_;
  if (pixels.size() != s.frameBytes) {
    *error = "a frame of " + std::to_string(pixels.size()) + " bytes was given, " + std::to_string(s.frameBytes) +
             " expected";
    return false;
  }
  const auto start = std::chrono::steady_clock::now();
  std::unique_lock lock(s.mutex);
  s.changed.wait(lock, [&] {
    return s.finished || s.closing || s.aborting || !s.failure.empty() ||
           s.queue.size() < static_cast<size_t>(s.settings.queueFrames);
  });
  // Tested before the closed state, so that the caller learns the cause when the worker has
  // failed.
  if (!s.failure.empty()) {
    *error = s.failure;
    return false;
  }
  if (s.finished || s.closing || s.aborting) {
    *error = "the video " + s.path + " is already closed";
    return false;
  }
  s.queue.push_back(std::move(pixels));
  ++s.stats.framesPushed;
  s.stats.waitSeconds += SecondsSince(start);
  lock.unlock();
  s.changed.notify_all();
  return true;
}

bool VideoWriter::Close(std::string* error) {
  State& s = *state_;
  if (s.finished) {
    *error = "the video " + s.path + " is already closed";
    return false;
  }
  // The join comes first: after it no other thread changes `failure` or the encoder, so both can
  // be used below without the lock.
  s.StopWorker(false);
  if (!s.failure.empty()) {
    *error = s.failure;
    s.Discard();
    return false;
  }
  // The encoder's last frames, the rest of the sound, the index, the rename.
  const auto start = std::chrono::steady_clock::now();
  const double muxBefore = s.file.WriteSeconds();
  // A null frame tells the encoder that no more pictures come, so it releases those it held back
  // for lookahead and reordering.
  int rc = avcodec_send_frame(s.encoder.get(), nullptr);
  bool ok = rc >= 0 || s.Fail(error, "the H.264 encoder could not finish: " + AvErrorText(rc));
  // The order matters: the encoder's last packets interleave with the sound up to their time, then
  // the remaining sound follows, and only then is the file finished. The first failing step skips
  // the rest, and its error is the one reported.
  ok = ok && s.DrainEncoder(error) && s.sound.WriteRest(s.file, error) && s.file.Finish(error);
  {
    std::lock_guard lock(s.mutex);
    s.stats.encodeSeconds += SecondsSince(start) - (s.file.WriteSeconds() - muxBefore);
    s.stats.muxSeconds = s.file.WriteSeconds();
  }
  s.Discard();  // the temporary name is gone after the rename; otherwise this removes it
  return ok;
}

void VideoWriter::Abort() {
  State& s = *state_;
  // Does nothing after a Close, successful or not, or after an earlier Abort, since all of them
  // end in Discard.
  if (s.finished) return;
  s.StopWorker(true);
  s.Discard();
}

WriterStats VideoWriter::Stats() const {
  // The worker updates the figures while the caller reads them, so a copy is made under the lock.
  std::lock_guard lock(state_->mutex);
  return state_->stats;
}

const std::string& VideoWriter::Path() const { return state_->path; }
const std::string& VideoWriter::TemporaryPath() const { return state_->file.TemporaryPath(); }

}  // namespace video
