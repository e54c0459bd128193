#include "app/headless_run.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <set>

#include "app/capture_run.h"
#include "app/picture_cache.h"
#include "app/stop_signals.h"
#include "assets/file_prefetch.h"
#include "platform/file/output_file.h"
#include "platform/flash/flash_filter.h"
#include "platform/font/glyph_rasterizer.h"
#include "platform/gpu/egl_headless.h"
#include "platform/image/png_writer.h"

HeadlessShow::HeadlessShow() = default;

HeadlessShow::~HeadlessShow() {
  if (app_) {
    app_->StopSoundtrack();
    app_->Shutdown();
  }
  app_.reset();
  device_.reset();
  gl_.reset();
}

bool HeadlessShow::Open(ShowEnvironment env, int fps, std::string* error, HeadlessDevice kind,
                        const gpu::FrameDesc& frame) {
  if (!env.prefetch) env.prefetch = std::make_shared<FilePrefetch>(env.dataDir);  // reads while the device starts
  if (kind == HeadlessDevice::kOpenGl) {
    gl_ = std::make_unique<HeadlessGl>();
    if (!gl_->Create(frame, error)) return false;
    device_ = gpu::CreateGlDevice(gpu::PresentSink{}, error, frame);
    if (!device_) return false;
  } else {
    device_ = gpu::CreateNullDevice(frame);
    if (!device_) {
      *error = gpu::FrameProblem(frame);
      return false;
    }
  }
  clock_.Set(env.startMs);
  steps_ = VirtualSteps(env.startMs, fps);
  app_ = std::make_unique<DemoApp>(*device_, clock_, env);
  if (app_->InitDevice() < 0 || app_->InitShow() < 0) {
    *error = "the device could not make the show's vertex buffers";
    return false;
  }
  ShowSeeker::Options seek;
  seek.fps = fps;
  if (gl_) {
    // The pictures of the fades' checkpoints, compressed in memory (UsePictureCache adds a disk).
    pictureCache_ = std::make_unique<PictureCache>(std::string(), fps, frame, nullptr);
    seek.store = pictureCache_.get();
  }
  seeker_ = std::make_unique<ShowSeeker>(*app_, seek);
  seeker_->Begin();  // without it seeks only go forwards
  dataDir_ = env.dataDir;
  fps_ = fps;
  return true;
}

void HeadlessShow::UsePictureCache(const std::string& folder) {
  if (folder.empty() || !gl_) return;
  pictureCache_ =
      std::make_unique<PictureCache>(folder, fps_, device_->GetFrame(),
                                     [dir = dataDir_] { return PictureCache::ShowChecksum(dir); });
  seeker_->SetStore(pictureCache_.get());
}

void HeadlessShow::RunTo(int32_t ms) {
  for (int32_t t = 0; steps_.Next(ms, &t);) RenderFrameAt(t);
}

void HeadlessShow::RenderFrameAt(int32_t ms) {
  clock_.Set(ms);
  app_->RenderFrame(ms);
  seeker_->Forget();
}

bool HeadlessShow::SeekTo(int32_t ms, const ShowSeeker::Progress& progress) {
  clock_.Set(ms);
  return seeker_->SeekTo(ms, progress);
}

std::vector<uint8_t> HeadlessShow::Frame() { return device_->ReadFrame(); }

namespace {

constexpr int kSheetColumns = 8;
constexpr int kTileW = gpu::kFrameWidth / 4;
constexpr int kTileH = gpu::kFrameHeight / 4;
constexpr int kLabelH = 22;

// Times across the whole show, several per scene.
std::vector<int32_t> ContactSheetTimes() {
  return {300,    3000,   6000,   9500,   12500,  16000,  19500,  22500,  23300,  26000,  29000,
          33000,  42000,  54000,  60000,  66000,  68000,  71200,  76000,  79000,  84000,  89000,
          93000,  97000,  101000, 104000, 108300, 112500, 120000, 128500, 137000, 145000, 150600,
          155000, 160000, 166000, 172000, 180000, 190000, 199000};
}

void PasteTile(std::vector<uint8_t>& sheet, int sheetW, const std::vector<uint8_t>& frame, int tileIndex,
               int32_t ms, const fontr::GlyphRasterizer* font) {
  const int col = tileIndex % kSheetColumns, row = tileIndex / kSheetColumns;
  const int ox = col * kTileW, oy = row * (kTileH + kLabelH);
  for (int y = 0; y < kTileH; ++y)
    for (int x = 0; x < kTileW; ++x)
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = 0; dy < 4; ++dy)
          for (int dx = 0; dx < 4; ++dx)
            sum += frame[((y * 4 + dy) * gpu::kFrameWidth + (x * 4 + dx)) * 3 + c];
        sheet[((oy + y) * sheetW + ox + x) * 3 + c] = static_cast<uint8_t>(sum / 16);
      }
  if (font == nullptr) return;
  char label[32];
  std::snprintf(label, sizeof label, "%d ms", ms);
  std::vector<uint8_t> cover(static_cast<size_t>(kTileW) * kLabelH, 0);
  int pen = 4;
  for (const char* p = label; *p != '\0'; ++p) {
    font->DrawChar(static_cast<unsigned char>(*p), cover.data(), kTileW, kLabelH, kTileW, pen, 3);
    pen += font->Advance(static_cast<unsigned char>(*p));
  }
  for (int y = 0; y < kLabelH; ++y)
    for (int x = 0; x < kTileW; ++x)
      for (int c = 0; c < 3; ++c) sheet[((oy + kTileH + y) * sheetW + ox + x) * 3 + c] = cover[y * kTileW + x];
}

}  // namespace

bool PrepareOutputFolder(const std::string& folder, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    *error = "cannot create the folder " + folder + ": " + ec.message();
    return false;
  }
  if (!fs::is_directory(folder, ec)) {
    *error = "cannot write in " + folder + ": it is not a folder";
    return false;
  }
  // A file of a name of our own, made with O_EXCL (mkstemp): nothing that is there already is opened.
  std::string probe = (fs::path(folder) / ".brindle-write-check-XXXXXX").string();
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) {
    *error = "cannot write in the folder " + folder + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

bool PrepareOutputFile(const std::string& path, MissingFolder missing, std::string* error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    *error = "cannot write " + path + ": it is a directory";
    return false;
  }
  const fs::path parent = fs::path(path).parent_path();
  if (missing == MissingFolder::kRefuse && !parent.empty() && !fs::exists(parent, ec)) {
    *error = "cannot write " + path + ": the folder " + parent.string() + " does not exist";
    return false;
  }
  return PrepareOutputFolder(parent.empty() ? std::string(".") : parent.string(), error);
}

namespace {

// How much of the show before a shot the reduce-flashing filter sees: its own memory is one second.
constexpr int32_t kFilterLeadMs = 2000;

// The picture the reduce-flashing filter presents at `t`: the frames of the lead-in before it (as a
// capture from there draws them) and then the exact frame at `t`, each through a new filter. `frame` is
// the exact frame at `t` (RGB) on entry and the filtered one on return. False when a frame of the
// lead-in could not be drawn.
bool FilterShot(HeadlessShow& show, int fps, int32_t t, std::vector<uint8_t>* frame, const std::atomic<bool>* stop,
                std::string* error) {
  const gpu::FrameDesc desc = show.Device().GetFrame();
  const int width = static_cast<int>(desc.width), height = static_cast<int>(desc.height);
  flash::FlashFilter filter(width, height, fps);
  CaptureRequest leadIn;
  leadIn.fps = fps;
  leadIn.fromMs = std::max(0, t - kFilterLeadMs);
  leadIn.toMs = t;
  leadIn.frame = desc;
  if (leadIn.toMs > leadIn.fromMs) {
    const StretchFrames frames = FramesInOneBuffer(desc, [&filter](std::vector<uint8_t>& rgba) {
      filter.Apply(rgba.data());
    });
    CaptureReport report;
    if (RenderStretch(show, leadIn, stop, nullptr, frames, &report, error) != CaptureOutcome::kWritten) return false;
    if (!show.SeekTo(t)) {
      *error = "the frame at " + std::to_string(t) + " ms could not be reached";
      return false;
    }
  }
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
  const std::vector<uint8_t> exact = show.Frame();
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
    rgba[i * 4] = exact[i * 3];
    rgba[i * 4 + 1] = exact[i * 3 + 1];
    rgba[i * 4 + 2] = exact[i * 3 + 2];
    rgba[i * 4 + 3] = 255;
  }
  filter.Apply(rgba.data());
  frame->resize(exact.size());
  for (size_t i = 0, n = static_cast<size_t>(width) * height; i < n; ++i) {
    (*frame)[i * 3] = rgba[i * 4];
    (*frame)[i * 3 + 1] = rgba[i * 4 + 1];
    (*frame)[i * 3 + 2] = rgba[i * 4 + 2];
  }
  return true;
}

}  // namespace

int RunHeadless(ShowEnvironment env, int fps, std::vector<int32_t> shots, const std::string& outDir,
                const std::string& contactSheet, const gpu::FrameDesc& frameDesc, bool reduceFlashing) {
  std::string error;
  // Every output is checked before the (long) rendering starts; a place that cannot be written is a
  // request refused, exit 2, as for a capture.
  if (!outDir.empty() && !PrepareOutputFolder(outDir, &error)) {
    std::fprintf(stderr, "brindle: %s\n", error.c_str());
    return 2;
  }
  if (!contactSheet.empty() && !PrepareOutputFile(contactSheet, MissingFolder::kMake, &error)) {
    std::fprintf(stderr, "brindle: %s\n", error.c_str());
    return 2;
  }
  // Ctrl-C or SIGTERM stops the run between two frames: the pictures written stay, none is left
  // half-written.
  StopSignals signals;
  HeadlessShow show;
  if (!show.Open(env, fps, &error, HeadlessDevice::kOpenGl, frameDesc)) {
    std::fprintf(stderr, "brindle: %s\n", error.c_str());
    return 1;
  }
  show.UsePictureCache(PictureCache::DefaultFolder());
  show.Seeker().SetStop(&signals.Flag());  // a seek into the fades may draw for long
  const std::vector<int32_t> sheetTimes = contactSheet.empty() ? std::vector<int32_t>{} : ContactSheetTimes();
  std::set<int32_t> times(shots.begin(), shots.end());
  times.insert(sheetTimes.begin(), sheetTimes.end());
  const std::set<int32_t> shotSet(shots.begin(), shots.end());

  const int sheetRows = (static_cast<int>(sheetTimes.size()) + kSheetColumns - 1) / kSheetColumns;
  const int sheetW = kSheetColumns * kTileW, sheetH = sheetRows * (kTileH + kLabelH);
  std::vector<uint8_t> sheet(static_cast<size_t>(sheetW) * sheetH * 3, 0);
  fontr::GlyphRasterizer labelFont;
  const bool haveFont = !sheetTimes.empty() && labelFont.Open("Arial", 14, true, false);

  // Each frame is reached by an exact seek: the frame the whole show draws at that time, whatever the
  // other times asked for. A line on stderr says how far the one being rendered has come.
  // On a terminal, the line is redrawn as the percentage moves; elsewhere one line per frame written.
  const bool terminal = isatty(STDERR_FILENO) != 0;
  int done = 0;
  // Ctrl-C or SIGTERM between two frames or during a seek: one line, the pictures written stay.
  // `lineOpen`: a progress line is on the terminal.
  auto stopped = [&](bool lineOpen) {
    std::fprintf(stderr, "%sbrindle: stopped by %s after %d of %zu frames\n", lineOpen && terminal ? "\n" : "",
                 signals.SignalName(), done, times.size());
    return signals.ExitCode();
  };
  for (int32_t t : times) {
    if (signals.Flag().load()) return stopped(done > 0);
    int shown = -1;
    const auto progress = [&](int64_t stepped, int64_t total) {
      const int percent = static_cast<int>(total > 0 ? stepped * 100 / total : 100);
      if (!terminal || percent == shown) return;
      shown = percent;
      std::fprintf(stderr, "\rbrindle: frame %d/%zu (show time %d ms): %3d%%", done + 1, times.size(), t, percent);
    };
    if (!show.SeekTo(t, progress)) {
      if (signals.Flag().load()) return stopped(true);
      std::fprintf(stderr, "\nbrindle: the frame at %d ms could not be reached\n", t);
      return 1;
    }
    const std::vector<uint8_t> frame = show.Frame();
    if (shotSet.count(t) != 0) {
      std::vector<uint8_t> shot = frame;
      if (reduceFlashing && !FilterShot(show, fps, t, &shot, &signals.Flag(), &error)) {
        if (signals.Flag().load()) return stopped(true);
        std::fprintf(stderr, "\nbrindle: %s\n", error.c_str());
        return 1;
      }
      const std::string path = outDir + "/" + std::to_string(t) + ".png";
      if (!img::WriteRgbPng(path, shot, static_cast<int>(frameDesc.width), static_cast<int>(frameDesc.height), &error)) {
        std::fprintf(stderr, "brindle: %s\n", error.c_str());
        return 1;
      }
    }
    const auto it = std::find(sheetTimes.begin(), sheetTimes.end(), t);
    if (it != sheetTimes.end() && frame.size() == static_cast<size_t>(gpu::kFrameWidth) * gpu::kFrameHeight * 3)
      PasteTile(sheet, sheetW, frame, static_cast<int>(it - sheetTimes.begin()), t, haveFont ? &labelFont : nullptr);
    ++done;
    if (!terminal) std::fprintf(stderr, "brindle: frame %d/%zu (show time %d ms) rendered\n", done, times.size(), t);
  }
  if (!times.empty() && terminal) std::fprintf(stderr, "\n");
  if (!contactSheet.empty()) {
    if (!img::WriteRgbPng(contactSheet, sheet, sheetW, sheetH, &error)) {
      std::fprintf(stderr, "brindle: %s\n", error.c_str());
      return 1;
    }
    std::fprintf(stderr, "brindle: wrote %s\n", contactSheet.c_str());
  }
  return 0;
}
