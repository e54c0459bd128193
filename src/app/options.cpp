#include "app/options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "show/timeline.h"

namespace {

bool ParseInt(const char* text, long lo, long hi, int32_t* out) {
  if (text == nullptr || *text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

const char* UsageText() {
  return "Usage: brindle [OPTION]...\n"
         "Plays the brindle demo: ten scenes timed to one piece of music (800x600, full screen).\n"
         "Escape ends the show.\n"
         "\n"
         "  --data DIR            read the show's files from DIR (default: the working directory)\n"
         "  --window              play in a window instead of full screen\n"
         "  --start MS            start the show (music and clock) at MS milliseconds\n"
         "  --audio-offset MS     delay the pictures by MS more to match a slow sound system\n"
         "  --mute                play without sound (the clock runs in real time)\n"
         "  --shots T1,T2,...     headless: render the frames at these show times (ms)\n"
         "  --out DIR             where --shots writes DIR/T.png (800x600 RGB)\n"
         "  --fps N               frame rate of the headless virtual clock (default 60, the show's own);\n"
         "                        shots are frame-exact at that rate, and trails and particles, which\n"
         "                        move a step per frame, look as they would at that rate\n"
         "  --contact-sheet FILE  headless: one PNG with shots across the whole show\n"
         "  --help                show this help and exit\n"
         "  --version             show the version and exit\n";
}

bool ParseOptions(int argc, const char* const* argv, Options* out, std::string* error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // --option=value is the same as --option value.
    std::string inlineValue;
    bool hasInlineValue = false;
    if (a.rfind("--", 0) == 0) {
      const size_t eq = a.find('=');
      if (eq != std::string::npos) {
        inlineValue = a.substr(eq + 1);
        a.resize(eq);
        hasInlineValue = true;
      }
    }
    bool valueTaken = false;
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
    } else if (a == "--mute") {
      out->mute = true;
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
      if (!ParseInt(v, 0, 10000000, &out->startMs)) {
        *error = std::string("--start wants milliseconds from 0, not '") + v + "'";
        return false;
      }
    } else if (a == "--audio-offset") {
      if (!value(&v)) return false;
      if (!ParseInt(v, 0, 10000, &out->audioOffsetMs)) {
        *error = std::string("--audio-offset wants 0 to 10000 ms, not '") + v + "'";
        return false;
      }
    } else if (a == "--fps") {
      if (!value(&v)) return false;
      int32_t fps = 0;
      if (!ParseInt(v, 1, 1000, &fps)) {
        *error = std::string("--fps wants 1 to 1000, not '") + v + "'";
        return false;
      }
      out->fps = fps;
    } else if (a == "--out") {
      if (!value(&v)) return false;
      out->outDir = v;
    } else if (a == "--contact-sheet") {
      if (!value(&v)) return false;
      out->contactSheet = v;
    } else if (a == "--shots") {
      if (!value(&v)) return false;
      std::string list = v;
      size_t pos = 0;
      while (pos <= list.size()) {
        const size_t comma = list.find(',', pos);
        const std::string item = list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        int32_t t = 0;
        if (!ParseInt(item.c_str(), 0, 10000000, &t)) {
          *error = "--shots wants a comma-separated list of times in ms, not '" + item + "'";
          return false;
        }
        out->shots.push_back(t);
        if (comma == std::string::npos) break;
        pos = comma + 1;
      }
    } else {
      *error = "unknown option '" + a + "' (see --help)";
      return false;
    }
    if (hasInlineValue && !valueTaken) {
      *error = "option " + a + " takes no value";
      return false;
    }
  }
  if (!out->shots.empty() && out->outDir.empty()) {
    *error = "--shots needs --out DIR";
    return false;
  }
  const std::string showLength = " (the show is " + std::to_string(timeline::kShowEndMs) + " ms long)";
  if (out->startMs > timeline::kShowEndMs) {
    *error = "--start " + std::to_string(out->startMs) + " is past the end of the show" + showLength;
    return false;
  }
  for (int32_t t : out->shots) {
    if (t < out->startMs) {
      *error = "shot time " + std::to_string(t) + " comes before --start " + std::to_string(out->startMs) +
               "; the show renders forward from its start";
      return false;
    }
  }
  return true;
}
