// Additive quads as layers of one pass (platform/gpu/layer_fold.h).
#include "platform/gpu/layer_fold.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gpu {
namespace {

struct QuadCorner {
  float pos[3];
  float uv[2];
  uint32_t diffuse;
  bool operator==(const QuadCorner& o) const {
    return std::memcmp(pos, o.pos, sizeof pos) == 0 && std::memcmp(uv, o.uv, sizeof uv) == 0 && diffuse == o.diffuse;
  }
};

// Whether the state draws the additive, untested, constant-colour textured layers this fold shades.
bool AdditiveLayerState(const DeviceState& s, const ProgramKey& key) {
  if (s.rs(RS_ALPHABLENDENABLE) == 0 || s.rs(RS_SRCBLEND) != BLEND_ONE || s.rs(RS_DESTBLEND) != BLEND_ONE) return false;
  const uint32_t op = s.rs(RS_BLENDOP);
  if (op >= 2 && op <= 5) return false;  // the backend adds for every other value
  if (s.rs(RS_ZENABLE) != ZB_FALSE || s.rs(RS_FILLMODE) != FILL_SOLID) return false;
  if (key.pretransformed || !key.texcoord || !key.sampleTexture || key.fog != kNoFog || key.alphaFunc != 0 ||
      key.layers != 1) {
    return false;
  }
  // The colour: texel x diffuse, or the texel alone.
  const bool modulate = key.colorOp == TOP_MODULATE &&
                        ((key.colorArg1 == TA_TEXTURE && key.colorArg2 == TA_DIFFUSE) ||
                         (key.colorArg1 == TA_DIFFUSE && key.colorArg2 == TA_TEXTURE));
  const bool texel = (key.colorOp == TOP_SELECTARG1 && key.colorArg1 == TA_TEXTURE) ||
                     (key.colorOp == TOP_SELECTARG2 && key.colorArg2 == TA_TEXTURE);
  if (!modulate && !texel) return false;
  // Lit without lights or normals, or unlit: the diffuse colour is the same at every vertex.
  if (key.lighting && (key.lights || key.diffuseSource == kFromSpecular || key.ambientSource == kFromSpecular ||
                       key.emissiveSource == kFromSpecular)) {
    return false;
  }
  return true;
}

// The quad's constant diffuse colour, as the vertex program works it out.
void LayerColour(const DeviceState& s, const ProgramKey& key, uint32_t vertexDiffuse, float out[3]) {
  const bool texelOnly = key.colorOp != TOP_MODULATE;
  if (texelOnly) {
    out[0] = out[1] = out[2] = 1.0f;
    return;
  }
  if (!key.lighting) {
    const ColorValue c = key.vertexColor ? UnpackArgb(vertexDiffuse) : ColorValue{1, 1, 1, 1};
    out[0] = c.r, out[1] = c.g, out[2] = c.b;
    return;
  }
  auto material = [&](uint8_t source, const ColorValue& m) { return source == kFromDiffuse ? UnpackArgb(vertexDiffuse) : m; };
  const ColorValue ambientM = material(key.ambientSource, s.material.Ambient);
  const ColorValue emissiveM = material(key.emissiveSource, s.material.Emissive);
  const ColorValue light = UnpackArgb(s.rs(RS_AMBIENT));
  out[0] = std::clamp(emissiveM.r + ambientM.r * light.r, 0.0f, 1.0f);
  out[1] = std::clamp(emissiveM.g + ambientM.g * light.g, 0.0f, 1.0f);
  out[2] = std::clamp(emissiveM.b + ambientM.b * light.b, 0.0f, 1.0f);
}

// Inverse of a 3x3 matrix (rows first); false when singular.
bool Invert3(const double m[9], double out[9]) {
  const double c0 = m[4] * m[8] - m[5] * m[7], c1 = m[5] * m[6] - m[3] * m[8], c2 = m[3] * m[7] - m[4] * m[6];
  const double det = m[0] * c0 + m[1] * c1 + m[2] * c2;
  if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) return false;
  const double inv = 1.0 / det;
  out[0] = c0 * inv;
  out[1] = (m[2] * m[7] - m[1] * m[8]) * inv;
  out[2] = (m[1] * m[5] - m[2] * m[4]) * inv;
  out[3] = c1 * inv;
  out[4] = (m[0] * m[8] - m[2] * m[6]) * inv;
  out[5] = (m[2] * m[3] - m[0] * m[5]) * inv;
  out[6] = c2 * inv;
  out[7] = (m[1] * m[6] - m[0] * m[7]) * inv;
  out[8] = (m[0] * m[4] - m[1] * m[3]) * inv;
  return true;
}

}  // namespace

bool MakeFoldLayer(const DrawCall& call, const DeviceState& s, FoldLayer* layer, ProgramKey* keyOut) {
  if (call.mesh != nullptr || call.vertexBuffer == nullptr || call.type != PT_TRIANGLELIST ||
      call.primitiveCount != 2 || call.vertexCount != 6 || s.rs(RS_SRCBLEND) != BLEND_ONE ||
      s.rs(RS_DESTBLEND) != BLEND_ONE || s.rs(RS_ZENABLE) != ZB_FALSE || s.textures[0] == nullptr) {
    return false;
  }
  const ProgramKey key = ProgramKey::From(s, call.layout, 1);
  if (!AdditiveLayerState(s, key)) return false;
  *keyOut = key;
  const FvfLayout& l = call.layout;
  const uint64_t first = uint64_t{call.startVertex} * call.stride;
  if (first + uint64_t{5} * call.stride + l.stride > call.vertexBuffer->Size()) return false;

  QuadCorner v[6];
  for (int i = 0; i < 6; ++i) {
    const uint8_t* p = call.vertexBuffer->Data() + first + size_t{static_cast<uint32_t>(i)} * call.stride;
    std::memcpy(v[i].pos, p, sizeof v[i].pos);
    std::memcpy(v[i].uv, p + l.texOffset, sizeof v[i].uv);
    v[i].diffuse = 0;
    if (l.hasDiffuse) std::memcpy(&v[i].diffuse, p + l.diffuseOffset, sizeof v[i].diffuse);
  }
  // Two triangles sharing a diagonal: two corners of the second are corners of the first.
  int sharedA[2], sharedB[2], n = 0;
  for (int b = 3; b < 6; ++b) {
    for (int a = 0; a < 3; ++a) {
      if (v[a] == v[b] && n < 2) {
        sharedA[n] = a;
        sharedB[n] = b;
        ++n;
        break;
      }
    }
  }
  if (n != 2 || sharedA[0] == sharedA[1] || sharedB[0] == sharedB[1]) return false;
  const int ownA = 3 - sharedA[0] - sharedA[1], ownB = 12 - sharedB[0] - sharedB[1];
  const QuadCorner &o = v[ownA], &d0 = v[sharedA[0]], &d1 = v[sharedA[1]], &far = v[ownB];
  if (o.diffuse != d0.diffuse || o.diffuse != d1.diffuse || o.diffuse != far.diffuse) return false;
  // The two triangles make a parallelogram (positions and texture coordinates alike): o + far = d0 + d1.
  double e1[3], e2[3], size = 0;
  for (int k = 0; k < 3; ++k) {
    e1[k] = double{d0.pos[k]} - o.pos[k];
    e2[k] = double{d1.pos[k]} - o.pos[k];
    size = std::max({size, std::fabs(e1[k]), std::fabs(e2[k])});
  }
  for (int k = 0; k < 3; ++k) {
    if (std::fabs(double{o.pos[k]} + far.pos[k] - d0.pos[k] - d1.pos[k]) > 1e-5 * size) return false;
  }
  double t0[2] = {o.uv[0], o.uv[1]}, f1[2], f2[2], uvSize = 0;
  for (int k = 0; k < 2; ++k) {
    f1[k] = double{d0.uv[k]} - o.uv[k];
    f2[k] = double{d1.uv[k]} - o.uv[k];
    uvSize = std::max({uvSize, std::fabs(f1[k]), std::fabs(f2[k])});
  }
  for (int k = 0; k < 2; ++k) {
    if (std::fabs(double{o.uv[k]} + far.uv[k] - d0.uv[k] - d1.uv[k]) > 1e-5 * uvSize) return false;
  }
  if (key.texMatrix) {  // (u, v, 1) through the texture matrix: the origin moves, the directions turn
    const m3d::Mat4& tm = s.transforms[kTransformSlotTexture0];
    auto apply = [&](double* uv, double one) {
      const double u = uv[0], w = uv[1];
      uv[0] = tm.m[0][0] * u + tm.m[1][0] * w + tm.m[2][0] * one;
      uv[1] = tm.m[0][1] * u + tm.m[1][1] * w + tm.m[2][1] * one;
    };
    apply(t0, 1.0);
    apply(f1, 0.0);
    apply(f2, 0.0);
  }

  // Homogeneous screen coordinates (x w, y w, w) are linear in (s, t, 1): the columns of H.
  const m3d::Mat4 toClip = m3d::Multiply(
      m3d::Multiply(s.transforms[kTransformSlotWorld], s.transforms[kTransformSlotView]),
      s.transforms[kTransformSlotProjection]);
  const Viewport& vp = s.viewport;
  auto clip = [&](const double p[3], double one, double out[4]) {
    for (int c = 0; c < 4; ++c) {
      out[c] = p[0] * toClip.m[0][c] + p[1] * toClip.m[1][c] + p[2] * toClip.m[2][c] + one * toClip.m[3][c];
    }
  };
  const double origin[3] = {o.pos[0], o.pos[1], o.pos[2]};
  double c[3][4];
  clip(e1, 0.0, c[0]);
  clip(e2, 0.0, c[1]);
  clip(origin, 1.0, c[2]);
  double h[9];
  for (int col = 0; col < 3; ++col) {
    const double* q = c[col];
    h[0 + col] = vp.X * q[3] + 0.5 * vp.Width * (q[0] + q[3]);
    h[3 + col] = vp.Y * q[3] + 0.5 * vp.Height * (q[3] - q[1]);
    h[6 + col] = q[3];
  }
  // Every corner in front of the eye and inside the depth range, so nothing is clipped but by the
  // viewport; its place on the screen for the bounds and the winding.
  double sx[4], sy[4];
  const double st[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    double p[4];
    for (int k = 0; k < 4; ++k) p[k] = c[2][k] + st[i][0] * c[0][k] + st[i][1] * c[1][k];
    const double margin = 1e-5 * std::fabs(p[3]);
    if (!(p[3] > 1e-6) || !(p[2] > margin) || !(p[2] < p[3] - margin)) return false;
    sx[i] = (h[0] * st[i][0] + h[1] * st[i][1] + h[2]) / p[3];
    sy[i] = (h[3] * st[i][0] + h[4] * st[i][1] + h[5]) / p[3];
    if (!std::isfinite(sx[i]) || !std::isfinite(sy[i])) return false;
  }
  // Each triangle's screen winding decides whether it is culled; a quad with a culled or flat triangle is
  // drawn the ordinary way. A corner's (s, t): o (0, 0), d0 (1, 0), d1 (0, 1), far (1, 1).
  double place[6][2];
  for (int i = 0; i < 6; ++i) {
    const bool isD0 = v[i] == d0, isD1 = v[i] == d1, isFar = i == ownB;
    place[i][0] = (isD0 || isFar) ? 1.0 : 0.0;
    place[i][1] = (isD1 || isFar) ? 1.0 : 0.0;
  }
  const uint32_t cull = s.rs(RS_CULLMODE);
  for (int tri = 0; tri < 6; tri += 3) {
    double x[3], y[3];
    for (int k = 0; k < 3; ++k) {
      const double cs = place[tri + k][0], ct = place[tri + k][1];
      const double w = h[6] * cs + h[7] * ct + h[8];
      x[k] = (h[0] * cs + h[1] * ct + h[2]) / w;
      y[k] = (h[3] * cs + h[4] * ct + h[5]) / w;
    }
    const double winding = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);  // > 0: clockwise
    if (!(std::fabs(winding) > 1e-6)) return false;
    if ((cull == CULL_CW && winding > 0) || (cull == CULL_CCW && winding < 0)) return false;
  }

  double inv[9];
  if (!Invert3(h, inv)) return false;
  double largest = 0;
  for (double x : inv) largest = std::max(largest, std::fabs(x));
  if (!(largest > 0) || !std::isfinite(largest)) return false;
  for (int i = 0; i < 9; ++i) layer->toQuad[i] = static_cast<float>(inv[i] / largest);
  for (int k = 0; k < 2; ++k) {
    layer->texOrigin[k] = static_cast<float>(t0[k]);
    layer->texAlongS[k] = static_cast<float>(f1[k]);
    layer->texAlongT[k] = static_cast<float>(f2[k]);
  }
  LayerColour(s, key, o.diffuse, layer->colour);
  layer->left = static_cast<float>(*std::min_element(sx, sx + 4));
  layer->right = static_cast<float>(*std::max_element(sx, sx + 4));
  layer->top = static_cast<float>(*std::min_element(sy, sy + 4));
  layer->bottom = static_cast<float>(*std::max_element(sy, sy + 4));
  return true;
}

}  // namespace gpu
