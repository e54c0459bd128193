// The player's bar, painted the way the window draws it (each rectangle over the ones before, cut to the
// window) and read back as pixels: where the fill ends, which digits show, where the loop lies.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/time_bar.h"

namespace {

// The top byte is set, so a plain 0xRRGGBB colour, black included, can't be mistaken for an
// unpainted pixel.
constexpr uint32_t kNothing = 0xFF000000;  // no rectangle here

struct Painted {
  int width, height;
  std::vector<uint32_t> pixels;
  // Row-major lookup with no bounds check: x and y must lie inside the window.
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Replays the rectangles in list order, so a later one overwrites an earlier one where they
// overlap. The helper returns a value, so it can use EXPECT but not ASSERT, which needs a void
// function.
Painted Paint(const TimeBarView& view, int width, int height) {
  Painted p{width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, kNothing)};
  for (const gpu::OverlayRect& r : TimeBarRects(view, width, height)) {
    EXPECT_GT(r.width, 0);
    EXPECT_GT(r.height, 0);
    // Clips to the window: a rectangle at y = -3 with height 5 paints rows 0 and 1 only.
    for (int y = std::max(r.y, 0); y < std::min(r.y + r.height, height); ++y)
      for (int x = std::max(r.x, 0); x < std::min(r.x + r.width, width); ++x) p.pixels[static_cast<size_t>(y) * width + x] = r.rgb;
  }
  return p;
}

// The bar: the longest unbroken run of bar pixels (track or fill) on a row, [left, right) on row y.
struct BarRow {
  // These defaults mean no bar was found: y stays -1 and the run is empty.
  int y = -1, left = 0, right = 0;
};
BarRow FindBar(const Painted& p) {
  BarRow best;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width;) {
      // Both colours count, otherwise a half-filled bar would split into two runs where the fill
      // ends.
      const auto onBar = [&](int at) { return p.At(at, y) == time_bar::kTrack || p.At(at, y) == time_bar::kFill; };
      if (!onBar(x)) {
        ++x;
        continue;
      }
      int end = x;
      while (end < p.width && onBar(end)) ++end;
      // Strictly longer, so among equal rows the topmost wins and y is the bar's upper edge. The
      // loop test measures its offsets from that row.
      if (end - x > best.right - best.left) best = {y, x, end};
      x = end;
    }
  }
  return best;
}

// What is drawn in the fill colour left of the bar (strokes and digits) as text, one line per row, cut
// to what is lit.
std::string Glyphs(const Painted& p, const BarRow& bar) {
  std::vector<std::string> rows;
  int left = p.width, right = 0;
  for (int y = 0; y < p.height; ++y) {
    std::string row;
    for (int x = 0; x < bar.left; ++x) row += p.At(x, y) == time_bar::kFill ? '#' : '.';
    const size_t first = row.find('#');
    // Rows with nothing lit are dropped, so the text has one line per lit row and is empty when
    // there are none.
    if (first == std::string::npos) continue;
    left = std::min(left, static_cast<int>(first));
    right = std::max(right, static_cast<int>(row.rfind('#')) + 1);
    rows.push_back(row);
  }
  std::string text;
  // Cropping waits until all rows are read, because every row is cut to the same columns; this
  // keeps the strokes and digits aligned and the lines equally long.
  for (const std::string& row : rows) text += row.substr(left, right - left) + "\n";
  return text;
}

TEST(TimeBar, FilledUpToTheShowTime) {
  for (int32_t t : {0, 20307, 101535, 150000, 203070}) {
    TimeBarView view;
    view.showTimeMs = t;
    const Painted p = Paint(view, 800, 600);
    const BarRow bar = FindBar(p);
    // Stops here if no bar was found, since y = -1 would index outside the pixels below.
    ASSERT_GE(bar.y, 0);
    int filled = 0;
    for (int x = bar.left; x < bar.right; ++x) filled += p.At(x, bar.y) == time_bar::kFill;
    // The full show is 203070 ms, so 101535 should fill half the bar, give or take a pixel of
    // rounding.
    const double expected = static_cast<double>(t) / 203070 * (bar.right - bar.left);
    EXPECT_NEAR(filled, expected, 1.0) << t;
    // The count alone would also accept a fill growing from the right; the first pixel settles the
    // side.
    EXPECT_EQ(p.At(bar.left, bar.y), t > 0 ? time_bar::kFill : time_bar::kTrack) << "filled from the left";
  }
}

TEST(TimeBar, ThinAlongTheBottomAcrossMostOfTheWidth) {
  for (auto [w, h] : {std::pair{800, 600}, std::pair{1920, 1080}, std::pair{1024, 768}}) {
    const Painted p = Paint(TimeBarView{}, w, h);
    int top = h;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (p.At(x, y) != kNothing) top = std::min(top, y);
    // At 600 rows the limit is 540, so the topmost painted pixel, digits included, must be on row
    // 541 or lower.
    EXPECT_GT(top, h * 9 / 10) << w << "x" << h << ": the bar keeps to the bottom tenth";
    const BarRow bar = FindBar(p);
    EXPECT_GT(bar.right - bar.left, w * 8 / 10) << w << "x" << h;
  }
}

TEST(TimeBar, EachSceneNumberReadsDifferently) {
  std::set<std::string> seen;
  for (int scene = 1; scene <= 10; ++scene) {
    TimeBarView view;
    view.scene = scene;
    const Painted p = Paint(view, 800, 600);
    const std::string glyphs = Glyphs(p, FindBar(p));
    EXPECT_FALSE(glyphs.empty()) << scene;
    // insert reports false when an earlier scene already produced the same text.
    EXPECT_TRUE(seen.insert(glyphs).second) << "scene " << scene << " looks like another:\n" << glyphs;
  }
  TimeBarView one, ten;
  one.scene = 1;
  ten.scene = 10;
  const Painted p1 = Paint(one, 800, 600), p10 = Paint(ten, 800, 600);
  const std::string g1 = Glyphs(p1, FindBar(p1)), g10 = Glyphs(p10, FindBar(p10));
  // The lines are equally long, so the position of the first newline is the width of the drawn
  // number.
  EXPECT_GT(g10.find('\n'), g1.find('\n')) << "ten takes two digits:\n" << g10;
  EXPECT_EQ(std::count(g1.begin(), g1.end(), '\n'), 20) << "five cells of four pixels high at 600 rows:\n" << g1;
}

TEST(TimeBar, PausedShowsTwoStrokesBeforeTheNumber) {
  TimeBarView playing, paused;
  playing.scene = paused.scene = 4;
  paused.paused = true;
  const Painted a = Paint(playing, 800, 600), b = Paint(paused, 800, 600);
  const std::string ga = Glyphs(a, FindBar(a)), gb = Glyphs(b, FindBar(b));
  const std::string firstRow = gb.substr(0, gb.find('\n'));
  // Cropping puts the first stroke at column 0, so these twelve columns are four lit, four blank,
  // four lit.
  EXPECT_EQ(firstRow.substr(0, 12), "####....####") << "two strokes of one cell, one cell apart:\n" << gb;
  EXPECT_GT(gb.size(), ga.size());
}

TEST(TimeBar, TheLoopedStretchIsMarkedOnTheBar) {
  TimeBarView view;
  view.showTimeMs = 15000;
  view.looping = true;
  view.loopStartMs = 11000;
  view.loopEndMs = 23000;
  const Painted p = Paint(view, 800, 600);
  const BarRow bar = FindBar(p);
  int first = -1, last = -1;
  for (int x = 0; x < p.width; ++x) {
    // A column counts only if both rows carry the loop colour.
    if (p.At(x, bar.y - 1) != time_bar::kLoop || p.At(x, bar.y + 4) != time_bar::kLoop) continue;  // above and below
    if (first < 0) first = x;
    last = x;
  }
  const double width = bar.right - bar.left;
  EXPECT_NEAR(first, bar.left + 11000 / 203070.0 * width, 1.0);
  // last is the final marked column, so one is added to compare it with an exclusive end.
  EXPECT_NEAR(last + 1, bar.left + 23000 / 203070.0 * width, 1.0);
}

TEST(TimeBar, SmallWindowsGetNothingBroken) {
  for (auto [w, h] : {std::pair{64, 48}, std::pair{10, 10}, std::pair{1, 1}, std::pair{0, 0}}) {
    TimeBarView view;
    view.scene = 10;
    view.paused = true;
    view.showTimeMs = 203070;
    // Reads the list directly, without painting; an empty list passes, but a rectangle of zero or
    // negative size does not.
    for (const gpu::OverlayRect& r : TimeBarRects(view, w, h)) {
      EXPECT_GT(r.width, 0) << w << "x" << h;
      EXPECT_GT(r.height, 0) << w << "x" << h;
    }
  }
}

}  // namespace
