/*
 * Lays out the bar from left to right in whole cells of u pixels: the panel, the pause strokes if
 * any, the scene number, then the time bar in whatever width is left. A running x carries the
 * position from one part to the next, so a wider number or the strokes shorten the bar. Later
 * rectangles cover earlier ones.
 */
#include "app/time_bar.h"

#include <algorithm>

#include "show/timeline.h"

namespace {

// Digits three cells wide and five high.
constexpr const char* kDigits[10][5] = {
    {"###", "#.#", "#.#", "#.#", "###"}, {".#.", "##.", ".#.", ".#.", "###"}, {"###", "..#", "###", "#..", "###"},
    {"###", "..#", ".##", "..#", "###"}, {"#.#", "#.#", "###", "..#", "..#"}, {"###", "#..", "###", "..#", "###"},
    {"###", "#..", "###", "#.#", "###"}, {"###", "..#", "..#", "..#", "..#"}, {"###", "#.#", "###", "#.#", "###"},
    {"###", "#.#", "###", "..#", "###"},
};

}  // namespace

std::vector<gpu::OverlayRect> TimeBarRects(const TimeBarView& view, int windowWidth, int windowHeight) {
  std::vector<gpu::OverlayRect> rects;
  if (windowWidth <= 0 || windowHeight <= 0) return rects;
  auto add = [&](int x, int y, int width, int height, uint32_t rgb) {
    if (width > 0 && height > 0) rects.push_back({.x = x, .y = y, .width = width, .height = height, .rgb = rgb});
  };
  const int u = std::max(1, windowHeight / 150);  // one cell of a digit: 4 pixels at 600 rows
  const int margin = 3 * u;
  // The panel is nine cells high: five for the digits and two of padding above and below. At 600
  // rows it starts at 552 and ends 12 pixels above the window's bottom.
  const int panelX = margin, panelY = windowHeight - margin - 9 * u;
  const int panelRight = windowWidth - margin;
  add(panelX, panelY, panelRight - panelX, 9 * u, time_bar::kPanel);

  int x = panelX + 2 * u;
  const int y = panelY + 2 * u;  // the top of the digits, five cells high
  if (view.paused) {
    add(x, y, u, 5 * u, time_bar::kFill);
    add(x + 2 * u, y, u, 5 * u, time_bar::kFill);
    x += 5 * u;
  }
  const int scene = std::clamp(view.scene, 0, 99);
  const int digits[2] = {scene / 10, scene % 10};
  // Below 10 the tens digit is skipped, so scene 7 shows as 7 and not 07.
  for (int i = scene >= 10 ? 0 : 1; i < 2; ++i) {
    for (int row = 0; row < 5; ++row) {
      const char* cells = kDigits[digits[i]][row];
      for (int c = 0; c < 3;) {  // one rectangle per run of lit cells
        if (cells[c] != '#') {
          ++c;
          continue;
        }
        int end = c;
        while (end < 3 && cells[end] == '#') ++end;
        add(x + c * u, y + row * u, (end - c) * u, u, time_bar::kFill);
        c = end;
      }
    }
    x += 4 * u;
  }
  x += u;

  const int barLeft = x, barWidth = panelRight - 2 * u - barLeft;
  // With no room for a bar, the panel and number are still returned.
  if (barWidth <= 0) return rects;
  auto at = [&](int32_t ms) {
    const int64_t t = std::clamp<int64_t>(ms, 0, timeline::kShowEndMs);
    // The product is taken in 64 bits, as milliseconds times pixels could overflow an int. In an
    // 800 by 600 window, unpaused at scene 7, barLeft is 40 and barWidth 740, so the show's end
    // maps to 780.
    return barLeft + static_cast<int>(t * barWidth / timeline::kShowEndMs);
  };
  // Added before the track and the fill, which cover the middle of its three rows.
  if (view.looping) add(at(view.loopStartMs), y + u, at(view.loopEndMs) - at(view.loopStartMs), 3 * u, time_bar::kLoop);
  add(barLeft, y + 2 * u, barWidth, u, time_bar::kTrack);
  add(barLeft, y + 2 * u, at(view.showTimeMs) - barLeft, u, time_bar::kFill);
  return rects;
}
