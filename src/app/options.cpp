/*
 * Turns the command line into Options and builds the texts for --help and --scenes. ParseOptions
 * works in two stages: a loop takes the arguments one by one and checks each value alone, mostly
 * with the small parsers above it, then a run of checks looks at the combination, so options may
 * come in any order. Those checks also fill in a missing --from or --to for a capture or a flash
 * check of the show. A failure returns false with one line in `error` and may leave the Options
 * partly filled.
 */
#include "app/options.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/video/container.h"
#include "show/timeline.h"

namespace {

constexpr int kMaxFps = 240;  // the highest frame rate of the headless clock

// Reads the whole text as a decimal number from lo to hi, both included, and leaves `out` alone on
// failure. The end pointer catches trailing characters, so 12ms is refused. Empty text needs its
// own test because strtol would give 0 for it with nothing left over. lo and hi must fit in 32
// bits for the cast to be exact.
bool ParseInt(const char* text, long lo, long hi, int32_t* out) {
  if (text == nullptr || *text == '\0') return false;
  // strtol reports overflow through errno but does not clear it on success, so an old value would
  // look like a failure here.
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

// "WxH", each side 1 to 8192.
bool ParseSize(const char* text, uint32_t* width, uint32_t* height) {
  const std::string s = text;
  const size_t x = s.find('x');
  if (x == std::string::npos) return false;
  int32_t w = 0, h = 0;
  // Both sides go into locals first, so a bad height leaves the width untouched too. 1280x720
  // splits at index 4 into 1280 and 720; 800x600x2 leaves 600x2 as the height, which ParseInt
  // refuses.
  if (!ParseInt(s.substr(0, x).c_str(), 1, 8192, &w) || !ParseInt(s.substr(x + 1).c_str(), 1, 8192, &h)) return false;
  *width = static_cast<uint32_t>(w);
  *height = static_cast<uint32_t>(h);
  return true;
}

// A show time given as `what` ("--start", "--shots time"...): whole milliseconds from 0 to the end of
// the show. False with what is wrong, in plain words.
bool ParseShowTime(const std::string& what, const std::string& text, int32_t* out, std::string* error) {
  const std::string showEnd = std::to_string(timeline::kShowEndMs);
  int32_t v = 0;
  // The range is far wider than the show so that -5 or 999999999 gets its own message below. A
  // number beyond it, such as 3000000000, is reported like text that is no number.
  if (!ParseInt(text.c_str(), -2000000000L, 2000000000L, &v)) {
    *error = what + " wants whole milliseconds from 0 to " + showEnd + ", not '" + text + "'";
    return false;
  }
  if (v < 0) {
    *error = what + " " + text + " is negative: show times run from 0 to " + showEnd + " ms";
    return false;
  }
  if (v > timeline::kShowEndMs) {
    *error = what + " " + text + " is past the end of the show (" + showEnd + " ms)";
    return false;
  }
  *out = v;
  return true;
}


// Whether a file name ends in ".png", in any case.
bool IsPngName(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  // A plain char can be negative for bytes above 127, and tolower is undefined for such values,
  // hence the unsigned char.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".png";
}

}  // namespace

// Returns one string literal, so the caller has nothing to free. Its limits and defaults, such as
// 240 for kMaxFps, are typed out and must be changed here along with the code.
const char* UsageText() {
  return "Usage: brindle [OPTION]...\n"
         "       brindle --join OUT PART... [--data DIR]\n"
         "Plays the brindle demo: ten scenes timed to one piece of music (800x600, full screen).\n"
         "Escape ends the show; in a window (or with --controls) the keys of a video player work too.\n"
         "\n"
         "  --data DIR            read the show's files from DIR (default: the working directory when\n"
         "                        it holds them, else the data installed beside the program)\n"
         "  --window              play in a window instead of full screen, with --controls\n"
         "  --controls            player keys: Space pause, Left/Right -5/+5 s, Up/Down +60/-60 s,\n"
         "                        Page Up/Page Down the scene before/after, 0-9 that tenth of the show,\n"
         "                        Home the start, L loop the scene, M mute, F full screen, Q quit\n"
         "  --verbose             say on stderr what each player key did, with the show time in ms\n"
         "  --start MS            start the show (music and clock) at MS milliseconds; its first\n"
         "                        frame is the one the whole show draws there\n"
         "  --audio-offset MS     delay the pictures by MS more to match a slow sound system\n"
         "  --mute                play without sound (the clock runs in real time)\n"
         "  --shots T1,T2,...     headless: render the frames at these show times (ms), each the\n"
         "                        frame the whole show draws there (reached by an exact seek)\n"
         "  --out DIR             where --shots writes DIR/T.png (RGB, 800x600 or --size)\n"
         "  --fps N               frame rate of the headless virtual clock, 1 to 240 (default 60, the\n"
         "                        show's own);\n"
         "                        shots are frame-exact at that rate, and trails and particles, which\n"
         "                        move a step per frame, look as they would at that rate\n"
         "  --contact-sheet FILE  headless: one PNG (FILE.png) with shots across the whole show\n"
         "  --capture FILE        headless: write the show with its music as a video, FILE.mp4 or\n"
         "                        FILE.mkv (H.264 at --fps, default 60, with the music)\n"
         "  --from MS             the first frame of --capture (default: --start, or 0), the frame\n"
         "                        the whole show draws there, trails and particles included\n"
         "  --to MS               where --capture ends (default: the end of the show, 203070)\n"
         "  --reduce-flashing     hold flashing to the published limits (WCAG 2.3.1: at most three\n"
         "                        flashes a second): strobes become steady or slowly changing light;\n"
         "                        the picture as shown, shot or captured (and so marked) changes, never\n"
         "                        the show's own frames; pictures that flash within the limits are kept\n"
         "  --flash-check REPORT  headless: measure every frame of the show (or --from/--to of it, as\n"
         "                        --capture draws it) against the flash limits; one line says which\n"
         "                        seconds fail, REPORT.csv has a row per frame and per failing second,\n"
         "                        REPORT.png plots flashes a second; exit 0 passes, 1 fails\n"
         "  --input FILE          with --flash-check: check the video FILE (any that FFmpeg reads)\n"
         "                        instead of the show\n"
         "  --join OUT PART...    join captures of consecutive stretches into OUT, .mp4 or .mkv, without\n"
         "                        re-encoding: the file one capture of the whole stretch makes (each\n"
         "                        part captured at one --fps and --size, from a frame of the whole\n"
         "                        capture on the show's grid; scripts/capture-parallel.sh makes and\n"
         "                        joins them)\n"
         "  --size WxH            render at WxH instead of 800x600 (window, full screen, --shots,\n"
         "                        --capture); the 4:3 picture gets black bars beside or above it\n"
         "  --msaa N              2, 4 or 8 samples per pixel: smoother edges (1, the default: no\n"
         "                        multisampling)\n"
         "  --scenes              list the scenes with their start and end times (ms) and exit\n"
         "  --help                show this help and exit\n"
         "  --version             show the version and exit\n";
}

// Writes over the values the caller passes in without resetting them first. When an option with a
// value is repeated the last one wins, except for --shots, whose times add up. A negative fromMs
// or toMs stands for not given.
bool ParseOptions(int argc, const char* const* argv, Options* out, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // --option=value is the same as --option value.
    std::string inlineValue;
    // Kept apart from inlineValue because a value may be empty: --data= has one, and must not take
    // the next argument instead.
    bool hasInlineValue = false;
    // Only arguments that start with two dashes are split, so a part named a=b.mkv stays whole.
    // The cut is at the first equals sign: --out=a=b gives the value a=b.
    if (a.rfind("--", 0) == 0) {
      const size_t eq = a.find('=');
      if (eq != std::string::npos) {
        inlineValue = a.substr(eq + 1);
        a.resize(eq);
        hasInlineValue = true;
      }
    }
    bool valueTaken = false;
    // Gives the text after the equals sign, or else the next argument, moving i on so that the
    // loop does not read it as an option. The next argument is taken whatever it looks like, which
    // lets --start -5 reach the message about negative times. The pointer may lead into
    // inlineValue, which ends with this pass, so a branch must copy or parse it at once.
    auto value = [&](const char** v) {
      valueTaken = true;
      if (hasInlineValue) {
        *v = inlineValue.c_str();
        return true;
      }
      if (i + 1 >= argc) {
        *error = "option " + a + " needs a value";
        return false;
      }
      *v = argv[++i];
      return true;
    };
    const char* v = nullptr;
    if (a == "--help" || a == "-h") {
      out->help = true;
    } else if (a == "--version") {
      out->version = true;
    } else if (a == "--window") {
      out->window = true;
      out->controls = true;
    } else if (a == "--controls") {
      out->controls = true;
    } else if (a == "--verbose") {
      out->verbose = true;
    } else if (a == "--scenes") {
      out->scenes = true;
    } else if (a == "--mute") {
      out->mute = true;
    } else if (a == "--reduce-flashing") {
      out->reduceFlashing = true;
    } else if (a == "--flash-check") {
      if (!value(&v)) return false;
      // An empty name in Options means no flash check, so without this test the option would be
      // silently ignored.
      if (*v == '\0') {
        *error = "--flash-check wants the name of its report (REPORT.csv and REPORT.png are written)";
        return false;
      }
      out->flashCheck = v;
    } else if (a == "--input") {
      if (!value(&v)) return false;
      if (*v == '\0') {
        *error = "--input wants a video file";
        return false;
      }
      out->input = v;
    } else if (a == "--data") {
      if (!value(&v)) return false;
      if (*v == '\0') {
        *error = "--data wants a directory";
        return false;
      }
      out->dataDir = v;
      out->dataDirGiven = true;
    } else if (a == "--start") {
      if (!value(&v)) return false;
      if (!ParseShowTime("--start", v, &out->startMs, error)) return false;
    } else if (a == "--audio-offset") {
      if (!value(&v)) return false;
      if (!ParseInt(v, 0, 10000, &out->audioOffsetMs)) {
        *error = std::string("--audio-offset wants 0 to 10000 ms, not '") + v + "'";
        return false;
      }
    } else if (a == "--fps") {
      if (!value(&v)) return false;
      int32_t fps = 0;
      // 240 as captures take: a frame every 4 ms is finer than any display shows, and a shot at a higher
      // rate would only draw (and keep in its cache) many more frames of the same show.
      if (!ParseInt(v, 1, kMaxFps, &fps)) {
        *error = std::string("--fps wants 1 to ") + std::to_string(kMaxFps) + ", not '" + v + "'";
        return false;
      }
      out->fps = fps;
    } else if (a == "--out") {
      if (!value(&v)) return false;
      out->outDir = v;
    } else if (a == "--contact-sheet") {
      if (!value(&v)) return false;
      if (!IsPngName(v)) {
        *error = std::string("--contact-sheet writes a PNG picture: name it .png, not '") + v + "'";
        return false;
      }
      out->contactSheet = v;
    } else if (a == "--capture") {
      if (!value(&v)) return false;
      video::Container container{};
      if (!video::ContainerForPath(v, &container, error)) return false;
      out->capture = v;
    } else if (a == "--join") {
      if (!value(&v)) return false;
      video::Container container{};
      // Only the verdict on the name and its message are used here, as for --capture; Join works
      // out the container again for itself.
      if (!video::ContainerForPath(v, &container, error)) return false;
      out->join = v;
    } else if (a.rfind("-", 0) != 0) {
      // Kept in command-line order, which must be show order for the join. Parts may come before
      // --join itself, so whether they belong is decided after the loop. The tests further down
      // this chain see only arguments that start with a dash.
      out->joinInputs.push_back(a);
    } else if (a == "--from" || a == "--to") {
      if (!value(&v)) return false;
      if (!ParseShowTime(a, v, a == "--from" ? &out->fromMs : &out->toMs, error)) return false;
    } else if (a == "--size") {
      if (!value(&v)) return false;
      if (!ParseSize(v, &out->width, &out->height)) {
        *error = std::string("--size wants WIDTHxHEIGHT, 1 to 8192 each, not '") + v + "'";
        return false;
      }
    } else if (a == "--msaa") {
      if (!value(&v)) return false;
      int32_t samples = 0;
      // A power of two has a single bit set, so clearing its lowest set bit leaves zero: 4 & 3 is
      // 0, while 6 & 5 is 4 and is refused.
      if (!ParseInt(v, 1, 8, &samples) || (samples & (samples - 1)) != 0) {
        *error = std::string("--msaa wants 1 (no multisampling), 2, 4 or 8 samples, not '") + v + "'";
        return false;
      }
      out->samples = static_cast<uint32_t>(samples);
    } else if (a == "--shots") {
      if (!value(&v)) return false;
      std::string list = v;
      size_t pos = 0;
      // The <= makes a trailing comma an error: for "100," the next position is 4, equal to the
      // length, which gives an empty item. With < the loop would end there and accept the list.
      while (pos <= list.size()) {
        const size_t comma = list.find(',', pos);
        const std::string item = list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        int32_t t = 0;
        if (item.empty()) {
          *error = "--shots wants a comma-separated list of times in ms, not '" + list + "'";
          return false;
        }
        if (!ParseShowTime("--shots time", item, &t, error)) return false;
        out->shots.push_back(t);
        if (comma == std::string::npos) break;
        pos = comma + 1;
      }
    } else {
      *error = "unknown option '" + a + "' (see --help)";
      return false;
    }
    // Catches a value on a plain switch, such as --mute=1: valueTaken is set only by the branches
    // that call value().
    if (hasInlineValue && !valueTaken) {
      *error = "option " + a + " takes no value";
      return false;
    }
  }
  if (!out->shots.empty() && out->outDir.empty()) {
    *error = "--shots needs --out DIR";
    return false;
  }
  if (!out->joinInputs.empty() && out->join.empty()) {
    *error = "unexpected argument '" + out->joinInputs.front() + "' (see --help)";
    return false;
  }
  if (!out->input.empty() && out->flashCheck.empty()) {
    *error = "--input goes with --flash-check REPORT";
    return false;
  }
  if (!out->flashCheck.empty()) {
    if (!out->capture.empty() || !out->shots.empty() || !out->contactSheet.empty() || !out->join.empty()) {
      *error = "--flash-check cannot be combined with --capture, --shots, --contact-sheet or --join";
      return false;
    }
    // Must come before the general test of --from and --to below, whose message would ask for the
    // --flash-check that is already there.
    if (!out->input.empty() && (out->fromMs >= 0 || out->toMs >= 0)) {
      *error = "--from and --to choose a stretch of the show; --input checks the whole file";
      return false;
    }
  }
  if (!out->join.empty()) {
    if (!out->capture.empty() || !out->shots.empty() || !out->contactSheet.empty()) {
      *error = "--join cannot be combined with --capture, --shots or --contact-sheet";
      return false;
    }
    // Nothing records that these options were typed, so most are found by comparing with the
    // defaults; one typed with its default value passes.
    const Options defaults;
    if (out->fromMs >= 0 || out->toMs >= 0 || out->window || out->startMs != defaults.startMs ||
        out->audioOffsetMs != defaults.audioOffsetMs || out->mute || out->fps != defaults.fps ||
        out->width != defaults.width || out->height != defaults.height || out->samples != defaults.samples ||
        !out->outDir.empty() || out->reduceFlashing) {
      *error = "--join takes the stretches, rate and size from the captures it joins; leave out the other options but --data";
      return false;
    }
    if (out->joinInputs.empty()) {
      *error = "--join " + out->join + " wants the captures to join after it: --join OUT PART...";
      return false;
    }
  }
  // True for the modes that draw a stretch of the show: a capture, or a flash check without
  // --input. Other modes must not carry --from or --to.
  const bool showStretch = !out->capture.empty() || (!out->flashCheck.empty() && out->input.empty());
  if (!showStretch && (out->fromMs >= 0 || out->toMs >= 0)) {
    *error = "--from and --to go with --capture FILE or --flash-check REPORT";
    return false;
  }
  // --capture with --flash-check or --join was refused above. --shots and --contact-sheet may go
  // together, since RunHeadless takes both in one run.
  if (!out->capture.empty() && (!out->shots.empty() || !out->contactSheet.empty())) {
    *error = "--capture cannot be combined with --shots or --contact-sheet";
    return false;
  }
  if (showStretch) {
    // Every frame is the whole show's (reached by an exact seek): --start only says where --from is
    // when --from is not given.
    if (out->fromMs < 0) out->fromMs = out->startMs;
    // From here both ends are real show times, which the comparisons and messages below rely on.
    // With --start 5000 --to 3000 the error names --from 5000, though only --start was typed.
    if (out->toMs < 0) out->toMs = timeline::kShowEndMs;
    const std::string from = std::to_string(out->fromMs), to = std::to_string(out->toMs);
    if (out->fromMs > out->toMs) {
      *error = "--from " + from + " is after --to " + to;
      return false;
    }
    if (out->fromMs == out->toMs) {
      *error = "--from " + from + " and --to " + to + " leave nothing to capture";
      return false;
    }
    // yuv420p keeps one colour sample for each 2x2 block of pixels, so 801x600 is refused for a
    // capture. A flash check passes this test at any size.
    if (!out->capture.empty() && (out->width % 2 != 0 || out->height % 2 != 0)) {
      *error = "--size " + std::to_string(out->width) + "x" + std::to_string(out->height) +
               " cannot be captured: H.264 in yuv420p wants even sides";
      return false;
    }
  }
  if (!out->contactSheet.empty() && (out->width != 800 || out->height != 600)) {
    *error = "--contact-sheet is made of 800x600 frames; leave out --size";
    return false;
  }
  return true;
}

std::string ScenesText() {
  std::string text = "scene  start ms    end ms  what it shows\n";
  char line[160];
  for (const timeline::SceneWindow& w : timeline::kScenes) {
    // snprintf cuts the line at 159 characters, newline included. The columns and their gaps take
    // 27, which leaves 131 for the summary.
    std::snprintf(line, sizeof line, "%5d  %8d  %8d  %s\n", w.scene, w.start, w.end, w.summary);
    text += line;
  }
  return text;
}
