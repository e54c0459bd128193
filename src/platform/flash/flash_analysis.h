// Photosensitivity analysis of a stream of frames: general flashes, saturated red flashes and
// sustained flashing, by the thresholds of WCAG 2.3.1 (the same as ITU-R BT.1702 and Ofcom's).
//
// Conventions
// - A frame is RGBA8: R, G, B, A bytes per pixel, the top row first, width * height * 4 bytes.
//   Alpha is ignored; R, G, B are sRGB.
// - Measures are integers in units of 1/kUnit of linear light. Linear values come from one
//   256-entry table (c/255 <= 0.04045 ? c/12.92 : ((c+0.055)/1.055)^2.4), rounded to the unit;
//   relative luminance is 0.2126 R + 0.7152 G + 0.0722 B of those, rounded to the unit (halves
//   up). The thresholds below are exact in these units.
// - The red measure is R - G - B of the linear values when R is at least 80 % of R + G + B
//   (R >= 4 (G + B)), otherwise 0. WCAG's saturated-red value is that times 320 (in units of 1).
// - Each pixel keeps, for each measure, a run: the value where the current monotone run began
//   (the last extreme), its direction (+1, -1, 0) and whether it was already counted. Changes
//   in one direction add up; when the direction turns, a new run begins at the previous frame's
//   value (the turning point); no change leaves the run as it is. A run is a transition, once,
//   when it has come kLuminanceRule.step or more (0.1) with the darker of its start and its
//   present value below kLuminanceRule.darkLimit (0.8); for red when it has come more than
//   20 / 320 (kRedRule.step or more), with no darker-state condition. A flash is a pair of
//   opposing transitions.
// - Area rule: the window is a 10-degree field of view, 341 x 256 pixels of a 1024 x 768 screen
//   scaled to the frame (WindowSize). At each frame, for each measure and direction, the pixels
//   that made a transition in that direction; the largest number of them inside any window
//   position (windows wholly inside the frame) over the window's area is that plane's share.
//   A measure makes an area transition at a frame when the larger of its two shares is 25 % or
//   more.
// - Rules, over the last `fps` frames (this one included): a frame fails the general rule when
//   more than 6 of them had a general area transition (more than three flashes a second); the
//   red rule likewise with red area transitions. The extended rule: a frame fails when, among the
//   last 5 * fps frames, at least 4 * fps had 4 or more general area transitions in their last
//   second (four or more transitions a second, kept up four seconds of any five).
// - Out-of-step flicker, measured, not a rule: each pixel keeps its own transitions of each measure
//   over the last `fps` frames, and flickeringShare is the largest share of a window whose pixels
//   each made more than 6 of one measure in their last second. The published area rule counts flashes
//   occurring together (above); a picture whose small patches turn at different frames (a noise
//   picture shifting from frame to frame, a fine pattern moving past) is reported by this share and
//   fails nothing.
// - The first frame has nothing before it: it makes no transitions.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace flash {

inline constexpr int kUnit = 10000;     // 1.0 of linear light or relative luminance
inline constexpr int kMaxSide = 16384;  // frames may be at most this many pixels on a side

// When a run counts as a transition: it has come `step` units or more, and the darker of its
// start and its present value is below `darkLimit`.
struct RunRule {
  int step;
  int darkLimit;
};
inline constexpr RunRule kLuminanceRule{kUnit / 10, kUnit * 8 / 10};
// Red: more than 20 / 320 = 0.0625 of linear light (625 units); every state qualifies.
inline constexpr RunRule kRedRule{626, kUnit + 1};

inline constexpr int kGeneralLimit = 6;  // area transitions a second a frame may have
inline constexpr int kRedLimit = 6;
inline constexpr int kSustainedCount = 4;  // transitions a second the extended rule watches

// The tables behind both measures, and the measures of linear values.
struct MeasureTables {
  std::array<uint16_t, 256> linear;          // sRGB byte to linear light
  std::array<uint8_t, kUnit + 1> floorByte;  // linear light u to the largest byte at most u

  static int Luminance(int R, int G, int B) { return (2126 * R + 7152 * G + 722 * B + 5000) / 10000; }
  static int Red(int R, int G, int B) { return R >= 4 * (G + B) ? R - G - B : 0; }
  int Luminance(uint8_t r, uint8_t g, uint8_t b) const { return Luminance(linear[r], linear[g], linear[b]); }
  int Red(uint8_t r, uint8_t g, uint8_t b) const { return Red(linear[r], linear[g], linear[b]); }
};
// Built once, on first use.
const MeasureTables& Tables();

// Relative luminance of an sRGB colour, 0..kUnit.
inline int RelativeLuminance(uint8_t r, uint8_t g, uint8_t b) { return Tables().Luminance(r, g, b); }
// The red measure of an sRGB colour, 0..kUnit.
inline int RedMeasure(uint8_t r, uint8_t g, uint8_t b) { return Tables().Red(r, g, b); }

struct Window {
  int width;
  int height;
};
// The 10-degree window for a frame: width * 341 / 1024 by height * 256 / 768, rounded to the
// nearest (halves up), at least 1 by 1.
Window WindowSize(int frameWidth, int frameHeight);

// One frame's result.
struct FrameMeasure {
  double meanLuminance;    // mean relative luminance of the frame, 0..1
  double flashingShare;    // largest share of a window that made a transition this frame, over
                           // both measures and directions (0..1)
  double flickeringShare;  // largest share of a window whose pixels each made more than 6 transitions
                           // of one measure in the last second (0..1; out-of-step flicker, no rule)
  int generalTransitions;  // general area transitions within the last second, this one included
  int redTransitions;
  bool generalFail, redFail, extendedFail;
};

// The whole seconds (second = frame / fps) in which some frame fails, in order, with the rules
// that failed there. An fps below 1 counts as 1.
struct FailingSecond {
  int second;
  bool general, red, extended;
};
std::vector<FailingSecond> FailingSeconds(const std::vector<FrameMeasure>& frames, int fps);

// ---- Parts the analyser is made of, shared with the reduce-flashing filter (flash_filter.h) ----

// What one pixel did at one frame, as bits.
enum TransitionBit : uint8_t {
  kLuminanceUp = 1,
  kLuminanceDown = 2,
  kRedUp = 4,
  kRedDown = 8,
  kLuminanceBits = kLuminanceUp | kLuminanceDown,
  kRedBits = kRedUp | kRedDown,
};
inline constexpr int kPlanes = 4;              // one per bit, lowest first
using PlaneCounts = std::array<int, kPlanes>;  // pixels (or window pixels) per bit

enum class Quantity { kLuminance, kRed };

// How far a pixel's measure may move from its kept value toward its measured one without making a
// transition: `room` units of the whole `change` (both 0 or more; room >= change when the whole
// change makes none). The darker-state condition is left out: the room is never too large.
struct Headroom {
  int room;
  int change;
};

// Every pixel's runs of both measures over a stream of frames. A frame goes through Measure (against
// the last frame Advance took), Classify, optionally Remeasure, then Advance.
class TransitionTracker {
 public:
  TransitionTracker(int width, int height);

  int PixelCount() const { return pixels_; }

  // Takes the measures of `rgba`. Pixels equal to the last frame's (all four bytes) are skipped in
  // blocks; they cannot make a transition.
  void Measure(const uint8_t* rgba);
  // Steps every pixel's runs to the measured frame, without keeping them yet: Bits() then holds the
  // TransitionBits each pixel would make. Gives the pixels of each bit.
  PlaneCounts Classify();
  // Replaces one classified pixel's measures by those of r, g, b (a pixel the caller will change)
  // and gives its bits then. The pixel must lie in a block Measure took, which every pixel with a
  // bit does.
  uint8_t Remeasure(int pixel, uint8_t r, uint8_t g, uint8_t b);
  // How far a classified pixel's measure may move without a transition.
  Headroom RoomFor(Quantity quantity, int pixel) const;
  // Keeps the classified frame, whose pixels are `rgba` (as measured, or as remeasured), and gives
  // the pixels of each bit it made.
  PlaneCounts Advance(const uint8_t* rgba);

  const uint8_t* Bits() const { return bits_.data(); }
  // Sum of the relative luminance of the last frame Advance took.
  int64_t LuminanceSum() const { return luminanceSum_; }
  // The last frame Advance took.
  const uint8_t* LastFrame() const { return last_.data(); }

 private:
  // One measure of every pixel, padded to whole blocks: the kept runs, the runs as classified, and
  // the measured values. A run is one word (flash_analysis.cpp). Only the blocks where some value
  // moved from the kept one are classified and kept.
  struct Runs {
    std::vector<uint32_t> kept, classified;
    std::vector<uint16_t> next;
    std::vector<uint8_t> moved;  // per block
  };
  // Remeasure of one measure: the pixel's new value `now`; gives its up and down bits (1, 2).
  uint8_t Restep(Runs& runs, RunRule rule, int block, int pixel, int now);

  int pixels_ = 0;
  bool started_ = false;
  int64_t luminanceSum_ = 0;
  PlaneCounts totals_{};  // of bits_
  std::vector<uint8_t> last_;
  std::vector<uint8_t> bits_;  // per pixel, padded as the runs
  Runs luminance_, red_;
};

// The area rule over one frame's transition bits.
class AreaRule {
 public:
  AreaRule(int width, int height);
  int WindowArea() const { return window_.width * window_.height; }
  // The largest number of pixels of each plane inside one window; planes with no pixels (`totals`)
  // are skipped.
  PlaneCounts LargestCounts(const uint8_t* bits, const PlaneCounts& totals);
  // The measure makes an area transition with these window counts.
  bool Transition(const PlaneCounts& largest, Quantity quantity) const;

 private:
  int width_, height_;
  Window window_;
  std::vector<uint16_t> columns_;  // per column: one plane's pixels in the window's rows
  std::vector<uint8_t> zeros_;     // a row without bits
};

// One measure's transitions of each pixel in the last `fps` frames: whether a pixel made more than
// kGeneralLimit of them (it flickers over the limit). Frames are counted from the first Next(); times are kept in 16 bits from a base that moves on
// now and then, so memory is 17 bytes a pixel.
class PixelFlashCounts {
 public:
  PixelFlashCounts(int pixels, int fps);
  // A new frame begins: call once a frame, before Record and the questions.
  void Next();
  // The pixel made a transition at this frame.
  void Record(int pixel);
  // More than kGeneralLimit transitions in the last fps frames, this one included.
  bool Over(int pixel) const { return overUntil_[pixel] >= now_; }
  // Sets `bit` in bits[i] for every pixel that is Over; gives how many are.
  int MarkOver(uint8_t* bits, uint8_t bit) const;

 private:
  static constexpr int kKept = 7;  // kGeneralLimit + 1 transitions tell the answer
  void Rebase();
  int fps_;
  uint32_t base_ = 0;  // absolute frame of stored time 1 (0 is "none")
  uint32_t frame_ = 0;  // absolute frame number of this frame
  uint16_t now_ = 0;    // this frame's stored time
  std::vector<uint16_t> times_;  // kKept a pixel, a ring
  std::vector<uint8_t> next_;    // per pixel: the ring's oldest slot
  std::vector<uint16_t> overUntil_;  // per pixel: the last frame it is over (0: none)
};

// How many of the last `length` frames were marked.
class TrailingCount {
 public:
  explicit TrailingCount(int length);
  void Push(bool marked);
  int Count() const { return count_; }
  // The marks the next frame inherits: those of the last length - 1 frames.
  int Inherited() const;

 private:
  std::vector<uint8_t> marks_;
  int next_ = 0;
  int pushed_ = 0;
  int count_ = 0;
};

// Measures a stream of frames of one size, frame by frame. `fps` is how many frames make the rules'
// second (at least 1): frames are counted, not timed, so a stretch shown at a lower rate is judged
// as if it kept `fps`. A side below 1 or above kMaxSide gives an empty frame: every measure 0,
// nothing fails. Memory: about 25 bytes a pixel.
class FlashAnalyser {
 public:
  FlashAnalyser(int width, int height, int fps = 60);
  FrameMeasure AddFrame(const uint8_t* rgba);  // width * height * 4 bytes

 private:
  int fps_;
  TransitionTracker tracker_;
  AreaRule area_;
  TrailingCount general_, red_, sustained_;
  PixelFlashCounts luminanceCounts_, redCounts_;
  std::vector<uint8_t> flicker_;  // per pixel: kLuminanceUp / kRedUp where the pixel flickers over
};

}  // namespace flash
