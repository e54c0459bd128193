/*
 * Draws a stretch of the show without a window and writes it, with its sound, to a video file.
 * RunCapture adds signals, progress bars and an exit code around Capture, which settles the file
 * name, the sound and the writer before it opens the show. RenderStretch then draws and reads back
 * the frames; it knows nothing of video and passes pixels through the two StretchFrames callbacks,
 * so FramesInOneBuffer can serve a user without a writer. The stop flag, the report and the error
 * string run through all three layers.
 */
#include "app/capture_run.h"

#include "app/picture_cache.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "app/headless_run.h"
#include "app/progress_bar.h"
#include "app/stop_signals.h"
#include "app/virtual_steps.h"
#include "assets/asset_store.h"
#include "assets/show_files.h"
#include "platform/flash/flash_filter.h"
#include "platform/video/mp3_cut.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

// A store on the null device reads files only.
std::vector<uint8_t> ReadSoundtrackFile(const ShowEnvironment& env) {
  std::unique_ptr<gpu::Device> reader = gpu::CreateNullDevice();
  AssetStore store(*reader, env.dataDir, env.dataDirsSearched);
  return store.ReadSoundtrack(show_files::kSoundtrackFile);
}

StretchSoundtrack SoundtrackForStretch(const ShowEnvironment& env, int64_t fromMs, int64_t toMs) {
  StretchSoundtrack sound{ReadSoundtrackFile(env), {}};
  const std::string name = show_files::kSoundtrackFile;
  if (sound.mp3.empty()) {
    sound.note = "silent: no soundtrack found";
    return sound;
  }
  int64_t lengthMs = 0;
  std::string problem;
  // The length is compared only once it could be read. For a stretch from 60000 to 90000 ms, music
  // of 60000 ms is dropped, 75000 ms is kept with a note, and 90000 ms needs no note.
  if (!video::Mp3LengthMs(sound.mp3, &lengthMs, &problem)) {
    sound.mp3.clear();
    sound.note = "silent: soundtrack " + name + ": " + problem;
  } else if (lengthMs <= fromMs) {
    sound.mp3.clear();
    sound.note = "silent: soundtrack " + name + " ends at " + std::to_string(lengthMs) + " ms, before the video starts";
  } else if (lengthMs < toMs) {
    // The bytes stay here, so Capture does not report this video as silent although there is a
    // note.
    sound.note = "soundtrack " + name + " ends at " + std::to_string(lengthMs) + " ms: silent after it";
  }
  return sound;
}

int64_t CaptureFrameCount(int32_t fromMs, int32_t toMs, int fps) {
  // An empty or reversed range, or a rate of zero or less, gives no frames and never reaches the
  // grid. From 0 to 100 ms at 60 fps there are six: i = 6 would fall on 6000 / 60 = 100 ms, the
  // excluded end.
  if (toMs <= fromMs || fps <= 0) return 0;
  return GridFramesBefore(fromMs, toMs, fps);
}

int32_t CaptureFrameTime(int32_t fromMs, int64_t index, int fps) {
  return GridFrameTime(fromMs, index, fps);
}

StretchFrames FramesInOneBuffer(const gpu::FrameDesc& frame, std::function<void(std::vector<uint8_t>& rgba)> use) {
  // Shared by both callbacks, so the memory outlives this call and stays common to copies of the
  // StretchFrames.
  auto spare = std::make_shared<std::vector<uint8_t>>();
  const size_t bytes = size_t{frame.width} * frame.height * 4;
  StretchFrames frames;
  frames.buffer = [spare, bytes] {
    // Moving leaves the spare empty until `take` returns the buffer. The first call therefore
    // allocates, and later ones find the size already right.
    std::vector<uint8_t> b = std::move(*spare);
    b.resize(bytes);
    return b;
  };
  // `use` may change the pixels but must not keep a reference to them, since the next frame
  // overwrites the same memory.
  frames.take = [spare, use = std::move(use)](std::vector<uint8_t>&& rgba, std::string*) {
    use(rgba);
    *spare = std::move(rgba);
    return true;
  };
  return frames;
}

StretchProgress::StretchProgress(const char* what, int64_t frames) : bar_(stderr, what, frames) {}

void StretchProgress::operator()(int64_t done, int64_t of, bool warmingUp) {
  if (warmingUp) {
    // Made on the first warm-up call, because only then is the number of warm-up frames known.
    if (!warmUp_) warmUp_.emplace(stderr, "drawing the show up to --from", of);
    warmUp_->Update(done);
    return;
  }
  // RenderStretch reports its first kept frame as 1, which is the moment the warm-up bar has to
  // make way for the main one.
  if (done == 1 && warmUp_) warmUp_->Clear();
  bar_.Update(done);
}

void StretchProgress::Clear() {
  if (warmUp_) warmUp_->Clear();
  bar_.Clear();
}

CaptureOutcome RenderStretch(HeadlessShow& show, const CaptureRequest& request, const std::atomic<bool>* stop,
                             const std::function<void(int64_t, int64_t, bool)>& progress, const StretchFrames& frames,
                             CaptureReport* report, std::string* error) {
  gpu::Device& device = show.Device();
  const int64_t total = CaptureFrameCount(request.fromMs, request.toMs, request.fps);
  auto stopped = [&] { return stop != nullptr && stop->load(); };
  if (stop != nullptr) show.Seeker().SetStop(stop);  // the way to the first frame may be long (the fades' history)
  // Collects the oldest queued copy into a buffer and hands it over.
  auto collectOne = [&]() {
    std::vector<uint8_t> buffer = frames.buffer();
    const auto t = Clock::now();
    if (!device.TakeFrameCopy(buffer.data(), buffer.size())) {
      *error = "a frame could not be read back from OpenGL";
      return false;
    }
    // Stops before `take`, so time spent in the filter or waiting for the writer is not counted as
    // collecting.
    report->collectSeconds += Since(t);
    if (!frames.take(std::move(buffer), error)) return false;
    // Counted only after `take` accepted the frame, so this number trails the drawn frames while
    // copies are queued.
    ++report->frames;
    return true;
  };

  for (int64_t i = 0; i < total; ++i) {
    if (stopped()) return CaptureOutcome::kStopped;
    auto t = Clock::now();
    if (i == 0) {
      // The first frame is the whole show's frame there, reached by an exact seek (its warm-up); the
      // frames after it follow on the capture's grid.
      const auto warmUp = [&](int64_t done, int64_t all) {
        if (progress) progress(done, all, true);
      };
      if (!show.SeekTo(request.fromMs, warmUp)) {
        // A failed seek can also mean that the stop flag interrupted it; the flag tells the two
        // apart.
        if (stopped()) return CaptureOutcome::kStopped;
        *error = "the first frame could not be reached";
        return CaptureOutcome::kFailed;
      }
    } else {
      // The time comes from the index, not from adding a step, so rounding cannot build up: at 60
      // fps frame 3 is 50 ms in, where three steps of 16 would give 48.
      show.RenderFrameAt(CaptureFrameTime(request.fromMs, i, request.fps));
    }
    report->renderSeconds += Since(t);
    t = Clock::now();
    const bool queued = device.QueueFrameCopy();
    report->collectSeconds += Since(t);
    if (!queued) {
      *error = "a frame could not be queued for reading back from OpenGL";
      return CaptureOutcome::kFailed;
    }
    // Emptying one slot as soon as the ring is full leaves room for the next frame's copy.
    if (device.FrameCopiesQueued() == gpu::Device::kFrameCopySlots && !collectOne()) return CaptureOutcome::kFailed;
    if (progress) progress(i + 1, total, false);
  }
  // The last frames are still in the ring when drawing ends, and a stretch shorter than the ring
  // has had none collected yet.
  while (device.FrameCopiesQueued() > 0) {
    if (!collectOne()) return CaptureOutcome::kFailed;
  }
  return stopped() ? CaptureOutcome::kStopped : CaptureOutcome::kWritten;
}

CaptureOutcome Capture(const ShowEnvironment& env, const CaptureRequest& request, const std::atomic<bool>* stop,
                       const std::function<void(int64_t, int64_t, bool)>& progress, CaptureReport* report,
                       std::string* error) {
  const auto started = Clock::now();
  *report = CaptureReport{};
  report->framesToWrite = CaptureFrameCount(request.fromMs, request.toMs, request.fps);
  auto stopped = [&] { return stop != nullptr && stop->load(); };

  // A capture makes no folder: a mistyped folder is refused rather than made.
  if (!PrepareOutputFile(request.path, MissingFolder::kRefuse, error)) return CaptureOutcome::kRefused;
  const StretchSoundtrack sound = SoundtrackForStretch(env, request.fromMs, request.toMs);
  report->silent = sound.mp3.empty();
  report->soundtrackNote = sound.note;
  video::VideoSettings settings;
  settings.width = static_cast<int>(request.frame.width);
  settings.height = static_cast<int>(request.frame.height);
  settings.fps = request.fps;
  // What the device's frame copies hold: RGBA, top row first (the device stores its frame that way).
  settings.layout = video::PixelLayout::kRgbx;
  settings.bottomRowFirst = false;
  settings.soundtrack = sound.mp3;
  settings.fromMs = request.fromMs;
  settings.toMs = request.toMs;
  settings.reduceFlashing = request.reduceFlashing;
  // Opened before the show, so a request the writer rejects costs no device start. Later early
  // returns destroy the writer without calling Close.
  std::unique_ptr<video::VideoWriter> writer = video::VideoWriter::Open(request.path, settings, error);
  if (!writer) return CaptureOutcome::kRefused;

  HeadlessShow show;
  if (!show.Open(env, request.fps, error, HeadlessDevice::kOpenGl, request.frame)) return CaptureOutcome::kFailed;
  show.UsePictureCache(PictureCache::DefaultFolder());

  // Starts ahead of the seek, so the speeds in the closing line include the warm-up but not the
  // opening of the writer and show.
  const auto loopStart = Clock::now();
  std::optional<flash::FlashFilter> filter;
  if (request.reduceFlashing) filter.emplace(settings.width, settings.height, request.fps);
  StretchFrames frames;
  frames.buffer = [&writer] { return writer->TakeBuffer(); };
  frames.take = [&](std::vector<uint8_t>&& rgba, std::string* why) {
    // Must come before Push, which gives the buffer away. One filter sees all frames in show
    // order.
    if (filter) filter->Apply(rgba.data());
    return writer->Push(std::move(rgba), why);
  };
  const CaptureOutcome drawn = RenderStretch(show, request, stop, progress, frames, report, error);
  if (drawn != CaptureOutcome::kWritten) return drawn;
  // The last look at the flag: a stop that arrives during Close no longer changes the outcome.
  if (stopped()) return CaptureOutcome::kStopped;
  const auto closing = Clock::now();
  if (!writer->Close(error)) return CaptureOutcome::kFailed;
  report->closeSeconds = Since(closing);
  report->writer = writer->Stats();
  report->pushWaitSeconds = report->writer.waitSeconds;
  report->loopSeconds = Since(loopStart);
  report->seconds = Since(started);
  return CaptureOutcome::kWritten;
}

int RunCapture(const ShowEnvironment& env, const CaptureRequest& request) {
  StopSignals signals;
  const int64_t total = CaptureFrameCount(request.fromMs, request.toMs, request.fps);
  StretchProgress progress("capturing", total);
  CaptureReport report;
  std::string error;
  // std::ref makes Capture drive this very object; a copy would leave the Clear below acting on
  // bars that were never drawn.
  const CaptureOutcome outcome = Capture(env, request, &signals.Flag(), std::ref(progress), &report, &error);
  progress.Clear();
  switch (outcome) {
    case CaptureOutcome::kWritten: {
      // For example, 600 frames at 60 fps are 10 s of video; a 5 s loop then prints 120.0 fps and
      // 2.00x.
      const double videoSeconds = static_cast<double>(report.frames) / request.fps;
      std::fprintf(stderr, "brindle: wrote %s: %lld frames (%.1f s of video at %d fps, %ux%u%s) in %.1f s (%.1f fps, %.2fx real time)\n",
                   request.path.c_str(), static_cast<long long>(report.frames), videoSeconds, request.fps,
                   request.frame.width, request.frame.height,
                   report.soundtrackNote.empty() ? "" : (", " + report.soundtrackNote).c_str(),
                   report.seconds,
                   report.loopSeconds > 0 ? report.frames / report.loopSeconds : 0.0,
                   report.loopSeconds > 0 ? videoSeconds / report.loopSeconds : 0.0);
      return 0;
    }
    case CaptureOutcome::kRefused:
      std::fprintf(stderr, "brindle: %s\n", error.c_str());
      return 2;
    case CaptureOutcome::kFailed:
      std::fprintf(stderr, "brindle: capture failed, nothing written to %s: %s\n", request.path.c_str(), error.c_str());
      return 1;
    case CaptureOutcome::kStopped:
      std::fprintf(stderr, "brindle: capture stopped by %s after %lld of %lld frames; nothing written to %s\n",
                   signals.SignalName(), static_cast<long long>(report.frames), static_cast<long long>(total),
                   request.path.c_str());
      return signals.ExitCode();
  }
  return 1;
}
