// The show on the null device for the logic tests of the timeline, the scenes, the car explosion, the rain
// and the flag: an asset store with no data, a camera path, the toolkit and the show. Textures and meshes
// are made on the spot where a test needs a slot filled, and the recorded draws and the device state are
// examined instead of pixels.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "assets/asset_store.h"
#include "assets/camera.h"
#include "platform/gpu/device.h"
#include "platform/math/crt_random.h"
#include "render/toolkit.h"
#include "show/scene_context.h"
#include "show/show.h"
#include "show/timeline.h"
#include "support/draw_records.h"

namespace testshow {

using namespace testrecords;

struct NullShow {
  std::unique_ptr<gpu::Device> device = gpu::CreateNullDevice();
  AssetStore assets{*device, "/nonexistent-brindle-data"};
  CameraPath cameraPath;
  Toolkit toolkit{*device, assets};
  Show show{toolkit, assets, cameraPath};
  ShowState& state = show.State();

  // The toolkit's device objects and the scenes' start-up state, as at start-up, with no draws recorded.
  NullShow() {
    toolkit.CreateDeviceObjects();
    show.CreateSceneState();
    device->TakeDrawRecords();
  }

  // A 4x4 texture in `slot`, so that draws with it can be told apart.
  gpu::Texture* MakeTexture(int slot) {
    std::unique_ptr<gpu::Texture> texture;
    device->CreateTexture(4, 4, 1, 0, gpu::FMT_A8R8G8B8, gpu::POOL_MANAGED, &texture);
    assets.PutTexture(slot, std::move(texture));
    return assets.Texture(slot);
  }

  // A mesh of `subsets` one-triangle subsets in `slot`, without textures.
  void MakeMesh(int slot, uint32_t subsets) { assets.PutMesh(slot, OneTriangleMesh(*device, subsets)); }

  // One frame of a scene at local time t, outside the timeline.
  void Frame(SceneFunction draw, int32_t start, int32_t t) {
    SceneContext ctx{toolkit, assets, cameraPath, state, start + t};
    draw(ctx, start);
  }
  // One frame of scene n (1..10) at local time t, with its window start.
  void SceneFrame(int scene, int32_t t) {
    const timeline::SceneWindow& row = timeline::Row(scene);
    Frame(row.draw, row.start, t);
  }

  // One frame of the whole show at a show time; true when the show asks to end.
  bool ShowFrame(int32_t ms) { return show.RenderShow(ms); }

  std::vector<gpu::DrawRecord> Draws() { return device->TakeDrawRecords(); }

  // Vertex `index` of the toolkit's triangle batch (read while it is not locked for appending).
  QuadVertex BatchVertex(int index) { return ReadQuadVertex(toolkit.Batch().Buffer(), index); }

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
};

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
