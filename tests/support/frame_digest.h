// Digests of what a frame drew: the null device's draw records and the OpenGL device's picture, for
// checking that a change leaves frames as they were (bench/show_digest, the whole show's reference).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "platform/gpu/device.h"

namespace digest {

// 64-bit FNV-1a.
class Digest {
 public:
  void Add(const void* data, size_t n) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < n; ++i) {
      hash_ ^= p[i];
      hash_ *= 0x100000001b3ull;
    }
  }
  template <typename T>
  void AddValue(const T& v) {
    Add(&v, sizeof v);
  }
  uint64_t Value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

// A texture is known by its size, format and level-0 texels, not by its address.
class TextureNames {
 public:
  uint64_t Of(const gpu::Texture* texture) {
    if (texture == nullptr) return 0;
    auto it = known_.find(texture);
    if (it != known_.end()) return it->second;
    auto* t = const_cast<gpu::Texture*>(texture);
    Digest d;
    d.AddValue(t->Width());
    d.AddValue(t->Height());
    d.AddValue(t->Levels());
    d.AddValue(static_cast<uint32_t>(t->GetFormat()));
    gpu::LockedRect locked;
    if (t->LockRect(0, &locked) == gpu::S_OK && locked.pBits != nullptr) {
      d.Add(locked.pBits, static_cast<size_t>(locked.Pitch) * t->Height());
      t->UnlockRect(0);
    }
    known_[texture] = d.Value();
    return d.Value();
  }

 private:
  std::map<const gpu::Texture*, uint64_t> known_;
};

// Primitive, layout, count, texture contents, the three transforms, material and render-state table of
// every draw, in order.
inline uint64_t OfRecords(const std::vector<gpu::DrawRecord>& records, TextureNames& names) {
  Digest d;
  for (const gpu::DrawRecord& r : records) {
    d.AddValue(static_cast<uint32_t>(r.type));
    d.AddValue(r.fvf);
    d.AddValue(r.primitiveCount);
    d.AddValue(names.Of(r.texture));
    d.Add(r.world.m, sizeof r.world.m);
    d.Add(r.view.m, sizeof r.view.m);
    d.Add(r.projection.m, sizeof r.projection.m);
    const gpu::Material& m = r.material;
    for (const gpu::ColorValue* c : {&m.Diffuse, &m.Ambient, &m.Specular, &m.Emissive}) {
      d.AddValue(c->r);
      d.AddValue(c->g);
      d.AddValue(c->b);
      d.AddValue(c->a);
    }
    d.AddValue(m.Power);
    d.Add(r.renderStates.data(), r.renderStates.size() * sizeof(uint32_t));
  }
  return d.Value();
}

inline uint64_t OfPicture(const std::vector<uint8_t>& rgb) {
  Digest d;
  d.Add(rgb.data(), rgb.size());
  return d.Value();
}

}  // namespace digest
