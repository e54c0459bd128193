// The command line. Without options the show runs as it always has: full screen, data from the
// working directory. Everything else is an addition a user asks for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Options {
  std::string dataDir = ".";
  bool dataDirGiven = false;   // --data was on the command line (else the data directory is searched)
  bool window = false;
  bool controls = false;       // a player's keys (--controls, and on with --window)
  bool verbose = false;        // one line on stderr for each player key
  int32_t startMs = 0;
  int32_t audioOffsetMs = 0;
  bool mute = false;
  std::vector<int32_t> shots;  // headless: times to write as PNG files
  std::string outDir;
  int fps = 60;
  std::string contactSheet;    // headless: one picture of the whole show
  std::string capture;         // headless: the video file to write
  int32_t fromMs = -1;         // the capture's first frame (-1: the show's start)
  int32_t toMs = -1;           // where the capture ends, not included (-1: the end of the show)
  std::string flashCheck;      // headless: the report of the flash check (REPORT.csv, REPORT.png)
  std::string input;           // the video file --flash-check checks instead of the show
  bool reduceFlashing = false; // the presented (and captured) picture goes through the reduce-flashing filter
  std::string join;            // the file --join writes
  std::vector<std::string> joinInputs;  // the captures it joins, in order (the arguments that are no options)
  uint32_t width = 800;        // the frame the show renders into (--size)
  uint32_t height = 600;
  uint32_t samples = 1;        // samples per pixel (--msaa)
  bool scenes = false;         // list the timeline and exit
  bool help = false;
  bool version = false;
};

// Parses argv; false with a one-line message on a malformed command line.
bool ParseOptions(int argc, const char* const* argv, Options* out, std::string* error);
const char* UsageText();
// The timeline as --scenes prints it: a heading, then one line per scene (number, start and end in ms,
// a few words of what it shows).
std::string ScenesText();
