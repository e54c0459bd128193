/*
 * Keeps an off-screen picture with 16-bit depth and moves it to the window, to memory and to saved
 * copies. One sample per pixel lives in renderbuffers; several live in array textures with a layer
 * per sample, which Resolve averages into a separate renderbuffer. Create must succeed before the
 * other methods are used, with the OpenGL context current. changed_ says that averaging is due,
 * and bound_ is cleared wherever the framebuffer binding moves. State that GlCache tracks is set
 * through it or marked unknown again, so later draws do not skip a call they need.
 */
#include "platform/gpu/gl_frame.h"

#include <algorithm>
#include <cstring>

#include "platform/gpu/gl_programs.h"

namespace gpu {
namespace {

constexpr GLenum kResolveUnit = GL_TEXTURE2;  // away from drawing's unit 0 and uploads' unit 1

// The usual sample positions, in sixteenths of a pixel from the pixel centre (x right, y down).
constexpr int8_t kTwoSamples[2][2] = {{4, 4}, {-4, -4}};
constexpr int8_t kFourSamples[4][2] = {{-2, -6}, {6, -2}, {-6, 2}, {2, 6}};
constexpr int8_t kEightSamples[8][2] = {{1, -3}, {-1, 3}, {5, 1}, {-3, -5}, {-5, 5}, {-7, -1}, {3, 7}, {7, -7}};

// A triangle over the whole frame; each pixel averages its samples from the layers (the language
// prelude goes in front).
constexpr char kResolveVertex[] = R"glsl(
void main() {
  vec2 corner = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
  gl_Position = vec4(corner, 0.0, 1.0);
}
)glsl";

// With four samples, one white and three black give 0.25, stored as 64 of 255. The divisor is the
// layer count, so every layer has to hold defined pixels; the clear in Create sees to that.
constexpr char kResolveFragment[] = R"glsl(
uniform sampler2DArray uLayers;
uniform int uLayerCount;
out vec4 fragColor;
void main() {
  ivec2 pixel = ivec2(gl_FragCoord.xy);
  vec4 sum = vec4(0.0);
  for (int i = 0; i < uLayerCount; ++i) sum += texelFetch(uLayers, ivec3(pixel, i), 0);
  fragColor = sum / float(uLayerCount);
}
)glsl";

// Allocates one layer per sample, contents undefined until cleared or copied into. The caller owns
// the id. Binding happens on the resolve unit, so the texture that the cache remembers for unit 0
// stays bound there.
GLuint ArrayTexture(GLenum internal, GLenum format, GLenum type, const FrameDesc& d) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glActiveTexture(kResolveUnit);
  glBindTexture(GL_TEXTURE_2D_ARRAY, t);
  // Only level 0 is ever allocated. Without this limit and the non-mipmap filter the texture would
  // count as incomplete, and the resolve shader could not fetch from it.
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, 0);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, static_cast<GLint>(internal), static_cast<GLsizei>(d.width),
               static_cast<GLsizei>(d.height), static_cast<GLsizei>(d.samples), 0, format, type, nullptr);
  // The cache's texture binds carry no unit of their own, so unit 0 has to be the active one again
  // on return.
  glActiveTexture(GL_TEXTURE0);
  return t;
}

GLuint Renderbuffer(GLenum internal, const FrameDesc& d) {
  GLuint rb = 0;
  glGenRenderbuffers(1, &rb);
  glBindRenderbuffer(GL_RENDERBUFFER, rb);
  glRenderbufferStorage(GL_RENDERBUFFER, internal, static_cast<GLsizei>(d.width), static_cast<GLsizei>(d.height));
  return rb;
}

std::string Describe(const FrameDesc& d) {
  std::string s = std::to_string(d.width) + "x" + std::to_string(d.height);
  if (d.samples > 1) s += " with " + std::to_string(d.samples) + " samples";
  return s;
}

// Compares whole names, so an extension whose name merely begins with the wanted one does not
// match.
bool HasExtension(const char* name) {
  GLint count = 0;
  glGetIntegerv(GL_NUM_EXTENSIONS, &count);
  for (GLint i = 0; i < count; ++i) {
    const char* e = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
    if (e != nullptr && std::strcmp(e, name) == 0) return true;
  }
  return false;
}

}  // namespace

// An id of 0 means the object was never made, so this also cleans up after a Create that stopped
// halfway. The context must still be current.
GlFrame::~GlFrame() {
  for (GLuint fbo : {drawFbo_, resolveFbo_, filteredFbo_}) {
    if (fbo) glDeleteFramebuffers(1, &fbo);
  }
  if (filteredTexture_) glDeleteTextures(1, &filteredTexture_);
  for (GLuint rb : {colorRb_, depthRb_, resolveRb_}) {
    if (rb) glDeleteRenderbuffers(1, &rb);
  }
  for (GLuint t : {colorLayers_, depthLayers_}) {
    if (t) glDeleteTextures(1, &t);
  }
  if (resolveProgram_) glDeleteProgram(resolveProgram_);
  if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
}

// Gives the shift of a layer's sample from the pixel centre, in pixels. The layer wraps at the
// sample count, and counts other than 2, 4 and 8 get the default offset.
SampleOffset GlFrame::Offset(uint32_t layer) const {
  const int8_t* p = nullptr;
  switch (desc_.samples) {
    case 2: p = kTwoSamples[layer % 2]; break;
    case 4: p = kFourSamples[layer % 4]; break;
    case 8: p = kEightSamples[layer % 8]; break;
    default: return {};
  }
  // With four samples, layer 1 is {6, -2}, giving 0.375 right and 0.125 up.
  return {p[0] / 16.0f, p[1] / 16.0f};
}

// Returns an empty string when the frame fits, otherwise a message for the user. It only queries
// limits, so it can be asked before anything is created.
std::string GlFrameProblem(const FrameDesc& desc) {
  GLint renderbufferSide = 0, textureSide = 0, layers = 0, viewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbufferSide);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureSide);
  glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &layers);
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
  // A frame must fit both the storage and the viewport. Several samples add the texture limit,
  // because their layers are textures while the averaged picture is still a renderbuffer. With
  // limits of 16384 for renderbuffers, 32768 for viewports and 8192 for textures, the side is
  // 16384 for one sample and 8192 for four.
  int64_t side = std::min<int64_t>({renderbufferSide, viewport[0], viewport[1]});
  if (desc.samples > 1) side = std::min<int64_t>(side, textureSide);
  if (desc.width > side || desc.height > side) {
    return "this OpenGL cannot hold a " + Describe(desc) + " frame (at most " + std::to_string(side) +
           " pixels a side)";
  }
  if (desc.samples > 1 && desc.samples > static_cast<uint32_t>(layers)) {
    return "this OpenGL cannot hold " + std::to_string(desc.samples) + " sample layers";
  }
  // The extension lets a vertex shader choose the layer it draws to, with no geometry shader in
  // between.
  if (desc.samples > 1 && !HasExtension("GL_ARB_shader_viewport_layer_array")) {
    return "this OpenGL cannot draw samples (it lacks ARB_shader_viewport_layer_array); use one sample";
  }
  return {};
}

// Builds the storage, clears it and reports the first failure through error, which may be null.
// After a failure the ids made so far stay in the members for the destructor to free.
bool GlFrame::Create(const FrameDesc& desc, GlCache& cache, std::string* error) {
  desc_ = desc;
  if (std::string problem = GlFrameProblem(desc); !problem.empty()) {
    if (error) *error = std::move(problem);
    return false;
  }
  // Drops errors left by earlier calls, so the check at the end speaks only for this function.
  while (glGetError() != GL_NO_ERROR) {
  }

  glGenFramebuffers(1, &drawFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
  if (desc.samples == 1) {
    colorRb_ = Renderbuffer(GL_RGBA8, desc);
    depthRb_ = Renderbuffer(GL_DEPTH_COMPONENT16, desc);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
  } else {
    colorLayers_ = ArrayTexture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, desc);
    depthLayers_ = ArrayTexture(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, desc);
    // Attaching the whole array rather than one layer makes the framebuffer layered, so a single
    // glClear reaches every sample. Colour and depth must both be layered for it to be complete.
    glFramebufferTexture(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, colorLayers_, 0);  // layered
    glFramebufferTexture(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, depthLayers_, 0);
    resolveRb_ = Renderbuffer(GL_RGBA8, desc);
    glGenFramebuffers(1, &resolveFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveRb_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      if (error) *error = "the averaged picture of a " + Describe(desc) + " frame cannot be made";
      return false;
    }
    std::string why;
    const std::string prelude = ShadingLanguagePrelude();
    resolveProgram_ = LinkGlProgram(prelude + kResolveVertex, prelude + kResolveFragment, &why);
    if (resolveProgram_ == 0) {
      if (error) *error = "the program that averages samples failed: " + why;
      return false;
    }
    glUseProgram(resolveProgram_);
    // A sampler uniform takes the unit's index, not its enum: GL_TEXTURE2 - GL_TEXTURE0 is 2.
    glUniform1i(glGetUniformLocation(resolveProgram_, "uLayers"), kResolveUnit - GL_TEXTURE0);
    glUniform1i(glGetUniformLocation(resolveProgram_, "uLayerCount"), static_cast<GLint>(desc.samples));
    cache.program = ~0u;  // changed behind the cache's back
    // The resolve triangle has no vertex attributes, but a core profile still refuses to draw
    // without a vertex array bound.
    glGenVertexArrays(1, &emptyVao_);
  }
  bound_ = false;

  // Every layer starts black, alpha 1, depth 1.
  glBindFramebuffer(GL_FRAMEBUFFER, drawFbo_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    if (error) *error = "a " + Describe(desc) + " frame with a 16-bit depth buffer cannot be made";
    return false;
  }
  // Clears obey the write masks, so both are opened first, through the cache because it tracks
  // them.
  cache.SetColorMask(0xF);
  cache.SetDepthMask(true);
  // The scissor would also cut the clear. The cache keeps only the rectangle, not whether the test
  // is on, so each place that turns the test off turns it on again.
  glDisable(GL_SCISSOR_TEST);
  glClearColor(0, 0, 0, 1);
  glClearDepth(1.0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  // The averaged picture has no contents yet, so the first Resolve must not be skipped.
  changed_ = true;
  const GLenum status = glGetError();
  if (status != GL_NO_ERROR) {
    if (error) {
      *error = status == GL_OUT_OF_MEMORY ? "not enough memory for a " + Describe(desc) + " frame"
                                          : "OpenGL reported an error while making a " + Describe(desc) + " frame";
    }
    return false;
  }
  return true;
}

// Averages the colour layers into the resolve renderbuffer, and returns true only if that pass
// ran. It does nothing for one sample or when nothing changed since the last pass. Depth is not
// averaged.
bool GlFrame::Resolve(GlCache& cache) {
  if (desc_.samples == 1 || !changed_) return false;
  const GLint w = static_cast<GLint>(desc_.width), h = static_cast<GLint>(desc_.height);
  glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
  bound_ = false;
  // Draws leave their own state behind, and any of it could clip, blend or discard the full-frame
  // triangle. Going through the cache lets the next draw see what has to be set back.
  cache.SetViewport(0, 0, w, h);
  cache.SetScissor(0, 0, w, h);
  cache.Toggle(GL_BLEND, false, cache.blend);
  cache.Toggle(GL_DEPTH_TEST, false, cache.depthTest);
  cache.Toggle(GL_CULL_FACE, false, cache.cull);
  cache.SetPolygonMode(GL_FILL);
  cache.SetColorMask(0xF);
  cache.UseProgram(resolveProgram_);
  cache.BindVao(emptyVao_);
  // The unit may still hold a depth array, which Create and WriteStorage bind last, so the colour
  // layers are bound anew each time.
  glActiveTexture(kResolveUnit);
  glBindTexture(GL_TEXTURE_2D_ARRAY, colorLayers_);
  glActiveTexture(GL_TEXTURE0);
  // Vertices 0, 1 and 2 land at (-1, -1), (3, -1) and (-1, 3): one triangle that covers the whole
  // viewport, with no diagonal seam.
  glDrawArrays(GL_TRIANGLES, 0, 3);
  changed_ = false;
  return true;
}

void GlFrame::PresentTo(int w, int h, GlCache& cache) { BlitToWindow(PictureFbo(), w, h, cache); }

// Takes the picture through main memory: read back, changed in place by the filter, uploaded to a
// texture and blitted. The read waits for the GPU to finish the frame, so this path costs more
// than PresentTo.
void GlFrame::PresentFilteredTo(int w, int h, GlCache& cache, const PictureFilter& filter) {
  const uint32_t fw = desc_.width, fh = desc_.height;
  filtered_.resize(size_t{fw} * fh * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, PictureFbo());
  bound_ = false;
  glReadPixels(0, 0, static_cast<GLsizei>(fw), static_cast<GLsizei>(fh), GL_RGBA, GL_UNSIGNED_BYTE, filtered_.data());
  // When the filter returns false its bytes are dropped and the picture is shown straight from the
  // frame.
  if (!filter(filtered_.data(), static_cast<int>(fw), static_cast<int>(fh))) {
    BlitToWindow(PictureFbo(), w, h, cache);
    return;
  }
  // Texture and framebuffer are kept between calls; storage is allocated again only when the
  // frame's size differs from the last one filtered.
  if (filteredTexture_ == 0 || filteredWidth_ != fw || filteredHeight_ != fh) {
    if (filteredTexture_ == 0) glGenTextures(1, &filteredTexture_);
    if (filteredFbo_ == 0) glGenFramebuffers(1, &filteredFbo_);
    cache.BindTexture(filteredTexture_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(fw), static_cast<GLsizei>(fh), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, filteredFbo_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, filteredTexture_, 0);
    filteredWidth_ = fw;
    filteredHeight_ = fh;
  }
  // On calls that skip the block above, a draw may have bound another texture since. Right after
  // the block this costs nothing, as the cache sees the same id.
  cache.BindTexture(filteredTexture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Row 0 of the bytes (the top) becomes row 0 of the texture, as the frame stores its rows.
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(fw), static_cast<GLsizei>(fh), GL_RGBA,
                  GL_UNSIGNED_BYTE, filtered_.data());
  BlitToWindow(filteredFbo_, w, h, cache);
}

void GlFrame::BlitToWindow(GLuint source, int w, int h, GlCache& cache) {
  const int64_t fw = desc_.width, fh = desc_.height;
  // The largest rectangle of the frame's shape that fits, centred; the rest is black.
  int dw = w, dh = h;
  // Cross-multiplying compares the two shapes without rounding, in 64 bits so that large sizes
  // cannot overflow. A 640x480 frame in a 1920x1080 window gives 921600 > 691200, so the height
  // fills the window, dw is 1440 and dx is 240 on each side.
  if (int64_t{w} * fh > int64_t{h} * fw) {
    dw = static_cast<int>(int64_t{h} * fw / fh);
  } else {
    dh = static_cast<int>(int64_t{w} * fh / fw);
  }
  const int dx = (w - dw) / 2, dy = (h - dh) / 2;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  bound_ = false;
  // Both the clear and the blit obey the scissor, whose rectangle belongs to the last draw or
  // resolve and need not cover the window.
  glDisable(GL_SCISSOR_TEST);
  cache.SetColorMask(0xF);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  // The frame is stored top row first; the window's first row is its bottom one.
  glBlitFramebuffer(0, 0, static_cast<GLint>(fw), static_cast<GLint>(fh), dx, dy + dh, dx + dw, dy,
                    GL_COLOR_BUFFER_BIT, dw == fw && dh == fh ? GL_NEAREST : GL_LINEAR);
  glEnable(GL_SCISSOR_TEST);
}

// Returns the colours as RGB, waiting for the GPU. No pixel pack buffer may be bound, or OpenGL
// would take the pointer as an offset into it.
std::vector<uint8_t> GlFrame::Read() {
  std::vector<uint8_t> rgb(size_t{desc_.width} * desc_.height * 3);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, PictureFbo());
  bound_ = false;
  glReadPixels(0, 0, static_cast<GLsizei>(desc_.width), static_cast<GLsizei>(desc_.height), GL_RGB, GL_UNSIGNED_BYTE,
               rgb.data());  // row 0 is the top
  return rgb;
}

// The null pointer is offset 0 in the bound pixel pack buffer. The caller binds that buffer
// beforehand, with room for width * height * 4 bytes, and maps it later to get the pixels.
void GlFrame::ReadIntoPackBuffer() {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, PictureFbo());
  bound_ = false;
  glReadPixels(0, 0, static_cast<GLsizei>(desc_.width), static_cast<GLsizei>(desc_.height), GL_RGBA, GL_UNSIGNED_BYTE,
               nullptr);
}

// The ids name renderbuffers for one sample and textures for more, so desc_ decides which call
// frees them.
GlFrameStore::~GlFrameStore() {
  if (desc_.samples == 1) {
    for (GLuint rb : {color_, depth_}) {
      if (rb) glDeleteRenderbuffers(1, &rb);
    }
  } else {
    for (GLuint t : {color_, depth_}) {
      if (t) glDeleteTextures(1, &t);
    }
  }
}

// Copies colour and depth one layer at a time through two temporary framebuffers, since a blit
// between layered framebuffers touches only layer 0. Both sides must have the size, sample count
// and formats of desc_. Returns false if a framebuffer is incomplete or OpenGL reports an error.
bool GlFrame::CopyStorage(GLuint fromColor, GLuint fromDepth, GLuint toColor, GLuint toDepth, GlCache& cache) {
  while (glGetError() != GL_NO_ERROR) {
  }
  const GLint w = static_cast<GLint>(desc_.width), h = static_cast<GLint>(desc_.height);
  GLuint fbos[2] = {0, 0};
  glGenFramebuffers(2, fbos);
  bound_ = false;
  // A blit writes what the scissor lets through and nothing else of the fragment pipeline applies.
  cache.SetScissor(0, 0, w, h);
  bool complete = true;
  for (uint32_t layer = 0; layer < desc_.samples && complete; ++layer) {
    const GLuint colors[2] = {fromColor, toColor}, depths[2] = {fromDepth, toDepth};
    for (int i = 0; i < 2; ++i) {
      glBindFramebuffer(GL_FRAMEBUFFER, fbos[i]);
      if (desc_.samples == 1) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colors[i]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depths[i]);
      } else {
        glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, colors[i], 0, static_cast<GLint>(layer));
        glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, depths[i], 0, static_cast<GLint>(layer));
      }
      complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    // Leaves the loop rather than the function, so the temporary framebuffers are still deleted.
    if (!complete) break;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbos[0]);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbos[1]);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDeleteFramebuffers(2, fbos);
  // Set for saves too, where the frame itself is untouched; that costs at most one extra Resolve.
  changed_ = true;
  return complete && glGetError() == GL_NO_ERROR;
}

// Makes storage of the frame's own kind and copies into it. Pass a store that holds nothing yet,
// because its ids are written over. The description goes in first, so the store can free its
// objects even if the copy fails.
bool GlFrame::SaveTo(GlFrameStore* store, GlCache& cache) {
  store->desc_ = desc_;
  if (desc_.samples == 1) {
    store->color_ = Renderbuffer(GL_RGBA8, desc_);
    store->depth_ = Renderbuffer(GL_DEPTH_COMPONENT16, desc_);
    return CopyStorage(colorRb_, depthRb_, store->color_, store->depth_, cache);
  }
  store->color_ = ArrayTexture(GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, desc_);
  store->depth_ = ArrayTexture(GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, desc_);
  return CopyStorage(colorLayers_, depthLayers_, store->color_, store->depth_, cache);
}

// The copy is made pixel for pixel and layer for layer, so a store from a frame of another
// description is refused before anything is touched.
bool GlFrame::RestoreFrom(const GlFrameStore& store, GlCache& cache) {
  if (!(store.desc_ == desc_)) return false;
  if (desc_.samples == 1) return CopyStorage(store.color_, store.depth_, colorRb_, depthRb_, cache);
  return CopyStorage(store.color_, store.depth_, colorLayers_, depthLayers_, cache);
}

// Returns the raw samples, not the averaged picture: all colour layers first, then all depth
// layers. Empty means OpenGL reported an error. WriteStorage expects the same layout.
std::vector<uint8_t> GlFrame::ReadStorage() {
  const GLsizei w = static_cast<GLsizei>(desc_.width), h = static_cast<GLsizei>(desc_.height);
  // Colour takes 4 bytes a pixel and depth 2. At 640x480 with four samples a colour layer is
  // 1228800 bytes, so depth begins at 4915200 and its second layer at 5529600.
  const size_t colourLayer = size_t{desc_.width} * desc_.height * 4, depthLayer = colourLayer / 2;
  std::vector<uint8_t> bytes(StorageBytes());
  GLuint fbo = 0;
  if (desc_.samples > 1) glGenFramebuffers(1, &fbo);
  bound_ = false;
  while (glGetError() != GL_NO_ERROR) {
  }
  for (uint32_t layer = 0; layer < desc_.samples; ++layer) {
    if (desc_.samples == 1) {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, drawFbo_);
    } else {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
      glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, colorLayers_, 0, static_cast<GLint>(layer));
      glFramebufferTextureLayer(GL_READ_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, depthLayers_, 0, static_cast<GLint>(layer));
    }
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data() + layer * colourLayer);
    glReadPixels(0, 0, w, h, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
                 bytes.data() + desc_.samples * colourLayer + layer * depthLayer);
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  if (fbo) glDeleteFramebuffers(1, &fbo);
  // An incomplete framebuffer shows up here as well, because reading from one raises an error.
  if (glGetError() != GL_NO_ERROR) return {};
  return bytes;
}

// Puts back bytes laid out as ReadStorage returns them. A wrong length is refused before any
// OpenGL call, since the uploads below would read past the end of a shorter vector.
bool GlFrame::WriteStorage(const std::vector<uint8_t>& bytes, GlCache& cache) {
  if (bytes.size() != StorageBytes()) return false;
  const GLsizei w = static_cast<GLsizei>(desc_.width), h = static_cast<GLsizei>(desc_.height);
  const size_t colourLayer = size_t{desc_.width} * desc_.height * 4, depthLayer = colourLayer / 2;
  const uint8_t* depths = bytes.data() + desc_.samples * colourLayer;
  while (glGetError() != GL_NO_ERROR) {
  }
  glActiveTexture(kResolveUnit);  // away from the unit the draws' texture cache keeps
  bool written = true;
  if (desc_.samples > 1) {
    for (uint32_t layer = 0; layer < desc_.samples; ++layer) {
      glBindTexture(GL_TEXTURE_2D_ARRAY, colorLayers_);
      glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, static_cast<GLint>(layer), w, h, 1, GL_RGBA, GL_UNSIGNED_BYTE,
                      bytes.data() + layer * colourLayer);
      glBindTexture(GL_TEXTURE_2D_ARRAY, depthLayers_);
      glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, static_cast<GLint>(layer), w, h, 1, GL_DEPTH_COMPONENT,
                      GL_UNSIGNED_SHORT, depths + layer * depthLayer);
    }
  } else {
    // Renderbuffers take no upload: the bytes go into two textures of the same formats, blitted over.
    GLuint textures[2] = {0, 0};
    glGenTextures(2, textures);
    glBindTexture(GL_TEXTURE_2D, textures[0]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    glBindTexture(GL_TEXTURE_2D, textures[1]);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, w, h, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, depths);
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[0], 0);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, textures[1], 0);
    written = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (written) {
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo_);
      // The scissor test stays on and limits blits, so the rectangle is opened to the whole frame.
      cache.SetScissor(0, 0, w, h);
      glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(2, textures);
  }
  // Back to unit 0 on success and failure alike, as the cache's texture binds rely on it.
  glActiveTexture(GL_TEXTURE0);
  bound_ = false;
  // The averaged picture no longer matches the layers, so the next Resolve has to run.
  changed_ = true;
  return written && glGetError() == GL_NO_ERROR;
}

}  // namespace gpu
