/*
 * Sets up an OpenGL 3.3 core context without a window or surface, on Mesa's surfaceless EGL
 * platform, and keeps the description of the frame it is to serve. Create checks the frame, makes
 * the context on first use or makes the kept one current again, and only then runs the check that
 * follows context setup. The destructor gives the context back but leaves the display initialised.
 */
#include "platform/gpu/egl_headless.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

#include "platform/gpu/gl_frame.h"

namespace {

// Matches whole names in a space-separated list: a hit inside a longer name, such as EGL_KHR_image
// in EGL_KHR_image_base, is passed over and the search goes on. A null list holds nothing.
bool HasExtension(const char* list, const char* name) {
  if (list == nullptr) return false;
  const size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
    const bool startOk = p == list || p[-1] == ' ';
    const bool endOk = p[n] == '\0' || p[n] == ' ';
    if (startOk && endOk) return true;
  }
  return false;
}

}  // namespace

bool HeadlessGl::Create(const gpu::FrameDesc& frame, std::string* error) {
  std::string problem = gpu::FrameProblem(frame);
  // An empty `problem` means success so far, and each later step runs only then. On failure frame_
  // keeps its earlier value.
  if (problem.empty()) {
    if (context_ == nullptr) {
      CreateContext(&problem);
    } else if (!MakeCurrent()) {
      problem = "the OpenGL context cannot be made current again";
    }
  }
  if (problem.empty()) problem = gpu::GlFrameProblem(frame);
  if (!problem.empty()) {
    if (error) *error = problem;
    return false;
  }
  frame_ = frame;
  return true;
}

// Unlike in Create, `error` must not be null.
bool HeadlessGl::CreateContext(std::string* error) {
  auto fail = [&](const char* what) {
    *error = what;
    return false;
  };
  // Client extensions are asked for without a display, before one is chosen.
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless")) {
    return fail("EGL has no surfaceless platform (install Mesa's EGL: libegl-mesa0)");
  }
  EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) return fail("no surfaceless EGL display");
  EGLint major = 0, minor = 0;
  if (!eglInitialize(display, &major, &minor)) return fail("the surfaceless EGL display cannot be initialised");
  display_ = display;
  // EGL starts out bound to OpenGL ES, so this must come before eglCreateContext.
  if (!eglBindAPI(EGL_OPENGL_API)) return fail("EGL cannot bind the desktop OpenGL API");

  EGLConfig config = EGL_NO_CONFIG_KHR;
  const char* displayExtensions = eglQueryString(display, EGL_EXTENSIONS);
  if (!HasExtension(displayExtensions, "EGL_KHR_no_config_context")) {
    // EGL_SURFACE_TYPE defaults to window support; 0 also admits configurations that cannot draw
    // to any surface.
    const EGLint want[] = {EGL_SURFACE_TYPE, 0, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
    EGLint count = 0;
    if (!eglChooseConfig(display, want, &config, 1, &count) || count < 1) {
      return fail("EGL offers no configuration for desktop OpenGL");
    }
  }
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
  if (context == EGL_NO_CONTEXT) return fail("EGL cannot create an OpenGL 3.3 core context");
  // Stored before it is made current, so the destructor frees it even if that fails, and a later
  // Create retries with MakeCurrent.
  context_ = context;
  if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    return fail("the OpenGL context cannot be made current without a surface");
  }
  return true;
}

bool HeadlessGl::MakeCurrent() {
  if (context_ == nullptr) return false;
  return eglMakeCurrent(static_cast<EGLDisplay>(display_), EGL_NO_SURFACE, EGL_NO_SURFACE,
                        static_cast<EGLContext>(context_)) == EGL_TRUE;
}

HeadlessGl::~HeadlessGl() {
  if (display_ == nullptr) return;
  auto display = static_cast<EGLDisplay>(display_);
  if (context_ != nullptr) {
    // Released only if it is current on this thread, so another context in use stays bound. EGL
    // puts off destroying a context while it is current.
    if (eglGetCurrentContext() == static_cast<EGLContext>(context_)) {
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(display, static_cast<EGLContext>(context_));
  }
  // The display itself stays initialised until the process ends: it is shared by every context
  // of the process, and terminating it makes Mesa's llvmpipe lose memory it allocated for its
  // shaders (seen with Mesa 22.3), which sanitizer runs would report.
}
