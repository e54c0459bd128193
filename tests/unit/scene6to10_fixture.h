// A show on the null device for the logic tests of the rain, the flag and Scenes 6 to 10: textures and
// meshes are made on the spot where a test needs a slot to be filled, and the recorded draws are
// examined instead of pixels.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "app/demo_app.h"
#include "platform/gpu/device.h"
#include "platform/math/crt_random.h"

namespace testshow {

inline ShowEnvironment QuietEnvironment() {
  ShowEnvironment env;
  env.playAudio = false;
  return env;
}

// The null device draws nothing for a call of zero primitives, so an empty batch leaves no record; its
// trace is the stage-0 texture it binds.
struct NullShow {
  std::unique_ptr<gpu::Device> device = gpu::CreateNullDevice();
  DemoApp app{*device, QuietEnvironment()};

  // The shared buffers, font, random points and tuning, as at start-up.
  NullShow() { app.CreateDeviceObjects(); }

  // Replaces the batch buffer by one of `bytes` bytes (layout 0x142).
  void MakeBatchBuffer(uint32_t bytes) {
    device->CreateVertexBuffer(bytes, 0, gpu::FVF_XYZ | gpu::FVF_DIFFUSE | gpu::FVF_TEX1, gpu::POOL_DEFAULT,
                               &app.batchVertexBuffer);
  }

  gpu::Texture* MakeTexture(int slot) {
    device->CreateTexture(4, 4, 1, 0, gpu::FMT_A8R8G8B8, gpu::POOL_MANAGED, &app.textureTable[slot]);
    return app.textureTable[slot].get();
  }

  // A mesh of `subsets` one-triangle subsets in slot `slot`, without textures.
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
    MeshSlot& m = app.meshTable[slot];
    device->CreateMesh(g, &m.mesh);
    m.subsetTextures.clear();
    m.subsetTextures.resize(subsets);
    m.subsetCount = subsets;
  }

  // One frame of a scene at local time t, outside the timeline.
  void Frame(void (DemoApp::*draw)(int32_t), int32_t start, int32_t t) {
    app.showTimeMs = start + t;
    (app.*draw)(start);
  }

  std::vector<gpu::DrawRecord> Draws() { return device->TakeDrawRecords(); }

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

// A draw of one subset of a mesh made by MakeMesh: one triangle (the quads and the screen rectangles
// have two).
inline bool IsTestMeshDraw(const gpu::DrawRecord& d) {
  return d.type == gpu::PT_TRIANGLELIST && d.primitiveCount == 1;
}

inline int CountTestMeshDraws(const std::vector<gpu::DrawRecord>& draws) {
  int n = 0;
  for (const auto& d : draws) n += IsTestMeshDraw(d) ? 1 : 0;
  return n;
}

inline uint32_t StateOf(const gpu::DrawRecord& d, uint32_t state) {
  return state < d.renderStates.size() ? d.renderStates[state] : 0xDEADBEEFu;
}

// The number of values the shared generator gave out since `before` was copied from it (searches a
// little way ahead).
inline int DrawsSince(m3d::CrtRandom before, int limit = 64) {
  const uint32_t now = m3d::SharedRandom().State();
  for (int n = 0; n <= limit; ++n) {
    if (before.State() == now) return n;
    before.Next();
  }
  return -1;
}

}  // namespace testshow
