// Textured quads and full-screen overlays.
//
// DrawQuad/DrawQuadXY draw a picture of the texture table on the shared 500x500 square (quadVertexBuffer),
// tinted through the material: the vertices are white and carry no normals, so with lighting on the lit
// colour is emissive + ambient x ambient light, i.e. 2 x alpha x (r, g, b) under the white ambient light.
// They touch no blend, depth, cull or filter state, and put back the one thing they change: the material
// (the one SetMaterialColor set last, which the toolkit keeps).
//
// The screen operations draw the pre-transformed quad of screenQuadBuffer (corners bottom-left, top-left,
// bottom-right, top-right, a strip of two clockwise triangles) untextured, in show pixels placed on the
// show's screen in the frame (render/show_screen.h).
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

void Toolkit::DrawQuad(const render::Quad& q) {
  DrawQuadXY({.slot = q.slot, .x = q.x, .y = q.y, .z = q.z, .rx = q.rx, .ry = q.ry, .rz = q.rz, .alpha = q.alpha,
              .scaleY = q.scale, .scaleX = q.scale, .r = q.r, .g = q.g, .b = q.b});
}

void Toolkit::DrawQuadXY(const render::QuadXY& q) {
  const gpu::ColorValue tint{q.alpha * q.r, q.alpha * q.g, q.alpha * q.b, q.alpha};
  gpu::Material m;
  m.Diffuse = m.Ambient = m.Specular = m.Emissive = tint;
  m.Power = q.alpha;
  device_.SetMaterial(m);

  SetWorldMatrixScaled(
      {.x = q.x, .y = q.y, .z = q.z, .rx = q.rx, .ry = q.ry, .rz = q.rz, .sx = q.scaleX, .sy = q.scaleY, .sz = 1.0f});
  device_.SetTexture(0, assets_.Texture(q.slot));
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
    DrawQuad({.slot = slots::kWhite, .x = 0, .y = 0, .z = 400, .rx = 0, .ry = 0, .rz = 0, .alpha = fade, .scale = 1.0f,
              .r = fade, .g = fade, .b = fade});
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

void WriteScreenRect(gpu::VertexBuffer* buffer, const render::ShowScreen& screen, const render::ScreenRect& rect) {
  const uint32_t colour = PackArgb(rect.alpha, rect.r, rect.g, rect.b);
  const float left = screen.FrameX(static_cast<float>(rect.x)), top = screen.FrameY(static_cast<float>(rect.y));
  const float right = screen.FrameX(static_cast<float>(rect.x + rect.width));
  const float bottom = screen.FrameY(static_cast<float>(rect.y + rect.height));
  EditScreenQuad(buffer, [&](ScreenVertex* v) {
    v[0] = {left, bottom, 0, 1, colour};
    v[1] = {left, top, 0, 1, colour};
    v[2] = {right, bottom, 0, 1, colour};
    v[3] = {right, top, 0, 1, colour};
  });
}

}  // namespace

void Toolkit::DrawScreenRect(const render::ScreenRect& rect) {
  WriteScreenRect(screenQuadBuffer_.get(), screen_, rect);
  DrawScreenStrip(gpu::BLEND_SRCALPHA, gpu::BLEND_INVSRCALPHA);
  // The depth test stays off.
}

void Toolkit::InvertScreenRect(const render::ScreenRect& rect) {
  // Each channel becomes c (1 - d) + d (1 - c): white inverts, black leaves the frame, alpha plays no part.
  WriteScreenRect(screenQuadBuffer_.get(), screen_, rect);
  DrawScreenStrip(gpu::BLEND_INVDESTCOLOR, gpu::BLEND_INVSRCCOLOR);
}
