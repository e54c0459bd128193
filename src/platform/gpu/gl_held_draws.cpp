/*
 * Collects additive draws with full copies of their state, then sends out each distinct one with a
 * repeat count. Additive decides whether a draw qualifies, Hold appends it, and Release finds the
 * copies with SameDraw and calls back for the first of each. Dirty groups are carried along so
 * that dropping a copy loses no state change.
 */
#include "platform/gpu/gl_held_draws.h"

#include <cstring>

namespace gpu {

bool HeldDraws::Additive(const DeviceState& s, uint32_t layers) {
  if (layers != 1 || s.viewport.Width == 0 || s.viewport.Height == 0) return false;
  if (s.rs(RS_ALPHABLENDENABLE) == BOOL_FALSE || s.rs(RS_SRCBLEND) != BLEND_ONE ||
      s.rs(RS_DESTBLEND) != BLEND_ONE) {
    return false;
  }
  // Operations outside the set are stored only and drawn as ADD (see the executor's blend equation).
  const uint32_t op = s.rs(RS_BLENDOP);
  const bool adds = op < BLENDOP_SUBTRACT || op > BLENDOP_MAX;
  return adds && s.rs(RS_ZENABLE) == ZB_FALSE;
}

void HeldDraws::Hold(const DrawCall& call, const DeviceState& s, uint32_t dirty) {
  // Entries past count_ are overwritten, so the list grows only when it exceeds its longest
  // earlier run.
  if (held_.size() <= count_) held_.resize(count_ + 1);
  Held& h = held_[count_++];
  h.call = call;
  h.state = s;
  h.dirty = dirty;
}

bool HeldDraws::SameDraw(const Held& a, const Held& b) {
  const DrawCall &x = a.call, &y = b.call;
  if (x.type != y.type || x.primitiveCount != y.primitiveCount || x.vertexCount != y.vertexCount ||
      x.fvf != y.fvf || x.vertexBuffer != y.vertexBuffer || x.stride != y.stride || x.startVertex != y.startVertex ||
      x.mesh != y.mesh || x.firstIndex != y.firstIndex) {
    return false;
  }
  const DeviceState &s = a.state, &t = b.state;
  // Bytes are compared, so 0.0 and -0.0 differ; that only leaves two draws unmerged.
  auto same = [](const auto& u, const auto& v) { return std::memcmp(&u, &v, sizeof u) == 0; };
  return s.renderStates == t.renderStates && s.stageStates == t.stageStates && same(s.transforms, t.transforms) &&
         same(s.material, t.material) && same(s.lights, t.lights) && s.lightEnabled == t.lightEnabled &&
         s.viewport == t.viewport && s.textures == t.textures;
}

uint32_t HeldDraws::Release(const DrawFn& draw) {
  if (count_ == 0) return 0;
  // Copies: each held draw's first identical one.
  bool copies = false;
  for (size_t i = 0; i < count_; ++i) {
    Held& h = held_[i];
    h.firstCopy = i;
    for (size_t j = 0; j < i; ++j) {
      // Only first copies are compared, so firstCopy leads straight to the draw that goes out.
      if (held_[j].firstCopy == j && SameDraw(held_[j], h)) {
        h.firstCopy = j;
        copies = true;
        break;
      }
    }
  }
  // A draw standing for copies has a program of its own: the program is picked anew around it.
  const uint32_t keyChange = copies ? uint32_t{kDirtyShaderKey} : 0u;
  uint32_t pending = 0;  // groups changed since the last draw that went out
  for (size_t i = 0; i < count_; ++i) {
    const Held& h = held_[i];
    // A skipped copy's groups stay in pending for the next draw. For A, B, A, C, A goes out with
    // repeat 2, then B, then C with the second A's groups added to its own.
    pending |= h.dirty;
    if (h.firstCopy != i) continue;
    uint32_t repeat = 0;
    for (size_t j = i; j < count_; ++j) repeat += held_[j].firstCopy == i ? 1u : 0u;
    draw(h.call, h.state, pending | keyChange, repeat);
    pending = 0;
  }
  count_ = 0;
  return pending | keyChange;
}

// Floats near 2^15 are 1/256 apart, so the low eight bits hold the colour times 255, rounded. A
// channel of 0.2 gives 51: three copies make 153, six make 306, capped at 255.
extern const char kHeldDrawsGlsl[] = R"glsl(
#if defined(FRAGMENT_STAGE) && REPEAT
uniform float uRepeat;

// The frame turns a colour into 8 bits as x * 255/256 + 2^15 does in float (its low eight bits); the
// same here, then the sum of the copies, which the frame stores exactly.
vec3 RepeatedColor(vec3 rgb) {
  uvec3 stored = floatBitsToUint(clamp(rgb, 0.0, 1.0) * (255.0 / 256.0) + 32768.0) & 255u;
  return min(vec3(stored) * uRepeat, vec3(255.0)) / 255.0;
}
#endif
)glsl";

}  // namespace gpu
