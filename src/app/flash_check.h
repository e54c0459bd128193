// The --flash-check mode: every frame of a stretch of the show (drawn headless as a capture draws it)
// or of any video file, measured for flashing by the published limits (platform/flash), with a verdict
// line, a table and a plot.
//
//   REPORT.csv  one row per frame (kind "frame") and one per failing second (kind "second")
//   REPORT.png  flashes a second across the stretch, the limit and the scene boundaries drawn
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/demo_app.h"
#include "platform/flash/flash_analysis.h"
#include "platform/gpu/device.h"

struct FlashCheckRequest {
  std::string report;      // REPORT: the table and the plot are REPORT.csv and REPORT.png
  std::string input;       // a video file to check; empty: the show itself
  int fps = 60;            // the show's frames (a file's come at its own rate)
  int32_t fromMs = 0;      // the show's stretch, as for --capture
  int32_t toMs = 0;
  gpu::FrameDesc frame;    // the show's frame size
  bool reduceFlashing = false;  // check the picture as the reduce-flashing filter presents it
};

// The base name of the report's two files: REPORT without a ".csv" or ".png" the user may have added.
std::string ReportBase(const std::string& report);

// One measured frame, at its time (show time for the show and for captures of ours, else file time).
struct CheckedFrame {
  int64_t timeMs = 0;
  flash::FrameMeasure measure{};
};

// The report's findings: every frame, and the failing whole seconds of the time line.
struct FlashFindings {
  std::vector<CheckedFrame> frames;
  bool showTime = false;  // frame times are show times (scenes can be named)
  struct Second {
    int64_t second = 0;  // floor(time / 1000)
    bool general = false, red = false, extended = false;
    std::vector<int> scenes;  // the scenes of its failing frames (show time only)
  };
  std::vector<Second> failing;
};

// Groups the failing frames by whole second of their time.
FlashFindings::Second* FailingSecondFor(FlashFindings* findings, int64_t second);
void CollectFailingSeconds(FlashFindings* findings);
// The one-line verdict: "passes: ..." or "FAILS ... at 14, 15, 20-23 s ...".
std::string FlashVerdict(const FlashFindings& findings);
// The table; false with the reason.
bool WriteFlashTable(const std::string& path, const FlashFindings& findings, std::string* error);
// The plot; false with the reason.
bool WriteFlashPlot(const std::string& path, const FlashFindings& findings, std::string* error);

// The command: progress on a terminal, the verdict on stderr, the two files. Returns 0 when nothing
// fails, 1 when something does or the check could not be made, 2 for a request refused before any
// frame (unwritable report, unreadable file), 130/143 when stopped by Ctrl-C/SIGTERM.
int RunFlashCheck(const ShowEnvironment& env, const FlashCheckRequest& request);
