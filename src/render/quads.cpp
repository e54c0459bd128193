// Textured quads and full-screen overlays.
//
// DrawQuad/DrawQuadXY draw a picture of the texture table on the shared 500x500 square (quadVertexBuffer),
// tinted through the material: the vertices are white and carry no normals, so with lighting on the lit
// colour is emissive + ambient x ambient light, i.e. 2 x alpha x (r, g, b) under the white ambient light.
// They touch no blend, depth, cull or filter state, and put back the one thing they change: the material
// (the one SetMaterialColor set last, which the toolkit keeps).
//
// The screen operations draw the pre-transformed quad of screenQuadBuffer (corners bottom-left, top-left,
// bottom-right, top-right, a strip of two clockwise triangles) untextured, in screen pixels.
#include <cstring>

#include "assets/asset_store.h"
#include "assets/show_files.h"
#include "render/conventions.h"
#include "render/toolkit.h"
#include "render/vertex_layouts.h"

namespace {

using render::PackArgb;

constexpr int kScreenCorners = 4;

// Locks the whole screen quad and hands its four vertices to `write`; nothing happens when the buffer
// is missing or cannot be locked.
template <typename Fn>
void EditScreenQuad(gpu::VertexBuffer* buffer, Fn&& write) {
  if (!buffer || buffer->Size() < kScreenCorners * sizeof(ScreenVertex)) return;
  uint8_t* data = nullptr;
  if (buffer->Lock(0, 0, &data, 0) < 0 || !data) return;
  ScreenVertex v[kScreenCorners];
  std::memcpy(v, data, sizeof v);
  write(v);
  std::memcpy(data, v, sizeof v);
  buffer->Unlock();
}

}  // namespace

void Toolkit::DrawQuad(int slot, float x, float y, float z, float rx, float ry, float rz, float alpha, float scale,
                       float r, float g, float b) {
  DrawQuadXY(slot, x, y, z, rx, ry, rz, alpha, scale, scale, r, g, b);
}

void Toolkit::DrawQuadXY(int slot, float x, float y, float z, float rx, float ry, float rz, float alpha,
                         float scaleY, float scaleX, float r, float g, float b) {
  const gpu::ColorValue tint{alpha * r, alpha * g, alpha * b, alpha};
  gpu::Material m;
  m.Diffuse = m.Ambient = m.Specular = m.Emissive = tint;
  m.Power = alpha;
  device_.SetMaterial(m);

  SetWorldMatrixScaled(x, y, z, rx, ry, rz, scaleX, scaleY, 1.0f);
  device_.SetTexture(0, assets_.Texture(slot));
  device_.SetStreamSource(0, quadVertexBuffer_.get(), sizeof(QuadVertex));
  device_.SetVertexShader(kQuadFvf);
  device_.DrawPrimitive(gpu::PT_TRIANGLELIST, 0, 2);

  device_.SetMaterial(material_);
}

void Toolkit::ClearFrame(float fade) {
  if (fade > 0) {
    // Multiply the previous frame by the quad's lit colour: min(1, 2 x fade^2) per channel under the
    // white ambient light. Neither buffer is cleared, so moving objects leave trails.
    device_.SetRenderState(gpu::RS_ALPHABLENDENABLE, 1);
    device_.SetRenderState(gpu::RS_SRCBLEND, gpu::BLEND_ZERO);
    device_.SetRenderState(gpu::RS_DESTBLEND, gpu::BLEND_SRCCOLOR);
    device_.SetRenderState(gpu::RS_ZWRITEENABLE, 0);
    device_.SetRenderState(gpu::RS_ZENABLE, 0);
    DrawQuad(slots::kWhite, 0, 0, 400, 0, 0, 0, fade, 1.0f, fade, fade, fade);
  } else if (fade == 0) {
    device_.Clear(0, nullptr, gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  }
  // fade < 0: the frame is left as it is.
}

// The screen quad as it stands, blended with the two factors, without depth test or texture.
void Toolkit::DrawScreenStrip(uint32_t source, uint32_t destination) {
  device_.SetRenderState(gpu::RS_ALPHABLENDENABLE, 1);
  device_.SetRenderState(gpu::RS_SRCBLEND, source);
  device_.SetRenderState(gpu::RS_DESTBLEND, destination);
  device_.SetRenderState(gpu::RS_ZENABLE, gpu::ZB_FALSE);
  device_.SetTexture(0, nullptr);
  device_.SetVertexShader(kScreenFvf);
  device_.SetStreamSource(0, screenQuadBuffer_.get(), sizeof(ScreenVertex));
  device_.DrawPrimitive(gpu::PT_TRIANGLESTRIP, 0, 2);
}

void Toolkit::DrawScreenQuad(int alpha, int r, int g, int b) {
  const uint32_t colour = PackArgb(alpha, r, g, b);
  EditScreenQuad(screenQuadBuffer_.get(), [&](ScreenVertex* v) {
    for (int i = 0; i < kScreenCorners; ++i) v[i].diffuse = colour;
  });
  DrawScreenStrip(gpu::BLEND_SRCALPHA, gpu::BLEND_INVSRCALPHA);
  device_.SetRenderState(gpu::RS_ZENABLE, gpu::ZB_TRUE);
}

namespace {

void WriteScreenRect(gpu::VertexBuffer* buffer, int x, int y, int width, int height, uint32_t colour) {
  const float left = static_cast<float>(x), top = static_cast<float>(y);
  const float right = static_cast<float>(x + width), bottom = static_cast<float>(y + height);
  EditScreenQuad(buffer, [&](ScreenVertex* v) {
    v[0] = {left, bottom, 0, 1, colour};
    v[1] = {left, top, 0, 1, colour};
    v[2] = {right, bottom, 0, 1, colour};
    v[3] = {right, top, 0, 1, colour};
  });
}

}  // namespace

void Toolkit::DrawScreenRect(int x, int y, int width, int height, int alpha, int r, int g, int b) {
  WriteScreenRect(screenQuadBuffer_.get(), x, y, width, height, PackArgb(alpha, r, g, b));
  DrawScreenStrip(gpu::BLEND_SRCALPHA, gpu::BLEND_INVSRCALPHA);
  // The depth test stays off.
}

void Toolkit::InvertScreenRect(int x, int y, int width, int height, int alpha, int r, int g, int b) {
  // Each channel becomes c (1 - d) + d (1 - c): white inverts, black leaves the frame, alpha plays no part.
  WriteScreenRect(screenQuadBuffer_.get(), x, y, width, height, PackArgb(alpha, r, g, b));
  DrawScreenStrip(gpu::BLEND_INVDESTCOLOR, gpu::BLEND_INVSRCCOLOR);
}
