#include "platform/flash/flash_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace flash {
namespace {

// Pixels compared with the last frame at once; an unchanged block is skipped whole. The runs are
// stepped a whole block at a time (the last one padded), a loop of fixed length that vectorises.
constexpr int kBlock = 64;

int BlockCount(int pixels) { return (pixels + kBlock - 1) / kBlock; }

bool UsableSize(int width, int height) { return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide; }

void FillTables(MeasureTables& t) {
  for (int c = 0; c < 256; ++c) {
    const double x = c / 255.0;
    const double linear = x <= 0.04045 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    t.linear[c] = static_cast<uint16_t>(std::lround(linear * kUnit));
  }
  int c = 0;
  for (int u = 0; u <= kUnit; ++u) {
    while (c < 255 && t.linear[c + 1] <= u) ++c;
    t.floorByte[u] = static_cast<uint8_t>(c);
  }
}

// A pixel's run of one measure in one word: the measure's value (bits 0-13), counted (14), made
// its transition at the step that wrote the word (15), and the run's travel so far, now - start,
// as a signed 16-bit number (16-31): its sign is the run's direction, 0 before the first change.
namespace word {
constexpr uint32_t kValue = 0x3FFF, kCounted = 1u << 14, kMade = 1u << 15;
constexpr int kTravelShift = 16;
static_assert(kUnit <= int(kValue));

inline int Value(uint32_t w) { return int(w & kValue); }
inline int Travel(uint32_t w) { return int32_t(w) >> kTravelShift; }
inline uint32_t Pack(int value, int travel) { return uint32_t(value) | uint32_t(travel) << kTravelShift; }
inline uint32_t Up(uint32_t w) { return (w >> 15) & ~(w >> 31) & 1u; }   // made, travel above 0
inline uint32_t Down(uint32_t w) { return (w >> 15) & (w >> 31) & 1u; }  // made, travel below 0
}  // namespace word

// The run after the measure goes from the word's value to `now`: a change against the run's
// direction starts a new run at the old value (the turning point); no change keeps the run.
// Without branches, in signed numbers (SSE2 compares no others), for the block loops.
inline uint32_t StepRun(uint32_t w, int now, RunRule rule) {
  const int change = now - word::Value(w), travel = word::Travel(w);
  const bool turns = change != 0 && (change ^ travel) < 0;
  const int run = turns ? change : travel + change;  // now - start
  const uint32_t counted = turns ? 0u : (w & word::kCounted);
  const int distance = run < 0 ? -run : run;
  const int darker = now - (run > 0 ? run : 0);  // the start of a run up, else now
  const uint32_t made =
      (counted == 0 && distance >= rule.step && darker < rule.darkLimit) ? word::kCounted | word::kMade : 0u;
  return word::Pack(now, run) | counted | made;
}

// The block loops: fixed length, no aliasing, no branches, so that they vectorise.

void StepBlock(const uint32_t* __restrict kept, const uint16_t* __restrict next, uint32_t* __restrict stepped,
               RunRule rule) {
  for (int i = 0; i < kBlock; ++i) stepped[i] = StepRun(kept[i], next[i], rule);
}

// Adds the transition bits of one measure's runs (its up bit is bit `shift`, its down bit the one
// above); gives them or-ed.
uint8_t AddBits(const uint32_t* __restrict runs, int shift, uint8_t* __restrict bits) {
  uint8_t any = 0;
  for (int i = 0; i < kBlock; ++i) {
    const uint8_t b = uint8_t((word::Up(runs[i]) | word::Down(runs[i]) << 1) << shift);
    bits[i] |= b;
    any |= b;
  }
  return any;
}

void CountBlock(const uint8_t* __restrict bits, PlaneCounts& totals) {
  int c0 = 0, c1 = 0, c2 = 0, c3 = 0;
  for (int i = 0; i < kBlock; ++i) {
    c0 += bits[i] & 1;
    c1 += (bits[i] >> 1) & 1;
    c2 += (bits[i] >> 2) & 1;
    c3 += (bits[i] >> 3) & 1;
  }
  totals[0] += c0, totals[1] += c1, totals[2] += c2, totals[3] += c3;
}

int ValueChange(const uint32_t* __restrict kept, const uint16_t* __restrict next) {
  int change = 0;
  for (int i = 0; i < kBlock; ++i) change += int(next[i]) - word::Value(kept[i]);
  return change;
}

}  // namespace

const MeasureTables& Tables() {
  // Kept off the stack: the browser build's stack is small.
  static const MeasureTables* tables = [] {
    static MeasureTables t;
    FillTables(t);
    return &t;
  }();
  return *tables;
}

Window WindowSize(int frameWidth, int frameHeight) {
  const int64_t w = (int64_t{std::max(frameWidth, 0)} * 341 + 512) / 1024;
  const int64_t h = (int64_t{std::max(frameHeight, 0)} * 256 + 384) / 768;
  return {static_cast<int>(std::max<int64_t>(w, 1)), static_cast<int>(std::max<int64_t>(h, 1))};
}

// ---- TransitionTracker ----

TransitionTracker::TransitionTracker(int width, int height) : pixels_(UsableSize(width, height) ? width * height : 0) {
  const size_t padded = size_t(BlockCount(pixels_)) * kBlock;
  last_.resize(size_t(pixels_) * 4);
  bits_.resize(padded);
  for (Runs* runs : {&luminance_, &red_}) {
    runs->kept.resize(padded);
    runs->classified.resize(padded);
    runs->next.resize(padded);
    runs->moved.resize(BlockCount(pixels_));
  }
}

void TransitionTracker::Measure(const uint8_t* rgba) {
  const MeasureTables& t = Tables();
  for (int block = 0; block < BlockCount(pixels_); ++block) {
    const int first = block * kBlock, count = std::min(kBlock, pixels_ - first);
    const uint8_t* p = rgba + size_t(first) * 4;
    if (started_ && std::memcmp(p, last_.data() + size_t(first) * 4, size_t(count) * 4) == 0) {
      luminance_.moved[block] = red_.moved[block] = 0;
      continue;
    }
    uint16_t* luminance = luminance_.next.data() + first;
    uint16_t* red = red_.next.data() + first;
    const uint32_t* keptLuminance = luminance_.kept.data() + first;
    const uint32_t* keptRed = red_.kept.data() + first;
    bool luminanceMoved = !started_, redMoved = !started_;
    for (int i = 0; i < count; ++i, p += 4) {
      const int R = t.linear[p[0]], G = t.linear[p[1]], B = t.linear[p[2]];
      luminance[i] = static_cast<uint16_t>(MeasureTables::Luminance(R, G, B));
      red[i] = static_cast<uint16_t>(MeasureTables::Red(R, G, B));
      luminanceMoved |= luminance[i] != word::Value(keptLuminance[i]);
      redMoved |= red[i] != word::Value(keptRed[i]);
    }
    luminance_.moved[block] = luminanceMoved;
    red_.moved[block] = redMoved;
  }
}

PlaneCounts TransitionTracker::Classify() {
  totals_ = {};
  for (int block = 0; block < BlockCount(pixels_); ++block) {
    const int first = block * kBlock;
    uint8_t* bits = bits_.data() + first;
    std::memset(bits, 0, kBlock);
    if (!started_) continue;
    uint8_t any = 0;
    if (luminance_.moved[block]) {
      StepBlock(luminance_.kept.data() + first, luminance_.next.data() + first, luminance_.classified.data() + first,
                kLuminanceRule);
      any |= AddBits(luminance_.classified.data() + first, 0, bits);
    }
    if (red_.moved[block]) {
      StepBlock(red_.kept.data() + first, red_.next.data() + first, red_.classified.data() + first, kRedRule);
      any |= AddBits(red_.classified.data() + first, 2, bits);
    }
    if (any != 0) CountBlock(bits, totals_);
  }
  return totals_;
}

uint8_t TransitionTracker::Remeasure(int pixel, uint8_t r, uint8_t g, uint8_t b) {
  const MeasureTables& t = Tables();
  const int R = t.linear[r], G = t.linear[g], B = t.linear[b];
  const int block = pixel / kBlock;
  const uint8_t before = bits_[pixel];
  bits_[pixel] = uint8_t(Restep(luminance_, kLuminanceRule, block, pixel, MeasureTables::Luminance(R, G, B)) |
                         Restep(red_, kRedRule, block, pixel, MeasureTables::Red(R, G, B)) << 2);
  for (int k = 0; k < kPlanes; ++k) totals_[k] += ((bits_[pixel] >> k) & 1) - ((before >> k) & 1);
  return bits_[pixel];
}

uint8_t TransitionTracker::Restep(Runs& runs, RunRule rule, int block, int pixel, int now) {
  runs.next[pixel] = static_cast<uint16_t>(now);
  if (!runs.moved[block]) {
    if (now == word::Value(runs.kept[pixel])) return 0;
    // The block's other pixels keep their values: stepping them keeps their runs.
    runs.moved[block] = 1;
    const int first = block * kBlock;
    StepBlock(runs.kept.data() + first, runs.next.data() + first, runs.classified.data() + first, rule);
  }
  const uint32_t w = runs.classified[pixel] = StepRun(runs.kept[pixel], now, rule);
  return uint8_t(word::Up(w) | word::Down(w) << 1);
}

Headroom TransitionTracker::RoomFor(Quantity quantity, int pixel) const {
  const Runs& runs = quantity == Quantity::kLuminance ? luminance_ : red_;
  const uint32_t kept = runs.kept[pixel];
  const int change = runs.next[pixel] - word::Value(kept), travel = word::Travel(kept);
  const bool turns = change != 0 && (change ^ travel) < 0;
  if (!turns && (kept & word::kCounted)) return {std::abs(change), std::abs(change)};  // its transition is made
  const int travelled = turns ? 0 : std::abs(travel);
  const RunRule rule = quantity == Quantity::kLuminance ? kLuminanceRule : kRedRule;
  return {std::max(0, rule.step - 1 - travelled), std::abs(change)};
}

PlaneCounts TransitionTracker::Advance(const uint8_t* rgba) {
  if (!started_) {
    // The first frame: every run starts here.
    luminanceSum_ = 0;
    for (Runs* runs : {&luminance_, &red_}) {
      for (size_t i = 0; i < runs->kept.size(); ++i) runs->kept[i] = word::Pack(runs->next[i], 0);
    }
    for (uint16_t v : luminance_.next) luminanceSum_ += v;
    std::copy(rgba, rgba + last_.size(), last_.begin());
    started_ = true;
    return totals_;
  }
  for (int block = 0; block < BlockCount(pixels_); ++block) {
    const int first = block * kBlock, count = std::min(kBlock, pixels_ - first);
    if (luminance_.moved[block])
      luminanceSum_ += ValueChange(luminance_.kept.data() + first, luminance_.next.data() + first);
    for (Runs* runs : {&luminance_, &red_}) {
      if (!runs->moved[block]) continue;
      std::memcpy(runs->kept.data() + first, runs->classified.data() + first, kBlock * sizeof(uint32_t));
    }
    // Every block: a block may change its colours and keep its measures.
    std::memcpy(last_.data() + size_t(first) * 4, rgba + size_t(first) * 4, size_t(count) * 4);
  }
  return totals_;
}

// ---- AreaRule ----

namespace {

// Adds a row's pixels of one plane to the column counts and takes those of the row that left the
// window (all zero while the window is still filling). Chunks of fixed length, so that it vectorises.
void SlideColumns(const uint8_t* __restrict row, const uint8_t* __restrict gone, int shift, int width,
                  uint16_t* __restrict columns) {
  constexpr int kChunk = 32;
  int x = 0;
  for (; x + kChunk <= width; x += kChunk) {
    for (int i = 0; i < kChunk; ++i) {
      columns[x + i] += uint16_t(((row[x + i] >> shift) & 1) - ((gone[x + i] >> shift) & 1));
    }
  }
  for (; x < width; ++x) columns[x] += uint16_t(((row[x] >> shift) & 1) - ((gone[x] >> shift) & 1));
}

// The largest sum of `span` neighbouring columns.
int LargestSpan(const uint16_t* columns, int width, int span) {
  int sum = 0;
  for (int x = 0; x < span; ++x) sum += columns[x];
  int best = sum;
  for (int x = span; x < width; ++x) {
    sum += columns[x] - columns[x - span];
    best = std::max(best, sum);
  }
  return best;
}

}  // namespace

AreaRule::AreaRule(int width, int height)
    : width_(UsableSize(width, height) ? width : 0),
      height_(UsableSize(width, height) ? height : 0),
      window_(WindowSize(width, height)) {
  columns_.resize(width_);
  zeros_.resize(width_);
}

PlaneCounts AreaRule::LargestCounts(const uint8_t* bits, const PlaneCounts& totals) {
  PlaneCounts largest{};
  const int width = width_, ww = window_.width, wh = window_.height;
  for (int k = 0; k < kPlanes; ++k) {
    const int most = std::min(totals[k], WindowArea());  // no window can hold more
    if (most == 0 || width == 0) continue;
    // columns_[x]: the plane's pixels of column x in rows y - wh + 1 .. y (at most kMaxSide / 3).
    std::fill(columns_.begin(), columns_.end(), uint16_t{0});
    for (int y = 0; y < height_ && largest[k] < most; ++y) {
      const uint8_t* row = bits + size_t(y) * width;
      SlideColumns(row, y >= wh ? row - size_t(wh) * width : zeros_.data(), k, width, columns_.data());
      if (y >= wh - 1) largest[k] = std::max(largest[k], LargestSpan(columns_.data(), width, ww));
    }
  }
  return largest;
}

bool AreaRule::Transition(const PlaneCounts& largest, Quantity quantity) const {
  const int up = quantity == Quantity::kLuminance ? 0 : 2;
  return std::max(largest[up], largest[up + 1]) * int64_t{4} >= WindowArea();  // 25 % or more
}

// ---- TrailingCount ----

TrailingCount::TrailingCount(int length) : marks_(std::max(length, 1)) {}

void TrailingCount::Push(bool marked) {
  if (pushed_ == int(marks_.size()))
    count_ -= marks_[next_];
  else
    ++pushed_;
  marks_[next_] = marked;
  count_ += marked;
  next_ = (next_ + 1) % int(marks_.size());
}

int TrailingCount::Inherited() const { return pushed_ == int(marks_.size()) ? count_ - marks_[next_] : count_; }

// ---- PixelFlashCounts ----

namespace {
// Stored times stay below 2^16: the base moves on once this many frames lie behind it, and a time
// kept is at most a second (fps frames, at most kMaxFps) past the frame it was kept at.
constexpr uint32_t kRebaseAfter = 50000;
constexpr int kMaxFps = 10000;
}  // namespace

PixelFlashCounts::PixelFlashCounts(int pixels, int fps)
    : fps_(std::clamp(fps, 1, kMaxFps)),
      times_(size_t(std::max(pixels, 0)) * kKept, 0),
      next_(size_t(std::max(pixels, 0)), 0),
      overUntil_(size_t(std::max(pixels, 0)), 0) {}

void PixelFlashCounts::Next() {
  ++frame_;
  if (frame_ - base_ >= kRebaseAfter) Rebase();
  now_ = uint16_t(frame_ - base_ + 1);
}

void PixelFlashCounts::Rebase() {
  // Nothing older than a second before this frame matters; what is kept moves to the new base.
  const uint32_t newBase = frame_ - uint32_t(fps_);
  auto move = [&](uint16_t& t) {
    const uint32_t at = t == 0 ? 0 : base_ + t - 1;
    t = (t == 0 || at < newBase) ? 0 : uint16_t(at - newBase + 1);
  };
  for (uint16_t& t : times_) move(t);
  for (uint16_t& t : overUntil_) move(t);
  base_ = newBase;
}

void PixelFlashCounts::Record(int pixel) {
  uint16_t* ring = times_.data() + size_t(pixel) * kKept;
  uint8_t& next = next_[pixel];
  ring[next] = now_;
  next = uint8_t((next + 1) % kKept);
  // The ring now holds the pixel's last kKept transitions, the oldest at `next`: a frame up to
  // `oldest + fps - 1` has kKept of them in its last second.
  const uint16_t oldest = ring[next];
  overUntil_[pixel] = oldest == 0 ? 0 : uint16_t(oldest + fps_ - 1);
}

int PixelFlashCounts::MarkOver(uint8_t* bits, uint8_t bit) const {
  int over = 0;
  const uint16_t now = now_;
  const uint16_t* until = overUntil_.data();
  for (size_t i = 0, n = overUntil_.size(); i < n; ++i) {
    const bool on = until[i] >= now;
    bits[i] |= on ? bit : uint8_t{0};
    over += on;
  }
  return over;
}

// ---- FlashAnalyser ----

FlashAnalyser::FlashAnalyser(int width, int height, int fps)
    : fps_(std::max(fps, 1)),
      tracker_(width, height),
      area_(width, height),
      general_(fps_),
      red_(fps_),
      sustained_(5 * fps_),
      luminanceCounts_(tracker_.PixelCount(), fps_),
      redCounts_(tracker_.PixelCount(), fps_),
      flicker_(size_t(tracker_.PixelCount()), 0) {}

FrameMeasure FlashAnalyser::AddFrame(const uint8_t* rgba) {
  PlaneCounts largest{}, flickering{};
  const int pixels = tracker_.PixelCount();
  if (pixels > 0) {
    tracker_.Measure(rgba);
    tracker_.Classify();
    const PlaneCounts totals = tracker_.Advance(rgba);
    largest = area_.LargestCounts(tracker_.Bits(), totals);
    // Out-of-step flicker: each pixel's own transitions in its last second.
    luminanceCounts_.Next();
    redCounts_.Next();
    if (totals[0] + totals[1] + totals[2] + totals[3] > 0) {
      const uint8_t* bits = tracker_.Bits();
      for (int i = 0; i < pixels; ++i) {
        if (bits[i] == 0) continue;
        if (bits[i] & kLuminanceBits) luminanceCounts_.Record(i);
        if (bits[i] & kRedBits) redCounts_.Record(i);
      }
    }
    std::fill(flicker_.begin(), flicker_.end(), uint8_t{0});
    PlaneCounts over{};
    over[0] = luminanceCounts_.MarkOver(flicker_.data(), kLuminanceUp);
    over[2] = redCounts_.MarkOver(flicker_.data(), kRedUp);
    if (over[0] + over[2] > 0) flickering = area_.LargestCounts(flicker_.data(), over);
  }
  general_.Push(area_.Transition(largest, Quantity::kLuminance));
  red_.Push(area_.Transition(largest, Quantity::kRed));
  sustained_.Push(general_.Count() >= kSustainedCount);

  FrameMeasure m{};
  m.meanLuminance = pixels > 0 ? double(tracker_.LuminanceSum()) / (double(pixels) * kUnit) : 0.0;
  m.flashingShare = double(*std::max_element(largest.begin(), largest.end())) / area_.WindowArea();
  m.generalTransitions = general_.Count();
  m.redTransitions = red_.Count();
  m.flickeringShare = double(std::max(flickering[0], flickering[2])) / area_.WindowArea();
  m.generalFail = m.generalTransitions > kGeneralLimit;
  m.redFail = m.redTransitions > kRedLimit;
  m.extendedFail = sustained_.Count() >= 4 * fps_;
  return m;
}

std::vector<FailingSecond> FailingSeconds(const std::vector<FrameMeasure>& frames, int fps) {
  fps = std::max(fps, 1);
  std::vector<FailingSecond> seconds;
  for (size_t i = 0; i < frames.size(); ++i) {
    const FrameMeasure& f = frames[i];
    if (!f.generalFail && !f.redFail && !f.extendedFail) continue;
    const int second = int(i / size_t(fps));
    if (seconds.empty() || seconds.back().second != second) seconds.push_back({second, false, false, false});
    seconds.back().general |= f.generalFail;
    seconds.back().red |= f.redFail;
    seconds.back().extended |= f.extendedFail;
  }
  return seconds;
}

}  // namespace flash
