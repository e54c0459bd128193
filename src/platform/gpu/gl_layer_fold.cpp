// The summed pass of additive layers on OpenGL (platform/gpu/gl_layer_fold.h).
#include "platform/gpu/gl_layer_fold.h"

#include "platform/gpu/gl_programs.h"

namespace gpu {
namespace {

constexpr char kLayerVertex[] = R"glsl(#version 330 core
// One triangle over the whole viewport.
void main() {
  gl_Position = vec4(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1), 0.0, 1.0);
}
)glsl";

// Per layer: where the pixel falls on the quad, the texel there times the layer's colour, rounded to
// 8 bits as the frame stores it, added when the pixel is on the quad. The sample is taken for every
// layer so that the texture's level of detail sees its neighbours' coordinates.
constexpr char kLayerFragment[] = R"glsl(
uniform sampler2D uTexture0;
uniform mat3 uToQuad[16];
uniform vec2 uTex[48];  // per layer: origin, along s, along t
uniform vec3 uColour[16];
out vec4 fragColor;
void main() {
  vec3 p = vec3(gl_FragCoord.xy - 0.5, 1.0);
  vec3 sum = vec3(0.0);
  for (int i = 0; i < COUNT; ++i) {
    vec3 h = uToQuad[i] * p;
    vec2 st = h.xy / h.z;
    vec2 uv = uTex[3 * i] + st.x * uTex[3 * i + 1] + st.y * uTex[3 * i + 2];
    vec3 c = texture(uTexture0, uv).rgb * uColour[i];
    vec3 level = floor(clamp(c, 0.0, 1.0) * 255.0 + 0.5);
    bool inside = h.z > 0.0 && st.x >= 0.0 && st.x <= 1.0 && st.y >= 0.0 && st.y <= 1.0;
    sum += inside ? level : vec3(0.0);
  }
  fragColor = vec4(min(sum, vec3(255.0)) / 255.0, 1.0);
}
)glsl";

}  // namespace

GlLayerPass::~GlLayerPass() {
  for (const Variant& v : variants_) {
    if (v.program != 0) glDeleteProgram(v.program);
  }
  if (vao_ != 0) glDeleteVertexArrays(1, &vao_);
}

bool GlLayerPass::Ready(std::string* error) {
  if (vao_ != 0) return true;
  if (failed_) return false;
  for (int n = 2; n <= kMaxLayers; ++n) {
    Variant& v = variants_[n];
    const std::string header = "#version 330 core\n#define COUNT " + std::to_string(n) + "\n";
    v.program = LinkGlProgram(kLayerVertex, header + kLayerFragment, error);
    if (v.program == 0) {
      failed_ = true;
      return false;
    }
    v.toQuad = glGetUniformLocation(v.program, "uToQuad");
    v.tex = glGetUniformLocation(v.program, "uTex");
    v.colour = glGetUniformLocation(v.program, "uColour");
  }
  glGenVertexArrays(1, &vao_);
  return true;
}

void GlLayerPass::Draw(const FoldLayer* layers, int count) {
  float toQuad[9 * kMaxLayers], tex[6 * kMaxLayers], colour[3 * kMaxLayers];
  for (int i = 0; i < count; ++i) {
    const FoldLayer& l = layers[i];
    for (int k = 0; k < 9; ++k) toQuad[9 * i + k] = l.toQuad[k];
    const float t[6] = {l.texOrigin[0], l.texOrigin[1], l.texAlongS[0], l.texAlongS[1], l.texAlongT[0], l.texAlongT[1]};
    for (int k = 0; k < 6; ++k) tex[6 * i + k] = t[k];
    for (int k = 0; k < 3; ++k) colour[3 * i + k] = l.colour[k];
  }
  const Variant& v = variants_[count];
  glUniformMatrix3fv(v.toQuad, count, GL_TRUE, toQuad);  // rows first
  glUniform2fv(v.tex, 3 * count, tex);
  glUniform3fv(v.colour, count, colour);
  glDrawArrays(GL_TRIANGLES, 0, 3);
}

}  // namespace gpu
