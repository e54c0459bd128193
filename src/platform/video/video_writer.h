// Video files of the show: H.264 pictures (libx264 through libavcodec, yuv420p, BT.709 limited range)
// with the soundtrack's MP3 frames copied in as they are, in MP4 (index at the front, "+faststart")
// or Matroska (a ".mkv" name).
//
// Pictures. The caller hands over one buffer per frame (width x height pixels, RGB or RGBX bytes, top
// or bottom row first); frame i is shown at i / fps seconds. Encoding runs on a worker thread behind a
// small bounded queue, so the caller renders the next frames meanwhile; Push only waits when the
// queue is full. Buffers go back to a pool the caller draws from with TakeBuffer, so a capture
// allocates a handful of frames, not one per frame.
//
// Sound. The first frame is show time `fromMs`; the soundtrack's sample for that instant sounds with
// it, to the sample (see mp3_cut.h for the encoder delay and the decoder preroll). MP4 hides the
// preroll with an edit list, so sound and picture both start at 0. Matroska has no such means, so
// there the sound starts at the MP3 frame boundary nearest the first picture, within 13 ms of it, and
// every later sample keeps its exact time.
//
// Files. Everything is written to a temporary file beside the target (container_file.h), which Close
// renames to NAME once the file is complete. Abort, a failed Close or destroying an open writer
// removes the temporary file, so nothing ever appears under NAME half-written. The file records the
// stretch [fromMs, toMs), the rate and the size (capture_record.h), so that captures of consecutive
// stretches can be joined. Every failure is a false result with one line in `error`; the writer never
// throws and never prints (FFmpeg's own log is silenced, see Open).
//
// Reading frames back from the GPU without stalling: see readback.md beside this header.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/video/container.h"

namespace video {

enum class PixelLayout {
  kRgb,   // 3 bytes a pixel: R, G, B
  kRgbx,  // 4 bytes a pixel: R, G, B and one ignored byte (what an RGBA read-back gives)
};

struct VideoSettings {
  int width = 800;   // even, at most 8192
  int height = 600;  // even, at most 8192
  int fps = 60;      // 1..240
  PixelLayout layout = PixelLayout::kRgb;
  bool bottomRowFirst = false;  // rows in the order an OpenGL read-back gives them
  // Constant-quality factor: 18 is what a viewer keeps; lower is larger and finer.
  int crf = 18;
  // x264's speed/size trade-off, measured with bench_video at 800x600 and CRF 18: "veryfast" takes
  // 8 to 11 ms of CPU a frame; "superfast" saves a fifth of that but doubles the file; "faster" and
  // "medium" cost 1.5 and 2 times the CPU for no smaller file. So veryfast leaves the most of two
  // shared cores to the renderer at a file size a viewer keeps.
  std::string preset = "veryfast";
  int encoderThreads = 0;  // 0: as many as x264 picks for the machine
  int queueFrames = 3;     // frames waiting for the encoder before Push blocks (1..16)
  // The whole MP3 file of the soundtrack; empty for a silent video. The sound covers show time
  // [fromMs, toMs); the first frame is show time fromMs either way. A stretch that is not empty is
  // recorded in the file.
  std::span<const uint8_t> soundtrack;
  int64_t fromMs = 0;
  int64_t toMs = 0;
  bool reduceFlashing = false;  // recorded with the stretch: the pictures went through that filter
};

// Where the encoding time went (for the benchmark and the closing line of a capture).
struct WriterStats {
  int64_t framesPushed = 0;
  int64_t framesEncoded = 0;  // handed to the encoder (it keeps a few until the end)
  double convertSeconds = 0;  // RGB -> yuv420p on the worker
  double encodeSeconds = 0;   // libx264, on the worker (its own threads included in wall time)
  double muxSeconds = 0;      // writing packets
  double waitSeconds = 0;     // the caller waited in Push for a free place in the queue
};

class VideoWriter {
 public:
  // Checks the settings and the name, opens the temporary file and writes the file header, so a bad
  // name, an unwritable folder, an unknown extension or a soundtrack range outside the music fails
  // here, before any frame is rendered. Returns null with one line in `error` on failure.
  static std::unique_ptr<VideoWriter> Open(const std::string& path, const VideoSettings& settings,
                                           std::string* error);
  ~VideoWriter();  // Abort() unless Close() succeeded
  VideoWriter(const VideoWriter&) = delete;
  VideoWriter& operator=(const VideoWriter&) = delete;

  // Bytes of one frame: width * height * (3 or 4).
  size_t FrameBytes() const;
  // A buffer of FrameBytes() to fill with the next frame (recycled from earlier frames when one is
  // free; its contents are whatever it held).
  std::vector<uint8_t> TakeBuffer();
  // Queues one frame for encoding, waiting while the queue is full. False (with the reason) when the
  // buffer has the wrong size, or the writer failed earlier or was closed; the frame is then dropped.
  bool Push(std::vector<uint8_t> pixels, std::string* error);
  // Encodes what is queued, writes the rest of the sound and the index, and renames the temporary
  // file to the target name. On failure nothing is left under either name.
  bool Close(std::string* error);
  // Stops at once: drops the queued frames and removes the temporary file. Safe to call twice.
  void Abort();

  WriterStats Stats() const;
  const std::string& Path() const;           // the target name
  const std::string& TemporaryPath() const;  // where the file is written until Close

  struct State;

 private:
  explicit VideoWriter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace video
