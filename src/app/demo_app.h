// The application: the parts of the show put together, started, run frame by frame and shut down.
//
// It owns one of each layer's parts and wires them: the asset store and the camera path (assets/), the
// toolkit that draws with the device and reads the store (render/), and the show with its scenes and
// their state (show/). The device and the show clock belong to whoever runs the application (main(), a
// headless run, or the page in a browser) and are chosen there once.
//
// Where each operation and record of the show lives: docs/architecture.md, "Where each operation lives".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/show_clock.h"
#include "assets/asset_store.h"
#include "assets/camera.h"
#include "platform/gpu/device.h"
#include "render/toolkit.h"
#include "show/show.h"

// What the show needs from the machine it runs on; filled by main() or by a test.
class FilePrefetch;  // assets/file_prefetch.h

struct ShowEnvironment {
  std::string dataDir = ".";  // where the show's relative file names are looked up
  // Every directory looked at for the data, for the summary line when none of the files is found.
  std::vector<std::string> dataDirsSearched;
  int32_t startMs = 0;        // the show (music and clock) starts here
  int32_t audioOffsetMs = 0;  // extra output latency of the user's sound system
  // Reads the show's files ahead of the loading sequence (made before the device, so that it reads
  // while the device starts); dropped once loading is over. Null: loading reads every file itself.
  std::shared_ptr<FilePrefetch> prefetch;
};

class DemoApp {
 public:
  DemoApp(gpu::Device& device, ShowClock& clock, ShowEnvironment env);
  ~DemoApp();
  DemoApp(const DemoApp&) = delete;
  DemoApp& operator=(const DemoApp&) = delete;

  // --- start-up, frame and shut-down (app/startup.cpp) ---
  // The device itself is created by the platform layer; this sets the three states the show assumes.
  // Negative when the device refuses one.
  int32_t InitDevice();
  // Device objects, loading, the error log, then the clock starts. Negative when the device objects
  // could not be made.
  int32_t InitShow();
  // The toolkit's device objects, then the scenes' start-up state. False when the toolkit's buffers
  // could not be made.
  bool CreateDeviceObjects();
  // One frame at `showTimeMs`: the loop's owner reads its clock once per frame and passes the time.
  void RenderFrame(int32_t showTimeMs);
  void Shutdown();
  bool QuitRequested() const { return quitRequested_; }

  // --- loading (app/loading.cpp) ---
  void LoadShow();
  void DrawLoadingScreen();
  // Reads the soundtrack file and starts the show clock with it; stops it.
  void StartSoundtrack(const char* path);
  void StopSoundtrack();

  // --- the show's state as a value (app/checkpoint.cpp) ---
  // Everything one frame leaves to the next: the scenes' state, the shared random sequence, the
  // toolkit's and the device's state and, when asked for, the picture.
  struct Checkpoint {
    uint32_t randomState = 0;
    Toolkit::Checkpoint toolkit;
    Show::Checkpoint show;
    std::unique_ptr<gpu::DeviceCheckpoint> device;
    bool HasPicture() const { return device && device->HasPicture(); }
    size_t Bytes() const { return sizeof(Checkpoint) + show.Bytes() + (device ? device->Bytes() : 0); }
  };
  // Between frames only. Null when it cannot be made now (see Device::SaveCheckpoint). `previous`: an
  // earlier checkpoint whose unchanged pages are shared.
  std::unique_ptr<Checkpoint> SaveCheckpoint(bool withPicture, const Checkpoint* previous);
  // False (nothing changed) when the device refuses it.
  bool RestoreCheckpoint(const Checkpoint& checkpoint);

  // --- the parts, for headless runs and tests ---
  gpu::Device& Device() { return device_; }
  AssetStore& Assets() { return assets_; }
  const AssetStore& Assets() const { return assets_; }
  const CameraPath& Path() const { return cameraPath_; }
  Toolkit& Tools() { return toolkit_; }
  Show& TheShow() { return show_; }
  const ShowEnvironment& Env() const { return env_; }
  int LoadingFramesPresented() const { return loadingFramesPresented_; }
  bool SoundtrackFound() const { return soundtrackFound_; }

 private:
  gpu::Device& device_;
  ShowClock& clock_;
  ShowEnvironment env_;
  AssetStore assets_;
  CameraPath cameraPath_;
  Toolkit toolkit_;
  Show show_;
  bool quitRequested_ = false;
  bool soundtrackFound_ = false;  // whether the soundtrack file was read
  int loadingFramesPresented_ = 0;
};
