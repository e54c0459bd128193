/*
 * Writes a capture's record as one line of text and reads it back. The reader takes the fields in
 * exactly the writer's order, so a change to one needs the same change in the other.
 */
#include "platform/video/capture_record.h"

#include <charconv>

namespace video {
namespace {

// Takes `prefix` and the decimal number after it from the front of `text`.
bool TakeNumber(std::string_view* text, std::string_view prefix, int64_t* value) {
  if (text->substr(0, prefix.size()) != prefix) return false;
  text->remove_prefix(prefix.size());
  const char* end = text->data() + text->size();
  // A minus sign is accepted here but a plus or a leading space is not, so "from=-5" parses and is
  // refused later by the range check.
  const auto [next, ec] = std::from_chars(text->data(), end, *value);
  if (ec != std::errc() || next == text->data()) return false;
  text->remove_prefix(static_cast<size_t>(next - text->data()));
  return true;
}

constexpr std::string_view kFilterField = " filter=reduce-flashing";

}  // namespace

std::string FormatCaptureRecord(const CaptureRecord& r) {
  return "v1 from=" + std::to_string(r.fromMs) + " to=" + std::to_string(r.toMs) + " fps=" + std::to_string(r.fps) +
         " size=" + std::to_string(r.width) + "x" + std::to_string(r.height) +
         (r.reduceFlashing ? std::string(kFilterField) : std::string());
}

bool ParseCaptureRecord(std::string_view text, CaptureRecord* out) {
  int64_t from = 0, to = 0, fps = 0, width = 0, height = 0;
  if (!TakeNumber(&text, "v1 from=", &from) || !TakeNumber(&text, " to=", &to) || !TakeNumber(&text, " fps=", &fps) ||
      !TakeNumber(&text, " size=", &width) || !TakeNumber(&text, "x", &height)) {
    return false;
  }
  // The whole remainder is compared, so a trailing space or an unknown field is refused.
  const bool filtered = text == kFilterField;
  if (!filtered && !text.empty()) return false;
  // Fits in an int, which keeps the narrowing casts below lossless.
  constexpr int64_t kMaxInt = 1 << 30;
  if (from < 0 || to <= from || fps < 1 || fps > kMaxInt || width < 1 || width > kMaxInt || height < 1 ||
      height > kMaxInt) {
    return false;
  }
  *out = CaptureRecord{from, to, static_cast<int>(fps), static_cast<int>(width), static_cast<int>(height), filtered};
  return true;
}

}  // namespace video
