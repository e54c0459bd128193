/*
 * Turns device state into a GLSL program specialised for it. ProgramKey::From reduces the state
 * and vertex layout to a few fields; Pack makes them the cache's integer key, and Defines makes
 * them the #define lines put before the shared shader source. GlProgramCache::Get looks up the
 * packed key and, on a miss, compiles and links both stages and records the uniform locations.
 * Compiling, linking, reading the language version and destroying a linked program all call GL, so
 * they need the context to be current.
 */
#include "platform/gpu/gl_programs.h"

#include <cstring>
#include <vector>

#include "platform/gpu/gl_held_draws.h"

namespace gpu {

extern const char kFixedFunctionGlsl[];

namespace {

uint8_t StageOp(uint32_t op) {
  if (op >= TOP_DISABLE && op <= TOP_MODULATE) return static_cast<uint8_t>(op);
  return TOP_MODULATE;  // operations we do not reproduce (reported) draw as the default one
}

// Arguments as stage 0 sees them: the current colour is the diffuse colour there.
uint8_t StageArg(uint32_t arg) {
  // Bits outside the mask are dropped first, so an argument carrying extra flags counts as the
  // plain one.
  const uint32_t which = arg & TA_SELECTMASK;
  if (which == TA_CURRENT) return TA_DIFFUSE;
  if (which == TA_TEXTURE || which == TA_TFACTOR) return static_cast<uint8_t>(which);
  return TA_DIFFUSE;
}

const char* ArgExpression(uint8_t arg) {
  switch (arg) {
    case TA_TEXTURE: return "texel";
    case TA_TFACTOR: return "uTFactor";
    default: return "diffuse";
  }
}

// The text becomes the body of the ALPHA_PASSES(a, r) macro, hence the parentheses around a and r.
// The default covers 0, the key's value for no alpha test.
const char* AlphaComparison(uint8_t func) {
  switch (func) {
    case CMP_NEVER: return "false";
    case CMP_LESS: return "(a) < (r)";
    case CMP_EQUAL: return "(a) == (r)";
    case CMP_LESSEQUAL: return "(a) <= (r)";
    case CMP_GREATER: return "(a) > (r)";
    case CMP_NOTEQUAL: return "(a) != (r)";
    case CMP_GREATEREQUAL: return "(a) >= (r)";
    default: return "true";
  }
}

// The arguments an operation reads: 1 = arg1, 2 = arg2, 3 = both.
int ArgsUsed(uint8_t op) {
  switch (op) {
    case TOP_SELECTARG1: return 1;
    case TOP_SELECTARG2: return 2;
    case TOP_MODULATE: return 3;
    // TOP_DISABLE reads nothing, so From leaves both arguments of a disabled operation at zero.
    default: return 0;
  }
}

GLuint CompileStage(GLenum type, const std::string& source, std::string* error) {
  GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the terminator and is 0 when there is no log; one byte at least keeps
    // log.data() a valid empty string.
    std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1));
    glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
    if (error) *error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

}  // namespace

// Fields are laid end to end from bit 0, 41 bits in all: lighting, the fourth, is bit 3, and
// diffuseSource takes bits 7 and 8. A value wider than its field is cut, which would make two keys
// equal, so a field whose range grows needs more bits. A new field that changes Defines must be
// put here too, or Get returns a program built for another variant.
uint64_t ProgramKey::Pack() const {
  uint64_t k = 0;
  int shift = 0;
  auto put = [&](uint64_t v, int bits) {
    k |= (v & ((uint64_t{1} << bits) - 1)) << shift;
    shift += bits;
  };
  put(pretransformed, 1);
  put(vertexColor, 1);
  put(texcoord, 1);
  put(lighting, 1);
  put(lights, 1);
  put(normal, 1);
  put(normalize, 1);
  put(diffuseSource, 2);
  put(ambientSource, 2);
  put(emissiveSource, 2);
  put(texMatrix, 1);
  put(sampleTexture, 1);
  put(colorOp, 3);
  put(colorArg1, 2);
  put(colorArg2, 2);
  put(alphaOp, 3);
  put(alphaArg1, 2);
  put(alphaArg2, 2);
  put(fog, 2);
  put(rangeFog, 1);
  put(fogByW, 1);
  put(alphaFunc, 4);
  put(flat, 1);
  // The four layer counts fit in two bits: 1, 2, 4, 8 become 0, 1, 2, 3. Any other count would
  // pack as 1 does.
  put(layers == 8 ? 3 : layers == 4 ? 2 : layers == 2 ? 1 : 0, 2);
  put(repeat, 1);
  return k;
}

ProgramKey ProgramKey::From(const DeviceState& s, const FvfLayout& layout, uint32_t layers) {
  ProgramKey k;
  k.layers = static_cast<uint8_t>(layers);
  k.pretransformed = layout.pretransformed;
  k.texcoord = layout.texCount > 0;
  k.flat = s.rs(RS_SHADEMODE) == SHADE_FLAT;

  // Lighting (never for pre-transformed vertices).
  k.lighting = s.rs(RS_LIGHTING) != BOOL_FALSE && !layout.pretransformed;
  if (k.lighting) {
    for (bool on : s.lightEnabled) k.lights = k.lights || on;
    // Only enabled lights use the normal, so a lit draw with none on shares its program whether or
    // not the vertices have normals.
    k.normal = k.lights && layout.hasNormal;
    k.normalize = k.normal && s.rs(RS_NORMALIZENORMALS) != BOOL_FALSE;
    // A colour source names one of the vertex's two colours; a vertex without that colour falls back
    // to the material.
    const bool colorVertex = s.rs(RS_COLORVERTEX) != BOOL_FALSE;
    auto source = [&](uint32_t state) -> uint8_t {
      const uint32_t v = s.rs(state);
      if (colorVertex && v == MCS_COLOR1 && layout.hasDiffuse) return kFromDiffuse;
      if (colorVertex && v == MCS_COLOR2 && layout.hasSpecular) return kFromSpecular;
      return kFromMaterial;
    };
    k.diffuseSource = source(RS_DIFFUSEMATERIALSOURCE);
    k.ambientSource = source(RS_AMBIENTMATERIALSOURCE);
    k.emissiveSource = source(RS_EMISSIVEMATERIALSOURCE);
    // Under lighting the vertex's diffuse colour counts only if some source reads it; otherwise
    // layouts with and without it share a program.
    k.vertexColor = k.diffuseSource == kFromDiffuse || k.ambientSource == kFromDiffuse ||
                    k.emissiveSource == kFromDiffuse;
  } else {
    k.vertexColor = layout.hasDiffuse;
  }

  // Stage 0. Without a texture the stage passes the diffuse colour and alpha through.
  if (s.textures[0] != nullptr) {
    k.colorOp = StageOp(s.tss0(TSS_COLOROP));
    // A disabled colour operation switches off the whole stage, so the alpha state is ignored
    // then.
    k.alphaOp = k.colorOp == TOP_DISABLE ? uint8_t{TOP_DISABLE} : StageOp(s.tss0(TSS_ALPHAOP));
  }
  // Only arguments the operation reads enter the key. With TOP_SELECTARG1, ArgsUsed gives 1, so a
  // change of the second argument's state does not compile another program.
  const int colorArgs = ArgsUsed(k.colorOp), alphaArgs = ArgsUsed(k.alphaOp);
  if (colorArgs & 1) k.colorArg1 = StageArg(s.tss0(TSS_COLORARG1));
  if (colorArgs & 2) k.colorArg2 = StageArg(s.tss0(TSS_COLORARG2));
  if (alphaArgs & 1) k.alphaArg1 = StageArg(s.tss0(TSS_ALPHAARG1));
  if (alphaArgs & 2) k.alphaArg2 = StageArg(s.tss0(TSS_ALPHAARG2));
  k.sampleTexture = k.colorArg1 == TA_TEXTURE || k.colorArg2 == TA_TEXTURE || k.alphaArg1 == TA_TEXTURE ||
                    k.alphaArg2 == TA_TEXTURE;
  k.texMatrix = k.sampleTexture && k.texcoord && !layout.pretransformed &&
                s.tss0(TSS_TEXTURETRANSFORMFLAGS) == TTFF_COUNT2;

  // Fog: the per-pixel (table) mode takes precedence over the per-vertex mode. Per-pixel fog reads
  // the eye distance w under a perspective projection and the depth z under an affine one (and for
  // pre-transformed vertices); only per-vertex fog may be range-based.
  if (s.rs(RS_FOGENABLE) != BOOL_FALSE) {
    if (s.rs(RS_FOGTABLEMODE) != FOG_NONE) {
      k.fog = kPixelFog;
      k.fogByW = !layout.pretransformed && !AffineProjection(s.transforms[kTransformSlotProjection]);
    } else if (s.rs(RS_FOGVERTEXMODE) != FOG_NONE && !layout.pretransformed) {
      // Pre-transformed vertices with a vertex mode set fail this test and the specular one below,
      // so they get no fog.
      k.fog = kVertexFog;
      k.rangeFog = s.rs(RS_RANGEFOGENABLE) != BOOL_FALSE;
    } else if (s.rs(RS_FOGVERTEXMODE) == FOG_NONE && layout.hasSpecular) {
      // Both modes NONE: the factor is the vertex's specular alpha. A vertex without a specular colour
      // has opaque white there, factor 1: no fog, the program without it.
      k.fog = kSpecularFog;
    }
  }

  if (s.rs(RS_ALPHATESTENABLE) != BOOL_FALSE) {
    const uint32_t func = s.rs(RS_ALPHAFUNC);
    // CMP_ALWAYS rejects nothing, so it keeps 0 and shares the program of a draw with the test
    // off; values out of range do the same.
    if (func >= CMP_NEVER && func < CMP_ALWAYS) k.alphaFunc = static_cast<uint8_t>(func);
  }
  return k;
}

std::string ProgramKey::Defines() const {
  std::string d;
  // Names are defined even when their value is 0, so the shader must test them with #if; #ifdef
  // would always hold.
  auto def = [&d](const char* name, int value) { d += std::string("#define ") + name + " " + std::to_string(value) + "\n"; };
  def("PRETRANSFORMED", pretransformed);
  def("HAS_VERTEX_COLOR", vertexColor);
  def("HAS_TEXCOORD", texcoord);
  def("LIGHTING", lighting);
  def("LIGHTS", lights);
  def("HAS_NORMAL", normal);
  def("NORMALIZE_NORMALS", normalize);
  def("DIFFUSE_SOURCE", diffuseSource);
  def("AMBIENT_SOURCE", ambientSource);
  def("EMISSIVE_SOURCE", emissiveSource);
  def("TEX_MATRIX", texMatrix);
  def("SAMPLE_TEXTURE", sampleTexture);
  def("COLOR_OP", colorOp);
  def("ALPHA_OP", alphaOp);
  d += std::string("#define COLOR_ARG1 ") + ArgExpression(colorArg1) + "\n";
  d += std::string("#define COLOR_ARG2 ") + ArgExpression(colorArg2) + "\n";
  d += std::string("#define ALPHA_ARG1 ") + ArgExpression(alphaArg1) + "\n";
  d += std::string("#define ALPHA_ARG2 ") + ArgExpression(alphaArg2) + "\n";
  def("FOG", fog);
  def("RANGE_FOG", rangeFog);
  def("FOG_BY_W", fogByW);
  def("ALPHA_TEST", alphaFunc != 0);
  d += std::string("#define ALPHA_PASSES(a, r) (") + AlphaComparison(alphaFunc) + ")\n";
  def("FLAT_SHADING", flat);
  def("LAYERS", layers);
  def("REPEAT", repeat);
  return d;
}

std::string ShadingLanguagePrelude(const char* extension) {
  // An extension is named before anything that is not a directive.
  const std::string required = extension ? std::string("#extension ") + extension + " : require\n" : "";
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
  if (version != nullptr && std::strstr(version, "GLSL ES") != nullptr) {
    // Screen-linear interpolation comes with an extension there; without it, a varying is
    // interpolated the perspective way.
    return "#version 300 es\n" + required +
           "#ifdef GL_NV_shader_noperspective_interpolation\n"
           "#extension GL_NV_shader_noperspective_interpolation : enable\n"
           "#else\n"
           "#define noperspective\n"
           "#endif\n"
           "precision highp float;\nprecision highp int;\nprecision highp sampler2DArray;\n"
           "#define PACKED_COLOR_ORDER bgra\n";
  }
  return "#version 330 core\n" + required + "#define PACKED_COLOR_ORDER rgba\n";
}

GLuint LinkGlProgram(const std::string& vertexSource, const std::string& fragmentSource, std::string* error) {
  GLuint vs = CompileStage(GL_VERTEX_SHADER, vertexSource, error);
  if (vs == 0) return 0;
  GLuint fs = CompileStage(GL_FRAGMENT_SHADER, fragmentSource, error);
  if (fs == 0) {
    glDeleteShader(vs);
    return 0;
  }
  const GLuint id = glCreateProgram();
  glAttachShader(id, vs);
  glAttachShader(id, fs);
  glLinkProgram(id);
  // An attached shader is only marked for deletion and goes when the program does, so this is
  // right even before the link status is known.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = GL_FALSE;
  glGetProgramiv(id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(id, sizeof log, nullptr, log);
    if (error) *error = std::string("link: ") + log;
    glDeleteProgram(id);
    return 0;
  }
  return id;
}

GlProgram::~GlProgram() {
  if (id != 0) glDeleteProgram(id);
}

// The cache owns the result. The pointer survives later insertions because the map holds
// unique_ptrs, and a rehash does not move the program itself. A failure is not stored, so the next
// call with that key compiles again.
GlProgram* GlProgramCache::Get(const ProgramKey& key, std::string* error) {
  const uint64_t packed = key.Pack();
  auto it = programs_.find(packed);
  if (it != programs_.end()) return it->second.get();

  const std::string header =
      ShadingLanguagePrelude(key.layers > 1 ? "GL_ARB_shader_viewport_layer_array" : nullptr) + key.Defines();
  // Both stages get the same header, so their declarations agree, and it comes first because
  // #version must precede everything else.
  const GLuint id = LinkGlProgram(header + "#define VERTEX_STAGE 1\n" + kFixedFunctionGlsl,
                                  header + "#define FRAGMENT_STAGE 1\n" + kHeldDrawsGlsl + kFixedFunctionGlsl, error);
  if (id == 0) return nullptr;
  auto program = std::make_unique<GlProgram>();
  program->id = id;
  program->key = key;
  // A uniform the variant does not use has location -1, which glUniform calls silently ignore.
  program->world = glGetUniformLocation(id, "uWorld");
  program->view = glGetUniformLocation(id, "uView");
  program->projection = glGetUniformLocation(id, "uProj");
  program->normalMatrix = glGetUniformLocation(id, "uNormalMatrix");
  program->viewportMap = glGetUniformLocation(id, "uViewportMap");
  program->material = glGetUniformLocation(id, "uMaterial");
  program->ambient = glGetUniformLocation(id, "uAmbient");
  program->lightCount = glGetUniformLocation(id, "uLightCount");
  program->lights = glGetUniformLocation(id, "uLights");
  program->fog = glGetUniformLocation(id, "uFog");
  program->fogColor = glGetUniformLocation(id, "uFogColor");
  program->alphaRef = glGetUniformLocation(id, "uAlphaRef");
  program->texMatrix = glGetUniformLocation(id, "uTexMatrix");
  program->tfactor = glGetUniformLocation(id, "uTFactor");
  program->layerShift = glGetUniformLocation(id, "uLayerShift");
  program->layerMask = glGetUniformLocation(id, "uLayerMask");
  program->repeat = glGetUniformLocation(id, "uRepeat");
  GLint sampler = glGetUniformLocation(id, "uTexture0");
  if (sampler >= 0) {
    // glUniform1i acts on the current program, so the new one is bound first. It stays bound, so a
    // miss can change the caller's current program.
    glUseProgram(id);
    glUniform1i(sampler, 0);
  }
  // Taken before the move below, which leaves `program` null.
  GlProgram* raw = program.get();
  programs_.emplace(packed, std::move(program));
  return raw;
}

}  // namespace gpu
