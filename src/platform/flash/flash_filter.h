// The reduce-flashing filter: changes the presented picture, in place and frame by frame, so that
// the stream it gives never fails FlashAnalyser (flash_analysis.h), changing as little as it can.
//
// - Frames are RGBA8 as the analyser's; alpha passes through untouched.
// - The filter keeps the analyser's runs of its own output and how many area transitions (general
//   and red, each on its own) the output made in the last `fps` frames. A frame passes bit for bit
//   unless it would give the output its 4th area transition of one measure within a second
//   (kTransitionBudget): so the output never has more than 3 a second, which passes the general and
//   red rules (6) and never reaches the 4 a second the extended rule watches. A stream with fewer
//   than 4 area transitions in every second comes out unchanged.
// - A frame over the budget is held back: every pixel that would make a transition of a measure
//   over its budget moves from the last output toward its input only as far as keeps its runs of
//   every measure over budget below the threshold (blended in linear light, then checked with the
//   analyser's own step; a pixel that still fails keeps its last output). Other pixels pass. A
//   strobe so becomes a light that moves by less than a transition until the budget frees again.
// - Held toward the same input twice: a pixel held the same way at the last frame whose input has
//   not changed keeps its last output. It went as far as it could then; this is the fast path of a
//   held strobe.
// - Guarantee, by construction: an output frame makes an area transition of a measure only while
//   that measure's budget holds one more. It holds for FlashAnalyser with the same size and fps fed
//   the filter's whole output from its first frame.
// - Deterministic: integers only, the same output for the same input on every machine. Memory:
//   about 33 bytes a pixel.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/flash/flash_analysis.h"

namespace flash {

inline constexpr int kTransitionBudget = 3;  // area transitions a second the output may make

class FlashFilter {
 public:
  FlashFilter(int width, int height, int fps = 60);
  // Filters one frame (width * height * 4 bytes) in place; false when it changed nothing.
  bool Apply(uint8_t* rgba);

 private:
  // Moves the pixels with a bit of `held` toward the last output, keeping clear of every bit of
  // `limited`.
  void HoldBack(uint8_t* rgba, uint8_t held, uint8_t limited);

  TransitionTracker output_;
  AreaRule area_;
  TrailingCount general_, red_;             // the output's area transitions
  uint8_t lastHeld_ = 0;                    // the last frame's held bits
  std::vector<uint8_t> input_, lastInput_;  // this and the last frame's input, while holding
};

// The filter for a presenting side that learns the picture's size from the pictures: made on the first
// one (and made anew when the size changes), then each picture through Apply. Returns whether it changed
// the picture, as a present sink's picture filter does.
std::function<bool(uint8_t* rgba, int width, int height)> PresentedPictureFilter(int fps);

}  // namespace flash
