/*
 * Keeps one terminal line up to date by returning to its start and writing over it. Update limits
 * how often that happens, has Line build the text from the counts and elapsed time, and records
 * the text's length in lastLength_, which the next Update and Clear use to blank leftovers.
 */
#include "app/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBarWidth = 30;
constexpr double kRedrawSeconds = 0.2;

std::string Clock(double seconds) {
  // Rounding before the split carries properly: 59.6 becomes 60 and reads 1:00.
  const long s = std::lround(std::max(0.0, seconds));
  char text[32];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
  }
  return text;
}

}  // namespace

// Setting lastDrawn_ a second back lets the first Update through the redraw limit; it needs start_
// initialised first.
ProgressBar::ProgressBar(std::FILE* stream, std::string label, int64_t total)
    : stream_(stream),
      label_(std::move(label)),
      total_(std::max<int64_t>(total, 1)),
      terminal_(isatty(fileno(stream)) == 1),
      start_(std::chrono::steady_clock::now()),
      lastDrawn_(start_ - std::chrono::seconds(1)) {}

std::string ProgressBar::Line(const std::string& label, int64_t done, int64_t total, double seconds, int width) {
  total = std::max<int64_t>(total, 1);
  done = std::clamp<int64_t>(done, 0, total);
  const double part = static_cast<double>(done) / static_cast<double>(total);
  // Rounds down: 50 of 120 at width 30 gives 12 marks and 41%; after 10 seconds that is 5.0 fps,
  // 0:14 left.
  const int filled = static_cast<int>(part * width);
  std::string bar(static_cast<size_t>(filled), '#');
  bar.resize(static_cast<size_t>(width), '.');
  const double fps = seconds > 0 ? done / seconds : 0;
  char text[160];
  if (done > 0 && fps > 0) {
    std::snprintf(text, sizeof text, "%s [%s] %3d%% %.1f fps, %s left", label.c_str(), bar.c_str(),
                  static_cast<int>(part * 100), fps, Clock((total - done) / fps).c_str());
  } else {
    std::snprintf(text, sizeof text, "%s [%s] %3d%%", label.c_str(), bar.c_str(), static_cast<int>(part * 100));
  }
  return text;
}

void ProgressBar::Update(int64_t done, const std::string& note) {
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  // The final step skips the limit, so the full bar is drawn.
  if (done < total_ && std::chrono::duration<double>(now - lastDrawn_).count() < kRedrawSeconds) return;
  lastDrawn_ = now;
  std::string line = "brindle: " + Line(label_, done, total_, std::chrono::duration<double>(now - start_).count(),
                                        kBarWidth);
  if (!note.empty()) line += " " + note;
  // Taken before padding, so blanks are not counted as text next time.
  const size_t length = line.size();
  if (line.size() < lastLength_) line.append(lastLength_ - line.size(), ' ');  // over the longer line before
  lastLength_ = length;
  std::fprintf(stream_, "\r%s", line.c_str());
  std::fflush(stream_);
}

void ProgressBar::Clear() {
  if (!terminal_ || lastLength_ == 0) return;
  std::fprintf(stream_, "\r%s\r", std::string(lastLength_, ' ').c_str());
  std::fflush(stream_);
  lastLength_ = 0;
}
