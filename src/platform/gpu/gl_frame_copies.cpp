/*
 * Keeps copied pictures in a ring that Queue fills at the tail and Take empties from the head, so
 * pictures come out in the order they went in. The fence set after each copy tells Take when the
 * buffer may be mapped. Buffers outlive their copies and are reused until Clear deletes them.
 */
#include "platform/gpu/gl_frame_copies.h"

#include <cstring>

#include "platform/gpu/gl_frame.h"

namespace gpu {

GlFrameCopies::~GlFrameCopies() { Clear(); }

void GlFrameCopies::Clear() {
  for (Slot& s : slots_) {
    if (s.fence) glDeleteSync(s.fence);
    if (s.buffer) glDeleteBuffers(1, &s.buffer);
    s = Slot{};
  }
  oldest_ = count_ = 0;
}

bool GlFrameCopies::Queue(GlFrame& frame) {
  if (count_ == kSlots) return false;
  // The first free slot follows the queued ones and wraps: with oldest_ 2 and count_ 2 it is (2 +
  // 2) % 3 = 1.
  Slot& s = slots_[(oldest_ + count_) % kSlots];
  const size_t bytes = size_t{frame.Desc().width} * frame.Desc().height * 4;
  if (s.buffer == 0) glGenBuffers(1, &s.buffer);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, s.buffer);
  if (s.bytes != bytes) {
    glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
    s.bytes = bytes;
  }
  frame.ReadIntoPackBuffer();
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  s.fence = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  if (s.fence == nullptr) return false;
  s.pending = bytes;
  ++count_;
  return true;
}

bool GlFrameCopies::Take(uint8_t* out, size_t bytes) {
  if (count_ == 0) return false;
  Slot& s = slots_[oldest_];
  // The slot leaves the ring before anything can fail, so a Take that returns false after this has
  // still used up its copy.
  oldest_ = (oldest_ + 1) % kSlots;
  --count_;
  // The copy was asked for frames ago and has normally finished; wait for it when it has not.
  GLenum waited = GL_TIMEOUT_EXPIRED;
  while (waited == GL_TIMEOUT_EXPIRED) {
    waited = glClientWaitSync(s.fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
  }
  glDeleteSync(s.fence);
  s.fence = nullptr;
  if (waited == GL_WAIT_FAILED || bytes != s.pending) return false;
  glBindBuffer(GL_PIXEL_PACK_BUFFER, s.buffer);
  const void* data = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes), GL_MAP_READ_BIT);
  if (data != nullptr) std::memcpy(out, data, bytes);
  const bool unmapped = data != nullptr && glUnmapBuffer(GL_PIXEL_PACK_BUFFER) == GL_TRUE;
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  return unmapped;
}

}  // namespace gpu
