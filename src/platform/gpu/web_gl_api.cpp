// The desktop OpenGL calls that WebGL 2 lacks, under their desktop names (see web_gl_api.h). Every
// other call of the device goes straight to emscripten's WebGL bindings; these call the same bindings
// through their emscripten_ names.
#include "platform/gpu/web_gl_api.h"

#include <emscripten.h>
#include <webgl/webgl1.h>
#include <webgl/webgl2.h>

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

EM_JS(int, brindle_gl_enable_extension, (const char* name), {
  return GLctx.getExtension(UTF8ToString(name)) ? 1 : 0;
});

EM_JS(void, brindle_gl_polygon_mode, (GLenum face, GLenum mode), {
  var e = GLctx.getExtension('WEBGL_polygon_mode');
  if (e) e.polygonModeWEBGL(face, mode);
});

EM_JS(void, brindle_gl_provoking_vertex, (GLenum mode), {
  var e = GLctx.getExtension('WEBGL_provoking_vertex');
  if (e) e.provokingVertexWEBGL(mode);
});

namespace {

// What a texture level was defined as, for the read-back (WebGL cannot be asked).
struct LevelShape {
  GLsizei width = 0, height = 0;
};

struct TextureRecord {
  bool alphaOne = false;  // GL_TEXTURE_SWIZZLE_A was set to GL_ONE
  std::unordered_map<GLint, LevelShape> levels;
};

std::unordered_map<GLuint, TextureRecord>& Textures() {
  static std::unordered_map<GLuint, TextureRecord> textures;
  return textures;
}

struct Extensions {
  bool polygonMode = false, depthClamp = false, provokingVertex = false;
};
Extensions& Enabled() {
  static Extensions e;
  return e;
}

GLuint BoundTexture2D() {
  GLint name = 0;
  emscripten_glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
  return static_cast<GLuint>(name);
}

bool IsBgra(GLenum format, GLenum type) {
  return format == GL_BGRA &&
         (type == GL_UNSIGNED_INT_8_8_8_8_REV || type == GL_UNSIGNED_BYTE || type == GL_UNSIGNED_SHORT_4_4_4_4_REV);
}

// BGRA texels (bytes B, G, R, A, or 16-bit words with B in the low nibble) as the RGBA texels WebGL takes:
// bytes R, G, B, A, or 16-bit words with R in the high nibble. `alphaOne` writes full alpha.
std::vector<uint8_t> ToRgba(const void* texels, size_t count, GLenum type, bool alphaOne) {
  if (type == GL_UNSIGNED_SHORT_4_4_4_4_REV) {
    std::vector<uint8_t> out(count * 2);
    const auto* in = static_cast<const uint8_t*>(texels);
    for (size_t i = 0; i < count; ++i) {
      uint16_t v;
      std::memcpy(&v, in + i * 2, 2);
      const unsigned b = v & 0xF, g = (v >> 4) & 0xF, r = (v >> 8) & 0xF, a = alphaOne ? 0xF : (v >> 12) & 0xF;
      const uint16_t w = static_cast<uint16_t>((r << 12) | (g << 8) | (b << 4) | a);
      std::memcpy(out.data() + i * 2, &w, 2);
    }
    return out;
  }
  std::vector<uint8_t> out(count * 4);
  const auto* in = static_cast<const uint8_t*>(texels);
  for (size_t i = 0; i < count; ++i) {
    out[i * 4 + 0] = in[i * 4 + 2];
    out[i * 4 + 1] = in[i * 4 + 1];
    out[i * 4 + 2] = in[i * 4 + 0];
    out[i * 4 + 3] = alphaOne ? 255 : in[i * 4 + 3];
  }
  return out;
}

GLenum RgbaType(GLenum bgraType) {
  return bgraType == GL_UNSIGNED_SHORT_4_4_4_4_REV ? GL_UNSIGNED_SHORT_4_4_4_4 : GL_UNSIGNED_BYTE;
}

// RGBA texels with full alpha where the texture's alpha reads 1.
std::vector<uint8_t> WithAlphaOne(const void* texels, size_t count) {
  std::vector<uint8_t> out(static_cast<const uint8_t*>(texels), static_cast<const uint8_t*>(texels) + count * 4);
  for (size_t i = 0; i < count; ++i) out[i * 4 + 3] = 255;
  return out;
}

}  // namespace

namespace webgl {

void EnableDesktopExtensions() {
  Extensions& e = Enabled();
  e.polygonMode = brindle_gl_enable_extension("WEBGL_polygon_mode") != 0;
  e.depthClamp = brindle_gl_enable_extension("EXT_depth_clamp") != 0;
  e.provokingVertex = brindle_gl_enable_extension("WEBGL_provoking_vertex") != 0;
  // Lets the shaders say noperspective (see ShadingLanguagePrelude in platform/gpu/gl_programs.cpp).
  brindle_gl_enable_extension("NV_shader_noperspective_interpolation");
}

}  // namespace webgl

namespace {
// What glMapBufferRange handed out, until glUnmapBuffer.
std::vector<uint8_t>& MappedCopy() {
  static std::vector<uint8_t> copy;
  return copy;
}
}  // namespace

extern "C" {

void glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const void* pixels) {
  TextureRecord& record = Textures()[BoundTexture2D()];
  record.levels[level] = {width, height};
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (IsBgra(format, type) && pixels != nullptr) {
    const std::vector<uint8_t> rgba = ToRgba(pixels, count, type, record.alphaOne);
    emscripten_glTexImage2D(target, level, internalformat, width, height, border, GL_RGBA, RgbaType(type),
                            rgba.data());
    return;
  }
  if (IsBgra(format, type)) {
    emscripten_glTexImage2D(target, level, internalformat, width, height, border, GL_RGBA, RgbaType(type), nullptr);
    return;
  }
  if (record.alphaOne && format == GL_RGBA && type == GL_UNSIGNED_BYTE && pixels != nullptr) {
    const std::vector<uint8_t> rgba = WithAlphaOne(pixels, count);
    emscripten_glTexImage2D(target, level, internalformat, width, height, border, format, type, rgba.data());
    return;
  }
  emscripten_glTexImage2D(target, level, internalformat, width, height, border, format, type, pixels);
}

void glTexSubImage2D(GLenum target, GLint level, GLint xoffset, GLint yoffset, GLsizei width, GLsizei height,
                     GLenum format, GLenum type, const void* pixels) {
  const TextureRecord& record = Textures()[BoundTexture2D()];
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (IsBgra(format, type) && pixels != nullptr) {
    const std::vector<uint8_t> rgba = ToRgba(pixels, count, type, record.alphaOne);
    emscripten_glTexSubImage2D(target, level, xoffset, yoffset, width, height, GL_RGBA, RgbaType(type), rgba.data());
    return;
  }
  if (record.alphaOne && format == GL_RGBA && type == GL_UNSIGNED_BYTE && pixels != nullptr) {
    const std::vector<uint8_t> rgba = WithAlphaOne(pixels, count);
    emscripten_glTexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, rgba.data());
    return;
  }
  emscripten_glTexSubImage2D(target, level, xoffset, yoffset, width, height, format, type, pixels);
}

void glTexParameteri(GLenum target, GLenum pname, GLint param) {
  if (pname == GL_TEXTURE_SWIZZLE_A) {  // WebGL 2 has no swizzles; only "alpha reads 1" is asked for
    Textures()[BoundTexture2D()].alphaOne = param == GL_ONE;
    return;
  }
  if ((pname == GL_TEXTURE_WRAP_S || pname == GL_TEXTURE_WRAP_T) && param == GL_CLAMP_TO_BORDER) {
    param = GL_CLAMP_TO_EDGE;
  }
  emscripten_glTexParameteri(target, pname, param);
}

void glSamplerParameteri(GLuint sampler, GLenum pname, GLint param) {
  if ((pname == GL_TEXTURE_WRAP_S || pname == GL_TEXTURE_WRAP_T) && param == GL_CLAMP_TO_BORDER) {
    param = GL_CLAMP_TO_EDGE;
  }
  emscripten_glSamplerParameteri(sampler, pname, param);
}

void glDeleteTextures(GLsizei n, const GLuint* textures) {
  for (GLsizei i = 0; i < n; ++i) Textures().erase(textures[i]);
  emscripten_glDeleteTextures(n, textures);
}

void glVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                           const void* pointer) {
  // Four bytes in memory order; the shader reads them as B, G, R, A.
  if (size == GL_BGRA) size = 4;
  emscripten_glVertexAttribPointer(index, size, type, normalized, stride, pointer);
}

void glEnable(GLenum cap) {
  if (cap == GL_DEPTH_CLAMP && !Enabled().depthClamp) return;
  emscripten_glEnable(cap);
}

void glDisable(GLenum cap) {
  if (cap == GL_DEPTH_CLAMP && !Enabled().depthClamp) return;
  emscripten_glDisable(cap);
}

void glGetIntegerv(GLenum pname, GLint* data) {
  if (pname == GL_MAJOR_VERSION) {
    *data = 3;
    return;
  }
  if (pname == GL_MINOR_VERSION) {
    *data = 3;
    return;
  }
  emscripten_glGetIntegerv(pname, data);
}

void glReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels) {
  if (format != GL_RGB || type != GL_UNSIGNED_BYTE) {
    emscripten_glReadPixels(x, y, width, height, format, type, pixels);
    return;
  }
  // WebGL reads RGBA bytes; the pack alignment of 1 the device sets makes RGB rows tight.
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<uint8_t> rgba(count * 4);
  GLint alignment = 4;
  emscripten_glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
  emscripten_glPixelStorei(GL_PACK_ALIGNMENT, 4);
  emscripten_glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  emscripten_glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  auto* out = static_cast<uint8_t*>(pixels);
  for (size_t i = 0; i < count; ++i) std::memcpy(out + i * 3, rgba.data() + i * 4, 3);
}

void glGetTexImage(GLenum target, GLint level, GLenum format, GLenum type, void* pixels) {
  const GLuint texture = BoundTexture2D();
  const auto it = Textures().find(texture);
  if (target != GL_TEXTURE_2D || it == Textures().end()) return;
  const auto shape = it->second.levels.find(level);
  if (shape == it->second.levels.end()) return;
  const GLsizei w = shape->second.width, h = shape->second.height;
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);

  GLint previous = 0;
  emscripten_glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  GLuint fbo = 0;
  emscripten_glGenFramebuffers(1, &fbo);
  emscripten_glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  emscripten_glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, level);
  std::vector<uint8_t> rgba(count * 4, 0);
  if (emscripten_glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
    GLint alignment = 4;
    emscripten_glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    emscripten_glPixelStorei(GL_PACK_ALIGNMENT, 4);
    emscripten_glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    emscripten_glPixelStorei(GL_PACK_ALIGNMENT, alignment);
  }
  emscripten_glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
  emscripten_glDeleteFramebuffers(1, &fbo);

  auto* out = static_cast<uint8_t*>(pixels);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = rgba.data() + i * 4;  // R, G, B, A
    if (format == GL_BGRA && type == GL_UNSIGNED_SHORT_4_4_4_4_REV) {
      // 4-bit channels read back as n * 17; B in the low nibble, A in the high one.
      const uint16_t v = static_cast<uint16_t>((p[2] >> 4) | ((p[1] >> 4) << 4) | ((p[0] >> 4) << 8) | ((p[3] >> 4) << 12));
      std::memcpy(out + i * 2, &v, 2);
    } else if (format == GL_BGRA) {
      const uint8_t bgra[4] = {p[2], p[1], p[0], p[3]};
      std::memcpy(out + i * 4, bgra, 4);
    } else {
      std::memcpy(out + i * 4, p, 4);
    }
  }
}

void glPolygonMode(GLenum face, GLenum mode) {
  // WEBGL_polygon_mode draws lines and fills; points are drawn filled.
  if (Enabled().polygonMode) brindle_gl_polygon_mode(face, mode == GL_LINE ? GL_LINE : GL_FILL);
}

void glPointSize(GLfloat) {
  // WebGL takes a point's size from the vertex shader alone (the device draws no points in the show).
}

void glProvokingVertex(GLenum mode) {
  // Without the extension flat shading takes the last vertex of a triangle (the show shades smoothly).
  if (Enabled().provokingVertex) brindle_gl_provoking_vertex(mode);
}

void glClearDepth(double depth) { emscripten_glClearDepthf(static_cast<GLfloat>(depth)); }

void glDepthRange(double nearValue, double farValue) {
  emscripten_glDepthRangef(static_cast<GLfloat>(nearValue), static_cast<GLfloat>(farValue));
}

void glFramebufferTexture(GLenum target, GLenum attachment, GLuint texture, GLint level) {
  // WebGL 2 attaches one layer of an array texture at a time. The device makes a layered frame only for
  // sample layers, which it refuses on a context without ARB_shader_viewport_layer_array, as every
  // WebGL 2 context is; layer 0 keeps such a frame complete.
  glFramebufferTextureLayer(target, attachment, texture, level, 0);
}

void* glMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access) {
  // WebGL 2 maps no buffer. The device maps only to read a frame copy back, so a read copies the range
  // out (getBufferSubData) and the "mapping" is that copy, valid until glUnmapBuffer.
  static_assert(sizeof(GLsizeiptr) <= sizeof(size_t));
  if (access != GL_MAP_READ_BIT || offset < 0 || length <= 0) return nullptr;
  MappedCopy().resize(static_cast<size_t>(length));
  glGetBufferSubData(target, offset, length, MappedCopy().data());
  return MappedCopy().data();
}

GLboolean glUnmapBuffer(GLenum) {
  MappedCopy().clear();
  return GL_TRUE;
}

}  // extern "C"
