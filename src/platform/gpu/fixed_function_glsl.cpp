// The one source of the fixed-function program. gl_programs.cpp compiles it into variants by putting
// #defines in front (see ProgramKey); each variant does per vertex and per pixel only what the state
// it was made for needs.
//
// Defines (0 or 1 unless stated):
//   VERTEX_STAGE / FRAGMENT_STAGE   which half is compiled
//   PRETRANSFORMED      positions are screen pixels with reciprocal w (no transform, no lighting)
//   HAS_VERTEX_COLOR    the vertex carries a diffuse colour
//   HAS_TEXCOORD        the vertex carries a texture coordinate pair
//   LIGHTING            per-vertex lighting; then LIGHTS (any light enabled), HAS_NORMAL,
//                       NORMALIZE_NORMALS and DIFFUSE_SOURCE / AMBIENT_SOURCE / EMISSIVE_SOURCE
//                       (where each material colour comes from: 0 the material, 1 the vertex's
//                       diffuse colour, 2 its specular colour)
//   TEX_MATRIX          texture transform of two coordinates
//   SAMPLE_TEXTURE      stage 0 reads its texture
//   COLOR_OP, ALPHA_OP  stage 0 operations (1 disable, 2 select arg 1, 3 select arg 2, 4 modulate)
//   COLOR_ARG1/2, ALPHA_ARG1/2   the arguments as expressions (diffuse, texel, uTFactor)
//   FOG                 0 none, 1 linear per pixel, 2 linear per vertex, 3 per vertex from the
//                       specular alpha (the factor the vertex carries: 1 no fog, 0 all fog colour)
//   FOG_BY_W            per-pixel fog of transformed vertices reads the eye distance w (perspective
//                       projections) instead of the depth z (affine projections)
//   RANGE_FOG           per-vertex fog by distance from the eye instead of depth
//   ALPHA_TEST          alpha test; ALPHA_PASSES(a, ref) is the comparison
//   FLAT_SHADING        the first vertex's colour for the whole triangle
//   PACKED_COLOR_ORDER  the swizzle that puts a packed vertex colour in r, g, b, a order (set by the
//                       language prelude, which comes first, as is noperspective's stand-in where the
//                       language lacks it)
//   LAYERS              sample layers (1, 2, 4, 8): instance i of a draw goes to layer i, moved by
//                       that layer's sample offset, or nowhere when its bit of the sample mask is off
//   REPEAT              the draw stands for uRepeat identical additive draws: its colour is rounded to
//                       8 bits as the frame stores it and multiplied by their number (RepeatedColor,
//                       from kHeldDrawsGlsl, which comes before this source in the fragment stage)
namespace gpu {

extern const char kFixedFunctionGlsl[] = R"glsl(
#if FLAT_SHADING
#define SHADE flat
#else
#define SHADE smooth
#endif

#ifdef VERTEX_STAGE

layout(location = 0) in vec4 aPosition;  // x, y, z (w = 1) or screen x, y, z, rhw
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aPackedDiffuse;  // the packed colour as the context hands it over
#define aDiffuse (aPackedDiffuse.PACKED_COLOR_ORDER)  // channels in r, g, b, a order
layout(location = 3) in vec2 aTexCoord;
layout(location = 4) in vec4 aPackedSpecular;  // likewise
#define aSpecular (aPackedSpecular.PACKED_COLOR_ORDER)

// Matrices are uploaded exactly as the row-vector device stores them, so in GLSL's column-major
// reading each is transposed: M * v here is v * M in the device's convention.
uniform mat4 uWorld;
uniform mat4 uView;
uniform mat4 uProj;
uniform mat3 uNormalMatrix;  // inverse transpose of world * view, likewise transposed
uniform mat4 uTexMatrix;
// Transformed vertices: (1 / width, 1 / height) of the viewport, half a pixel in clip units.
// Pre-transformed: screen pixels to clip units, ndc = p * xy + zw.
uniform vec4 uViewportMap;
uniform vec4 uMaterial[3];  // diffuse, ambient, emissive
uniform vec4 uAmbient;      // global ambient light
uniform int uLightCount;
// Per light six vec4: position (eye space, w = type), direction towards the light (eye space,
// w = range), diffuse, ambient, attenuation (a0, a1, a2, falloff), spot (cos theta/2, cos phi/2).
uniform vec4 uLights[48];
uniform vec4 uFog;  // start, end, 1 / (end - start)
#if LAYERS > 1
uniform vec2 uLayerShift[LAYERS];  // clip units per unit of w: minus the sample offset
uniform int uLayerMask;            // bit i: layer i is drawn
#endif

SHADE out vec4 vDiffuse;
#if SAMPLE_TEXTURE
out vec2 vTexCoord;
#endif
#if FOG == 2 || FOG == 3
out float vFog;
#endif
#if FOG == 1 && PRETRANSFORMED
noperspective out float vFogDepth;  // the vertex's z, linear on the screen as depth is
#endif

#if LIGHTING
vec4 MaterialColour(int source, vec4 material) {
  return source == 1 ? aDiffuse : source == 2 ? aSpecular : material;
}

// The fixed-function lighting equation, per vertex in eye space:
//   colour = emissive + ambient_m * (global ambient + sum ambient_i * atten_i)
//            + diffuse_m * sum diffuse_i * max(N.L_i, 0) * atten_i * spot_i
//   alpha  = alpha of diffuse_m
// saturated. atten = 1 / (a0 + a1 d + a2 d^2), no contribution beyond the range.
vec4 LitColour(vec3 eyePos, vec3 normal) {
  vec4 diffuseM = MaterialColour(DIFFUSE_SOURCE, uMaterial[0]);
  vec4 ambientM = MaterialColour(AMBIENT_SOURCE, uMaterial[1]);
  vec4 emissiveM = MaterialColour(EMISSIVE_SOURCE, uMaterial[2]);
  vec3 ambientSum = uAmbient.rgb;
  vec3 diffuseSum = vec3(0.0);
#if LIGHTS
  for (int i = 0; i < uLightCount; ++i) {
    vec4 position = uLights[i * 6 + 0];
    vec4 direction = uLights[i * 6 + 1];
    vec4 attenuation = uLights[i * 6 + 4];
    float atten = 1.0;
    vec3 toLight;
    if (position.w == 3.0) {  // directional
      toLight = direction.xyz;
    } else {  // point or spot
      vec3 d = position.xyz - eyePos;
      float dist = length(d);
      if (dist > direction.w) continue;  // beyond the range
      toLight = dist > 0.0 ? d / dist : vec3(0.0);
      atten = 1.0 / max(attenuation.x + attenuation.y * dist + attenuation.z * dist * dist, 1e-30);
      if (position.w == 2.0) {  // spot: full inside theta, none outside phi, falloff between
        vec4 spot = uLights[i * 6 + 5];
        float rho = dot(toLight, direction.xyz);
        if (rho <= spot.y) {
          atten = 0.0;
        } else if (rho < spot.x) {
          atten *= pow((rho - spot.y) / (spot.x - spot.y), attenuation.w);
        }
      }
    }
    ambientSum += uLights[i * 6 + 3].rgb * atten;
#if HAS_NORMAL
    diffuseSum += uLights[i * 6 + 2].rgb * (max(dot(normal, toLight), 0.0) * atten);
#endif
  }
#endif
  vec3 rgb = emissiveM.rgb + ambientM.rgb * ambientSum + diffuseM.rgb * diffuseSum;
  return clamp(vec4(rgb, diffuseM.a), 0.0, 1.0);
}
#endif

void main() {
#if PRETRANSFORMED
  float w = aPosition.w == 0.0 ? 1.0 : 1.0 / aPosition.w;  // rhw 0 counts as 1
  vec2 ndc = aPosition.xy * uViewportMap.xy + uViewportMap.zw;
  gl_Position = vec4(ndc * w, (2.0 * aPosition.z - 1.0) * w, w);
#if HAS_VERTEX_COLOR
  vDiffuse = aDiffuse;
#else
  vDiffuse = vec4(1.0);
#endif
#if FOG == 1
  vFogDepth = aPosition.z;
#endif
#else
  vec4 eye = uView * (uWorld * vec4(aPosition.xyz, 1.0));
  vec4 clip = uProj * eye;
  // Screen y grows downward and the frame is stored top row first; clip depth 0..w becomes GL's
  // -w..w; the half-pixel shift puts pixel centres on integer screen coordinates.
  gl_Position = vec4(clip.x + clip.w * uViewportMap.x, clip.w * uViewportMap.y - clip.y,
                     2.0 * clip.z - clip.w, clip.w);
#if LIGHTING
#if HAS_NORMAL && LIGHTS
  vec3 normal = uNormalMatrix * aNormal;
#if NORMALIZE_NORMALS
  normal = normalize(normal);
#endif
#else
  vec3 normal = vec3(0.0);
#endif
  vDiffuse = LitColour(eye.xyz, normal);
#elif HAS_VERTEX_COLOR
  vDiffuse = aDiffuse;
#else
  vDiffuse = vec4(1.0);
#endif
#if FOG == 2
#if RANGE_FOG
  float fogDistance = length(eye.xyz);
#else
  float fogDistance = abs(eye.z);
#endif
  vFog = clamp((uFog.y - fogDistance) * uFog.z, 0.0, 1.0);
#endif
#endif  // PRETRANSFORMED
#if FOG == 3
  vFog = aSpecular.a;
#endif

#if LAYERS > 1
  gl_Layer = gl_InstanceID;
  if ((uLayerMask & (1 << gl_InstanceID)) == 0) {
    gl_Position = vec4(2.0, 2.0, 2.0, 1.0);  // outside the clip volume: nothing of it is drawn
  } else {
    gl_Position.xy += uLayerShift[gl_InstanceID] * gl_Position.w;
  }
#endif

#if SAMPLE_TEXTURE
#if !HAS_TEXCOORD
  vTexCoord = vec2(0.0);
#elif TEX_MATRIX
  // Two coordinates enter the texture matrix as (u, v, 1).
  vTexCoord = (uTexMatrix * vec4(aTexCoord, 1.0, 0.0)).xy;
#else
  vTexCoord = aTexCoord;
#endif
#endif
}

#endif  // VERTEX_STAGE

#ifdef FRAGMENT_STAGE

uniform sampler2D uTexture0;
uniform vec4 uTFactor;
uniform vec4 uFog;       // start, end, 1 / (end - start)
uniform vec4 uFogColor;
uniform float uAlphaRef;  // 0..255

SHADE in vec4 vDiffuse;
#if SAMPLE_TEXTURE
in vec2 vTexCoord;
#endif
#if FOG == 2 || FOG == 3
in float vFog;
#endif
#if FOG == 1 && PRETRANSFORMED
noperspective in float vFogDepth;
#endif

out vec4 fragColor;

void main() {
  vec4 diffuse = vDiffuse;  // at stage 0 the current colour is the diffuse colour
#if SAMPLE_TEXTURE
  vec4 texel = texture(uTexture0, vTexCoord);
#endif

  // Stage 0 colour.
#if COLOR_OP == 4      // MODULATE: arg1 * arg2
  vec3 rgb = COLOR_ARG1.rgb * COLOR_ARG2.rgb;
#elif COLOR_OP == 2    // SELECTARG1: arg1
  vec3 rgb = COLOR_ARG1.rgb;
#elif COLOR_OP == 3    // SELECTARG2: arg2
  vec3 rgb = COLOR_ARG2.rgb;
#else                  // DISABLE: the diffuse colour passes
  vec3 rgb = diffuse.rgb;
#endif

  // Stage 0 alpha.
#if ALPHA_OP == 4
  float a = ALPHA_ARG1.a * ALPHA_ARG2.a;
#elif ALPHA_OP == 2
  float a = ALPHA_ARG1.a;
#elif ALPHA_OP == 3
  float a = ALPHA_ARG2.a;
#else
  float a = diffuse.a;
#endif

  // Linear fog, f = (end - d) / (end - start); alpha is never fogged. Per pixel, d is the eye distance
  // w = 1 / (1 / w) under a perspective projection, otherwise the depth z: as the pixel's depth for
  // transformed vertices, as the vertices' own z (whatever their rhw) for pre-transformed ones.
#if FOG == 1
#if PRETRANSFORMED
  float fogDepth = vFogDepth;
#elif FOG_BY_W
  float fogDepth = 1.0 / gl_FragCoord.w;
#else
  float fogDepth = gl_FragCoord.z;
#endif
  float f = clamp((uFog.y - fogDepth) * uFog.z, 0.0, 1.0);
  rgb = mix(uFogColor.rgb, rgb, f);
#elif FOG == 2 || FOG == 3
  rgb = mix(uFogColor.rgb, rgb, vFog);
#endif

  // Alpha test in 8-bit units.
#if ALPHA_TEST
  float a8 = floor(a * 255.0 + 0.5);
  if (!(ALPHA_PASSES(a8, uAlphaRef))) discard;
#endif

#if REPEAT
  rgb = RepeatedColor(rgb);  // the copies' sum as the frame stores it (kHeldDrawsGlsl)
#endif

  fragColor = vec4(rgb, a);
}

#endif  // FRAGMENT_STAGE
)glsl";

}  // namespace gpu
