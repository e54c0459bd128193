// brindle in a web browser: the page's entry point (the desktop's is app/main.cpp).
//
// The page opens, the show's data arrive over HTTP while loading frames show how far they are, the
// show loads as it does on the desktop, and then one frame waits with "click or press a key to start":
// browsers play sound only after a gesture, so the music and the show clock start together on it.
// Frames are drawn on requestAnimationFrame until the show ends; Escape stops it (music, frames, full
// screen); F or a double click asks for full screen. Files that failed to load are listed in the
// console and under the canvas, as in Error.txt.
//
// The page address takes the program's options as query parameters: ?start=MS (the first frame is the
// whole show's frame there, reached by an exact seek), ?audio-offset=MS, ?mute, ?data=URL (where the
// data is; "data" beside the page by default), ?reduce-flashing (on by itself when the browser says the
// viewer prefers reduced motion; ?reduce-flashing=0 turns it off), and the headless mode ?shots=T1,T2,...[&fps=N]: each
// shot's frame reached by an exact seek, on the canvas with the title "brindle: shot T ready". The
// page goes on to the next shot when brindleNextShot() is called.
#include <emscripten.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/demo_app.h"
#include "app/options.h"
#include "app/player.h"
#include "app/show_clock.h"
#include "app/show_seeker.h"
#include "app/web_clock.h"
#include "platform/flash/flash_filter.h"
#include "show/timeline.h"
#include "platform/web/web_canvas.h"
#include "platform/web/web_files.h"
#include "platform/web/web_page.h"

namespace {

constexpr char kDataDir[] = "/data";          // where the data lands in the page's file system
constexpr char kDefaultDataUrl[] = "data";    // relative to the page

enum class Stage { kDownloading, kLoading, kWaitingForStart, kPlaying, kShots, kStopped };

// The show clock as the frames read it, with the show times of the first and the last frame drawn (-1
// before the first), for the page's tests. The page reads it once per frame and only for a frame
// of the show (the loading frames read none), so these are the frames since the start gesture.
class FrameTimes final : public ShowClock {
 public:
  explicit FrameTimes(ShowClock& clock) : clock_(clock) {}
  bool PlaysSoundtrack() const override { return clock_.PlaysSoundtrack(); }
  void Start(std::vector<uint8_t> soundtrack) override { clock_.Start(std::move(soundtrack)); }
  int32_t GetShowTime() override {
    lastMs_ = clock_.GetShowTime();
    if (firstMs_ < 0) firstMs_ = lastMs_;
    return lastMs_;
  }
  void Stop() override { clock_.Stop(); }
  void Pause(bool paused) override { clock_.Pause(paused); }
  void SeekTo(int32_t ms) override { clock_.SeekTo(ms); }
  void SetMuted(bool muted) override { clock_.SetMuted(muted); }
  int32_t FirstMs() const { return firstMs_; }
  int32_t LastMs() const { return lastMs_; }

 private:
  ShowClock& clock_;
  int32_t firstMs_ = -1, lastMs_ = -1;
};

class WebShow {
 public:
  bool Start(std::string* error);
  // For the page's tests (see the functions at the end): the show clock now (-1 before the show has
  // loaded), and the show times of the first and the last frame drawn since the start gesture.
  int32_t ClockMs() { return app_ && clock_ ? clock_->GetShowTime() : -1; }
  int32_t FirstFrameMs() const { return frameTimes_ ? frameTimes_->FirstMs() : -1; }
  int32_t LastFrameMs() const { return frameTimes_ ? frameTimes_->LastMs() : -1; }

 private:
  bool Frame();
  void Load();
  void OnInput(web::Input input);
  // A player key while the show plays: true when taken.
  bool OnPlayerKey(win::Key key, bool repeat);
  void Play();
  void Stop();
  void RenderShots();
  void ShowErrorLog();

  Options options_;
  std::string dataUrl_ = kDefaultDataUrl;
  web::Canvas canvas_;
  std::unique_ptr<gpu::Device> device_;
  // The show clock chosen at loading: the music from the start gesture on, or the virtual clock of ?shots.
  std::unique_ptr<WebAudioClock> audioClock_;
  VirtualClock virtualClock_;
  ShowClock* clock_ = nullptr;
  std::unique_ptr<FrameTimes> frameTimes_;
  std::unique_ptr<DemoApp> app_;
  Stage stage_ = Stage::kDownloading;

  // ?shots: the frame times, the next shot, and whether the page asked to go on past the current one.
  std::unique_ptr<ShowSeeker> seeker_;  // shots, ?start= and the player reach their frames exactly
  std::unique_ptr<Player> player_;      // from the start gesture on
  size_t nextShot_ = 0;
  bool shotHeld_ = false;
  double shotStartedMs_ = 0;
};

bool g_nextShotAsked = false;

// Frames a player's seek may draw to rebuild the fades' history (as the desktop window).
constexpr int64_t kPlayerHistoryFrames = 20;

// The page's query as a command line: ?name=value is --name=value, ?name alone is --name.
bool OptionsFromQuery(Options* options, std::string* dataUrl, std::string* error) {
  std::vector<std::string> args = {"brindle"};
  for (const char* name : {"start", "audio-offset", "fps", "shots"}) {
    std::string value;
    if (web::QueryParameter(name, &value)) args.push_back(std::string("--") + name + "=" + value);
  }
  if (web::QueryParameter("mute", nullptr)) args.push_back("--mute");
  // ?reduce-flashing turns the filter on, ?reduce-flashing=0 off; without it the viewer's wish for
  // reduced motion, as the browser reports it, decides.
  std::string reduce;
  const bool asked = web::QueryParameter("reduce-flashing", &reduce);
  if (asked ? (reduce != "0" && reduce != "off") : web::PrefersReducedMotion()) args.push_back("--reduce-flashing");
  if (web::QueryParameter("shots", nullptr)) args.push_back("--out=canvas");  // the canvas takes the shots
  std::string url;
  if (web::QueryParameter("data", &url) && !url.empty()) *dataUrl = url;
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  return ParseOptions(static_cast<int>(argv.size()), argv.data(), options, error);
}

std::string Megabytes(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", bytes / 1e6);
  return text;
}

bool WebShow::Start(std::string* error) {
  if (!OptionsFromQuery(&options_, &dataUrl_, error)) return false;
  if (!canvas_.Create("#canvas", error)) return false;
  web::StartDataDownload(dataUrl_, kDataDir, !options_.mute && options_.shots.empty());
  web::OnInput([this](web::Input input) { OnInput(input); });
  web::OnPlayerKey([this](win::Key key, bool repeat) { return OnPlayerKey(key, repeat); });
  web::OnTimeBarSeek([this](double place) {
    if (stage_ != Stage::kPlaying || !player_) return;
    const PlayerCommand to{PlayerCommand::Kind::kSeekTo, static_cast<int32_t>(place * timeline::kShowEndMs + 0.5)};
    player_->Apply(to, frameTimes_->GetShowTime(), static_cast<int64_t>(web::NowMs()));
  });
  web::RunFrameLoop([this] { return Frame(); });
  return true;
}

bool WebShow::Frame() {
  switch (stage_) {
    case Stage::kDownloading: {
      const web::DataDownload d = web::DataDownloadState();
      canvas_.DrawProgressFrame(d.bytesTotal > 0 ? d.bytesDone / d.bytesTotal : 0.0);
      if (!d.finished) {
        web::SetNotice("loading " + Megabytes(d.bytesDone) + " of " + Megabytes(d.bytesTotal) + " MB");
        return true;
      }
      if (!d.error.empty()) std::fprintf(stderr, "brindle: %s\n", d.error.c_str());
      std::printf("brindle: %s MB of data in %.0f ms\n", Megabytes(d.bytesDone).c_str(), web::NowMs());
      // The notice is seen before the page stops for the loading itself.
      web::SetNotice("preparing the show");
      stage_ = Stage::kLoading;
      return true;
    }
    case Stage::kLoading:
      Load();
      return true;
    case Stage::kWaitingForStart:
      return true;  // the canvas keeps the last loading frame
    case Stage::kPlaying: {
      if (app_->QuitRequested()) {  // the last frame of the show was drawn on the previous pass
        Stop();
        return false;
      }
      int32_t showTimeMs = frameTimes_->GetShowTime();  // the clock is read once per frame
      const auto wallMs = static_cast<int64_t>(web::NowMs());
      const bool wrapped = !player_->Paused() && player_->WrapLoop(showTimeMs).seeked;
      if (wrapped) showTimeMs = frameTimes_->GetShowTime();
      const std::optional<TimeBarView> bar = player_->Bar(showTimeMs, wallMs);
      web::SetTimeBar(bar.has_value(), showTimeMs, timeline::kShowEndMs, SceneAt(showTimeMs), player_->Paused(),
                      player_->Looping());
      // Paused, or just after a seek (the canvas holds its frame), no show frame is drawn.
      if (player_->Paused() || wrapped) return true;
      app_->RenderFrame(showTimeMs);
      seeker_->Forget();  // frames on the music's times, off the seeker's grid
      return true;
    }
    case Stage::kShots:
      RenderShots();
      return false;  // the shots run on timeouts, not at the display's pace
    case Stage::kStopped:
      return false;
  }
  return false;
}

void WebShow::Load() {
  std::string error;
  // The reduce-flashing filter works on the picture on its way to the page, never on the frame.
  gpu::PictureFilter filter;
  if (options_.reduceFlashing) {
    filter = flash::PresentedPictureFilter(60);
  }
  device_ = gpu::CreateGlDevice(canvas_.Sink(std::move(filter)), &error);
  if (!device_) {
    std::fprintf(stderr, "brindle: %s\n", error.c_str());
    web::SetNotice("the show cannot start: " + error);
    stage_ = Stage::kStopped;
    return;
  }
  ShowEnvironment env;
  env.dataDir = kDataDir;
  env.dataDirsSearched = {dataUrl_};
  env.startMs = options_.startMs;
  env.audioOffsetMs = options_.audioOffsetMs;
  // The one clock of the run: the virtual clock for shots, else the music (or real time when muted)
  // from the start gesture on.
  const bool shots = !options_.shots.empty();
  if (shots) {
    virtualClock_.Set(options_.startMs);
    clock_ = &virtualClock_;
  } else {
    audioClock_ = std::make_unique<WebAudioClock>(options_.startMs, options_.audioOffsetMs, !options_.mute);
    clock_ = audioClock_.get();
  }
  frameTimes_ = std::make_unique<FrameTimes>(*clock_);
  app_ = std::make_unique<DemoApp>(*device_, *frameTimes_, env);
  if (app_->InitDevice() < 0 || app_->InitShow() < 0) {
    web::SetNotice("the show cannot start");
    stage_ = Stage::kStopped;
    return;
  }
  ShowSeeker::Options seek;
  seek.fps = options_.fps;
  seeker_ = std::make_unique<ShowSeeker>(*app_, seek);
  seeker_->Begin();
  ShowErrorLog();
  web::DropDownloadedData(kDataDir);  // everything is loaded: nothing reads a file from here on
  std::printf("brindle: show loaded at %.0f ms\n", web::NowMs());
  if (shots) {
    web::SetNotice("");
    stage_ = Stage::kShots;
    shotStartedMs_ = web::NowMs();
    return;
  }
  if (options_.startMs > 0) {
    // The first frame is the one the whole show draws at the start time, reached by an exact seek, and
    // stands on the canvas until the start gesture.
    seeker_->SeekTo(options_.startMs);
  }
  web::SetNotice("click or press a key to start");
  web::SetTitle("brindle: click or press a key to start");
  stage_ = Stage::kWaitingForStart;
}

void WebShow::ShowErrorLog() {
  const std::string path = std::string(kDataDir) + "/Error.txt";
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  std::string text;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  std::fclose(f);
  web::ShowErrorLog(text);
}

void WebShow::OnInput(web::Input input) {
  switch (input) {
    case web::Input::kStart:
      if (stage_ == Stage::kWaitingForStart) Play();
      break;
    case web::Input::kFullScreen:
      web::RequestFullScreen();
      if (stage_ == Stage::kWaitingForStart) Play();
      break;
    case web::Input::kEscape:
      if (stage_ == Stage::kPlaying || stage_ == Stage::kWaitingForStart) {
        Stop();
        web::SetNotice("stopped");
      }
      break;
  }
}

bool WebShow::OnPlayerKey(win::Key key, bool repeat) {
  if (stage_ != Stage::kPlaying || !player_) return false;  // before the start, any key starts
  const PlayerCommand command = CommandForKey(key);
  if (repeat && !RepeatsWhenHeld(command)) return true;
  if (command.kind == PlayerCommand::Kind::kQuit) {
    Stop();
    web::SetNotice("stopped");
    return true;
  }
  player_->Apply(command, frameTimes_->GetShowTime(), static_cast<int64_t>(web::NowMs()));
  return true;
}

void WebShow::Play() {
  // The player: its seeks draw the seeker's frame (the fades' history cut to a few frames where no
  // picture is kept close by, as in the desktop's window), shown once drawn.
  seeker_->SetMaxHistoryFrames(kPlayerHistoryFrames);
  player_ = std::make_unique<Player>(*frameTimes_, [this](int32_t targetMs) {
    canvas_.HoldPresentation(true);
    seeker_->SeekTo(targetMs);
    canvas_.HoldPresentation(false);
    device_->Present();
  });
  // Inside the gesture's handler: the music may start now, and the clock with it.
  audioClock_->StartOnGesture();
  web::SetNotice("");
  web::SetTitle("brindle");
  stage_ = Stage::kPlaying;
}

void WebShow::Stop() {
  app_->StopSoundtrack();
  web::ExitFullScreen();
  stage_ = Stage::kStopped;
}

void WebShow::RenderShots() {
  if (shotHeld_) {
    if (!g_nextShotAsked) {
      web::RunSoon([this] { RenderShots(); });
      return;
    }
    g_nextShotAsked = false;
    shotHeld_ = false;
    shotStartedMs_ = web::NowMs();
  }
  // The shot is the frame the whole show draws at its time, reached by an exact seek; only that frame
  // reaches the canvas.
  const int32_t target = options_.shots[nextShot_];
  const ShowSeeker::Stats before = seeker_->GetStats();
  canvas_.HoldPresentation(true);
  virtualClock_.Set(target);
  seeker_->SeekTo(target);
  canvas_.HoldPresentation(false);
  device_->Present();
  device_->ReadFrame();  // waits until the frames are drawn, for the timing below
  const ShowSeeker::Stats& after = seeker_->GetStats();
  const int64_t drawn = after.framesRasterised - before.framesRasterised;
  const int64_t stepped = after.framesStepped - before.framesStepped;
  const double elapsed = web::NowMs() - shotStartedMs_;
  std::printf("brindle: shot %" PRId32 " ready: %" PRId64 " frames drawn and %" PRId64 " stepped in %.0f ms\n",
              target, drawn, stepped, elapsed);
  web::SetTitle("brindle: shot " + std::to_string(target) + " ready");
  if (++nextShot_ == options_.shots.size()) {
    stage_ = Stage::kStopped;
    return;
  }
  shotHeld_ = true;
  web::RunSoon([this] { RenderShots(); });
}

WebShow& TheShow() {
  static WebShow show;
  return show;
}

}  // namespace

// Called by the page (index.html's brindleNextShot, and the tests).
extern "C" EMSCRIPTEN_KEEPALIVE void brindle_next_shot() { g_nextShotAsked = true; }
// The show clock now (-1 before the show has loaded), and the show times of the first and the last frame
// drawn since the start gesture (-1 before the first).
extern "C" EMSCRIPTEN_KEEPALIVE int32_t brindle_clock_ms() { return TheShow().ClockMs(); }
extern "C" EMSCRIPTEN_KEEPALIVE int32_t brindle_first_frame_ms() { return TheShow().FirstFrameMs(); }
extern "C" EMSCRIPTEN_KEEPALIVE int32_t brindle_last_frame_ms() { return TheShow().LastFrameMs(); }

int main() {
  WebShow& show = TheShow();
  std::string error;
  if (!show.Start(&error)) {
    std::fprintf(stderr, "brindle: %s\n", error.c_str());
    web::SetNotice(error);
    web::SetTitle("brindle: " + error);
  }
  return 0;
}
