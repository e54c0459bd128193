/*
 * Measures every picture of a video file or of a headless run of the show for flashing, then
 * reports what it found. RunFlashCheck sends both sources through one step that filters the
 * picture if asked, analyses it and appends the result to the frames of a FlashFindings.
 * CollectFailingSeconds must run next, because the table, the plot and the verdict read the
 * failing seconds it derives from those frames. Frames have to be appended in time order: the
 * grouping by second and the plot's time span both depend on it. Stops and errors before that
 * point return without writing a report.
 */
#include "app/flash_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>

#include "app/capture_run.h"
#include "app/headless_run.h"
#include "app/picture_cache.h"
#include "app/progress_bar.h"
#include "app/stop_signals.h"
#include "platform/file/output_file.h"
#include "platform/flash/flash_filter.h"
#include "platform/font/glyph_rasterizer.h"
#include "platform/image/png_writer.h"
#include "platform/video/video_reader.h"
#include "show/timeline.h"

namespace {

// Only `s` is lowered, so `tail` must be given in lower case. The cast to unsigned char keeps
// tolower defined for bytes above 127.
bool EndsWith(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[s.size() - tail.size() + i])) != tail[i]) return false;
  }
  return true;
}

// The scenes whose window holds show time `ms` (two at a shared boundary).
std::vector<int> ScenesAt(int64_t ms) {
  std::vector<int> scenes;
  for (const timeline::SceneWindow& w : timeline::kScenes) {
    // Both ends are inclusive, so a frame exactly on a shared boundary counts for the scene that
    // ends and the one that starts.
    if (ms >= w.start && ms <= w.end) scenes.push_back(w.scene);
  }
  return scenes;
}

std::string Join(const std::vector<int>& values, const char* separator) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) text += (i ? separator : "") + std::to_string(values[i]);
  return text;
}

// "14, 15, 20-23": consecutive seconds as ranges.
std::string SecondsText(const std::vector<int64_t>& seconds) {
  std::string text;
  // Each pass consumes one run: `j` moves to its last second and the next pass starts after it.
  // 14, 15, 20, 21, 22, 23 gives "14-15, 20-23", and a second standing alone is written without a
  // dash. The input must be ascending and free of duplicates.
  for (size_t i = 0; i < seconds.size();) {
    size_t j = i;
    while (j + 1 < seconds.size() && seconds[j + 1] == seconds[j] + 1) ++j;
    if (!text.empty()) text += ", ";
    text += std::to_string(seconds[i]);
    if (j > i) text += "-" + std::to_string(seconds[j]);
    i = j + 1;
  }
  return text;
}

// ---- the plot ----

struct Canvas {
  int width, height;
  // Three bytes per pixel in the order red, green, blue, rows from the top without padding: pixel
  // x, y starts at (y * width + x) * 3.
  std::vector<uint8_t> rgb;
  Canvas(int w, int h, uint32_t background) : width(w), height(h), rgb(static_cast<size_t>(w) * h * 3) {
    Fill(0, 0, w, h, background);
  }
  // Clips the rectangle to the picture, so callers may pass one that sticks out: x = -5 with w =
  // 10 paints columns 0 to 4. A width or height of zero or less paints nothing. `color` is
  // 0xRRGGBB.
  void Fill(int x, int y, int w, int h, uint32_t color) {
    const int x0 = std::max(0, x), y0 = std::max(0, y), x1 = std::min(width, x + w), y1 = std::min(height, y + h);
    for (int yy = y0; yy < y1; ++yy) {
      for (int xx = x0; xx < x1; ++xx) {
        uint8_t* p = &rgb[(static_cast<size_t>(yy) * width + xx) * 3];
        p[0] = static_cast<uint8_t>(color >> 16);
        p[1] = static_cast<uint8_t>(color >> 8);
        p[2] = static_cast<uint8_t>(color);
      }
    }
  }
  // Text with its top left at x, y, in `color` over what is there.
  void Text(const fontr::GlyphRasterizer* font, const std::string& text, int x, int y, uint32_t color) {
    // No font means no labels; the rest of the plot is still drawn.
    if (font == nullptr) return;
    constexpr int kLineH = 18;
    int w = 0;
    for (char c : text) w += font->Advance(static_cast<unsigned char>(c));
    if (w <= 0) return;
    // The text is first drawn as one coverage byte per pixel into a strip of its own, then blended
    // into the picture, so the clipping at the edges happens in one place below.
    std::vector<uint8_t> cover(static_cast<size_t>(w) * kLineH, 0);
    int pen = 0;
    for (char c : text) {
      font->DrawChar(static_cast<unsigned char>(c), cover.data(), w, kLineH, w, pen, 2);
      pen += font->Advance(static_cast<unsigned char>(c));
    }
    for (int yy = 0; yy < kLineH; ++yy) {
      for (int xx = 0; xx < w; ++xx) {
        const int px = x + xx, py = y + yy;
        const int a = cover[static_cast<size_t>(yy) * w + xx];
        if (a == 0 || px < 0 || py < 0 || px >= width || py >= height) continue;
        uint8_t* p = &rgb[(static_cast<size_t>(py) * width + px) * 3];
        const int c[3] = {static_cast<int>((color >> 16) & 255), static_cast<int>((color >> 8) & 255),
                          static_cast<int>(color & 255)};
        // Weighted mean of text colour and background: black at coverage 128 over white gives (0 *
        // 128 + 255 * 127) / 255 = 127, and coverage 255 gives exactly the text colour.
        for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>((c[k] * a + p[k] * (255 - a)) / 255);
      }
    }
  }
};

}  // namespace

// Takes off one ending at most, in either letter case: "run.PNG" gives "run", and "run.csv.png"
// gives "run.csv".
std::string ReportBase(const std::string& report) {
  if (EndsWith(report, ".csv") || EndsWith(report, ".png")) return report.substr(0, report.size() - 4);
  return report;
}

// Looks only at the last entry, so calls must come with seconds in ascending order or a second
// would get two entries. The pointer goes into the vector and is good only until the next entry is
// added.
FlashFindings::Second* FailingSecondFor(FlashFindings* findings, int64_t second) {
  if (findings->failing.empty() || findings->failing.back().second != second) {
    findings->failing.push_back(FlashFindings::Second{second, false, false, false, {}});
  }
  return &findings->failing.back();
}

void CollectFailingSeconds(FlashFindings* findings) {
  // Starting from an empty list lets the function be called again on the same findings without
  // doubling entries.
  findings->failing.clear();
  for (const CheckedFrame& f : findings->frames) {
    const flash::FrameMeasure& m = f.measure;
    if (!m.generalFail && !m.redFail && !m.extendedFail) continue;
    // Integer division rounds towards zero, so negative times are shifted first to round down: -1
    // ms gives (-1 - 999) / 1000 = -1, where plain division would give 0.
    const int64_t second = f.timeMs >= 0 ? f.timeMs / 1000 : (f.timeMs - 999) / 1000;
    FlashFindings::Second* s = FailingSecondFor(findings, second);
    // The flags add up over the frames of the second: one frame failing a rule is enough to mark
    // the whole second for it.
    s->general |= m.generalFail;
    s->red |= m.redFail;
    s->extended |= m.extendedFail;
    if (findings->showTime) {
      for (int scene : ScenesAt(f.timeMs)) {
        if (std::find(s->scenes.begin(), s->scenes.end(), scene) == s->scenes.end()) s->scenes.push_back(scene);
      }
      std::sort(s->scenes.begin(), s->scenes.end());
    }
  }
}

std::string FlashVerdict(const FlashFindings& findings) {
  const size_t frames = findings.frames.size();
  if (findings.failing.empty()) {
    return "passes: no second of " + std::to_string(frames) +
           " frames goes over the flash limits (three general or red flashes a second, sustained flashing)";
  }
  // A second that breaks several rules goes into several of these lists but only once into `all`,
  // which gives the count in the verdict.
  std::vector<int64_t> all, general, red, extended;
  std::set<int> scenes;
  for (const FlashFindings::Second& s : findings.failing) {
    all.push_back(s.second);
    if (s.general) general.push_back(s.second);
    if (s.red) red.push_back(s.second);
    if (s.extended) extended.push_back(s.second);
    // The set drops scenes repeated across seconds and keeps them in ascending order for the text.
    scenes.insert(s.scenes.begin(), s.scenes.end());
  }
  std::string text = "FAILS: " + std::to_string(all.size()) + (all.size() == 1 ? " second" : " seconds") +
                     " over the flash limits, at " + SecondsText(all) + " s";
  if (!scenes.empty()) {
    text += " (scene" + std::string(scenes.size() > 1 ? "s " : " ") +
            Join(std::vector<int>(scenes.begin(), scenes.end()), ", ") + ")";
  }
  std::vector<std::string> rules;
  if (!general.empty()) rules.push_back("more than three flashes a second at " + SecondsText(general) + " s");
  if (!red.empty()) rules.push_back("more than three red flashes a second at " + SecondsText(red) + " s");
  if (!extended.empty()) rules.push_back("sustained flashing at " + SecondsText(extended) + " s");
  text += ": ";
  for (size_t i = 0; i < rules.size(); ++i) text += (i ? "; " : "") + rules[i];
  return text;
}

bool WriteFlashTable(const std::string& path, const FlashFindings& findings, std::string* error) {
  std::string text =
      "kind,time_ms,mean_luminance,flashing_share,flickering_share,general_transitions,red_transitions,fails,scene\n";
  // One row with its newline has to fit here; snprintf cuts a longer one short, so a new column
  // may need a larger buffer.
  char line[200];
  for (const CheckedFrame& f : findings.frames) {
    const flash::FrameMeasure& m = f.measure;
    std::string fails;
    // Names of broken rules are parted by spaces, as are the scenes, because a comma would start a
    // new column.
    if (m.generalFail) fails += "general";
    if (m.redFail) fails += fails.empty() ? "red" : " red";
    if (m.extendedFail) fails += fails.empty() ? "extended" : " extended";
    const std::string scene = findings.showTime ? Join(ScenesAt(f.timeMs), " ") : std::string();
    std::snprintf(line, sizeof line, "frame,%lld,%.4f,%.4f,%.4f,%d,%d,%s,%s\n", static_cast<long long>(f.timeMs),
                  m.meanLuminance, m.flashingShare, m.flickeringShare, m.generalTransitions, m.redTransitions,
                  fails.c_str(), scene.c_str());
    text += line;
  }
  for (const FlashFindings::Second& s : findings.failing) {
    std::string fails;
    if (s.general) fails += "general";
    if (s.red) fails += fails.empty() ? "red" : " red";
    if (s.extended) fails += fails.empty() ? "extended" : " extended";
    // The five measurement columns stay empty, which keeps `fails` and `scene` under the same
    // headings as in the frame rows. The time is the start of the second in ms: 14 is written as
    // 14000.
    std::snprintf(line, sizeof line, "second,%lld,,,,,,%s,%s\n", static_cast<long long>(s.second * 1000), fails.c_str(),
                  Join(s.scenes, " ").c_str());
    text += line;
  }
  return datafile::WriteOutputFile(path, text.data(), text.size(), error);
}

bool WriteFlashPlot(const std::string& path, const FlashFindings& findings, std::string* error) {
  // One column of bars per second: the most flashes (transitions / 2) of any frame in it, general in
  // grey (red when over the limit), red flashes as a dark red bar beside it.
  int64_t first = 0, last = 0;
  if (!findings.frames.empty()) {
    // The first and last frame give the span, which relies on time order. Frames from 14000 to
    // 23999 ms give seconds 14 to 23, ten columns; without frames a single empty column remains.
    first = findings.frames.front().timeMs / 1000;
    last = findings.frames.back().timeMs / 1000;
  }
  const int seconds = static_cast<int>(last - first + 1);
  std::vector<int> general(seconds, 0), red(seconds, 0);
  for (const CheckedFrame& f : findings.frames) {
    const int s = static_cast<int>(f.timeMs / 1000 - first);
    if (s < 0 || s >= seconds) continue;
    // Keeps the peak of the second in transitions, two to a flash; they are halved only for
    // drawing.
    general[s] = std::max(general[s], f.measure.generalTransitions);
    red[s] = std::max(red[s], f.measure.redTransitions);
  }
  constexpr int kLeft = 70, kRight = 20, kTop = 50, kBottom = 50, kPlotH = 300;
  // Aims at a plot 1200 pixels wide within limits: 200 s gives 6 pixels a column, 10 s is held at
  // 40, and 1000 s is raised to 2, which makes the picture wider instead.
  const int column = std::clamp(1200 / std::max(1, seconds), 2, 40);
  const int plotW = column * seconds;
  Canvas c(kLeft + plotW + kRight, kTop + kPlotH + kBottom, 0xFFFFFF);
  // Flashes a second on the vertical axis, 0 to at least 8.
  int top = 8;
  // Half the transitions rounded up, plus one, leaves room above the highest bar: 15 transitions
  // give 8 + 1 = 9.
  for (int s = 0; s < seconds; ++s) top = std::max(top, (std::max(general[s], red[s]) + 1) / 2 + 1);
  // Picture rows grow downwards, so values are taken off the base line: with `top` 8, 3 flashes
  // are 112.5 pixels, rounded to 113, at row 350 - 113 = 237.
  auto yOf = [&](double flashes) { return kTop + kPlotH - static_cast<int>(std::lround(flashes * kPlotH / top)); };
  fontr::GlyphRasterizer font;
  const bool haveFont = font.Open("Arial", 13, false, false);
  const fontr::GlyphRasterizer* f = haveFont ? &font : nullptr;
  // Failing seconds shaded, whichever rule fails there (sustained flashing has no bar of its own).
  for (const FlashFindings::Second& failing : findings.failing) {
    const int64_t at = failing.second - first;
    // Drawn before the grid and the bars, since everything painted later covers it.
    if (at >= 0 && at < seconds) c.Fill(kLeft + static_cast<int>(at) * column, kTop, column, kPlotH, 0xFFD8D0);
  }
  // Grid lines every flash, numbered every other one.
  for (int v = 0; v <= top; ++v) {
    c.Fill(kLeft, yOf(v), plotW, 1, v == 0 ? 0x000000 : 0xE4E4E4);
    if (v % 2 == 0) c.Text(f, std::to_string(v), kLeft - 24, yOf(v) - 9, 0x000000);
  }
  // Scene boundaries (show time only), numbered at the top.
  if (findings.showTime) {
    for (const timeline::SceneWindow& w : timeline::kScenes) {
      // Position in seconds from the left edge of the plot; a scene that started before the
      // stretch gets no line.
      const double at = w.start / 1000.0 - static_cast<double>(first);
      if (at < 0 || at > seconds) continue;
      const int x = kLeft + static_cast<int>(at * column);
      c.Fill(x, kTop, 1, kPlotH, 0x6080C0);
      c.Text(f, std::to_string(w.scene), x + 3, kTop - 2, 0x304080);
    }
  }
  for (int s = 0; s < seconds; ++s) {
    const double g = general[s] / 2.0, r = red[s] / 2.0;
    const int x = kLeft + s * column;
    // Columns wider than 3 pixels leave a gap of one between bars; narrower ones need all their
    // pixels.
    const int w = std::max(1, column - (column > 3 ? 1 : 0));
    // Compared in transitions, not in the halved value the bar shows.
    const bool over = general[s] > flash::kGeneralLimit;
    c.Fill(x, yOf(g), w, kTop + kPlotH - yOf(g), over ? 0xE03020 : 0x808080);
    if (red[s] > 0) {
      // The red bar covers the right part of the general one: a 6-pixel column has w = 5 and rw =
      // 2, so it starts 3 pixels in.
      const int rw = std::max(1, w / 2);
      c.Fill(x + w - rw, yOf(r), rw, kTop + kPlotH - yOf(r), red[s] > flash::kRedLimit ? 0x900000 : 0xC08080);
    }
  }
  // The limit: three flashes a second.
  for (int x = kLeft; x < kLeft + plotW; x += 8) c.Fill(x, yOf(3.0), 5, 2, 0xD00000);
  c.Text(f, "limit: 3 flashes a second", kLeft + 6, yOf(3.0) - 18, 0xB00000);
  // On a narrow plot Text cuts the captions off at the right edge of the picture.
  c.Text(f, "flashes a second (the most of any frame in each second; red flashes as the narrow dark bars)", kLeft,
         8, 0x000000);
  c.Text(f,
         std::string("shaded: seconds over the limits") +
             (findings.showTime ? "; numbers at the top: the scene starting there" : ""),
         kLeft, 26, 0x304080);
  // Time along the bottom, every 10 s (every 30 s for long stretches).
  const int step = seconds > 120 ? 30 : (seconds > 20 ? 10 : 1);
  // Rounds up to the first multiple of the step inside the stretch: first = 14 with step 10 starts
  // at 20. Stretches of up to 20 s are marked every second.
  for (int64_t t = (first + step - 1) / step * step; t <= last; t += step) {
    const int x = kLeft + static_cast<int>((t - first) * column);
    c.Fill(x, kTop + kPlotH, 1, 5, 0x000000);
    c.Text(f, std::to_string(t) + " s", x - 8, kTop + kPlotH + 8, 0x000000);
  }
  return img::WriteRgbPng(path, c.rgb, c.width, c.height, error);
}

int RunFlashCheck(const ShowEnvironment& env, const FlashCheckRequest& request) {
  const std::string base = ReportBase(request.report);
  const std::string csv = base + ".csv", png = base + ".png";
  std::string error;
  // Both places are tested before any frame is measured, so a long run cannot end with nowhere to
  // put its report. Missing folders are refused here, not made.
  if (!PrepareOutputFile(csv, MissingFolder::kRefuse, &error) || !PrepareOutputFile(png, MissingFolder::kRefuse, &error)) {
    std::fprintf(stderr, "brindle: %s\n", error.c_str());
    return 2;
  }
  StopSignals signals;
  FlashFindings findings;
  // Both are built later, once the picture size and frame rate of the chosen source are known.
  std::optional<flash::FlashAnalyser> analyser;
  std::optional<flash::FlashFilter> filter;
  int64_t filtered = 0;  // frames the filter changed
  auto measure = [&](std::vector<uint8_t>& rgba, int64_t timeMs) {
    // The filter changes the picture in place and must run first, so that the analyser measures
    // what the filter presents.
    if (filter && filter->Apply(rgba.data())) ++filtered;
    findings.frames.push_back(CheckedFrame{timeMs, analyser->AddFrame(rgba.data())});
  };
  const char* what = request.reduceFlashing ? "checking flashes (reduce-flashing on)" : "checking flashes";

  if (!request.input.empty()) {
    std::unique_ptr<video::VideoReader> reader = video::VideoReader::Open(request.input, &error);
    if (!reader) {
      std::fprintf(stderr, "brindle: %s\n", error.c_str());
      return 2;
    }
    const video::VideoInfo& info = reader->Info();
    // The rules count flashes in a second: the file's own rate decides how many frames that is.
    const int fps = std::max(1, static_cast<int>(std::lround(info.fps > 0 ? info.fps : 60)));
    // Analyser and filter get the same whole number of frames a second; a file at 29.97 counts as
    // 30.
    analyser.emplace(info.width, info.height, fps);
    if (request.reduceFlashing) filter.emplace(info.width, info.height, fps);
    // A capture of ours says which stretch of the show it holds: its times are show times.
    findings.showTime = info.capture.has_value();
    // Moves the frame times of a capture to where its stretch begins in the show; other files
    // start at 0.
    const int64_t fromMs = info.capture ? info.capture->fromMs : 0;
    ProgressBar bar(stderr, what, std::max<int64_t>(1, info.frameCountGuess));
    std::vector<uint8_t> rgba;
    for (int64_t i = 0;; ++i) {
      if (signals.Flag().load()) {
        bar.Clear();
        std::fprintf(stderr, "brindle: flash check stopped by %s after %lld frames; no report written\n",
                     signals.SignalName(), static_cast<long long>(i));
        return signals.ExitCode();
      }
      // False means the end of the file or a failure; `error`, looked at after the loop, tells
      // them apart.
      if (!reader->Next(&rgba, &error)) break;
      measure(rgba, fromMs + static_cast<int64_t>(std::floor(static_cast<double>(i) * 1000.0 / info.fps)));
      // The frame count is a guess and may be too low, so the bar is held at its full length.
      bar.Update(std::min(i + 1, std::max<int64_t>(1, info.frameCountGuess)));
    }
    bar.Clear();
    if (!error.empty()) {
      std::fprintf(stderr, "brindle: %s: %s\n", request.input.c_str(), error.c_str());
      return 1;
    }
    // Without this a file with no frames would have no failing second and count as a pass.
    if (findings.frames.empty()) {
      std::fprintf(stderr, "brindle: %s holds no picture to check\n", request.input.c_str());
      return 1;
    }
  } else {
    findings.showTime = true;
    const int width = static_cast<int>(request.frame.width), height = static_cast<int>(request.frame.height);
    analyser.emplace(width, height, request.fps);
    if (request.reduceFlashing) filter.emplace(width, height, request.fps);
    HeadlessShow show;
    if (!show.Open(env, request.fps, &error, HeadlessDevice::kOpenGl, request.frame)) {
      std::fprintf(stderr, "brindle: %s\n", error.c_str());
      return 1;
    }
    // Has to follow Open, which makes the device and the seeker this call uses.
    show.UsePictureCache(PictureCache::DefaultFolder());
    CaptureRequest stretch;
    stretch.fps = request.fps;
    stretch.fromMs = request.fromMs;
    stretch.toMs = request.toMs;
    stretch.frame = request.frame;
    const int64_t total = CaptureFrameCount(request.fromMs, request.toMs, request.fps);
    StretchProgress progress(what, total);
    int64_t index = 0;
    const StretchFrames frames = FramesInOneBuffer(request.frame, [&](std::vector<uint8_t>& rgba) {
      // The time comes from counting calls, so the callback must run once per frame, in order.
      measure(rgba, CaptureFrameTime(request.fromMs, index++, request.fps));
    });
    CaptureReport report;
    const CaptureOutcome outcome =
        RenderStretch(show, stretch, &signals.Flag(), std::ref(progress), frames, &report, &error);
    progress.Clear();
    if (outcome == CaptureOutcome::kStopped) {
      std::fprintf(stderr, "brindle: flash check stopped by %s after %lld of %lld frames; no report written\n",
                   signals.SignalName(), static_cast<long long>(findings.frames.size()), static_cast<long long>(total));
      return signals.ExitCode();
    }
    if (outcome != CaptureOutcome::kWritten) {
      std::fprintf(stderr, "brindle: flash check failed: %s\n", error.c_str());
      return 1;
    }
  }
  // Fills the failing seconds that the table, the plot, the verdict and the exit code all read.
  CollectFailingSeconds(&findings);
  // The table is written first and stays on disk if the plot then fails.
  if (!WriteFlashTable(csv, findings, &error) || !WriteFlashPlot(png, findings, &error)) {
    std::fprintf(stderr, "brindle: %s\n", error.c_str());
    return 1;
  }
  const std::string filterNote =
      filter ? " (with --reduce-flashing: the filter changed " + std::to_string(filtered) + " of " +
                   std::to_string(findings.frames.size()) + " frames)"
             : std::string();
  std::fprintf(stderr, "brindle: flash check %s%s; report in %s and %s\n", FlashVerdict(findings).c_str(),
               filterNote.c_str(), csv.c_str(), png.c_str());
  return findings.failing.empty() ? 0 : 1;
}
