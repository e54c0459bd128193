// The device: raw state on the CPU, state blocks, validation and reports, over one executor.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/gpu/backend.h"
#include "platform/gpu/device.h"
#include "platform/gpu/device_state.h"

namespace gpu {

class DeviceCore final : public Device {
 public:
  // `backend` already holds `frame`.
  DeviceCore(std::unique_ptr<Backend> backend, const FrameDesc& frame);
  ~DeviceCore() override;
  DeviceCore(const DeviceCore&) = delete;
  DeviceCore& operator=(const DeviceCore&) = delete;

  HRESULT SetRenderState(uint32_t state, uint32_t value) override;
  HRESULT GetRenderState(uint32_t state, uint32_t* value) const override;
  HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
  HRESULT GetTextureStageState(uint32_t stage, uint32_t type, uint32_t* value) const override;
  HRESULT SetTransform(uint32_t type, const m3d::Mat4& m) override;
  HRESULT GetTransform(uint32_t type, m3d::Mat4* m) const override;
  HRESULT SetMaterial(const Material& m) override;
  HRESULT GetMaterial(Material* m) const override;
  HRESULT SetLight(uint32_t index, const Light& l) override;
  HRESULT GetLight(uint32_t index, Light* l) const override;
  HRESULT LightEnable(uint32_t index, bool on) override;
  HRESULT GetLightEnable(uint32_t index, bool* on) const override;
  HRESULT SetViewport(const Viewport& vp) override;
  HRESULT GetViewport(Viewport* vp) const override;
  HRESULT SetTexture(uint32_t stage, Texture* tex) override;
  Texture* GetTexture(uint32_t stage) const override;

  HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                        uint32_t pool, std::unique_ptr<Texture>* out) override;
  HRESULT CreateTextureFromPixels(const std::vector<const uint8_t*>& levels, uint32_t width, uint32_t height,
                                  bool hasAlpha, std::unique_ptr<Texture>* out) override;
  HRESULT CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, uint32_t pool,
                             std::unique_ptr<VertexBuffer>* out) override;
  HRESULT CreateMesh(const MeshGeometry& geometry, std::unique_ptr<Mesh>* out) override;

  HRESULT SetStreamSource(uint32_t stream, VertexBuffer* vb, uint32_t stride) override;
  HRESULT SetVertexShader(uint32_t fvf) override;
  HRESULT SetPixelShader(uint32_t handle) override;
  HRESULT DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primitiveCount) override;

  HRESULT Clear(uint32_t count, const void* rects, uint32_t flags, uint32_t color, float z,
                uint32_t stencil) override;
  HRESULT BeginScene() override { return S_OK; }
  HRESULT EndScene() override { return S_OK; }
  HRESULT Present() override;

  HRESULT BeginStateBlock() override;
  HRESULT EndStateBlock(StateBlockHandle* handle) override;
  HRESULT CaptureStateBlock(StateBlockHandle handle) override;
  HRESULT ApplyStateBlock(StateBlockHandle handle) override;

  HRESULT GetDeviceCaps(Caps* caps) const override;
  FrameDesc GetFrame() const override { return frame_; }
  void SetPixelScale(float scale) override;
  HRESULT Reset(const FrameDesc& frame) override;

  std::vector<uint8_t> ReadFrame() override;
  bool QueueFrameCopy() override { return backend_->QueueFrameCopy(); }
  bool TakeFrameCopy(uint8_t* out, size_t bytes) override { return backend_->TakeFrameCopy(out, bytes); }
  uint32_t FrameCopiesQueued() const override { return backend_->FrameCopiesQueued(); }
  void SetRasterizing(bool on) override;
  bool PictureCurrent() const override { return pictureCurrent_; }
  bool LastFrameFresh() const override { return lastFrameFresh_; }
  std::unique_ptr<DeviceCheckpoint> SaveCheckpoint(bool withPicture, const DeviceCheckpoint* previous) override;
  HRESULT RestoreCheckpoint(const DeviceCheckpoint& checkpoint) override;
  std::vector<uint8_t> ReadPictureStorage() override;
  bool WritePictureStorage(const std::vector<uint8_t>& bytes) override;
  const DrawStats& Stats() const override { return stats_; }
  std::vector<DrawRecord> TakeDrawRecords() override;
  std::vector<std::string> UnsupportedStatesSeen() const override { return unsupported_; }

  // Called by the resource objects.
  HRESULT DrawMeshSubset(MeshBase& mesh, uint32_t subset);
  void ForgetTexture(const Texture* texture);
  void ForgetVertexBuffer(const VertexBuffer* vb);
  void RememberVertexBuffer(VertexBufferBase* vb);
  void ForgetMesh(const Mesh* mesh);
  void FinishPendingDraws() { backend_->FinishPendingDraws(); }

 private:
  enum class Kind : uint8_t {
    RenderState,
    StageState,
    Transform,
    Material,
    Light,
    LightEnable,
    Viewport,
    Texture,
    StreamSource,
    VertexShader,
    PixelShader
  };
  struct Entry {
    Kind kind;
    uint32_t a = 0, b = 0;
    bool operator==(const Entry&) const = default;
  };
  // The recorded states of a block, in the order they were first recorded, and their values.
  struct StateBlock {
    std::vector<Entry> entries;
    DeviceState values;
    void Add(Entry e);
  };

  // Records into the block being recorded; true when recording (the device is then left alone).
  bool Recording() const { return recording_ != nullptr; }
  void Report(const std::string& what);
  void CopyEntry(const Entry& e, const DeviceState& from, DeviceState& to) const;
  HRESULT ApplyEntry(const Entry& e, const DeviceState& from);
  StateBlock* Block(StateBlockHandle handle);
  void Draw(const DrawCall& call);
  // Extends the area touched since the frame was made by a rectangle of frame pixels.
  void Touch(const PixelRect& r);

  // What frames leave behind for the checkpoints: the bounding rectangle of every pixel drawn or cleared
  // since the frame was made (the viewport of each draw, which bounds it, and each clear's area), whether
  // the frame being drawn and the one last presented cleared all of it, and whether the picture is
  // what the calls have drawn.
  struct Extent {
    uint32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // empty when x1 == x2
  };
  class Checkpoint;
  Extent touched_;
  bool freshThisFrame_ = false;
  bool lastFrameFresh_ = false;
  bool pictureCurrent_ = true;
  bool rasterizing_ = true;
  // The live vertex buffers, each with a serial number that is never reused.
  struct BufferEntry {
    VertexBufferBase* buffer;
    uint64_t serial;
  };
  std::vector<BufferEntry> buffers_;
  uint64_t nextBufferSerial_ = 1;

  FrameDesc frame_;
  DeviceState state_;
  uint32_t dirty_ = kDirtyAll;
  std::unique_ptr<Backend> backend_;
  std::shared_ptr<DeviceLink> link_;
  DrawStats stats_;
  std::vector<std::string> unsupported_;
  std::set<std::string> reported_;
  std::vector<std::unique_ptr<StateBlock>> blocks_;  // handle i + 1
  std::unique_ptr<StateBlock> recording_;
};

}  // namespace gpu
