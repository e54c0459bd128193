// The whole show's reference (tests/reference/show_reference.txt): what runs that draw every frame
// from 0 drew, read back for comparison.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace reference {

struct Frame {
  uint32_t random = 0;   // the shared random state after the frame
  size_t draws = 0;      // null device: the frame's draws
  uint64_t records = 0;  // null device: their digest
  uint64_t picture = 0;  // OpenGL: the frame's digest
};

struct WholeShow {
  std::map<int32_t, Frame> null10;  // every frame of the show at 10 fps
  std::map<int32_t, Frame> null60;  // chosen frames of the show at 60 fps
  std::map<int32_t, Frame> gl60;
};

// False with the line that could not be read.
inline bool Read(WholeShow* out, std::string* error) {
  std::ifstream in(BRINDLE_REFERENCE_FILE);
  if (!in) {
    *error = std::string("cannot read ") + BRINDLE_REFERENCE_FILE;
    return false;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string kind;
    int32_t ms = 0;
    fields >> kind >> ms;
    Frame f;
    if (kind == "null10" || kind == "null60") {
      fields >> std::hex >> f.random >> std::dec >> f.draws >> std::hex >> f.records;
      (kind == "null10" ? out->null10 : out->null60)[ms] = f;
    } else if (kind == "gl60") {
      fields >> std::hex >> f.picture;
      out->gl60[ms] = f;
    } else {
      fields.setstate(std::ios::failbit);
    }
    if (!fields && !fields.eof()) {
      *error = "cannot read the reference line '" + line + "'";
      return false;
    }
  }
  return !out->null10.empty() && !out->gl60.empty();
}

}  // namespace reference
