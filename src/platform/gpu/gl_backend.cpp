// The OpenGL 3.3 core executor.
//
// The frame (gl_frame.h) is our own RGBA8 + 16-bit depth framebuffer of the chosen size, stored top
// row first: screen row y is framebuffer row y. GL window coordinates therefore equal the device's
// screen coordinates (plus the half-pixel shift the program adds), so triangles keep their on-screen
// winding and llvmpipe's edge rule matches the top-left fill rule. The alpha channel stays 1, as the
// original X8R8G8B8 frame reads. Present flips the frame into the window.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "platform/gpu/backend.h"
#include "platform/gpu/device_core.h"
#include "platform/gpu/draw_probe.h"
#include "platform/gpu/draw_reach.h"
#include "platform/gpu/gl_api.h"
#include "platform/gpu/gl_cache.h"
#include "platform/gpu/gl_frame.h"
#include "platform/gpu/gl_frame_copies.h"
#include "platform/gpu/gl_held_draws.h"
#include "platform/gpu/gl_programs.h"
#include "platform/gpu/magnification.h"

namespace gpu {
namespace {

constexpr GLenum kUploadUnit = GL_TEXTURE1;  // texture uploads happen here, away from drawing's unit 0

// One row per blend factor value.
GLenum BlendFactor(uint32_t v) {
  switch (v) {
    case BLEND_ZERO: return GL_ZERO;
    case BLEND_ONE: return GL_ONE;
    case BLEND_SRCCOLOR: return GL_SRC_COLOR;
    case BLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRCALPHA: return GL_SRC_ALPHA;
    case BLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DESTALPHA: return GL_DST_ALPHA;           // the frame's alpha reads 1
    case BLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_DESTCOLOR: return GL_DST_COLOR;
    case BLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case BLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;  // not reproduced (reported)
  }
}

GLenum BlendEquation(uint32_t v) {
  switch (v) {
    case BLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case BLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case BLENDOP_MIN: return GL_MIN;
    case BLENDOP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;  // ADD, and the values not reproduced (reported)
  }
}

GLenum CompareFunc(uint32_t v) {
  switch (v) {
    case CMP_NEVER: return GL_NEVER;
    case CMP_LESS: return GL_LESS;
    case CMP_EQUAL: return GL_EQUAL;
    case CMP_LESSEQUAL: return GL_LEQUAL;
    case CMP_GREATER: return GL_GREATER;
    case CMP_NOTEQUAL: return GL_NOTEQUAL;
    case CMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

GLenum PrimitiveMode(PrimitiveType t) {
  switch (t) {
    case PT_POINTLIST: return GL_POINTS;
    case PT_LINELIST: return GL_LINES;
    case PT_LINESTRIP: return GL_LINE_STRIP;
    case PT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    case PT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    default: return GL_TRIANGLES;
  }
}

GLenum AddressMode(uint32_t v) {
  switch (v) {
    case TADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case TADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case TADDRESS_BORDER: return GL_CLAMP_TO_BORDER;    // not reproduced (reported)
    case TADDRESS_MIRRORONCE: return GL_CLAMP_TO_EDGE;  // not reproduced (reported)
    default: return GL_REPEAT;
  }
}

struct GlFormat {
  GLenum internal, format, type;
  bool alphaOne;  // alpha reads 1
};

GlFormat FormatOf(Format f) {
  switch (f) {
    case FMT_A4R4G4B4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false};
    case FMT_X8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, true};
    default: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false};
  }
}

// ---- resources ----

class GlTexture final : public TextureBase {
 public:
  GlTexture(std::shared_ptr<DeviceLink> link, uint32_t width, uint32_t height, uint32_t levels, Format format)
      : TextureBase(std::move(link), width, height, levels, format) {
    const GlFormat f = FormatOf(format);
    glGenTextures(1, &name_);
    glActiveTexture(kUploadUnit);
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    if (f.alphaOne) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    glActiveTexture(GL_TEXTURE0);
  }

  ~GlTexture() override {
    if (link_->core == nullptr || name_ == 0) return;
    link_->core->FinishPendingDraws();  // a held draw may still read it
    glDeleteTextures(1, &name_);
  }

  GLuint Name() const { return name_; }

  // Defines a level from texels in `format`/`type` (null: zeros in the texture's own layout).
  void DefineLevel(uint32_t level, GLenum format, GLenum type, const void* texels) {
    const GlFormat f = FormatOf(GetFormat());
    std::vector<uint8_t> zeros;
    if (texels == nullptr) {
      zeros.assign(LevelBytes(level), 0);
      texels = zeros.data();
      format = f.format;
      type = f.type;
    }
    glActiveTexture(kUploadUnit);
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), static_cast<GLint>(f.internal),
                 static_cast<GLsizei>(LevelWidth(level)), static_cast<GLsizei>(LevelHeight(level)), 0, format, type,
                 texels);
    glActiveTexture(GL_TEXTURE0);
  }

 protected:
  void FetchLevel(uint32_t level, std::vector<uint8_t>* out) override {
    out->assign(LevelBytes(level), 0);
    if (link_->core == nullptr) return;
    const GlFormat f = FormatOf(GetFormat());
    glActiveTexture(kUploadUnit);
    glBindTexture(GL_TEXTURE_2D, name_);
    glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), f.format, f.type, out->data());
    glActiveTexture(GL_TEXTURE0);
  }

  void LevelWritten(uint32_t level) override {
    if (link_->core == nullptr) return;
    link_->core->FinishPendingDraws();  // a held draw reads the texels as they were
    const GlFormat f = FormatOf(GetFormat());
    glActiveTexture(kUploadUnit);
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexSubImage2D(GL_TEXTURE_2D, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(LevelWidth(level)),
                    static_cast<GLsizei>(LevelHeight(level)), f.format, f.type, LevelData(level));
    glActiveTexture(GL_TEXTURE0);
  }

 private:
  GLuint name_ = 0;
};

class GlVertexBuffer final : public VertexBufferBase {
 public:
  struct Vao {
    uint32_t fvf, stride;
    GLuint name;
  };

  GlVertexBuffer(std::shared_ptr<DeviceLink> link, uint32_t size, uint32_t fvf)
      : VertexBufferBase(std::move(link), size, fvf) {
    glGenBuffers(1, &buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    MarkAllDirty();  // storage comes with the first draw, and the CPU copy (zeros) with it
  }

  ~GlVertexBuffer() override {
    if (link_->core == nullptr) return;
    link_->core->FinishPendingDraws();  // a held draw may still read it
    for (const Vao& v : vaos_) glDeleteVertexArrays(1, &v.name);
    glDeleteBuffers(1, &buffer_);
  }

  GLuint Buffer() const { return buffer_; }
  std::vector<Vao>& Vaos() { return vaos_; }

  // Brings [begin, end) of the GL buffer up to date before a draw reads it. A buffer that a queued
  // draw may still read is given new storage first, so the upload never waits for the rasteriser.
  // New storage is only as large as the draws need (rounded up to a power of two): llvmpipe clears
  // the storage it allocates, and a big buffer (the show's batch holds 19 MB) refilled with a few thousand
  // vertices each frame must not cost a 19 MB clear per refill. Bytes beyond the GL storage stay
  // dirty, so a draw that reads further grows it.
  // Returns the number of bytes copied.
  uint32_t Prepare(uint32_t begin, uint32_t end) {
    uint32_t lo = std::max(begin, DirtyBegin()), hi = std::min(end, DirtyEnd());
    if (lo >= hi) return 0;
    glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    if (usedSinceUpload_ || end > glSize_) {
      uint64_t size = kMinStorage;
      while (size < end && size < Size()) size *= 2;
      glSize_ = static_cast<uint32_t>(std::min<uint64_t>(size, Size()));
      glBufferData(GL_ARRAY_BUFFER, glSize_, nullptr, GL_DYNAMIC_DRAW);
      MarkAllDirty();
      lo = begin;
      hi = end;
      usedSinceUpload_ = false;
    }
    glBufferSubData(GL_ARRAY_BUFFER, lo, hi - lo, Data() + lo);
    MarkClean(lo, hi);
    return hi - lo;
  }

  void MarkUsed() { usedSinceUpload_ = true; }

  // Whether a draw reading [begin, end) needs bytes copied first.
  bool NeedsUpload(uint32_t begin, uint32_t end) const {
    return std::max(begin, DirtyBegin()) < std::min(end, DirtyEnd());
  }

 private:
  static constexpr uint32_t kMinStorage = 4096;

  GLuint buffer_ = 0;
  uint32_t glSize_ = 0;  // bytes of the GL buffer's storage
  bool usedSinceUpload_ = false;
  std::vector<Vao> vaos_;
};

class GlMesh final : public MeshBase {
 public:
  GlMesh(std::shared_ptr<DeviceLink> link, const MeshGeometry& g) : MeshBase(std::move(link), g) {}
  ~GlMesh() override {
    if (link_->core == nullptr) return;
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
  }
  GLuint vao = 0, vbo = 0, ibo = 0;
};

// Attribute pointers for a vertex layout over the bound GL_ARRAY_BUFFER.
void SetAttributes(const FvfLayout& l, uint32_t stride) {
  const GLsizei s = static_cast<GLsizei>(stride);
  auto at = [](uint32_t offset) { return reinterpret_cast<const void*>(static_cast<uintptr_t>(offset)); };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, l.pretransformed ? 4 : 3, GL_FLOAT, GL_FALSE, s, at(0));
  if (l.hasNormal) {
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, s, at(l.normalOffset));
  }
  if (l.hasDiffuse) {  // ARGB in a little-endian word: bytes B, G, R, A
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, s, at(l.diffuseOffset));
  }
  if (l.texCount > 0) {
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, s, at(l.texOffset));
  }
  if (l.hasSpecular) {
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, s, at(l.specularOffset));
  }
}

// Inverse transpose of the upper 3x3 of m, in the same row-vector storage (identity when singular).
void NormalMatrix(const m3d::Mat4& m, float out[9]) {
  const float a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
  const float d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
  const float g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
  const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  const float det = a * A + b * B + c * C;
  if (det == 0.0f) {
    const float id[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(out, id, sizeof id);
    return;
  }
  const float inv = 1.0f / det;
  // The inverse transpose is the cofactor matrix divided by the determinant.
  out[0] = A * inv;
  out[1] = B * inv;
  out[2] = C * inv;
  out[3] = -(b * i - c * h) * inv;
  out[4] = (a * i - c * g) * inv;
  out[5] = -(a * h - b * g) * inv;
  out[6] = (b * f - c * e) * inv;
  out[7] = -(a * f - c * d) * inv;
  out[8] = (a * e - b * d) * inv;
}

m3d::Vec3 Normalized(m3d::Vec3 v) {
  const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (len > 0) {
    v.x /= len;
    v.y /= len;
    v.z /= len;
  }
  return v;
}

// The uViewportMap uniform of the fixed-function program for this viewport. Transformed vertices: half
// a pixel in clip units. Pre-transformed vertices: screen pixels to clip units, ndc = p * xy + zw,
// where screen pixel x lands on GL window x + 0.5: the centre of pixel x.
std::array<float, 4> ViewportMap(const Viewport& vp, bool pretransformed) {
  const float w = static_cast<float>(vp.Width), h = static_cast<float>(vp.Height);
  if (pretransformed) {
    return {2.0f / w, 2.0f / h, (0.5f - static_cast<float>(vp.X)) * 2.0f / w - 1.0f,
            (0.5f - static_cast<float>(vp.Y)) * 2.0f / h - 1.0f};
  }
  return {1.0f / w, 1.0f / h, 0.0f, 0.0f};
}

class GlPicture final : public FramePicture {
 public:
  size_t Bytes() const override { return store.Bytes(); }
  GlFrameStore store;
};

class GlBackend final : public Backend {
 public:
  explicit GlBackend(PresentSink sink) : sink_(std::move(sink)) {
    for (uint32_t& v : versions_) v = 1;  // programs start at 0: everything is sent once
  }

  ~GlBackend() override {
    for (auto& [key, sampler] : samplers_) glDeleteSamplers(1, &sampler);
    programs_ = GlProgramCache();
    copies_.Clear();
    frame_.reset();
  }

  bool Init(std::string* error) {
    while (glGetError() != GL_NO_ERROR) {
    }  // errors left by earlier users of the context are not ours
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    maxTextureSize_ = static_cast<uint32_t>(std::max(size, 1));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glFrontFace(GL_CCW);                          // see the culling note in ApplyRaster
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);  // flat shading takes the first vertex
    glEnable(GL_SCISSOR_TEST);                      // the viewport bounds every pixel written
    glLineWidth(pixelScale_);                       // an earlier device on the context may have left
    glPointSize(pixelScale_);                       // other widths
    glActiveTexture(GL_TEXTURE0);
    if (glGetError() != GL_NO_ERROR) {
      if (error) *error = "OpenGL reported an error while setting up the device";
      return false;
    }
    return true;
  }

  bool SetFrame(const FrameDesc& desc, std::string* error) override {
    FinishPendingDraws();
    copies_.Clear();
    auto frame = std::make_unique<GlFrame>();
    const bool made = frame->Create(desc, cache_, error);
    dirty_ |= kDirtyBlend | kDirtyDepth | kDirtyViewport;  // masks and binding changed either way
    if (!made) {
      frame.reset();
      if (frame_) frame_->BindingLost();
      return false;
    }
    frame_ = std::move(frame);
    frame_->Bind();
    program_ = nullptr;  // the sample layers are part of the program key
    return true;
  }

  std::unique_ptr<TextureBase> NewTexture(std::shared_ptr<DeviceLink> link, uint32_t width, uint32_t height,
                                          uint32_t levels, Format format) override {
    auto tex = std::make_unique<GlTexture>(std::move(link), width, height, levels, format);
    for (uint32_t i = 0; i < levels; ++i) tex->DefineLevel(i, 0, 0, nullptr);
    return tex;
  }

  std::unique_ptr<TextureBase> NewTextureFromPixels(std::shared_ptr<DeviceLink> link,
                                                    const std::vector<const uint8_t*>& levels, uint32_t width,
                                                    uint32_t height, bool hasAlpha) override {
    auto tex = std::make_unique<GlTexture>(std::move(link), width, height, static_cast<uint32_t>(levels.size()),
                                           hasAlpha ? FMT_A8R8G8B8 : FMT_X8R8G8B8);
    std::vector<LevelBounds> bounds(levels.size());
    for (uint32_t i = 0; i < levels.size(); ++i) {
      tex->DefineLevel(i, GL_RGBA, GL_UNSIGNED_BYTE, levels[i]);
      bounds[i] = BoundsOfRgba8(levels[i], tex->LevelWidth(i), tex->LevelHeight(i), hasAlpha);
    }
    tex->SetBounds(std::move(bounds));
    return tex;
  }

  std::unique_ptr<VertexBufferBase> NewVertexBuffer(std::shared_ptr<DeviceLink> link, uint32_t length,
                                                    uint32_t fvf) override {
    return std::make_unique<GlVertexBuffer>(std::move(link), length, fvf);
  }

  std::unique_ptr<MeshBase> NewMesh(std::shared_ptr<DeviceLink> link, const MeshGeometry& g) override {
    auto mesh = std::make_unique<GlMesh>(std::move(link), g);
    const FvfLayout layout = DecodeFvf(g.fvf);
    glGenVertexArrays(1, &mesh->vao);
    glGenBuffers(1, &mesh->vbo);
    glGenBuffers(1, &mesh->ibo);
    cache_.BindVao(mesh->vao);
    glBindBuffer(GL_ARRAY_BUFFER, mesh->vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size_t{g.vertexCount} * layout.stride), g.vertices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh->ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.indices.size() * sizeof(uint32_t)),
                 g.indices.data(), GL_STATIC_DRAW);
    SetAttributes(layout, layout.stride);
    return mesh;
  }

  // Additive draws are held back while they come one after another, and the different ones among them
  // drawn once for all their copies (gl_held_draws.h).
  void Draw(const DrawCall& call, const DeviceState& s, uint32_t dirty) override {
    const bool additive = HeldDraws::Additive(s, frame_->Layers());
    if (!held_.Empty()) {
      if (additive && !held_.Full() && !NeedsUpload(call)) {
        held_.Hold(call, s, dirty);
        return;
      }
      FinishPendingDraws();
    }
    dirty_ |= dirty;
    if (additive) {
      // The first of a run: its vertices go up now; the draws that join it need no upload.
      if (call.mesh == nullptr) {
        const uint32_t begin = call.startVertex * call.stride;
        vertexBytes_ += static_cast<GlVertexBuffer*>(call.vertexBuffer)
                            ->Prepare(begin, begin + (call.vertexCount - 1) * call.stride + call.layout.stride);
      }
      held_.Hold(call, s, dirty_);
      dirty_ = 0;
      return;
    }
    Execute(call, s, true, 1);
  }

  void FinishPendingDraws() override {
    if (held_.Empty()) return;
    dirty_ |= held_.Release([this](const DrawCall& call, const DeviceState& s, uint32_t dirty, uint32_t repeat) {
      dirty_ |= dirty;
      Execute(call, s, false, repeat);
    });
  }

  // `uploadVertices` false: the vertex buffer already holds what the draw reads (a held draw). `repeat`:
  // the number of identical additive draws this one stands for.
  void Execute(const DrawCall& call, const DeviceState& s, bool uploadVertices, uint32_t repeat) {
    if (s.viewport.Width == 0 || s.viewport.Height == 0) return;

    // Vertex data.
    GLuint vao;
    auto* vb = static_cast<GlVertexBuffer*>(call.vertexBuffer);
    if (call.mesh != nullptr) {
      vao = static_cast<GlMesh*>(call.mesh)->vao;
    } else {
      const uint32_t begin = call.startVertex * call.stride;
      if (uploadVertices) {
        vertexBytes_ += vb->Prepare(begin, begin + (call.vertexCount - 1) * call.stride + call.layout.stride);
      }
      vao = VaoFor(*vb, call.fvf, call.stride, call.layout);
    }

    // Program.
    if ((dirty_ & kDirtyShaderKey) || program_ == nullptr || call.fvf != programFvf_) {
      ProgramKey key = ProgramKey::From(s, call.layout, frame_->Layers());
      key.repeat = repeat > 1;
      if (program_ == nullptr || key.Pack() != program_->key.Pack()) {
        std::string error;
        GlProgram* p = programs_.Get(key, &error);
        if (p == nullptr) {
          if (!programErrorShown_) std::fprintf(stderr, "gpu: fixed-function program failed: %s\n", error.c_str());
          programErrorShown_ = true;
          return;
        }
        program_ = p;
      }
      programFvf_ = call.fvf;
    }
    cache_.UseProgram(program_->id);
    BumpVersions(dirty_);
    UploadUniforms(*program_, s);
    if (program_->key.repeat) {
      glUniform1f(program_->repeat, static_cast<float>(repeat));
      ++uniformUploads_;
    }

    // Fixed state.
    if (dirty_ & kDirtyBlend) ApplyBlend(s);
    const bool pretransformedChanged = call.layout.pretransformed != lastPretransformed_;
    lastPretransformed_ = call.layout.pretransformed;
    if ((dirty_ & kDirtyDepth) || pretransformedChanged) ApplyDepth(s, call.layout.pretransformed);
    if (dirty_ & kDirtyRaster) ApplyRaster(s);
    if (dirty_ & kDirtyViewport) ApplyViewport(s.viewport);
    if ((dirty_ & kDirtyViewport) || pretransformedChanged) ApplyDepthRange(s.viewport, call.layout.pretransformed);
    if (dirty_ & kDirtySampler) samplerStale_ = true;  // kept until a draw that samples
    // The pixels the draw can change: all it covers, or those under a smaller scissor (draw_reach.h).
    Reach reach = Reach::kAnywhere;
    ReachRects inside;
    if (program_->key.sampleTexture) {
      const auto* texture = static_cast<GlTexture*>(s.textures[0]);
      cache_.BindTexture(texture->Name());
      if (samplerStale_) {
        sampler_ = SamplerFor(s, false);
        levelZeroSampler_ = SamplerFor(s, true);
        samplerStale_ = false;
      }
      // Where the mip filter cannot change what is read (one level, or a draw that only magnifies),
      // the sampler without it reads the same texels for less work.
      GLuint sampler = sampler_;
      if (levelZeroSampler_ != sampler_ &&
          (texture->Levels() == 1 || DrawMagnifiesTexture(call, s, program_->key, *texture))) {
        sampler = levelZeroSampler_;
      }
      cache_.BindSampler(sampler);
      if (MayNarrow(s, program_->key, *texture)) {
        reach = ReachOfDraw(call, s, program_->key, *texture, LevelsRead(call, s, *texture, sampler), &inside);
      }
    }
    dirty_ = 0;
    if (reach == Reach::kNowhere) {
      PublishCounts();
      return;
    }
    if (reach != Reach::kInside) {
      inside.count = 1;
      inside.rects[0] = {s.viewport.X, s.viewport.Y, s.viewport.Width, s.viewport.Height};
    }

    cache_.BindVao(vao);
    frame_->Bind();
    const GLenum mode = PrimitiveMode(call.type);
    const GLsizei layers = static_cast<GLsizei>(frame_->Layers());  // one instance per sample layer
    const ProbedDraw probed{call, s, program_->key, repeat, mode, static_cast<uint32_t>(layers)};
    if (glDrawProbe != nullptr) glDrawProbe->Before(probed);
    // The same draw under each rectangle: the rectangles do not overlap, so every pixel is drawn once.
    for (uint32_t i = 0; i < inside.count; ++i) {
      const PixelRect& r = inside.rects[i];
      cache_.SetScissor(static_cast<GLint>(r.x), static_cast<GLint>(r.y), static_cast<GLint>(r.width),
                        static_cast<GLint>(r.height));
      if (call.mesh != nullptr) {
        const auto* first = reinterpret_cast<const void*>(static_cast<uintptr_t>(call.firstIndex) * sizeof(uint32_t));
        if (layers == 1) {
          glDrawElements(mode, static_cast<GLsizei>(call.vertexCount), GL_UNSIGNED_INT, first);
        } else {
          glDrawElementsInstanced(mode, static_cast<GLsizei>(call.vertexCount), GL_UNSIGNED_INT, first, layers);
        }
      } else if (layers == 1) {
        glDrawArrays(mode, static_cast<GLint>(call.startVertex), static_cast<GLsizei>(call.vertexCount));
      } else {
        glDrawArraysInstanced(mode, static_cast<GLint>(call.startVertex), static_cast<GLsizei>(call.vertexCount),
                              layers);
      }
    }
    if (call.mesh == nullptr) vb->MarkUsed();
    if (glDrawProbe != nullptr) glDrawProbe->After(probed);
    PublishCounts();
  }

  // How many levels of `texture` (from level 0) the draw can read through `sampler`.
  uint32_t LevelsRead(const DrawCall& call, const DeviceState& s, const TextureBase& texture, GLuint sampler) {
    if (texture.Levels() == 1 || s.tss0(TSS_MIPFILTER) == TEXF_NONE) return 1;
    if (sampler == levelZeroSampler_ && sampler != sampler_) return 1;  // a draw that only magnifies
    // Trilinear filtering reads the level of the level of detail and the one below it. The bound takes
    // in a whole level more for the rasteriser's approximations of the step and of its logarithm.
    const double lod = MaxLevelOfDetail(call, s, program_->key, texture);
    if (!(lod < HUGE_VAL)) return texture.Levels();
    if (!(lod > -HUGE_VAL) || lod < 0.0) return 2;
    return static_cast<uint32_t>(std::min<double>(texture.Levels(), std::floor(lod + 1.0) + 2.0));
  }

  void Clear(const std::vector<PixelRect>& rects, uint32_t flags, uint32_t color, float z) override {
    FinishPendingDraws();
    GLbitfield bits = 0;
    if (flags & CLEAR_TARGET) {
      const ColorValue c = UnpackArgb(color);
      glClearColor(c.r, c.g, c.b, 1.0f);
      // Alpha is cleared to its constant 1: a full clear is the fast one.
      cache_.SetColorMask(COLORWRITE_RED | COLORWRITE_GREEN | COLORWRITE_BLUE | COLORWRITE_ALPHA);
      bits |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & CLEAR_ZBUFFER) {
      glClearDepth(z);
      cache_.SetDepthMask(true);
      bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (bits == 0) return;
    frame_->Bind();
    for (const PixelRect& r : rects) {  // the scissor bounds the clear (in every sample layer)
      cache_.SetScissor(static_cast<GLint>(r.x), static_cast<GLint>(r.y), static_cast<GLint>(r.width),
                        static_cast<GLint>(r.height));
      glClear(bits);
    }
    dirty_ |= kDirtyBlend | kDirtyDepth | kDirtyViewport;  // masks and scissor are draw state too
    PublishCounts();
  }

  void Present() override {
    FinishPendingDraws();
    if (!sink_.drawableSize) {
      // Headless: nothing swaps, and a swap is what ends a frame's work for the driver. Without this
      // flush llvmpipe keeps queueing frames, with every buffer they reference, and memory grows
      // with each frame rendered.
      glFlush();
      return;
    }
    int w = 0, h = 0;
    sink_.drawableSize(&w, &h);
    if (w > 0 && h > 0) {
      ResolveFrame();
      if (sink_.filter) {
        frame_->PresentFilteredTo(w, h, cache_, sink_.filter);
      } else {
        frame_->PresentTo(w, h, cache_);
      }
      dirty_ |= kDirtyBlend;
    }
    if (sink_.swap) sink_.swap();
  }

  std::vector<uint8_t> ReadFrame() override {
    FinishPendingDraws();
    ResolveFrame();
    return frame_->Read();
  }

  std::unique_ptr<FramePicture> SavePicture() override {
    FinishPendingDraws();
    auto picture = std::make_unique<GlPicture>();
    if (!frame_->SaveTo(&picture->store, cache_)) return nullptr;
    dirty_ |= kDirtyViewport;  // the scissor
    return picture;
  }

  bool RestorePicture(const FramePicture& picture) override {
    FinishPendingDraws();
    const bool restored = frame_->RestoreFrom(static_cast<const GlPicture&>(picture).store, cache_);
    dirty_ |= kDirtyViewport;
    return restored;
  }

  std::vector<uint8_t> ReadStorage() override {
    FinishPendingDraws();
    return frame_->ReadStorage();
  }

  bool WriteStorage(const std::vector<uint8_t>& bytes) override {
    FinishPendingDraws();
    const bool written = frame_->WriteStorage(bytes, cache_);
    dirty_ |= kDirtyViewport;
    return written;
  }

  bool QueueFrameCopy() override {
    if (copies_.Queued() == GlFrameCopies::kSlots) return false;
    FinishPendingDraws();  // the copy holds every draw of the frame
    ResolveFrame();
    return copies_.Queue(*frame_);
  }
  bool TakeFrameCopy(uint8_t* out, size_t bytes) override { return copies_.Take(out, bytes); }
  uint32_t FrameCopiesQueued() const override { return copies_.Queued(); }

  uint32_t MaxTextureSize() const override { return maxTextureSize_; }

  void SetPixelScale(float scale) override {
    if (scale == pixelScale_) return;
    FinishPendingDraws();  // held draws keep the width they were made with
    pixelScale_ = scale;
    // Wide lines are aliased here (no line smoothing): each is `scale` pixels across its minor axis,
    // as a one-pixel line is one. The context is not forward-compatible, so widths above 1 are allowed;
    // where the driver cannot draw them (WebGL) they stay 1 pixel wide. At 1 they are OpenGL's own
    // default widths, so 800x600 draws what it always drew.
    glLineWidth(scale);
    glPointSize(scale);
  }

  void ResourceGone() override {
    // Deleting a GL object unbinds it, and a new object may get the same name.
    cache_.texture = ~0u;
    cache_.vao = ~0u;
  }

  void CountInto(DrawStats* stats) override { stats_ = stats; }

 private:
  // Whether the draw reads vertex bytes not yet in its buffer (it would change what held draws read).
  static bool NeedsUpload(const DrawCall& call) {
    if (call.mesh != nullptr) return false;
    const uint32_t begin = call.startVertex * call.stride;
    return static_cast<GlVertexBuffer*>(call.vertexBuffer)
        ->NeedsUpload(begin, begin + (call.vertexCount - 1) * call.stride + call.layout.stride);
  }

  GLuint VaoFor(GlVertexBuffer& vb, uint32_t fvf, uint32_t stride, const FvfLayout& layout) {
    for (const auto& v : vb.Vaos()) {
      if (v.fvf == fvf && v.stride == stride) return v.name;
    }
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    cache_.BindVao(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vb.Buffer());
    SetAttributes(layout, stride);
    vb.Vaos().push_back({fvf, stride, vao});
    return vao;
  }

  // The sampler for stage 0's filters and addressing. `levelZero`: the same sampler without mip filter
  // when its minifying and magnifying filters agree (then only the level of detail would tell them
  // apart); otherwise the sampler itself.
  GLuint SamplerFor(const DeviceState& s, bool levelZero) {
    const uint32_t minF = s.tss0(TSS_MINFILTER), magF = s.tss0(TSS_MAGFILTER);
    uint32_t mipF = s.tss0(TSS_MIPFILTER);
    if (levelZero && (minF >= TEXF_LINEAR) == (magF >= TEXF_LINEAR)) mipF = TEXF_NONE;
    const uint32_t u = s.tss0(TSS_ADDRESSU), v = s.tss0(TSS_ADDRESSV);
    const uint32_t key = (std::min(minF, 7u)) | (std::min(magF, 7u) << 3) | (std::min(mipF, 7u) << 6) |
                         (std::min(u, 7u) << 9) | (std::min(v, 7u) << 12);
    auto it = samplers_.find(key);
    if (it != samplers_.end()) return it->second;
    // NONE and POINT sample the nearest texel; LINEAR (and the filters we do not reproduce) blend.
    const bool minLinear = minF >= TEXF_LINEAR, magLinear = magF >= TEXF_LINEAR;
    GLenum minFilter;
    if (mipF == TEXF_NONE) {
      minFilter = minLinear ? GL_LINEAR : GL_NEAREST;  // level 0 only
    } else if (mipF == TEXF_POINT) {
      minFilter = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    } else {
      minFilter = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(u)));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(v)));
    samplers_.emplace(key, sampler);
    return sampler;
  }

  void ApplyBlend(const DeviceState& s) {
    const bool on = s.rs(RS_ALPHABLENDENABLE) != BOOL_FALSE;
    cache_.Toggle(GL_BLEND, on, cache_.blend);
    if (on) {
      const GLenum src = BlendFactor(s.rs(RS_SRCBLEND)), dst = BlendFactor(s.rs(RS_DESTBLEND));
      if (src != cache_.blendSrc || dst != cache_.blendDst) {
        glBlendFunc(src, dst);
        ++cache_.stateChanges;
        cache_.blendSrc = src;
        cache_.blendDst = dst;
      }
      const GLenum eq = BlendEquation(s.rs(RS_BLENDOP));
      if (eq != cache_.blendEquation) {
        glBlendEquation(cache_.blendEquation = eq);
        ++cache_.stateChanges;
      }
    }
    // Alpha stays 1. The bits of COLORWRITEENABLE are the cache's mask bits.
    constexpr uint32_t kColorBits = COLORWRITE_RED | COLORWRITE_GREEN | COLORWRITE_BLUE;
    cache_.SetColorMask(static_cast<int>(s.rs(RS_COLORWRITEENABLE) & kColorBits));
  }

  void ApplyDepth(const DeviceState& s, bool pretransformed) {
    const bool test = s.rs(RS_ZENABLE) != ZB_FALSE;
    cache_.Toggle(GL_DEPTH_TEST, test, cache_.depthTest);
    if (test) {
      const GLenum func = CompareFunc(s.rs(RS_ZFUNC));
      if (func != cache_.depthFunc) {
        glDepthFunc(cache_.depthFunc = func);
        ++cache_.stateChanges;
      }
      cache_.SetDepthMask(s.rs(RS_ZWRITEENABLE) != BOOL_FALSE);
    }
    // Depth is clamped instead of clipped when clipping is off, and for screen-space vertices drawn
    // without the depth test (their z plays no part then).
    const bool clamp = s.rs(RS_CLIPPING) == BOOL_FALSE || (pretransformed && !test);
    cache_.Toggle(GL_DEPTH_CLAMP, clamp, cache_.depthClamp);
  }

  void ApplyRaster(const DeviceState& s) {
    // GL window coordinates equal screen coordinates here, so a triangle that runs clockwise on the
    // (y-down) screen has positive area in GL's terms: GL's front faces (CCW) are the screen's
    // clockwise ones. CULL_CCW drops screen-counter-clockwise triangles = GL's back faces.
    const uint32_t cull = s.rs(RS_CULLMODE);
    cache_.Toggle(GL_CULL_FACE, cull == CULL_CW || cull == CULL_CCW, cache_.cull);
    const GLenum face = cull == CULL_CW ? GL_FRONT : GL_BACK;
    if (face != cache_.cullFace) {
      glCullFace(cache_.cullFace = face);
      ++cache_.stateChanges;
    }
    const uint32_t fill = s.rs(RS_FILLMODE);
    const GLenum mode = fill == FILL_POINT ? GL_POINT : fill == FILL_WIREFRAME ? GL_LINE : GL_FILL;
    cache_.SetPolygonMode(mode);
  }

  void ApplyViewport(const Viewport& vp) {
    const GLint x = static_cast<GLint>(vp.X), y = static_cast<GLint>(vp.Y);
    const GLint w = static_cast<GLint>(vp.Width), h = static_cast<GLint>(vp.Height);
    cache_.SetViewport(x, y, w, h);
    cache_.SetScissor(x, y, w, h);
  }

  // Transformed depth 0..1 is scaled into the viewport's MinZ..MaxZ; a pre-transformed vertex's z is
  // the depth itself.
  void ApplyDepthRange(const Viewport& vp, bool pretransformed) {
    float n = std::clamp(vp.MinZ, 0.0f, 1.0f), f = std::clamp(vp.MaxZ, 0.0f, 1.0f);
    if (pretransformed) n = 0.0f, f = 1.0f;
    if (n != cache_.depthRange[0] || f != cache_.depthRange[1]) {
      glDepthRange(n, f);
      ++cache_.stateChanges;
      cache_.depthRange[0] = n;
      cache_.depthRange[1] = f;
    }
  }

  // Averages the sample layers into the picture; the state it changed is applied again at the next
  // draw.
  void ResolveFrame() {
    if (frame_->Resolve(cache_)) dirty_ |= kDirtyBlend | kDirtyDepth | kDirtyRaster | kDirtyViewport;
  }

  void PublishCounts() {
    if (stats_ == nullptr) return;
    stats_->stateChanges = cache_.stateChanges;
    stats_->programBinds = cache_.programBinds;
    stats_->uniformUploads = uniformUploads_;
    stats_->vertexBytesUploaded = vertexBytes_;
  }

  void BumpVersions(uint32_t dirty) {
    auto bump = [this](UniformGroup g) { ++versions_[g]; };
    if (dirty & kDirtyWorld) {
      bump(kUniWorld);
      bump(kUniNormalMatrix);
    }
    if (dirty & kDirtyView) {
      bump(kUniView);
      bump(kUniNormalMatrix);
    }
    if (dirty & kDirtyProjection) bump(kUniProjection);
    if (dirty & kDirtyViewport) bump(kUniViewport);
    if (dirty & kDirtyMaterial) bump(kUniMaterial);
    if (dirty & kDirtyAmbient) bump(kUniAmbient);
    if (dirty & kDirtyLights) bump(kUniLights);
    if (dirty & kDirtyFog) bump(kUniFog);
    if (dirty & kDirtyAlphaRef) bump(kUniAlphaRef);
    if (dirty & kDirtyTexMatrix) bump(kUniTexMatrix);
    if (dirty & kDirtyTFactor) bump(kUniTFactor);
    if (dirty & (kDirtyViewport | kDirtySamples)) bump(kUniLayers);
  }

  // Sends every uniform the program reads whose value changed since the program last had it.
  void UploadUniforms(GlProgram& p, const DeviceState& s) {
    auto stale = [&](UniformGroup g, GLint location) {
      if (location < 0 || p.versions[g] == versions_[g]) return false;
      p.versions[g] = versions_[g];
      ++uniformUploads_;
      return true;
    };
    const auto& t = s.transforms;
    if (stale(kUniWorld, p.world)) glUniformMatrix4fv(p.world, 1, GL_FALSE, &t[kTransformSlotWorld].m[0][0]);
    if (stale(kUniView, p.view)) glUniformMatrix4fv(p.view, 1, GL_FALSE, &t[kTransformSlotView].m[0][0]);
    if (stale(kUniProjection, p.projection)) {
      glUniformMatrix4fv(p.projection, 1, GL_FALSE, &t[kTransformSlotProjection].m[0][0]);
    }
    if (stale(kUniNormalMatrix, p.normalMatrix)) {
      float n[9];
      NormalMatrix(m3d::Multiply(t[kTransformSlotWorld], t[kTransformSlotView]), n);
      glUniformMatrix3fv(p.normalMatrix, 1, GL_FALSE, n);
    }
    if (stale(kUniViewport, p.viewportMap)) {
      const auto m = ViewportMap(s.viewport, p.key.pretransformed);
      glUniform4f(p.viewportMap, m[0], m[1], m[2], m[3]);
    }
    if (stale(kUniLayers, p.layerShift)) {
      // Layer i samples at offset o_i from the pixel centre: its vertices move by -o_i pixels, in clip
      // units of the viewport (screen y is GL's window y here). With MULTISAMPLEANTIALIAS off every
      // layer samples the centre; MULTISAMPLEMASK picks the layers drawn.
      const bool antialias = s.rs(RS_MULTISAMPLEANTIALIAS) != BOOL_FALSE;
      float shift[2 * 8] = {};
      for (uint32_t i = 0; i < frame_->Layers() && antialias; ++i) {
        const SampleOffset o = frame_->Offset(i);
        shift[2 * i] = -2.0f * o.x / static_cast<float>(s.viewport.Width);
        shift[2 * i + 1] = -2.0f * o.y / static_cast<float>(s.viewport.Height);
      }
      glUniform2fv(p.layerShift, static_cast<GLsizei>(frame_->Layers()), shift);
      glUniform1i(p.layerMask, static_cast<GLint>(s.rs(RS_MULTISAMPLEMASK) & 0xFF));
    }
    if (stale(kUniMaterial, p.material)) {
      const Material& m = s.material;
      const float v[12] = {m.Diffuse.r, m.Diffuse.g, m.Diffuse.b, m.Diffuse.a, m.Ambient.r, m.Ambient.g,
                           m.Ambient.b, m.Ambient.a, m.Emissive.r, m.Emissive.g, m.Emissive.b, m.Emissive.a};
      glUniform4fv(p.material, 3, v);
    }
    if (stale(kUniAmbient, p.ambient)) {
      const ColorValue c = UnpackArgb(s.rs(RS_AMBIENT));
      glUniform4f(p.ambient, c.r, c.g, c.b, c.a);
    }
    if (stale(kUniLights, p.lights)) UploadLights(p, s);
    if (stale(kUniFog, p.fog) || stale(kUniFog, p.fogColor)) {
      const float start = BitsToFloat(s.rs(RS_FOGSTART)), end = BitsToFloat(s.rs(RS_FOGEND));
      // With start = end, per-pixel fog is a step (unfogged before start, fogged from it on: the huge
      // slope saturates either way) and per-vertex fog fogs everything (no slope: f = 0).
      const float scale = end != start ? 1.0f / (end - start) : p.key.fog == kVertexFog ? 0.0f : 1e30f;
      if (p.fog >= 0) glUniform4f(p.fog, start, end, scale, 0.0f);
      if (p.fogColor >= 0) {
        const ColorValue c = UnpackArgb(s.rs(RS_FOGCOLOR));
        glUniform4f(p.fogColor, c.r, c.g, c.b, 1.0f);
      }
    }
    if (stale(kUniAlphaRef, p.alphaRef)) glUniform1f(p.alphaRef, static_cast<float>(s.rs(RS_ALPHAREF) & 0xFF));
    if (stale(kUniTexMatrix, p.texMatrix)) {
      glUniformMatrix4fv(p.texMatrix, 1, GL_FALSE, &t[kTransformSlotTexture0].m[0][0]);
    }
    if (stale(kUniTFactor, p.tfactor)) {
      const ColorValue c = UnpackArgb(s.rs(RS_TEXTUREFACTOR));
      glUniform4f(p.tfactor, c.r, c.g, c.b, c.a);
    }
  }

  // The enabled lights, in eye space as seen through the view matrix in force.
  void UploadLights(GlProgram& p, const DeviceState& s) {
    float data[kMaxLights * 24] = {};
    int count = 0;
    const m3d::Mat4& view = s.transforms[kTransformSlotView];
    for (int i = 0; i < kMaxLights; ++i) {
      if (!s.lightEnabled[i]) continue;
      const Light& l = s.lights[i];
      float* d = data + count * 24;
      const m3d::Vec4 pos = m3d::Transform(m3d::Vec4{l.Position.x, l.Position.y, l.Position.z, 1.0f}, view);
      const m3d::Vec4 dir = m3d::Transform(m3d::Vec4{l.Direction.x, l.Direction.y, l.Direction.z, 0.0f}, view);
      const m3d::Vec3 toLight = Normalized(m3d::Vec3{-dir.x, -dir.y, -dir.z});
      const float v[24] = {pos.x, pos.y, pos.z, static_cast<float>(l.Type),
                           toLight.x, toLight.y, toLight.z, l.Range,
                           l.Diffuse.r, l.Diffuse.g, l.Diffuse.b, l.Diffuse.a,
                           l.Ambient.r, l.Ambient.g, l.Ambient.b, l.Ambient.a,
                           l.Attenuation0, l.Attenuation1, l.Attenuation2, l.Falloff,
                           std::cos(l.Theta * 0.5f), std::cos(l.Phi * 0.5f), 0.0f, 0.0f};
      std::memcpy(d, v, sizeof v);
      ++count;
    }
    if (p.lightCount >= 0) glUniform1i(p.lightCount, count);
    if (count > 0) glUniform4fv(p.lights, count * 6, data);
  }

  PresentSink sink_;
  uint32_t maxTextureSize_ = 0;
  float pixelScale_ = 1.0f;
  std::unique_ptr<GlFrame> frame_;
  GlFrameCopies copies_;
  static_assert(GlFrameCopies::kSlots == Device::kFrameCopySlots);
  GlProgramCache programs_;
  GlProgram* program_ = nullptr;
  uint32_t programFvf_ = 0;
  bool lastPretransformed_ = false;
  bool samplerStale_ = true;
  GLuint sampler_ = 0, levelZeroSampler_ = 0;  // for the stage 0 state in force
  bool programErrorShown_ = false;
  uint32_t dirty_ = kDirtyAll;
  uint32_t versions_[kUniformGroupCount] = {};
  std::unordered_map<uint32_t, GLuint> samplers_;
  GlCache cache_;
  DrawStats* stats_ = nullptr;
  uint64_t uniformUploads_ = 0, vertexBytes_ = 0;
  HeldDraws held_;
};

}  // namespace

std::unique_ptr<Device> CreateGlDevice(PresentSink sink, std::string* error, const FrameDesc& frame) {
  if (const std::string problem = FrameProblem(frame); !problem.empty()) {
    if (error) *error = problem;
    return nullptr;
  }
  if (glGetString(GL_VERSION) == nullptr) {
    if (error) *error = "no OpenGL context is current";
    return nullptr;
  }
  GLint major = 0, minor = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &major);
  glGetIntegerv(GL_MINOR_VERSION, &minor);
  if (major < 3 || (major == 3 && minor < 3)) {
    if (error) *error = "OpenGL 3.3 is needed, the context offers " + std::to_string(major) + "." + std::to_string(minor);
    return nullptr;
  }
  auto backend = std::make_unique<GlBackend>(std::move(sink));
  if (!backend->Init(error) || !backend->SetFrame(frame, error)) return nullptr;
  return std::make_unique<DeviceCore>(std::move(backend), frame);
}

}  // namespace gpu
