// The --capture mode: the show rendered headless on the virtual clock (every frame reproducible, as
// with --shots) into one video file with its soundtrack, through the video writer.
//
// The frame loop never waits for a frame to come back from OpenGL: each frame is queued into the
// device's ring of frame copies (see Device::QueueFrameCopy) and collected two frames later, straight
// into a buffer of the writer, whose worker thread converts and encodes it while the next frames
// render. Frames before `fromMs` are drawn (trails and particles build up as in the whole show) but not
// kept.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/demo_app.h"
#include "app/progress_bar.h"
#include "platform/gpu/device.h"
#include "platform/video/video_writer.h"

struct CaptureRequest {
  std::string path;      // .mp4 or .mkv
  int fps = 60;
  int32_t fromMs = 0;    // the first frame; the show itself starts at env.startMs (<= fromMs)
  int32_t toMs = 0;      // not included: frame i is at fromMs + i * 1000 / fps while that is before toMs
  gpu::FrameDesc frame;  // size and samples of the rendered (and encoded) frames
  bool reduceFlashing = false;  // the pictures go through the reduce-flashing filter, and the file says so
};

// Where the time of a capture went.
struct CaptureReport {
  int64_t frames = 0;           // frames written
  int64_t framesToWrite = 0;
  bool silent = false;          // no soundtrack to sound (missing, damaged, over before the video)
  std::string soundtrackNote;   // what the closing line says about the sound ("" when all is well)
  double seconds = 0;           // the whole capture, start-up and warm-up included
  double loopSeconds = 0;       // from the first kept frame to the closed file
  double renderSeconds = 0;     // the kept frames' drawing calls (OpenGL draws them on its own threads
                                // afterwards: on llvmpipe that wait shows in collectSeconds)
  double collectSeconds = 0;    // queueing the frame copies, waiting for them, copying them out
  double pushWaitSeconds = 0;   // waiting for a free place in the writer's queue
  double closeSeconds = 0;      // the encoder's last frames, the index, the rename
  video::WriterStats writer;    // the worker's share: conversion, encoding, writing
};

enum class CaptureOutcome {
  kWritten,  // the file is complete under its name
  kRefused,  // the request was refused before anything was rendered (bad name, folder, range)
  kFailed,   // something failed on the way; nothing is left under the name
  kStopped,  // `stop` was set; nothing is left under the name
};

// Frames of a capture: fromMs + i * 1000 / fps for every i that stays before toMs.
int64_t CaptureFrameCount(int32_t fromMs, int32_t toMs, int fps);
int32_t CaptureFrameTime(int32_t fromMs, int64_t index, int fps);

// The soundtrack file's bytes from the data directory (empty when it is missing), read without a device,
// before anything is drawn. The capture and the join of captures cut their sound from these.
std::vector<uint8_t> ReadSoundtrackFile(const ShowEnvironment& env);

// The sound of a video of show time [fromMs, toMs): the soundtrack file's bytes, or none (a silent
// video) when the file is missing, is no MP3 stream or ends before fromMs; a damaged soundtrack is a
// missing one. `note` is what the closing line adds about it ("" when the music covers the stretch).
struct StretchSoundtrack {
  std::vector<uint8_t> mp3;
  std::string note;
};
StretchSoundtrack SoundtrackForStretch(const ShowEnvironment& env, int64_t fromMs, int64_t toMs);

class HeadlessShow;
// Where RenderStretch puts the frames: `buffer` gives a buffer of the frame's size (RGBA) to fill,
// `take` gets it filled, in order (false with the reason stops the run).
struct StretchFrames {
  std::function<std::vector<uint8_t>()> buffer;
  std::function<bool(std::vector<uint8_t>&& rgba, std::string* error)> take;
};
// Frames handed to `use` one after the other in one buffer of the frame's size, used again for each.
StretchFrames FramesInOneBuffer(const gpu::FrameDesc& frame, std::function<void(std::vector<uint8_t>& rgba)> use);

// The progress of a stretch on a terminal's stderr: a bar named `what`, and one of its own while the
// show is drawn up to the stretch's first frame. Call it as RenderStretch's progress; Clear at the end.
class StretchProgress {
 public:
  StretchProgress(const char* what, int64_t frames);
  void operator()(int64_t done, int64_t of, bool warmingUp);
  void Clear();

 private:
  ProgressBar bar_;
  std::optional<ProgressBar> warmUp_;  // only when there are frames before the stretch
};

// Draws the frames of the request's stretch on `show` (opened at its rate and frame), the first one
// reached by an exact seek, and hands each over as the device's frame copies come back. kWritten when
// every frame was taken; report's frames and times are added to.
CaptureOutcome RenderStretch(HeadlessShow& show, const CaptureRequest& request, const std::atomic<bool>* stop,
                             const std::function<void(int64_t, int64_t, bool)>& progress, const StretchFrames& frames,
                             CaptureReport* report, std::string* error);

// Runs a capture. `stop` is read once per frame; `progress(done, total, warmingUp)` is called after
// every frame rendered. `error` gets one line for kRefused and kFailed.
CaptureOutcome Capture(const ShowEnvironment& env, const CaptureRequest& request, const std::atomic<bool>* stop,
                       const std::function<void(int64_t, int64_t, bool)>& progress, CaptureReport* report,
                       std::string* error);

// The command: Ctrl-C and SIGTERM stop it, a progress bar on a terminal's stderr, one closing line.
// Returns the exit code: 0 written, 2 refused, 1 failed, 130 stopped by Ctrl-C, 143 by SIGTERM.
int RunCapture(const ShowEnvironment& env, const CaptureRequest& request);
