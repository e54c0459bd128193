// Variants of the fixed-function program: the key that selects one from the device state, and the
// cache that compiles each key once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/gpu/device_state.h"
#include "platform/gpu/gl_api.h"

namespace gpu {

enum ColorSource : uint8_t { kFromMaterial = 0, kFromDiffuse = 1, kFromSpecular = 2 };
// kSpecularFog: the fog factor each vertex carries in its specular alpha (fog on, both modes NONE).
enum FogKind : uint8_t { kNoFog = 0, kPixelFog = 1, kVertexFog = 2, kSpecularFog = 3 };

// Everything that changes the program's code, packed into 64 bits. Fields a variant does not use
// are left zero so equal behaviour gives equal keys.
struct ProgramKey {
  bool pretransformed = false;
  bool vertexColor = false;  // the vertex carries a diffuse colour
  bool texcoord = false;     // the vertex carries texture coordinates
  bool lighting = false;
  bool lights = false;  // at least one light enabled
  bool normal = false;
  bool normalize = false;
  // Where the material's diffuse, ambient and emissive colours come from: a ColorSource.
  uint8_t diffuseSource = 0, ambientSource = 0, emissiveSource = 0;
  bool texMatrix = false;
  bool sampleTexture = false;
  uint8_t colorOp = TOP_DISABLE, colorArg1 = 0, colorArg2 = 0;
  uint8_t alphaOp = TOP_DISABLE, alphaArg1 = 0, alphaArg2 = 0;
  uint8_t fog = 0;  // a FogKind
  bool rangeFog = false;  // per-vertex fog by distance from the eye
  bool fogByW = false;    // per-pixel fog of transformed vertices by eye distance w, not depth z
  uint8_t alphaFunc = 0;  // 0: no alpha test
  bool flat = false;
  uint8_t layers = 1;  // sample layers drawn by one instanced draw (gl_frame.h): 1, 2, 4 or 8
  bool repeat = false;  // one draw for several identical additive ones (set by the backend, not the state)

  uint64_t Pack() const;
  // The key for drawing vertices of `layout` with `state` (and whether stage 0 has a texture) into a
  // frame of `layers` sample layers.
  static ProgramKey From(const DeviceState& state, const FvfLayout& layout, uint32_t layers);
  // The #define lines that specialise the source.
  std::string Defines() const;
};

// Uniform groups; a program remembers which version of each it holds.
enum UniformGroup : int {
  kUniWorld,
  kUniView,
  kUniProjection,
  kUniNormalMatrix,
  kUniViewport,
  kUniMaterial,
  kUniAmbient,
  kUniLights,
  kUniFog,
  kUniAlphaRef,
  kUniTexMatrix,
  kUniTFactor,
  kUniLayers,
  kUniformGroupCount
};

struct GlProgram {
  GLuint id = 0;
  ProgramKey key;
  GLint world = -1, view = -1, projection = -1, normalMatrix = -1, viewportMap = -1, material = -1, ambient = -1,
        lightCount = -1, lights = -1, fog = -1, fogColor = -1, alphaRef = -1, texMatrix = -1, tfactor = -1,
        layerShift = -1, layerMask = -1, repeat = -1;
  uint32_t versions[kUniformGroupCount] = {};
  GlProgram() = default;
  GlProgram(const GlProgram&) = delete;
  GlProgram& operator=(const GlProgram&) = delete;
  ~GlProgram();
};

// What goes first in a shader: the language version of the current context, the extension the shader
// requires (none when null), and how the context hands over a packed vertex colour. A desktop context
// reads the bytes B, G, R, A of a GL_BGRA attribute as r, g, b, a; an OpenGL ES context (WebGL 2) reads
// them in memory order, and PACKED_COLOR_ORDER reorders them.
std::string ShadingLanguagePrelude(const char* extension = nullptr);

// Compiles and links a program from its two stages; 0 with the compiler's or linker's words in
// `error` when it fails.
GLuint LinkGlProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string* error);

class GlProgramCache {
 public:
  // The program for `key`, compiled on first use; null if it does not compile (reported in `error`).
  GlProgram* Get(const ProgramKey& key, std::string* error);
  size_t Size() const { return programs_.size(); }

 private:
  std::unordered_map<uint64_t, std::unique_ptr<GlProgram>> programs_;
};

}  // namespace gpu
