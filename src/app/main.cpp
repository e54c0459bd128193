// brindle: the demo's entry point. Window, device, start-up, then one frame whenever no event waits,
// until the show ends or Escape is pressed.
#include <cstdio>
#include <string>

#include "app/capture_run.h"
#include "app/data_dir.h"
#include "app/demo_app.h"
#include "app/headless_run.h"
#include "app/join_run.h"
#include "app/options.h"
#include "assets/file_prefetch.h"
#include "platform/window/window.h"

#ifndef BRINDLE_VERSION
#define BRINDLE_VERSION "dev"
#endif

namespace {

ShowEnvironment EnvironmentFrom(const Options& o, const DataDirChoice& dataDir) {
  ShowEnvironment env;
  env.dataDir = dataDir.dir;
  env.dataDirsSearched = dataDir.searched;
  env.startMs = o.startMs;
  env.audioOffsetMs = o.audioOffsetMs;
  return env;
}

gpu::FrameDesc FrameFrom(const Options& o) {
  gpu::FrameDesc frame;
  frame.width = o.width;
  frame.height = o.height;
  frame.samples = o.samples;
  return frame;
}

int RunWindowed(const Options& options, const DataDirChoice& dataDir) {
  ShowEnvironment env = EnvironmentFrom(options, dataDir);
  env.prefetch = std::make_shared<FilePrefetch>(env.dataDir);  // reads while the window and device start
  win::Window window;
  std::string error;
  win::WindowOptions wo;
  wo.fullscreen = !options.window;
  wo.frame = FrameFrom(options);  // 800x600 unless --size or --msaa: full screen scales it up
  if (!window.Create(wo, &error)) {
    std::fprintf(stderr, "brindle: %s\n", error.c_str());
    return 1;
  }
  std::unique_ptr<gpu::Device> device = gpu::CreateGlDevice(window.Sink(), &error, window.Frame());
  if (!device) {
    std::fprintf(stderr, "brindle: %s\n", error.c_str());
    return 1;
  }
  // The one clock of the run: the music, or real time when the user asked for no sound.
  std::unique_ptr<ShowClock> clock;
  if (options.mute) {
    clock = std::make_unique<RealTimeClock>(options.startMs);
  } else {
    clock = std::make_unique<AudioClock>(options.startMs, options.audioOffsetMs);
  }
  DemoApp app(*device, *clock, std::move(env));
  int code = 0;
  // The picture takes the screen before loading starts, so the loading frames are seen; events wait
  // in the queue until the loop below takes them (Escape during loading acts once loading is over).
  window.Show();
  if (app.InitDevice() >= 0 && app.InitShow() >= 0) {
    while (!window.QuitReceived()) {
      if (window.PumpOne()) continue;
      if (app.QuitRequested()) break;  // the last frame of the show was presented on the previous pass
      app.RenderFrame();
    }
  } else {
    std::fprintf(stderr, "brindle: the OpenGL device could not make the show's vertex buffers\n");
    code = 1;
  }
  app.StopSoundtrack();
  app.Shutdown();
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "brindle: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("brindle %s\n", BRINDLE_VERSION);
    return 0;
  }
  DataDirChoice dataDir;
  if (!ChooseDataDir(options.dataDirGiven ? options.dataDir : std::string(), ExecutableDir(), &dataDir, &error)) {
    std::fprintf(stderr, "brindle: %s\n", error.c_str());
    return 2;
  }
  if (!options.join.empty()) return RunJoin(EnvironmentFrom(options, dataDir), {options.join, options.joinInputs});
  if (!options.capture.empty()) {
    CaptureRequest request;
    request.path = options.capture;
    request.fps = options.fps;
    request.fromMs = options.fromMs;
    request.toMs = options.toMs;
    request.frame = FrameFrom(options);
    return RunCapture(EnvironmentFrom(options, dataDir), request);
  }
  if (!options.shots.empty() || !options.contactSheet.empty()) {
    return RunHeadless(EnvironmentFrom(options, dataDir), options.fps, options.shots, options.outDir, options.contactSheet,
                       FrameFrom(options));
  }
  return RunWindowed(options, dataDir);
}
