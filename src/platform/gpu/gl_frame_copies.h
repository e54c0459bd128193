// Frames read back without stalling the frame loop: a ring of pixel-pack buffers, each with a fence.
//
// Queue asks OpenGL to copy the picture into the next free buffer and returns at once; Take waits for
// the oldest copy (normally finished while later frames were drawn), maps it and copies it out. The
// copy is RGBA bytes as Mesa packs them without a per-pixel conversion, rows in the frame's order (top
// row first, see gl_frame.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/gpu/gl_api.h"

namespace gpu {

class GlFrame;

class GlFrameCopies {
 public:
  static constexpr uint32_t kSlots = 3;

  GlFrameCopies() = default;
  ~GlFrameCopies();
  GlFrameCopies(const GlFrameCopies&) = delete;
  GlFrameCopies& operator=(const GlFrameCopies&) = delete;

  // Starts copying the frame's picture (resolved first by the caller); false when every slot is taken
  // or the buffer cannot be made.
  bool Queue(GlFrame& frame);
  // Waits for the oldest queued copy and writes it to `out` (exactly the bytes of that frame); false
  // when none is queued, `bytes` is not its size or the buffer cannot be read.
  bool Take(uint8_t* out, size_t bytes);
  uint32_t Queued() const { return count_; }
  // Drops every queued copy and the buffers (before the frame changes size).
  void Clear();

 private:
  struct Slot {
    GLuint buffer = 0;
    GLsync fence = nullptr;
    size_t bytes = 0;     // the buffer's size
    size_t pending = 0;   // bytes of the queued copy
  };
  std::array<Slot, kSlots> slots_{};
  uint32_t oldest_ = 0;
  uint32_t count_ = 0;
};

}  // namespace gpu
