// What the device's state code asks of an executor, and the resource objects both executors share.
//
// The state lives in DeviceCore (device_core.h); a Backend only creates resources and carries out
// draws, clears and presents with the state it is handed. Two backends exist: OpenGL
// (gl_backend.cpp) and null (null_backend.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/device.h"
#include "platform/gpu/device_state.h"
#include "platform/gpu/texel_bounds.h"
#include "platform/memory/paged_copy.h"
#include "platform/memory/zeroed_storage.h"

namespace gpu {

class DeviceCore;

// Shared by a device and every object it created. The device clears `core` when it goes away, so an
// object that outlives its device neither calls back into it nor touches a context that may be gone.
struct DeviceLink {
  DeviceCore* core = nullptr;
};

uint32_t BytesPerTexel(Format format);
// Number of levels of a full chain down to 1x1.
uint32_t FullMipCount(uint32_t width, uint32_t height);

class TextureBase : public Texture {
 public:
  TextureBase(std::shared_ptr<DeviceLink> link, uint32_t width, uint32_t height, uint32_t levels, Format format);
  ~TextureBase() override;

  uint32_t Width() const override { return width_; }
  uint32_t Height() const override { return height_; }
  uint32_t Levels() const override { return levels_; }
  Format GetFormat() const override { return format_; }
  HRESULT LockRect(uint32_t level, LockedRect* out) override;
  HRESULT UnlockRect(uint32_t level) override;

  const DeviceLink* Link() const { return link_.get(); }
  uint32_t LevelWidth(uint32_t level) const;
  uint32_t LevelHeight(uint32_t level) const;
  size_t LevelBytes(uint32_t level) const;
  // Texels of a level in the texture's format, rows top first; null when the level is not held on
  // the CPU (a backend may keep only its own copy until a lock asks for one).
  const uint8_t* LevelData(uint32_t level) const;
  // Stores the texels of a level (LevelBytes(level) bytes in the texture's format).
  void SetLevelData(uint32_t level, std::vector<uint8_t> texels);
  // Where the texels are not zero, one entry per level; empty when not known (a lock may have written
  // any texel).
  const std::vector<LevelBounds>& Bounds() const { return bounds_; }
  void SetBounds(std::vector<LevelBounds> bounds) { bounds_ = std::move(bounds); }

 protected:
  // Fills `out` with the level's texels when the CPU does not hold them; the default gives zeros.
  virtual void FetchLevel(uint32_t level, std::vector<uint8_t>* out);
  // The CPU copy of a level changed (after UnlockRect).
  virtual void LevelWritten(uint32_t level) {}

  std::shared_ptr<DeviceLink> link_;

 private:
  uint32_t width_, height_, levels_;
  Format format_;
  std::vector<std::vector<uint8_t>> cpu_;
  std::vector<uint8_t> locked_;
  std::vector<LevelBounds> bounds_;
};

class VertexBufferBase : public VertexBuffer {
 public:
  VertexBufferBase(std::shared_ptr<DeviceLink> link, uint32_t size, uint32_t fvf);
  ~VertexBufferBase() override;

  uint32_t Size() const override { return static_cast<uint32_t>(data_.size()); }
  uint32_t Fvf() const override { return fvf_; }
  HRESULT Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) override;
  HRESULT Unlock() override;

  const DeviceLink* Link() const { return link_.get(); }
  const uint8_t* Data() const { return data_.data(); }
  // Bytes written since a backend last took them: [dirtyBegin, dirtyEnd), empty when equal.
  uint32_t DirtyBegin() const { return dirtyBegin_; }
  uint32_t DirtyEnd() const { return dirtyEnd_; }
  // A backend copied [begin, end) out; what remains dirty shrinks where that range reaches an end of
  // the dirty range (a copy from its middle leaves it whole, which is safe).
  void MarkClean(uint32_t begin, uint32_t end);
  void MarkAllDirty();
  bool Locked() const { return lockCount_ != 0; }
  // The contents as a value, pages equal to `previous` shared; and put back (false while locked, or for
  // a copy of another size), all of it to be uploaded again.
  mem::PagedCopy CopyContents(const mem::PagedCopy* previous) const {
    return mem::PagedCopy::Of(data_.data(), data_.size(), previous);
  }
  bool RestoreContents(const mem::PagedCopy& copy);

 protected:
  std::shared_ptr<DeviceLink> link_;

 private:
  mem::ZeroedVector<uint8_t> data_;  // starts zero without a write: the show's batch holds 19 MB
  uint32_t fvf_;
  uint32_t dirtyBegin_ = 0, dirtyEnd_ = 0;
  uint32_t lockBegin_ = 0, lockEnd_ = 0;
  int lockCount_ = 0;
};

class MeshBase : public Mesh {
 public:
  // `geometry` has been validated by the device.
  MeshBase(std::shared_ptr<DeviceLink> link, const MeshGeometry& geometry);
  ~MeshBase() override;

  uint32_t SubsetCount() const override { return static_cast<uint32_t>(subsets_.size()); }
  HRESULT DrawSubset(uint32_t subset) override;

  uint32_t VertexFormat() const { return fvf_; }
  uint32_t VertexCount() const { return vertexCount_; }
  const MeshGeometry::Range& Subset(uint32_t i) const { return subsets_[i]; }

 protected:
  std::shared_ptr<DeviceLink> link_;

 private:
  uint32_t fvf_;
  uint32_t vertexCount_;
  std::vector<MeshGeometry::Range> subsets_;
};

// A non-empty rectangle of frame pixels.
struct PixelRect {
  uint32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

// One validated draw.
struct DrawCall {
  PrimitiveType type = PT_TRIANGLELIST;
  uint32_t primitiveCount = 0;
  uint32_t vertexCount = 0;  // vertices read (non-indexed) or indices read (indexed)
  uint32_t fvf = 0;
  FvfLayout layout;
  // Non-indexed: from the stream source.
  VertexBufferBase* vertexBuffer = nullptr;
  uint32_t stride = 0;
  uint32_t startVertex = 0;
  // Indexed: a mesh subset.
  MeshBase* mesh = nullptr;
  uint32_t firstIndex = 0;
};

// A copy of the frame's storage, colour and depth of every sample, made by a backend for a checkpoint.
class FramePicture {
 public:
  virtual ~FramePicture() = default;
  virtual size_t Bytes() const = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  virtual std::unique_ptr<TextureBase> NewTexture(std::shared_ptr<DeviceLink> link, uint32_t width, uint32_t height,
                                                  uint32_t levels, Format format) = 0;
  // `levels` are RGBA8 texels, validated by the device.
  virtual std::unique_ptr<TextureBase> NewTextureFromPixels(std::shared_ptr<DeviceLink> link,
                                                            const std::vector<const uint8_t*>& levels,
                                                            uint32_t width, uint32_t height, bool hasAlpha) = 0;
  virtual std::unique_ptr<VertexBufferBase> NewVertexBuffer(std::shared_ptr<DeviceLink> link, uint32_t length,
                                                            uint32_t fvf) = 0;
  virtual std::unique_ptr<MeshBase> NewMesh(std::shared_ptr<DeviceLink> link, const MeshGeometry& geometry) = 0;

  // Makes the frame (anew, black with depth 1); false with the reason, and the old frame kept, when
  // it cannot be made. Called once before any other use, then again for a reset.
  virtual bool SetFrame(const FrameDesc& frame, std::string* error) = 0;
  // `dirty` holds the groups changed since the previous draw (DirtyGroup bits).
  virtual void Draw(const DrawCall& call, const DeviceState& state, uint32_t dirty) = 0;
  // Clears these rectangles of the frame (non-empty, inside the frame).
  virtual void Clear(const std::vector<PixelRect>& rects, uint32_t flags, uint32_t color, float z) = 0;
  virtual void Present() = 0;
  virtual std::vector<uint8_t> ReadFrame() = 0;
  // Copies the frame's storage as it stands, every held draw carried out first; null when it cannot.
  virtual std::unique_ptr<FramePicture> SavePicture() = 0;
  // Puts a copy made by SavePicture of a frame of the same description back; false when it cannot.
  virtual bool RestorePicture(const FramePicture& picture) = 0;
  // The frame's storage as bytes (see Device::ReadPictureStorage) and back; none by default.
  virtual std::vector<uint8_t> ReadStorage() { return {}; }
  virtual bool WriteStorage(const std::vector<uint8_t>& bytes) { return false; }
  // Frame copies without waiting (see Device::QueueFrameCopy); none by default.
  virtual bool QueueFrameCopy() { return false; }
  virtual bool TakeFrameCopy(uint8_t* out, size_t bytes) { return false; }
  virtual uint32_t FrameCopiesQueued() const { return 0; }
  virtual uint32_t MaxTextureSize() const = 0;
  // Lines and points `scale` (1 or more) pixels wide from the next draw on; ignored by default.
  virtual void SetPixelScale(float scale) {}
  virtual std::vector<DrawRecord> TakeDrawRecords() { return {}; }
  // A texture, buffer or mesh of this backend was destroyed (its names may be reused).
  virtual void ResourceGone() {}
  // Carries out every draw the backend still holds back (before a resource it may read changes or goes).
  virtual void FinishPendingDraws() {}
  // Where the backend keeps its own counters (the device's stats, which outlive no backend).
  virtual void CountInto(DrawStats* stats) {}
};

std::unique_ptr<Backend> CreateNullBackend();

}  // namespace gpu
