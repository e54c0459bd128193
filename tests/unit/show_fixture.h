// The show on the null device for the logic tests of the camera, the timeline, the scenes, the car
// explosion, the rain and the flag: textures and meshes are made on the spot where a test needs a slot
// to be filled, and the recorded draws and the device state are examined instead of pixels.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "app/demo_app.h"
#include "platform/gpu/device.h"
#include "platform/math/crt_random.h"

namespace testshow {

// The null device draws nothing for a call of zero primitives, so an empty batch leaves no record; its
// trace is the stage-0 texture it binds.
struct NullShow {
  VirtualClock clock;
  std::unique_ptr<gpu::Device> device = gpu::CreateNullDevice();
  DemoApp app{*device, clock, ShowEnvironment{}};

  // The shared buffers, font, random points and tuning, as at start-up, with no draws recorded yet.
  NullShow() {
    app.CreateDeviceObjects();
    device->TakeDrawRecords();
  }

  // Replaces the batch buffer by one of `bytes` bytes (layout 0x142).
  void MakeBatchBuffer(uint32_t bytes) {
    device->CreateVertexBuffer(bytes, 0, gpu::FVF_XYZ | gpu::FVF_DIFFUSE | gpu::FVF_TEX1, gpu::POOL_DEFAULT,
                               &app.batchVertexBuffer);
  }

  // A 4x4 texture in `slot`, so that draws with it can be told apart.
  gpu::Texture* MakeTexture(int slot) {
    std::unique_ptr<gpu::Texture> texture;
    device->CreateTexture(4, 4, 1, 0, gpu::FMT_A8R8G8B8, gpu::POOL_MANAGED, &texture);
    app.assets.PutTexture(slot, std::move(texture));
    return app.assets.Texture(slot);
  }

  // A mesh of `subsets` one-triangle subsets in `slot`, without textures.
  void MakeMesh(int slot, uint32_t subsets) {
    gpu::MeshGeometry g;
    const uint32_t stride = gpu::FvfStride(g.fvf);
    g.vertexCount = 3 * subsets;
    g.vertices.assign(static_cast<size_t>(stride) * g.vertexCount, 0);
    for (uint32_t v = 0; v < g.vertexCount; ++v) {
      const float pos[3] = {static_cast<float>(v % 3), static_cast<float>((v + 1) % 3), 1.0f};
      std::memcpy(&g.vertices[static_cast<size_t>(v) * stride], pos, sizeof pos);
      g.indices.push_back(v);
    }
    for (uint32_t s = 0; s < subsets; ++s) g.subsets.push_back({3 * s, 3});
    MeshSlot m;
    device->CreateMesh(g, &m.mesh);
    m.subsetTextures.resize(subsets);
    m.subsetCount = subsets;
    app.assets.PutMesh(slot, std::move(m));
  }

  // One frame of a scene at local time t, outside the timeline.
  void Frame(void (DemoApp::*draw)(int32_t), int32_t start, int32_t t) {
    app.showTimeMs = start + t;
    (app.*draw)(start);
  }

  // One frame of the whole show at a show time.
  void ShowFrame(int32_t ms) {
    clock.Set(ms);
    app.RenderShow();
  }

  std::vector<gpu::DrawRecord> Draws() { return device->TakeDrawRecords(); }

  uint32_t State(uint32_t state) const {
    uint32_t v = 0;
    device->GetRenderState(state, &v);
    return v;
  }
  m3d::Mat4 Transform(uint32_t type) const {
    m3d::Mat4 m;
    device->GetTransform(type, &m);
    return m;
  }

  // The batch buffer's vertex `index` (read while the buffer is not locked for appending).
  QuadVertex BatchVertex(int index) {
    uint8_t* data = nullptr;
    QuadVertex v{};
    if (app.batchVertexBuffer->Lock(0, 0, &data, 0) == gpu::S_OK && data != nullptr) {
      std::memcpy(&v, data + static_cast<size_t>(index) * sizeof(QuadVertex), sizeof v);
    }
    app.batchVertexBuffer->Unlock();
    return v;
  }
};

inline uint32_t StateOf(const gpu::DrawRecord& d, uint32_t state) {
  return state < d.renderStates.size() ? d.renderStates[state] : 0xDEADBEEFu;
}

// Where a draw's world transform puts the object's origin.
inline m3d::Vec3 Origin(const gpu::DrawRecord& d) { return {d.world.m[3][0], d.world.m[3][1], d.world.m[3][2]}; }

// The length of the world transform's first row: the quad's horizontal scale (times 500 units).
inline float ScaleX(const gpu::DrawRecord& d) {
  const float* r = d.world.m[0];
  return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
}
inline float ScaleY(const gpu::DrawRecord& d) {
  const float* r = d.world.m[1];
  return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
}

inline bool IsQuad(const gpu::DrawRecord& d) { return d.fvf == 0x142 && d.type == gpu::PT_TRIANGLELIST; }
inline bool IsScreenRect(const gpu::DrawRecord& d) { return d.fvf == 0x44; }

// A draw of one subset of a mesh made by MakeMesh: one triangle (the quads and the screen rectangles
// have two).
inline bool IsTestMeshDraw(const gpu::DrawRecord& d) {
  return d.type == gpu::PT_TRIANGLELIST && d.primitiveCount == 1;
}

inline int CountWithTexture(const std::vector<gpu::DrawRecord>& draws, const gpu::Texture* texture) {
  int n = 0;
  for (const auto& d : draws) n += d.texture == texture ? 1 : 0;
  return n;
}

inline int CountWithFvf(const std::vector<gpu::DrawRecord>& draws, uint32_t fvf) {
  int n = 0;
  for (const auto& d : draws) n += d.fvf == fvf ? 1 : 0;
  return n;
}

inline int CountTestMeshDraws(const std::vector<gpu::DrawRecord>& draws) {
  int n = 0;
  for (const auto& d : draws) n += IsTestMeshDraw(d) ? 1 : 0;
  return n;
}

// How many values the shared generator gave out since `before` was copied from it (searches at most
// `limit` values ahead; -1 when it is further).
inline int DrawsSince(m3d::CrtRandom before, int limit = 4096) {
  const uint32_t now = m3d::SharedRandom().State();
  for (int n = 0; n <= limit; ++n) {
    if (before.State() == now) return n;
    before.Next();
  }
  return -1;
}

}  // namespace testshow
