// Headless runs of the show: an offscreen OpenGL context, the same device code as the window, and a
// virtual clock that advances a fixed step per frame so every frame is reproducible.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/demo_app.h"
#include "app/show_seeker.h"
#include "app/virtual_steps.h"

class HeadlessGl;

// The device a headless run draws on: OpenGL in a context of its own (pixels to read back), or the null
// device (draws recorded, no pixels).
enum class HeadlessDevice { kOpenGl, kNull };

class HeadlessShow {
 public:
  HeadlessShow();
  ~HeadlessShow();
  // Creates the context, the device (on `frame`: 800x600 with one sample by default) and the show, and
  // runs the start-up (loading frames included) on the virtual clock at env.startMs, without sound.
  // False with a one-line reason on failure.
  bool Open(ShowEnvironment env, int fps, std::string* error, HeadlessDevice kind = HeadlessDevice::kOpenGl,
            const gpu::FrameDesc& frame = gpu::FrameDesc{});
  // Renders frames on the virtual clock at the frame rate, from the current time up to `ms`, the last
  // frame exactly at `ms` (frame-dependent effects evolve as they would at that rate): a show started
  // at env.startMs.
  void RunTo(int32_t ms);
  // Renders one frame at exactly `ms` without the frames before it.
  void RenderFrameAt(int32_t ms);
  // Renders the frame at `ms` exactly as the whole show from 0 at the frame rate draws it, whatever was
  // drawn before (see ShowSeeker). False when it cannot be reached.
  bool SeekTo(int32_t ms, const ShowSeeker::Progress& progress = nullptr);
  ShowSeeker& Seeker() { return *seeker_; }
  // Keeps the pictures of the seek's checkpoints on disk under `folder` (see PictureCache), for the
  // runs after this one; nothing when the folder is empty.
  void UsePictureCache(const std::string& folder);
  // The frame last rendered: RGB, top row first, the device's frame size.
  std::vector<uint8_t> Frame();
  int32_t Now() const { return clock_.Now(); }
  DemoApp& App() { return *app_; }
  gpu::Device& Device() { return *device_; }

 private:
  std::unique_ptr<HeadlessGl> gl_;
  std::unique_ptr<gpu::Device> device_;
  VirtualClock clock_;
  std::unique_ptr<DemoApp> app_;
  VirtualSteps steps_{0, 60};
  std::unique_ptr<ShowSeeker> seeker_;
  std::unique_ptr<PictureStore> pictureCache_;
  std::string dataDir_;
  int fps_ = 60;
};

// Makes an output folder and checks that files can be made in it, before any rendering. False with a
// one-line reason that names the folder.
bool PrepareOutputFolder(const std::string& folder, std::string* error);
// The same for the folder of an output file (the working directory when the name has none), and that
// the name is not a directory. A missing folder is made or refused, as `missing` says.
enum class MissingFolder { kMake, kRefuse };
bool PrepareOutputFile(const std::string& path, MissingFolder missing, std::string* error);

// The --shots and --contact-sheet modes: a headless run from 0 on the virtual clock, writing
// outDir/T.png for every shot time T (frame.width x frame.height) and, when contactSheet is not empty,
// one picture of the whole show (on the 800x600 frame only). With `reduceFlashing` each shot is the
// picture the reduce-flashing filter presents at its time, having seen the two seconds before it (the
// contact sheet stays the show's own frames). Returns the process exit code (2 for an output that
// cannot be written, before any rendering; 1 for a failure on the way); failures are reported on
// stderr in one line.
int RunHeadless(ShowEnvironment env, int fps, std::vector<int32_t> shots, const std::string& outDir,
                const std::string& contactSheet, const gpu::FrameDesc& frame = gpu::FrameDesc{},
                bool reduceFlashing = false);
