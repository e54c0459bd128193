// CPU side of textures, vertex buffers and meshes, shared by both backends.
#include <algorithm>

#include "platform/gpu/backend.h"
#include "platform/gpu/device_core.h"

namespace gpu {

// Keeps the CPU copies of textures and vertex buffers, and the link through which all resources
// reach the device core while it exists. A texture is written between LockRect, which fills in a
// missing level and hands out its memory, and UnlockRect, which reports the level through
// LevelWritten. A vertex buffer joins overlapping locks into one range and adds it to its dirty
// range at the last Unlock; MarkClean trims that range again. An unlisted format counts as 0 bytes
// per texel, so its levels have no bytes.
uint32_t BytesPerTexel(Format format) {
  switch (format) {
    case FMT_A8R8G8B8:
    case FMT_X8R8G8B8: return 4;
    case FMT_A4R4G4B4: return 2;
    default: return 0;
  }
}

// Halves the longer side, rounding down, until it reaches 1: 256 x 64 gives 9 levels. A size of 0
// x 0 still gives 1.
uint32_t FullMipCount(uint32_t width, uint32_t height) {
  uint32_t side = std::max(width, height);
  uint32_t levels = 1;
  while (side > 1) {
    side >>= 1;
    ++levels;
  }
  return levels;
}

// ---- textures ----

TextureBase::TextureBase(std::shared_ptr<DeviceLink> link, uint32_t width, uint32_t height, uint32_t levels,
                         Format format)
    : link_(std::move(link)), width_(width), height_(height), levels_(levels), format_(format), cpu_(levels),
      locked_(levels, 0) {}

TextureBase::~TextureBase() {
  if (link_ && link_->core) link_->core->ForgetTexture(this);
}

// The shorter side stays at 1 once it is used up: level 2 of an 8 x 2 texture is 2 x 1.
uint32_t TextureBase::LevelWidth(uint32_t level) const { return std::max(1u, width_ >> level); }
uint32_t TextureBase::LevelHeight(uint32_t level) const { return std::max(1u, height_ >> level); }
size_t TextureBase::LevelBytes(uint32_t level) const {
  return size_t{LevelWidth(level)} * LevelHeight(level) * BytesPerTexel(format_);
}

const uint8_t* TextureBase::LevelData(uint32_t level) const {
  if (level >= levels_ || cpu_[level].empty()) return nullptr;
  return cpu_[level].data();
}

void TextureBase::SetLevelData(uint32_t level, std::vector<uint8_t> texels) {
  // Data of the wrong size or for a missing level is dropped without a report, and the old texels
  // stay.
  if (level < levels_ && texels.size() == LevelBytes(level)) {
    cpu_[level] = std::move(texels);
    bounds_.clear();
  }
}

void TextureBase::FetchLevel(uint32_t level, std::vector<uint8_t>* out) { out->assign(LevelBytes(level), 0); }

HRESULT TextureBase::LockRect(uint32_t level, LockedRect* out) {
  if (level >= levels_ || out == nullptr) return E_FAIL;
  if (cpu_[level].empty()) {
    FetchLevel(level, &cpu_[level]);
    // Whatever FetchLevel left, the memory handed out must cover the whole level that Pitch
    // describes.
    if (cpu_[level].size() != LevelBytes(level)) cpu_[level].assign(LevelBytes(level), 0);
  }
  locked_[level] = 1;
  bounds_.clear();
  out->Pitch = static_cast<int>(LevelWidth(level) * BytesPerTexel(format_));
  out->pBits = cpu_[level].data();
  return S_OK;
}

HRESULT TextureBase::UnlockRect(uint32_t level) {
  // locked_ is a flag and not a count: one unlock ends any number of locks on the level, and a
  // second one fails.
  if (level >= levels_ || !locked_[level]) return E_FAIL;
  locked_[level] = 0;
  LevelWritten(level);
  return S_OK;
}

// ---- vertex buffers ----

VertexBufferBase::VertexBufferBase(std::shared_ptr<DeviceLink> link, uint32_t size, uint32_t fvf)
    : link_(std::move(link)), data_(size), fvf_(fvf) {
  if (link_ && link_->core) link_->core->RememberVertexBuffer(this);
}

VertexBufferBase::~VertexBufferBase() {
  if (link_ && link_->core) link_->core->ForgetVertexBuffer(this);
}

HRESULT VertexBufferBase::Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) {
  if (data == nullptr) return E_FAIL;
  const uint64_t total = data_.size();
  if (offset > total) return E_FAIL;
  // A size of 0 means up to the end of the buffer. The 64-bit sum keeps a large offset and size
  // from wrapping past the check below.
  const uint64_t end = size == 0 ? total : uint64_t{offset} + size;
  if (end > total) return E_FAIL;
  // Writes go to the CPU copy; the contents are kept even with DISCARD, which only promises that the
  // caller no longer needs them.
  if (lockCount_ == 0) {
    lockBegin_ = offset;
    lockEnd_ = static_cast<uint32_t>(end);
  } else {
    // One range covers all open locks, gaps included: locks of 0-100 and 200-300 give 0-300.
    lockBegin_ = std::min(lockBegin_, offset);
    lockEnd_ = std::max(lockEnd_, static_cast<uint32_t>(end));
  }
  ++lockCount_;
  *data = data_.data() + offset;
  return S_OK;
}

HRESULT VertexBufferBase::Unlock() {
  if (lockCount_ == 0) return E_FAIL;
  if (--lockCount_ > 0) return S_OK;
  if (lockBegin_ < lockEnd_) {
    // Equal ends mean that nothing is dirty, so the old values must not enter the union.
    if (dirtyBegin_ == dirtyEnd_) {
      dirtyBegin_ = lockBegin_;
      dirtyEnd_ = lockEnd_;
    } else {
      dirtyBegin_ = std::min(dirtyBegin_, lockBegin_);
      dirtyEnd_ = std::max(dirtyEnd_, lockEnd_);
    }
  }
  return S_OK;
}

// Only a single range is kept, so a hole cannot be expressed. With 100-400 dirty, cleaning 0-200
// leaves 200-400 and cleaning 300-500 leaves 100-300, but cleaning 200-300 changes nothing.
void VertexBufferBase::MarkClean(uint32_t begin, uint32_t end) {
  if (begin <= dirtyBegin_ && end >= dirtyEnd_) {
    dirtyBegin_ = dirtyEnd_ = 0;
  } else if (begin <= dirtyBegin_ && end > dirtyBegin_) {
    dirtyBegin_ = end;
  } else if (end >= dirtyEnd_ && begin < dirtyEnd_) {
    dirtyEnd_ = begin;
  }
}

bool VertexBufferBase::RestoreContents(const mem::PagedCopy& copy) {
  // Refused while a lock is open, since the caller still holds a pointer into this data.
  if (lockCount_ != 0 || !copy.WriteTo(data_.data(), data_.size())) return false;
  MarkAllDirty();
  return true;
}

void VertexBufferBase::MarkAllDirty() {
  dirtyBegin_ = 0;
  dirtyEnd_ = static_cast<uint32_t>(data_.size());
}

// ---- meshes ----

MeshBase::MeshBase(std::shared_ptr<DeviceLink> link, const MeshGeometry& geometry)
    : link_(std::move(link)), fvf_(geometry.fvf), vertexCount_(geometry.vertexCount), subsets_(geometry.subsets) {}

MeshBase::~MeshBase() {
  if (link_ && link_->core) link_->core->ForgetMesh(this);
}

HRESULT MeshBase::DrawSubset(uint32_t subset) {
  if (!link_ || !link_->core) return E_FAIL;
  return link_->core->DrawMeshSubset(*this, subset);
}

}  // namespace gpu
