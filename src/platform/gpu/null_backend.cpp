// The executor without OpenGL: resources live on the CPU and every draw is recorded.
#include <vector>

#include "platform/gpu/backend.h"

namespace gpu {
namespace {

// Implements the backend with no graphics context: textures, vertex buffers and meshes are their
// base classes unchanged, so their contents live in CPU memory. Each draw appends a record taken
// from the call and the device state, and the records pile up until TakeDrawRecords hands them
// over. The calls that concern the frame do nothing, report success where they report at all, and
// give back no pixels.
class NullTexture final : public TextureBase {
 public:
  using TextureBase::TextureBase;
};

class NullVertexBuffer final : public VertexBufferBase {
 public:
  using VertexBufferBase::VertexBufferBase;
};

class NullMesh final : public MeshBase {
 public:
  using MeshBase::MeshBase;
};

// RGBA8 rows to the texture's ARGB layout in memory (bytes B, G, R, A); alpha 255 without alpha.
std::vector<uint8_t> RgbaToArgb(const uint8_t* rgba, size_t texels, bool hasAlpha) {
  // The source must hold four bytes per texel even when hasAlpha is false. A texel of R 10, G 20,
  // B 30 without alpha becomes the bytes 30, 20, 10, 255.
  std::vector<uint8_t> out(texels * 4);
  for (size_t i = 0; i < texels; ++i) {
    out[i * 4 + 0] = rgba[i * 4 + 2];
    out[i * 4 + 1] = rgba[i * 4 + 1];
    out[i * 4 + 2] = rgba[i * 4 + 0];
    out[i * 4 + 3] = hasAlpha ? rgba[i * 4 + 3] : 255;
  }
  return out;
}

class NoPicture final : public FramePicture {
 public:
  size_t Bytes() const override { return 0; }
};

class NullBackend final : public Backend {
 public:
  std::unique_ptr<TextureBase> NewTexture(std::shared_ptr<DeviceLink> link, uint32_t width, uint32_t height,
                                          uint32_t levels, Format format) override {
    return std::make_unique<NullTexture>(std::move(link), width, height, levels, format);
  }

  std::unique_ptr<TextureBase> NewTextureFromPixels(std::shared_ptr<DeviceLink> link,
                                                    const std::vector<const uint8_t*>& levels, uint32_t width,
                                                    uint32_t height, bool hasAlpha) override {
    // The number of pointers given decides the number of levels; no further ones are made.
    auto tex = std::make_unique<NullTexture>(std::move(link), width, height, static_cast<uint32_t>(levels.size()),
                                             hasAlpha ? FMT_A8R8G8B8 : FMT_X8R8G8B8);
    for (uint32_t i = 0; i < levels.size(); ++i) {
      const size_t texels = size_t{tex->LevelWidth(i)} * tex->LevelHeight(i);
      // SetLevelData accepts a level only at its exact byte size. Both formats chosen above take 4
      // bytes per texel, as RgbaToArgb writes, so the sizes agree: an 8 x 4 texture with three
      // levels passes 32, 8 and 2 texels, that is 128, 32 and 8 bytes.
      tex->SetLevelData(i, RgbaToArgb(levels[i], texels, hasAlpha));
    }
    return tex;
  }

  std::unique_ptr<VertexBufferBase> NewVertexBuffer(std::shared_ptr<DeviceLink> link, uint32_t length,
                                                    uint32_t fvf) override {
    return std::make_unique<NullVertexBuffer>(std::move(link), length, fvf);
  }

  std::unique_ptr<MeshBase> NewMesh(std::shared_ptr<DeviceLink> link, const MeshGeometry& geometry) override {
    return std::make_unique<NullMesh>(std::move(link), geometry);
  }

  // The dirty bits are not read, because each record takes its fields straight from the state
  // instead of building on the record before. Of the textures only stage 0's is recorded.
  void Draw(const DrawCall& call, const DeviceState& state, uint32_t dirty) override {
    DrawRecord r;
    r.type = call.type;
    r.fvf = call.fvf;
    r.primitiveCount = call.primitiveCount;
    r.texture = state.textures[0];
    r.world = state.transforms[kTransformSlotWorld];
    r.view = state.transforms[kTransformSlotView];
    r.projection = state.transforms[kTransformSlotProjection];
    r.material = state.material;
    r.renderStates.assign(state.renderStates.begin(), state.renderStates.end());
    records_.push_back(std::move(r));
  }

  // Accepts any description, so the error string is left untouched.
  bool SetFrame(const FrameDesc&, std::string*) override { return true; }
  void Clear(const std::vector<PixelRect>&, uint32_t, uint32_t, float) override {}
  void Present() override {}
  std::vector<uint8_t> ReadFrame() override { return {}; }
  // No pixels: a picture of nothing, which puts nothing back.
  std::unique_ptr<FramePicture> SavePicture() override { return std::make_unique<NoPicture>(); }
  bool RestorePicture(const FramePicture&) override { return true; }
  // There is no context to ask, so the limit is the one a default Caps holds.
  uint32_t MaxTextureSize() const override { return Caps{}.MaxTextureWidth; }

  std::vector<DrawRecord> TakeDrawRecords() override {
    std::vector<DrawRecord> out;
    // The swap leaves records_ empty, so the next call returns only the draws made after this one.
    out.swap(records_);
    return out;
  }

 private:
  // In the order of the Draw calls; grows until TakeDrawRecords empties it.
  std::vector<DrawRecord> records_;
};

}  // namespace

std::unique_ptr<Backend> CreateNullBackend() { return std::make_unique<NullBackend>(); }

}  // namespace gpu
