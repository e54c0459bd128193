// The OpenGL 3.3 core calls the device makes, on WebGL 2 (OpenGL ES 3.0 in a browser).
//
// Most of them are ES 3.0 calls as they stand. The few that WebGL 2 lacks are defined by
// web_gl_api.cpp under their desktop names, so the device's code is the same text as on the desktop:
//  - textures in BGRA order (8-bit and 4-bit channels) are reordered to RGBA on upload;
//  - GL_TEXTURE_SWIZZLE_A = GL_ONE is kept by writing alpha 1 into the texels uploaded;
//  - vertex colours of size GL_BGRA arrive as four bytes in memory order, and the shader reorders them
//    (the prelude the device puts in front of its GLSL on an ES context says so);
//  - glGetTexImage reads a level back through a framebuffer; glReadPixels gives GL_RGB as well;
//  - glPointSize does nothing (WebGL sizes points in the vertex shader only); glLineWidth is WebGL's,
//    which draws no line wider than a pixel;
//  - glPolygonMode, GL_DEPTH_CLAMP and glProvokingVertex go to the WebGL extensions that offer them
//    (WEBGL_polygon_mode, EXT_depth_clamp, WEBGL_provoking_vertex); without one the call does nothing;
//  - GL_CLAMP_TO_BORDER addresses as GL_CLAMP_TO_EDGE;
//  - glFramebufferTexture attaches layer 0 only (no layered frames: the device draws sample layers only
//    with ARB_shader_viewport_layer_array, which WebGL 2 lacks, and uses one sample there);
//  - glMapBufferRange for reading copies the range out (getBufferSubData) until glUnmapBuffer;
//  - the shaders' noperspective comes with NV_shader_noperspective_interpolation;
//  - the context reports version 3.3, the version whose calls it answers.
#pragma once

#include <GLES3/gl3.h>

#define GL_BGRA 0x80E1
#define GL_UNSIGNED_INT_8_8_8_8_REV 0x8367
#define GL_UNSIGNED_SHORT_4_4_4_4_REV 0x8365
#define GL_DEPTH_CLAMP 0x864F
#define GL_CLAMP_TO_BORDER 0x812D
#define GL_POINT 0x1B00
#define GL_LINE 0x1B01
#define GL_FILL 0x1B02
#define GL_FIRST_VERTEX_CONVENTION 0x8E4D
#define GL_LAST_VERTEX_CONVENTION 0x8E4E

extern "C" {
void glPolygonMode(GLenum face, GLenum mode);
void glPointSize(GLfloat size);
void glProvokingVertex(GLenum mode);
void glGetTexImage(GLenum target, GLint level, GLenum format, GLenum type, void* pixels);
void glClearDepth(double depth);
void glDepthRange(double nearValue, double farValue);
void glFramebufferTexture(GLenum target, GLenum attachment, GLuint texture, GLint level);
}

namespace webgl {

// Turns on the extensions above for the current context; call once after making it current.
void EnableDesktopExtensions();

}  // namespace webgl
