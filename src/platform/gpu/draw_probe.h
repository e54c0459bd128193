// A probe a measuring tool puts around each draw the OpenGL executor issues (bench/draw_profile.cpp
// counts the samples and fragment-shader invocations of each draw with it). None is set in the show:
// the executor then only tests a null pointer.
#pragma once

#include <cstdint>

#include "platform/gpu/backend.h"
#include "platform/gpu/device_state.h"
#include "platform/gpu/gl_programs.h"

namespace gpu {

// One OpenGL draw as the executor issues it, every piece of its GL state already applied.
struct ProbedDraw {
  const DrawCall& call;
  const DeviceState& state;
  const ProgramKey& program;
  uint32_t repeat;  // identical additive draws this one stands for (gl_held_draws.h)
  GLenum mode;      // the primitive mode of the glDraw* call
  uint32_t layers;  // its instances: one per sample layer of the frame
};

class DrawProbe {
 public:
  virtual void Before(const ProbedDraw& draw) = 0;  // just before the glDraw* call
  virtual void After(const ProbedDraw& draw) = 0;   // just after it

 protected:
  ~DrawProbe() = default;
};

// The probe of every OpenGL device of the process; null by default. Set and cleared by the tool
// between frames, never while a device draws.
inline DrawProbe* glDrawProbe = nullptr;

}  // namespace gpu
