// What a capture file says about itself, so that captures of consecutive stretches of the show, made by
// separate processes or machines, can be checked and joined into one file: the stretch of show time it
// holds, its frame rate and its frame size. The record is one metadata tag of the file,
//
//   brindle_capture=v1 from=31000 to=31500 fps=20 size=800x600
//   brindle_capture=v1 from=31000 to=31500 fps=20 size=800x600 filter=reduce-flashing
//
// "v1" marks the format; a reader refuses any other. The filter field, when there, says that the
// pictures went through the reduce-flashing filter (they are not the show's frames as drawn). Players ignore the tag or list it among the file's
// information; the pictures and the sound are untouched by it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace video {

inline constexpr char kCaptureRecordKey[] = "brindle_capture";

struct CaptureRecord {
  int64_t fromMs = 0;  // show time of the first frame
  int64_t toMs = 0;    // where the capture ends, not included
  int fps = 0;
  int width = 0;
  int height = 0;
  bool reduceFlashing = false;  // the pictures went through the reduce-flashing filter

  bool operator==(const CaptureRecord&) const = default;
};

// The tag's value, e.g. "v1 from=31000 to=31500 fps=20 size=800x600" (and " filter=reduce-flashing").
std::string FormatCaptureRecord(const CaptureRecord& record);

// Reads a tag's value back. False for anything else than exactly the format above: another version,
// a field missing, out of order or malformed, an empty stretch, a rate or side below 1.
bool ParseCaptureRecord(std::string_view text, CaptureRecord* out);

}  // namespace video
