/*
 * Keeps a fixed-function device's state on the CPU and passes draws and clears to a Backend. Most
 * setters check their arguments, then either write into the state block being recorded or change
 * the live state and mark the groups that differ. Draw hands the backend the live state with the
 * marked groups and then clears the marks. Resources hold a shared link to the device and tell it
 * when they go away, so that live state, finished blocks and a block being recorded drop their
 * pointers. Alongside this the device tracks which pixels frames have touched and whether the
 * picture is up to date, which decides when a checkpoint may include the picture.
 */
#include "platform/gpu/device_core.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace gpu {
namespace {

// 268,435,456 bytes, which still fits in 32 bits. It bounds vertex buffers and mesh vertices, and
// a quarter of it bounds the number of mesh indices.
constexpr uint32_t kMaxVertexBufferBytes = 256u * 1024u * 1024u;

// Compares bits, not numbers: 0.0 and -0.0 count as different, which costs at most a needless
// upload, while a NaN matches the same NaN.
bool SameMatrix(const m3d::Mat4& a, const m3d::Mat4& b) { return std::memcmp(a.m, b.m, sizeof a.m) == 0; }

bool SameLight(const Light& a, const Light& b) { return std::memcmp(&a, &b, sizeof(Light)) == 0; }

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

// The on-screen winding and its cull state share nothing with the program, so a cull change need not
// pick a new program; everything else a draw depends on is in the groups below.
uint32_t TransformGroups(int slot) {
  if (slot == kTransformSlotWorld) return kDirtyWorld;
  if (slot == kTransformSlotView) return kDirtyView | kDirtyLights;  // lights are kept in eye space
  if (slot == kTransformSlotProjection) return kDirtyProjection;
  if (slot == kTransformSlotTexture0) return kDirtyTexMatrix;
  // The remaining slots are stored and can be read back, but a change to them marks nothing.
  return 0;
}

// The whole frame as a viewport.
Viewport FullViewport(const FrameDesc& frame) { return Viewport{0, 0, frame.width, frame.height, 0.0f, 1.0f}; }

}  // namespace

// The initial state knows no frame size, so its viewport is replaced by the whole frame here. The
// link is shared because a resource may outlive the device; the destructor then clears its core
// pointer.
DeviceCore::DeviceCore(std::unique_ptr<Backend> backend, const FrameDesc& frame)
    : frame_(frame), state_(DeviceState::Initial()), backend_(std::move(backend)),
      link_(std::make_shared<DeviceLink>()) {
  state_.viewport = FullViewport(frame_);
  link_->core = this;
  backend_->CountInto(&stats_);
}

DeviceCore::~DeviceCore() {
  // Objects still alive from here on must not reach back; the backend's own objects go with it.
  link_->core = nullptr;
}

// Each distinct text is reported once. The text includes the value, so one state set to two
// unsupported values gives two entries. The set finds repeats, while the vector keeps the order in
// which they were first seen.
void DeviceCore::Report(const std::string& what) {
  if (!reported_.insert(what).second) return;
  unsupported_.push_back(what);
  std::fprintf(stderr, "gpu: %s is stored but not reproduced\n", what.c_str());
}

// ---- render and stage states ----

HRESULT DeviceCore::SetRenderState(uint32_t state, uint32_t value) {
  if (state >= RS_COUNT) return E_FAIL;
  // An unsupported value is only reported; it is still stored below, so the getter and state
  // blocks return what was set.
  if (!RenderStateReproduced(state, value)) Report("render state " + RenderStateName(state) + " = " + Hex(value));
  if (Recording()) {
    recording_->values.renderStates[state] = value;
    recording_->Add({Kind::RenderState, state});
    return S_OK;
  }
  // Setting the value already held marks nothing, so redundant calls add no work to the next draw.
  if (state_.renderStates[state] != value) {
    state_.renderStates[state] = value;
    dirty_ |= RenderStateGroups(state);
  }
  return S_OK;
}

// Reads the live state even during recording, so a value just recorded does not show up here.
HRESULT DeviceCore::GetRenderState(uint32_t state, uint32_t* value) const {
  if (state >= RS_COUNT || value == nullptr) return E_FAIL;
  *value = state_.renderStates[state];
  return S_OK;
}

HRESULT DeviceCore::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
  if (stage >= kMaxStages || type >= TSS_COUNT) return E_FAIL;
  // This runs before the recording branch, so an unsupported value is reported when it is
  // recorded, not only when the block is applied.
  if (!StageStateReproduced(stage, type, value)) {
    Report("stage " + std::to_string(stage) + " state " + StageStateName(type) + " = " + Hex(value));
  }
  if (Recording()) {
    recording_->values.stageStates[stage][type] = value;
    recording_->Add({Kind::StageState, stage, type});
    return S_OK;
  }
  if (state_.stageStates[stage][type] != value) {
    state_.stageStates[stage][type] = value;
    dirty_ |= StageStateGroups(stage, type);
  }
  return S_OK;
}

HRESULT DeviceCore::GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) const {
  if (stage >= kMaxStages || type >= TSS_COUNT || value == nullptr) return E_FAIL;
  *value = state_.stageStates[stage][type];
  return S_OK;
}

// ---- transforms, material, lights, viewport ----

HRESULT DeviceCore::SetTransform(uint32_t type, const m3d::Mat4& m) {
  // Transform types are sparse names for array slots; a negative slot means the type is unknown.
  // The block entry keeps the slot, and ApplyEntry turns it back into a type.
  const int slot = TransformSlot(type);
  if (slot < 0) return E_FAIL;
  if (Recording()) {
    recording_->values.transforms[slot] = m;
    recording_->Add({Kind::Transform, static_cast<uint32_t>(slot)});
    return S_OK;
  }
  if (!SameMatrix(state_.transforms[slot], m)) {
    // Whether the projection is affine picks what pixel fog reads, so it is part of the program key.
    if (slot == kTransformSlotProjection && AffineProjection(state_.transforms[slot]) != AffineProjection(m)) {
      dirty_ |= kDirtyShaderKey;
    }
    // Stored only after the AffineProjection comparison above, which needs the old matrix.
    state_.transforms[slot] = m;
    dirty_ |= TransformGroups(slot);
  }
  return S_OK;
}

HRESULT DeviceCore::GetTransform(uint32_t type, m3d::Mat4* m) const {
  const int slot = TransformSlot(type);
  if (slot < 0 || m == nullptr) return E_FAIL;
  *m = state_.transforms[slot];
  return S_OK;
}

HRESULT DeviceCore::SetMaterial(const Material& m) {
  if (Recording()) {
    recording_->values.material = m;
    recording_->Add({Kind::Material});
    return S_OK;
  }
  if (std::memcmp(&state_.material, &m, sizeof m) != 0) {
    state_.material = m;
    dirty_ |= kDirtyMaterial;
  }
  return S_OK;
}

HRESULT DeviceCore::GetMaterial(Material* m) const {
  if (m == nullptr) return E_FAIL;
  *m = state_.material;
  return S_OK;
}

HRESULT DeviceCore::SetLight(uint32_t index, const Light& l) {
  // The type is checked even while recording, so a light with an unknown type never gets into a
  // block through this call.
  if (index >= kMaxLights || l.Type < LIGHT_POINT || l.Type > LIGHT_DIRECTIONAL) return E_FAIL;
  if (Recording()) {
    recording_->values.lights[index] = l;
    recording_->Add({Kind::Light, index});
    return S_OK;
  }
  if (!SameLight(state_.lights[index], l)) {
    state_.lights[index] = l;
    dirty_ |= kDirtyLights;
  }
  return S_OK;
}

HRESULT DeviceCore::GetLight(uint32_t index, Light* l) const {
  if (index >= kMaxLights || l == nullptr) return E_FAIL;
  *l = state_.lights[index];
  return S_OK;
}

HRESULT DeviceCore::LightEnable(uint32_t index, bool on) {
  if (index >= kMaxLights) return E_FAIL;
  if (Recording()) {
    recording_->values.lightEnabled[index] = on;
    recording_->Add({Kind::LightEnable, index});
    return S_OK;
  }
  if (state_.lightEnabled[index] != on) {
    state_.lightEnabled[index] = on;
    // Switching a light on or off also marks the shader key, whereas changing the values of a
    // light in SetLight marks only the lights.
    dirty_ |= kDirtyLights | kDirtyShaderKey;
  }
  return S_OK;
}

HRESULT DeviceCore::GetLightEnable(uint32_t index, bool* on) const {
  if (index >= kMaxLights || on == nullptr) return E_FAIL;
  *on = state_.lightEnabled[index];
  return S_OK;
}

HRESULT DeviceCore::SetViewport(const Viewport& vp) {
  // The sums are made in 64 bits because they could wrap in 32: X = 0xFFFFFFFF with Width = 2
  // would give 1 and pass. In a frame 640 wide, X = 600 with Width = 100 gives 700 and is refused.
  // Draw and Clear rely on the live viewport lying inside the frame.
  if (uint64_t{vp.X} + vp.Width > frame_.width || uint64_t{vp.Y} + vp.Height > frame_.height) return ERR_INVALIDCALL;
  if (Recording()) {
    recording_->values.viewport = vp;
    recording_->Add({Kind::Viewport});
    return S_OK;
  }
  if (std::memcmp(&state_.viewport, &vp, sizeof vp) != 0) {
    state_.viewport = vp;
    dirty_ |= kDirtyViewport;
  }
  return S_OK;
}

HRESULT DeviceCore::GetViewport(Viewport* vp) const {
  if (vp == nullptr) return E_FAIL;
  *vp = state_.viewport;
  return S_OK;
}

HRESULT DeviceCore::SetTexture(uint32_t stage, Texture* tex) {
  if (stage >= kMaxStages) return E_FAIL;
  // Rebinding the same texture skips the cast below. Comparing addresses is enough because
  // ForgetTexture clears the slot when a texture goes away, so a new texture at an old address
  // cannot match by accident.
  if (!Recording() && state_.textures[stage] == tex) return S_OK;
  if (tex != nullptr) {  // only textures of this device
    // The cast rejects objects that are not built on TextureBase, and the link comparison rejects
    // those of another device. A null texture skips both checks and unbinds the stage.
    auto* base = dynamic_cast<TextureBase*>(tex);
    if (base == nullptr || base->Link() != link_.get()) return E_FAIL;
  }
  if (Recording()) {
    recording_->values.textures[stage] = tex;
    recording_->Add({Kind::Texture, stage});
    return S_OK;
  }
  Texture*& slot = state_.textures[stage];
  if (slot != tex) {
    // Only stage 0 marks anything. Going from texture A to texture B marks just the texture group;
    // going from null to A, or back, also marks the shader key, because whether a texture is bound
    // is part of the program choice.
    if (stage == 0) dirty_ |= kDirtyTexture | ((slot == nullptr) != (tex == nullptr) ? uint32_t{kDirtyShaderKey} : 0u);
    slot = tex;
  }
  return S_OK;
}

Texture* DeviceCore::GetTexture(uint32_t stage) const { return stage < kMaxStages ? state_.textures[stage] : nullptr; }

// ---- resources ----

HRESULT DeviceCore::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                                  uint32_t pool, std::unique_ptr<Texture>* out) {
  if (out == nullptr) return E_FAIL;
  // Emptied before the checks, so the caller holds null after any failure past this point.
  // Whatever it held before is destroyed even if the call then fails.
  out->reset();
  const uint32_t maxSide = backend_->MaxTextureSize();
  if (width == 0 || height == 0 || width > maxSide || height > maxSide || BytesPerTexel(format) == 0) return E_FAIL;
  const uint32_t full = FullMipCount(width, height);
  // Zero asks for the full chain and larger requests are cut to it. If the full chain has 9
  // levels, 0 gives 9, 20 gives 9 and 3 stays 3.
  levels = levels == 0 ? full : std::min(levels, full);
  *out = backend_->NewTexture(link_, width, height, levels, format);
  return *out ? S_OK : E_FAIL;
}

HRESULT DeviceCore::CreateTextureFromPixels(const std::vector<const uint8_t*>& levels, uint32_t width,
                                            uint32_t height, bool hasAlpha, std::unique_ptr<Texture>* out) {
  if (out == nullptr) return E_FAIL;
  out->reset();
  const uint32_t maxSide = backend_->MaxTextureSize();
  if (width == 0 || height == 0 || width > maxSide || height > maxSide) return E_FAIL;
  // Unlike CreateTexture, too many levels are refused here instead of cut, and an empty list is an
  // error because there are no pixels to take.
  if (levels.empty() || levels.size() > FullMipCount(width, height)) return E_FAIL;
  for (const uint8_t* level : levels) {
    if (level == nullptr) return E_FAIL;
  }
  *out = backend_->NewTextureFromPixels(link_, levels, width, height, hasAlpha);
  return *out ? S_OK : E_FAIL;
}

HRESULT DeviceCore::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                                       std::unique_ptr<VertexBuffer>* out) {
  if (out == nullptr) return E_FAIL;
  out->reset();
  if (length == 0 || length > kMaxVertexBufferBytes) return E_FAIL;
  *out = backend_->NewVertexBuffer(link_, length, fvf);
  return *out ? S_OK : E_FAIL;
}

// Everything a mesh draw relies on is checked here once, since DrawMeshSubset does not check index
// ranges again.
HRESULT DeviceCore::CreateMesh(const MeshGeometry& g, std::unique_ptr<Mesh>* out) {
  if (out == nullptr) return E_FAIL;
  out->reset();
  const FvfLayout layout = DecodeFvf(g.fvf);
  // Mesh vertices must have a position that still goes through the transforms; pre-transformed
  // formats are refused.
  if (!layout.valid || !layout.hasPosition || layout.pretransformed) return E_FAIL;
  // The product is 64-bit, so a huge vertex count cannot wrap to a small size and pass. Surplus
  // vertex bytes are allowed.
  if (g.vertexCount == 0 || uint64_t{g.vertexCount} * layout.stride > g.vertices.size()) return E_FAIL;
  if (g.vertices.size() > kMaxVertexBufferBytes || g.indices.size() > kMaxVertexBufferBytes / 4) return E_FAIL;
  // Any index at or past vertexCount would read beyond the vertices, so one bad index refuses the
  // whole mesh.
  for (uint32_t index : g.indices) {
    if (index >= g.vertexCount) return E_FAIL;
  }
  for (const MeshGeometry::Range& r : g.subsets) {
    // With 12 indices, a range starting at 6 with 6 indices ends at 12 and passes; one starting at
    // 7 ends at 13 and fails.
    if (uint64_t{r.firstIndex} + r.indexCount > g.indices.size()) return E_FAIL;
  }
  *out = backend_->NewMesh(link_, g);
  return *out ? S_OK : E_FAIL;
}

// The device keeps no pointer to a mesh, so there is nothing to unbind; only the backend is told.
void DeviceCore::ForgetMesh(const Mesh* mesh) { backend_->ResourceGone(); }

// Clears the texture from every place the device holds it. A pointer left in a block would be
// handed to SetTexture when the block is applied, and its dynamic_cast would then read a destroyed
// object.
void DeviceCore::ForgetTexture(const Texture* texture) {
  backend_->ResourceGone();
  for (Texture*& t : state_.textures) {
    if (t == texture) {
      t = nullptr;
      dirty_ |= kDirtyTexture | kDirtyShaderKey;
    }
  }
  auto forget = [texture](StateBlock& b) {
    for (Texture*& t : b.values.textures) {
      if (t == texture) t = nullptr;
    }
  };
  for (auto& b : blocks_) forget(*b);
  if (recording_) forget(*recording_);
}

// Removes the buffer from the live list, so checkpoints no longer visit it, and unbinds it
// everywhere. No group is marked because the buffer travels in each DrawCall; until another is
// bound, DrawPrimitive fails.
void DeviceCore::ForgetVertexBuffer(const VertexBuffer* vb) {
  backend_->ResourceGone();
  buffers_.erase(std::remove_if(buffers_.begin(), buffers_.end(), [vb](const BufferEntry& b) { return b.buffer == vb; }),
                 buffers_.end());
  if (state_.streamSource == vb) state_.streamSource = nullptr;
  auto forget = [vb](StateBlock& b) {
    if (b.values.streamSource == vb) b.values.streamSource = nullptr;
  };
  for (auto& b : blocks_) forget(*b);
  if (recording_) forget(*recording_);
}

// ---- drawing ----

HRESULT DeviceCore::SetStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t stride) {
  if (stream != 0) return E_FAIL;  // one stream
  // The early return also spares the cast below. It needs both pointer and stride to match, as the
  // stride can change on its own.
  if (!Recording() && state_.streamSource == vb && state_.streamStride == stride) return S_OK;
  if (vb != nullptr) {  // only buffers of this device
    auto* base = dynamic_cast<VertexBufferBase*>(vb);
    if (base == nullptr || base->Link() != link_.get()) return E_FAIL;
  }
  if (Recording()) {
    recording_->values.streamSource = vb;
    recording_->values.streamStride = stride;
    recording_->Add({Kind::StreamSource});
    return S_OK;
  }
  // No dirty group is marked here: DrawPrimitive copies the buffer and stride into every DrawCall.
  state_.streamSource = vb;
  state_.streamStride = stride;
  return S_OK;
}

HRESULT DeviceCore::SetVertexShader(uint32_t fvf) {
  if (!Recording() && state_.vertexShader == fvf) return S_OK;
  const FvfLayout layout = DecodeFvf(fvf);
  // A format that cannot be drawn is still stored; DrawPrimitive is where it fails, by decoding it
  // again.
  if (!layout.valid || !layout.hasPosition) Report("vertex format " + Hex(fvf));
  if (Recording()) {
    recording_->values.vertexShader = fvf;
    recording_->Add({Kind::VertexShader});
    return S_OK;
  }
  if (state_.vertexShader != fvf) {
    state_.vertexShader = fvf;
    dirty_ |= kDirtyShaderKey;
  }
  return S_OK;
}

// Zero means no pixel shader. Any other handle is reported, and the value is kept without marking
// a group.
HRESULT DeviceCore::SetPixelShader(uint32_t handle) {
  if (handle != 0) Report("pixel shader " + Hex(handle));
  if (Recording()) {
    recording_->values.pixelShader = handle;
    recording_->Add({Kind::PixelShader});
    return S_OK;
  }
  state_.pixelShader = handle;
  return S_OK;
}

// The common end of DrawPrimitive and DrawMeshSubset, which have already checked the call.
void DeviceCore::Draw(const DrawCall& call) {
  if (call.layout.pretransformed && state_.rs(RS_FOGENABLE) != BOOL_FALSE &&
      state_.rs(RS_FOGTABLEMODE) == FOG_NONE && state_.rs(RS_FOGVERTEXMODE) != FOG_NONE) {
    Report("vertex fog on pre-transformed vertices (drawn unfogged)");
  }
  const Viewport& vp = state_.viewport;  // bounds every pixel the draw writes
  // Touched even when not rasterizing, so that Clear judges coverage the same way whether or not
  // pixels are being produced.
  Touch({vp.X, vp.Y, vp.Width, vp.Height});
  if (!rasterizing_) {
    // The skipped draw is now missing from the picture, which stays out of date until a covering
    // clear, a restored picture, written storage or a Reset.
    pictureCurrent_ = false;
    return;  // the groups stay dirty for the next draw that is carried out
  }
  ++stats_.drawCalls;
  stats_.primitives += call.primitiveCount;
  backend_->Draw(call, state_, dirty_);
  // Cleared only after the backend has received the groups; clearing earlier would lose the
  // changes.
  dirty_ = 0;
}

// Grows the bounding rectangle. With 0,0 to 100,100 touched, a 100 by 100 rectangle at 50,50 gives
// 0,0 to 150,150. Empty rectangles are dropped first, as they would stretch the bounds without
// covering a pixel.
void DeviceCore::Touch(const PixelRect& r) {
  if (r.width == 0 || r.height == 0) return;
  const uint32_t x2 = r.x + r.width, y2 = r.y + r.height;
  // Equal x values mean nothing is touched yet. Merging with that empty extent would wrongly pull
  // the corner 0,0 into the bounds.
  if (touched_.x1 == touched_.x2) {
    touched_ = {r.x, r.y, x2, y2};
    return;
  }
  touched_ = {std::min(touched_.x1, r.x), std::min(touched_.y1, r.y), std::max(touched_.x2, x2),
              std::max(touched_.y2, y2)};
}

HRESULT DeviceCore::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) {
  if (type < PT_POINTLIST || type > PT_TRIANGLEFAN) return E_FAIL;
  if (primitiveCount == 0) return S_OK;
  const uint64_t vertexCount = VertexCountFor(type, primitiveCount);
  const FvfLayout layout = DecodeFvf(state_.vertexShader);
  if (!layout.valid || !layout.hasPosition) return E_FAIL;
  // The static cast is valid because SetStreamSource lets through only null or a VertexBufferBase.
  auto* vb = static_cast<VertexBufferBase*>(state_.streamSource);
  if (vb == nullptr || state_.streamStride < layout.stride) return E_FAIL;
  // The last vertex needs only its own layout bytes, not a full stride. Starting at vertex 4 with
  // 6 vertices, a stride of 32 and a layout of 24 bytes, the end is 9 * 32 + 24 = 312, so a
  // 312-byte buffer is enough.
  const uint64_t end = (uint64_t{startVertex} + vertexCount - 1) * state_.streamStride + layout.stride;
  if (end > vb->Size()) return E_FAIL;
  DrawCall call;
  call.type = type;
  call.primitiveCount = primitiveCount;
  call.vertexCount = static_cast<uint32_t>(vertexCount);
  call.fvf = state_.vertexShader;
  call.layout = layout;
  call.vertexBuffer = vb;
  call.stride = state_.streamStride;
  call.startVertex = startVertex;
  Draw(call);
  return S_OK;
}

// Uses the mesh's own vertices and format and leaves the bound stream source and vertex format
// alone. A subset number past the end draws nothing and still succeeds.
HRESULT DeviceCore::DrawMeshSubset(MeshBase& mesh, uint32_t subset) {
  if (subset >= mesh.SubsetCount()) return S_OK;
  const MeshGeometry::Range& r = mesh.Subset(subset);
  // Indices that do not fill a triangle are dropped: 7 indices give 2 triangles and a vertexCount
  // of 6.
  const uint32_t triangles = r.indexCount / 3;
  if (triangles == 0) return S_OK;
  DrawCall call;
  call.type = PT_TRIANGLELIST;
  call.primitiveCount = triangles;
  call.vertexCount = triangles * 3;
  call.fvf = mesh.VertexFormat();
  call.layout = DecodeFvf(call.fvf);
  call.mesh = &mesh;
  call.firstIndex = r.firstIndex;
  Draw(call);
  return S_OK;
}

HRESULT DeviceCore::Clear(uint32_t count, const void* rects, uint32_t flags, uint32_t color, float z,
                          uint32_t stencil) {
  if (flags & CLEAR_STENCIL) Report("Clear of the stencil buffer");
  const Viewport& vp = state_.viewport;
  const int64_t left = vp.X, top = vp.Y, right = left + vp.Width, bottom = top + vp.Height;
  std::vector<PixelRect> area;
  // Clips a rectangle to the viewport and keeps it only if something remains. With a viewport at
  // 100,50 of size 200 by 100, the rectangle 0,0 to 150,100 becomes 100,50 with size 50 by 50.
  auto add = [&](int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    x1 = std::max(x1, left), y1 = std::max(y1, top), x2 = std::min(x2, right), y2 = std::min(y2, bottom);
    if (x1 < x2 && y1 < y2) {
      area.push_back({static_cast<uint32_t>(x1), static_cast<uint32_t>(y1), static_cast<uint32_t>(x2 - x1),
                      static_cast<uint32_t>(y2 - y1)});
    }
  };
  if (rects == nullptr) {
    add(left, top, right, bottom);  // the count does not matter without rectangles
  } else {
    const auto* r = static_cast<const Rect*>(rects);
    for (uint32_t i = 0; i < count; ++i) add(r[i].x1, r[i].y1, r[i].x2, r[i].y2);  // inverted ones are empty
  }
  if (area.empty()) return S_OK;
  // Touched before the coverage test, so the test also counts the areas of this very clear: with
  // several rectangles, one of them alone must contain all the others.
  for (const PixelRect& r : area) Touch(r);
  // A clear of colour and depth over everything touched leaves a picture that depends on nothing before.
  const bool fresh = (flags & (CLEAR_TARGET | CLEAR_ZBUFFER)) == (CLEAR_TARGET | CLEAR_ZBUFFER) &&
                     std::any_of(area.begin(), area.end(), [&](const PixelRect& r) {
                       return r.x <= touched_.x1 && r.y <= touched_.y1 && r.x + r.width >= touched_.x2 &&
                              r.y + r.height >= touched_.y2;
                     });
  // Recorded even when not rasterizing, because it describes the calls made and not the pixels
  // produced.
  if (fresh) freshThisFrame_ = true;
  if (!rasterizing_) {
    pictureCurrent_ = false;
    return S_OK;
  }
  backend_->Clear(area, flags, color, std::clamp(z, 0.0f, 1.0f));
  // Whatever draws were skipped earlier lie under this clear, so the picture matches the calls
  // again.
  if (fresh) pictureCurrent_ = true;
  return S_OK;
}

HRESULT DeviceCore::Present() {
  // The flag moves on before the next frame starts: LastFrameFresh reports the frame just
  // presented, while the new one begins as not fresh.
  lastFrameFresh_ = freshThisFrame_;
  freshThisFrame_ = false;
  if (rasterizing_) backend_->Present();
  return S_OK;
}

void DeviceCore::SetPixelScale(float scale) {
  if (!(scale >= 1.0f)) scale = 1.0f;  // NaN included
  backend_->SetPixelScale(scale);
}

// Draws already handed over are finished before the switch. The picture flag is left alone here;
// it falls only when a draw or clear is actually skipped.
void DeviceCore::SetRasterizing(bool on) {
  if (on == rasterizing_) return;
  backend_->FinishPendingDraws();
  rasterizing_ = on;
}

// ---- checkpoints ----

class DeviceCore::Checkpoint final : public DeviceCheckpoint {
 public:
  bool HasPicture() const override { return picture != nullptr; }
  size_t Bytes() const override { return bytes; }

  // Serves only as an identity to compare, so a checkpoint is used solely with the device that
  // made it.
  const DeviceCore* owner = nullptr;
  FrameDesc frame;
  DeviceState state;
  std::vector<StateBlock> blocks;
  // Buffers are matched by serial and not by address, because a new buffer can take the address of
  // a destroyed one.
  struct Buffer {
    uint64_t serial = 0;
    mem::PagedCopy contents;
  };
  std::vector<Buffer> buffers;
  std::unique_ptr<FramePicture> picture;
  Extent touched;
  bool freshThisFrame = false, lastFrameFresh = false;
  size_t bytes = 0;
};

// Returns nothing when draws were skipped, as the stored pixels would not be what the calls drew.
std::vector<uint8_t> DeviceCore::ReadPictureStorage() {
  if (!pictureCurrent_) return {};
  backend_->FinishPendingDraws();
  return backend_->ReadStorage();
}

bool DeviceCore::WritePictureStorage(const std::vector<uint8_t>& bytes) {
  backend_->FinishPendingDraws();
  if (!backend_->WriteStorage(bytes)) return false;
  // Set only after a successful write; a refused one leaves the flag as it was.
  pictureCurrent_ = true;
  return true;
}

void DeviceCore::RememberVertexBuffer(VertexBufferBase* vb) { buffers_.push_back({vb, nextBufferSerial_++}); }

std::unique_ptr<DeviceCheckpoint> DeviceCore::SaveCheckpoint(bool withPicture, const DeviceCheckpoint* previous) {
  // A half-recorded block is not part of a checkpoint, so saving is refused during recording. A
  // picture can be asked for only while it is current.
  if (Recording() || (withPicture && !pictureCurrent_)) return nullptr;
  for (const BufferEntry& b : buffers_) {
    // A locked buffer may be in the middle of being written, so its contents are not a settled
    // state to save.
    if (b.buffer->Locked()) return nullptr;
  }
  const auto* before = static_cast<const Checkpoint*>(previous);
  // A previous checkpoint from another device is ignored, not refused: its serials count different
  // buffers.
  if (before != nullptr && before->owner != this) before = nullptr;
  auto cp = std::make_unique<Checkpoint>();
  cp->owner = this;
  cp->frame = frame_;
  cp->state = state_;
  for (const auto& block : blocks_) cp->blocks.push_back(*block);
  for (const BufferEntry& b : buffers_) {
    const mem::PagedCopy* earlier = nullptr;
    if (before != nullptr) {
      for (const Checkpoint::Buffer& e : before->buffers) {
        if (e.serial == b.serial) earlier = &e.contents;
      }
    }
    // The earlier copy of the same buffer, or null if there is none, is passed along as a base,
    // and only the bytes the new copy owns itself are added to the size.
    cp->buffers.push_back({b.serial, b.buffer->CopyContents(earlier)});
    cp->bytes += cp->buffers.back().contents.OwnBytes();
  }
  if (withPicture) {
    cp->picture = backend_->SavePicture();
    if (!cp->picture) return nullptr;
    cp->bytes += cp->picture->Bytes();
  }
  cp->touched = touched_;
  cp->freshThisFrame = freshThisFrame_;
  cp->lastFrameFresh = lastFrameFresh_;
  cp->bytes += sizeof(Checkpoint) + cp->blocks.size() * sizeof(StateBlock);
  return cp;
}

HRESULT DeviceCore::RestoreCheckpoint(const DeviceCheckpoint& checkpoint) {
  const auto& cp = static_cast<const Checkpoint&>(checkpoint);
  if (cp.owner != this || !(cp.frame == frame_) || Recording()) return E_FAIL;
  backend_->FinishPendingDraws();
  // The picture comes first because it is the last step that can fail; if it does, the state,
  // blocks and buffer contents have not been changed.
  if (cp.picture && !backend_->RestorePicture(*cp.picture)) return E_FAIL;
  for (const Checkpoint::Buffer& saved : cp.buffers) {
    for (const BufferEntry& b : buffers_) {
      // Buffers destroyed since the save are skipped, and those created since keep their present
      // contents.
      if (b.serial == saved.serial) b.buffer->RestoreContents(saved.contents);
    }
  }
  state_ = cp.state;
  blocks_.clear();
  // Blocks return in their old order, so handles from before the save work again, while handles
  // made after it no longer name the same block.
  for (const StateBlock& block : cp.blocks) blocks_.push_back(std::make_unique<StateBlock>(block));
  touched_ = cp.touched;
  freshThisFrame_ = cp.freshThisFrame;
  lastFrameFresh_ = cp.lastFrameFresh;
  pictureCurrent_ = cp.picture != nullptr;
  // The backend last drew with some other state, so every group must be sent again.
  dirty_ = kDirtyAll;
  return S_OK;
}

HRESULT DeviceCore::Reset(const FrameDesc& frame) {
  if (!FrameProblem(frame).empty() || Recording()) return ERR_INVALIDCALL;
  std::string error;
  // The backend switches first. If it fails, the frame, viewport and touched area here still
  // describe the old one.
  if (!backend_->SetFrame(frame, &error)) {
    std::fprintf(stderr, "gpu: the frame stays as it was: %s\n", error.c_str());
    return ERR_OUTOFVIDEOMEMORY;
  }
  frame_ = frame;
  state_.viewport = FullViewport(frame_);
  dirty_ |= kDirtyViewport;
  touched_ = Extent{};
  pictureCurrent_ = true;
  return S_OK;
}

HRESULT DeviceCore::GetDeviceCaps(Caps* caps) const {
  if (caps == nullptr) return E_FAIL;
  caps->MaxTextureWidth = backend_->MaxTextureSize();
  caps->MaxTextureHeight = backend_->MaxTextureSize();
  return S_OK;
}

std::vector<uint8_t> DeviceCore::ReadFrame() { return backend_->ReadFrame(); }

std::vector<DrawRecord> DeviceCore::TakeDrawRecords() { return backend_->TakeDrawRecords(); }

// ---- state blocks ----

void DeviceCore::StateBlock::Add(Entry e) {
  // Recording a state twice keeps one entry at its first position; the setters have already
  // overwritten the value, so the last one counts.
  if (std::find(entries.begin(), entries.end(), e) == entries.end()) entries.push_back(e);
}

HRESULT DeviceCore::BeginStateBlock() {
  if (Recording()) return E_FAIL;
  recording_ = std::make_unique<StateBlock>();
  // The whole live state is copied as a starting point, but only values named by an entry are ever
  // captured or applied.
  recording_->values = state_;
  return S_OK;
}

HRESULT DeviceCore::EndStateBlock(StateBlockHandle* handle) {
  if (!Recording() || handle == nullptr) return E_FAIL;
  // Moving the pointer out leaves recording_ null, which is what ends the recording. The size
  // after the push is the handle, so the first block gets 1 and 0 stays free to mean no block.
  blocks_.push_back(std::move(recording_));
  *handle = static_cast<StateBlockHandle>(blocks_.size());
  return S_OK;
}

DeviceCore::StateBlock* DeviceCore::Block(StateBlockHandle handle) {
  if (handle == 0 || handle > blocks_.size()) return nullptr;
  return blocks_[handle - 1].get();
}

// Copies one state directly, with no checks, reports or dirty marks. A new Kind needs a case both
// here and in ApplyEntry.
void DeviceCore::CopyEntry(const Entry& e, const DeviceState& from, DeviceState& to) const {
  switch (e.kind) {
    case Kind::RenderState: to.renderStates[e.a] = from.renderStates[e.a]; break;
    case Kind::StageState: to.stageStates[e.a][e.b] = from.stageStates[e.a][e.b]; break;
    case Kind::Transform: to.transforms[e.a] = from.transforms[e.a]; break;
    case Kind::Material: to.material = from.material; break;
    case Kind::Light: to.lights[e.a] = from.lights[e.a]; break;
    case Kind::LightEnable: to.lightEnabled[e.a] = from.lightEnabled[e.a]; break;
    case Kind::Viewport: to.viewport = from.viewport; break;
    case Kind::Texture: to.textures[e.a] = from.textures[e.a]; break;
    case Kind::StreamSource:
      to.streamSource = from.streamSource;
      to.streamStride = from.streamStride;
      break;
    case Kind::VertexShader: to.vertexShader = from.vertexShader; break;
    case Kind::PixelShader: to.pixelShader = from.pixelShader; break;
  }
}

// Goes through the public setters, so values that already match mark nothing. It must not run
// during recording, or the setters would write into the block being recorded.
HRESULT DeviceCore::ApplyEntry(const Entry& e, const DeviceState& from) {
  switch (e.kind) {
    case Kind::RenderState: return SetRenderState(e.a, from.renderStates[e.a]);
    case Kind::StageState: return SetTextureStageState(e.a, e.b, from.stageStates[e.a][e.b]);
    case Kind::Transform: return SetTransform(TransformTypeOfSlot(static_cast<int>(e.a)), from.transforms[e.a]);
    case Kind::Material: return SetMaterial(from.material);
    case Kind::Light: return SetLight(e.a, from.lights[e.a]);
    case Kind::LightEnable: return LightEnable(e.a, from.lightEnabled[e.a]);
    case Kind::Viewport: return SetViewport(from.viewport);
    case Kind::Texture: return SetTexture(e.a, from.textures[e.a]);
    case Kind::StreamSource: return SetStreamSource(0, from.streamSource, from.streamStride);
    case Kind::VertexShader: return SetVertexShader(from.vertexShader);
    case Kind::PixelShader: return SetPixelShader(from.pixelShader);
  }
  return E_FAIL;
}

HRESULT DeviceCore::CaptureStateBlock(StateBlockHandle handle) {
  StateBlock* block = Block(handle);
  if (block == nullptr || Recording()) return E_FAIL;
  // Refreshes the values of the recorded entries from the live state; which states the block
  // covers does not change.
  for (const Entry& e : block->entries) CopyEntry(e, state_, block->values);
  return S_OK;
}

HRESULT DeviceCore::ApplyStateBlock(StateBlockHandle handle) {
  // Zero is accepted as a block with nothing in it, even during recording, while an unknown handle
  // is an error.
  if (handle == 0) return S_OK;
  StateBlock* block = Block(handle);
  if (block == nullptr || Recording()) return E_FAIL;
  for (const Entry& e : block->entries) ApplyEntry(e, block->values);
  return S_OK;
}

// ---- factories ----

std::unique_ptr<Device> CreateNullDevice(const FrameDesc& frame) {
  if (!FrameProblem(frame).empty()) return nullptr;
  auto backend = CreateNullBackend();
  // The frame is set before the device is built, because the DeviceCore constructor expects a
  // backend that already holds it.
  if (!backend->SetFrame(frame, nullptr)) return nullptr;
  return std::make_unique<DeviceCore>(std::move(backend), frame);
}

}  // namespace gpu
