// Additive draws held back by the OpenGL executor and drawn once for all their identical copies.
//
// An additive draw (blend ONE, ONE with the add operation, no depth test) adds to the frame a colour
// that does not depend on the frame, and saturating sums of non-negative 8-bit values do not depend on
// their order. So while such draws come one after another the executor holds them here, and when
// something else comes (another draw, a clear, a present, a read, a resource changed or gone) it
// releases them: each different one is drawn once, in the order of its first copy, standing for all its
// identical copies. Its program then rounds the colour to 8 bits as the frame would store it and
// multiplies it by their number (kHeldDrawsGlsl, REPEAT in the program). Without copies the draws go out
// as they came.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/gpu/backend.h"
#include "platform/gpu/device_state.h"

namespace gpu {

class HeldDraws {
 public:
  static constexpr size_t kMaxHeld = 32;

  // Whether a draw with this state into a frame of `layers` sample layers is additive. Only a frame of
  // one layer holds draws: there the colour of a pixel is that of its one sample.
  static bool Additive(const DeviceState& s, uint32_t layers);

  bool Empty() const { return count_ == 0; }
  bool Full() const { return count_ == kMaxHeld; }

  // Holds a draw with the state it came with; `dirty`: the groups changed since the draw before it.
  void Hold(const DrawCall& call, const DeviceState& s, uint32_t dirty);

  // Carries out one released draw: `dirty` holds the groups changed since the previous draw that went
  // out, `repeat` the number of identical draws it stands for.
  using DrawFn = std::function<void(const DrawCall& call, const DeviceState& s, uint32_t dirty, uint32_t repeat)>;
  // Releases every held draw through `draw` and empties the list. Returns the groups changed after the
  // last draw that went out, which the next draw must apply.
  uint32_t Release(const DrawFn& draw);

 private:
  // A held draw: the call and state it came with, the groups changed since the draw before it, and the
  // first held draw it is a copy of (itself when none).
  struct Held {
    DrawCall call;
    DeviceState state;
    uint32_t dirty = 0;
    size_t firstCopy = 0;
  };

  // The same draw: the same vertices and every state equal (so the same pixels to the bit).
  static bool SameDraw(const Held& a, const Held& b);

  std::vector<Held> held_;  // the first count_ are held (the rest keep their storage)
  size_t count_ = 0;
};

// The fragment stage's part of the fixed-function program for a draw that stands for its copies
// (REPEAT): the uniform uRepeat and RepeatedColor(rgb), the colour the copies add up to.
extern const char kHeldDrawsGlsl[];

}  // namespace gpu
