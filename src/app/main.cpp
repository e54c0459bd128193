// brindle: the demo's entry point. Window, device, start-up, then one frame whenever no event waits,
// until the show ends or Escape is pressed. With controls (--window, --controls) a player takes its keys
// between frames.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/capture_run.h"
#include "app/data_dir.h"
#include "app/demo_app.h"
#include "app/flash_check.h"
#include "app/headless_run.h"
#include "app/join_run.h"
#include "app/options.h"
#include "app/picture_cache.h"
#include "app/show_seeker.h"
#include "app/player.h"
#include "app/sync_log.h"
#include "app/time_bar.h"
#include "assets/file_prefetch.h"
#include "platform/flash/flash_filter.h"
#include "platform/memory/heap_arenas.h"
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

// Frames a seek in the window may draw to rebuild the fades' history before its target; beyond that
// the older history is left out (faint traces of it, a few levels at most after 20 fades).
constexpr int64_t kWindowHistoryFrames = 20;

int RunWindowed(const Options& options, const DataDirChoice& dataDir) {
  ShowEnvironment env = EnvironmentFrom(options, dataDir);
  env.prefetch = std::make_shared<FilePrefetch>(env.dataDir);  // reads while the window and device start
  win::Window window;
  std::string error;
  win::WindowOptions wo;
  wo.fullscreen = !options.window;
  wo.frame = FrameFrom(options);  // 800x600 unless --size or --msaa: full screen scales it up
  wo.controls = options.controls;
  if (!window.Create(wo, &error)) {
    std::fprintf(stderr, "brindle: %s\n", error.c_str());
    return 1;
  }
  // The reduce-flashing filter works on the picture as presented, never on the frame: the show, its
  // seeks and its checkpoints are the same with it on. It counts a second in presented frames, at the
  // display's rate (60 at least).
  gpu::PictureFilter filter;
  if (options.reduceFlashing) {
    filter = flash::PresentedPictureFilter(std::max(60, window.RefreshRate()));
  }
  std::unique_ptr<gpu::Device> device = gpu::CreateGlDevice(window.Sink(std::move(filter)), &error, window.Frame());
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
  // Seeks draw the frame the whole show draws at their target (from checkpoints of the show at 60 fps);
  // where that would take long (the fades' history far from any picture kept), a close one, quickly.
  ShowSeeker::Options seekOptions;
  seekOptions.maxHistoryFrames = kWindowHistoryFrames;
  ShowSeeker seeker(app, seekOptions);
  PictureCache pictures(PictureCache::DefaultFolder(), seekOptions.fps, device->GetFrame(),
                        [&dataDir] { return PictureCache::ShowChecksum(dataDir.dir); });
  // The player of --controls: the picture of a seek is the seeker's.
  Player player(*clock, [&seeker](int32_t targetMs) { seeker.SeekTo(targetMs); });
  std::optional<TimeBarView> bar;  // what the window draws over the picture at each present
  if (options.controls) {
    window.SetOverlay([&bar](int width, int height) {
      return bar ? TimeBarRects(*bar, width, height) : std::vector<gpu::OverlayRect>{};
    });
  }
  auto say = [&options](const std::string& line) {
    if (options.verbose && !line.empty()) std::fprintf(stderr, "brindle: %s\n", line.c_str());
  };
  SyncLog syncLog = SyncLog::FromEnvironment();
  // While paused the picture is presented again this often (the bar, a window uncovered).
  constexpr int64_t kPausedPresentMs = 100;
  int64_t lastPresentMs = 0;
  int code = 0;
  // The picture takes the screen before loading starts, so the loading frames are seen; events wait
  // in the queue until the loop below takes them (Escape during loading acts once loading is over).
  window.Show();
  if (app.InitDevice() >= 0 && app.InitShow() >= 0) {
    seeker.SetStore(&pictures);
    seeker.Begin();
    if (options.startMs > 0) {
      // The first frame is the whole show's at the start time; the music waits for it.
      seeker.SeekTo(options.startMs);
      clock->SeekTo(options.startMs);
    }
    while (!window.QuitReceived()) {
      if (window.PumpOne()) continue;
      if (app.QuitRequested()) break;  // the last frame of the show was presented on the previous pass
      int32_t showTimeMs = clock->GetShowTime();  // the one reading of this frame
      const std::optional<double> deviceMs = syncLog.On() ? clock->DevicePositionMs() : std::nullopt;
      const int64_t wallMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch()).count();
      if (options.controls) {
        bool seeked = false;
        for (win::KeyPress key; window.TakeKey(&key);) {
          const PlayerCommand command = CommandForKey(key.key);
          if (key.repeat && !RepeatsWhenHeld(command)) continue;
          if (command.kind == PlayerCommand::Kind::kQuit) {
            window.RequestClose();
            say("quit");
          } else if (command.kind == PlayerCommand::Kind::kToggleFullScreen) {
            const bool on = !window.FullScreen();
            std::string error;
            say(window.SetFullScreen(on, &error) ? (on ? "full screen" : "in a window") : error);
          }
          const PlayerStep step = player.Apply(command, showTimeMs, wallMs);
          say(step.said);
          if (step.seeked) {
            seeked = true;
            showTimeMs = step.targetMs;
          }
        }
        if (!seeked && !player.Paused()) {
          const PlayerStep step = player.WrapLoop(showTimeMs);
          say(step.said);
          if (step.seeked) {
            seeked = true;
            showTimeMs = step.targetMs;
          }
        }
        bar = player.Bar(showTimeMs, wallMs);
        // No show frame while paused (several effects move a step per frame, so drawing the same time
        // again would change the picture), nor right after a seek (the device holds its picture): the
        // device's picture is presented again, with the bar.
        if (seeked || player.Paused()) {
          if (seeked || wallMs - lastPresentMs >= kPausedPresentMs) {
            device->Present();
            lastPresentMs = wallMs;
          } else {
            window.WaitForEvent(static_cast<int>(kPausedPresentMs - (wallMs - lastPresentMs)));
          }
          continue;
        }
      }
      app.RenderFrame(showTimeMs);
      syncLog.Note(showTimeMs, deviceMs, wallMs);
      seeker.Forget();  // frames on the clock's times, off the seeker's grid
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
  mem::UseOneHeapArena();  // before any thread starts (platform/memory/heap_arenas.h)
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
  if (options.scenes) {
    std::fputs(ScenesText().c_str(), stdout);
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
    request.reduceFlashing = options.reduceFlashing;
    return RunCapture(EnvironmentFrom(options, dataDir), request);
  }
  if (!options.flashCheck.empty()) {
    FlashCheckRequest request;
    request.report = options.flashCheck;
    request.input = options.input;
    request.fps = options.fps;
    request.fromMs = options.fromMs;
    request.toMs = options.toMs;
    request.frame = FrameFrom(options);
    request.reduceFlashing = options.reduceFlashing;
    return RunFlashCheck(EnvironmentFrom(options, dataDir), request);
  }
  if (!options.shots.empty() || !options.contactSheet.empty()) {
    return RunHeadless(EnvironmentFrom(options, dataDir), options.fps, options.shots, options.outDir, options.contactSheet,
                       FrameFrom(options), options.reduceFlashing);
  }
  return RunWindowed(options, dataDir);
}
