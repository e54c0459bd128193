// OpenGL 3.3 core entry points: on the desktop called directly through the vendor-neutral libOpenGL; in a
// browser the same calls stand on WebGL 2 (web_gl_api.h).
#pragma once

#if defined(__EMSCRIPTEN__)
#include "platform/gpu/web_gl_api.h"
#else
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
#endif
