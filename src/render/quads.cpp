// Textured quads and full-screen overlays.
//
// DrawQuad/DrawQuadXY draw a picture of the texture table on the shared 500x500 square (quadVertexBuffer),
// tinted through the material: the vertices are white and carry no normals, so with lighting on the lit
// colour is emissive + ambient x ambient light, i.e. 2 x alpha x (r, g, b) under the white ambient light.
// They touch no blend, depth, cull or filter state, and put back the one thing they change: the material.
//
// The screen operations draw the pre-transformed quad of screenQuadBuffer (corners bottom-left, top-left,
// bottom-right, top-right, a strip of two clockwise triangles) untextured, in screen pixels.
#include <cstring>

#include "app/demo_app.h"

namespace {

constexpr uint32_t kQuadFvf = gpu::FVF_XYZ | gpu::FVF_DIFFUSE | gpu::FVF_TEX1;  // 0x142
constexpr uint32_t kScreenFvf = gpu::FVF_XYZRHW | gpu::FVF_DIFFUSE;            // 0x44
constexpr int kScreenCorners = 4;
// Texture slot of the plain white picture the fading clear is drawn with.
constexpr int kWhiteSlot = 18;

uint32_t PackArgb(int alpha, int r, int g, int b) {
  return (static_cast<uint32_t>(alpha & 0xFF) << 24) | (static_cast<uint32_t>(r & 0xFF) << 16) |
         (static_cast<uint32_t>(g & 0xFF) << 8) | static_cast<uint32_t>(b & 0xFF);
}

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

void DemoApp::DrawQuad(int slot, float x, float y, float z, float rx, float ry, float rz, float alpha, float scale,
                       float r, float g, float b) {
  DrawQuadXY(slot, x, y, z, rx, ry, rz, alpha, scale, scale, r, g, b);
}

void DemoApp::DrawQuadXY(int slot, float x, float y, float z, float rx, float ry, float rz, float alpha,
                         float scaleY, float scaleX, float r, float g, float b) {
  gpu::Material saved;
  device.GetMaterial(&saved);

  const gpu::ColorValue tint{alpha * r, alpha * g, alpha * b, alpha};
  gpu::Material m;
  m.Diffuse = m.Ambient = m.Specular = m.Emissive = tint;
  m.Power = alpha;
  device.SetMaterial(m);

  SetWorldMatrixScaled(x, y, z, rx, ry, rz, scaleX, scaleY, 1.0f);
  gpu::Texture* texture = assets.Texture(slot);
  device.SetTexture(0, texture);
  device.SetStreamSource(0, quadVertexBuffer.get(), sizeof(QuadVertex));
  device.SetVertexShader(kQuadFvf);
  device.DrawPrimitive(gpu::PT_TRIANGLELIST, 0, 2);

  device.SetMaterial(saved);
}

void DemoApp::ClearFrame(float fade) {
  if (fade > 0) {
    // Multiply the previous frame by the quad's lit colour: min(1, 2 x fade^2) per channel under the
    // white ambient light. Neither buffer is cleared, so moving objects leave trails.
    device.SetRenderState(gpu::RS_ALPHABLENDENABLE, 1);
    device.SetRenderState(gpu::RS_SRCBLEND, gpu::BLEND_ZERO);
    device.SetRenderState(gpu::RS_DESTBLEND, gpu::BLEND_SRCCOLOR);
    device.SetRenderState(gpu::RS_ZWRITEENABLE, 0);
    device.SetRenderState(gpu::RS_ZENABLE, 0);
    DrawQuad(kWhiteSlot, 0, 0, 400, 0, 0, 0, fade, 1.0f, fade, fade, fade);
  } else if (fade == 0) {
    device.Clear(0, nullptr, gpu::CLEAR_TARGET | gpu::CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  }
  // fade < 0: the frame is left as it is.
}

void DemoApp::DrawScreenQuad(int alpha, int r, int g, int b) {
  const uint32_t colour = PackArgb(alpha, r, g, b);
  EditScreenQuad(screenQuadBuffer.get(), [&](ScreenVertex* v) {
    for (int i = 0; i < kScreenCorners; ++i) v[i].diffuse = colour;
  });
  device.SetRenderState(gpu::RS_ALPHABLENDENABLE, 1);
  device.SetRenderState(gpu::RS_SRCBLEND, gpu::BLEND_SRCALPHA);
  device.SetRenderState(gpu::RS_DESTBLEND, gpu::BLEND_INVSRCALPHA);
  device.SetRenderState(gpu::RS_ZENABLE, gpu::ZB_FALSE);
  device.SetTexture(0, nullptr);
  device.SetVertexShader(kScreenFvf);
  device.SetStreamSource(0, screenQuadBuffer.get(), sizeof(ScreenVertex));
  device.DrawPrimitive(gpu::PT_TRIANGLESTRIP, 0, 2);
  device.SetRenderState(gpu::RS_ZENABLE, gpu::ZB_TRUE);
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

void DemoApp::DrawScreenRect(int x, int y, int width, int height, int alpha, int r, int g, int b) {
  WriteScreenRect(screenQuadBuffer.get(), x, y, width, height, PackArgb(alpha, r, g, b));
  device.SetRenderState(gpu::RS_ALPHABLENDENABLE, 1);
  device.SetRenderState(gpu::RS_SRCBLEND, gpu::BLEND_SRCALPHA);
  device.SetRenderState(gpu::RS_DESTBLEND, gpu::BLEND_INVSRCALPHA);
  device.SetRenderState(gpu::RS_ZENABLE, gpu::ZB_FALSE);
  device.SetTexture(0, nullptr);
  device.SetVertexShader(kScreenFvf);
  device.SetStreamSource(0, screenQuadBuffer.get(), sizeof(ScreenVertex));
  device.DrawPrimitive(gpu::PT_TRIANGLESTRIP, 0, 2);
  // The depth test stays off.
}

void DemoApp::InvertScreenRect(int x, int y, int width, int height, int alpha, int r, int g, int b) {
  // Each channel becomes c (1 - d) + d (1 - c): white inverts, black leaves the frame, alpha plays no part.
  WriteScreenRect(screenQuadBuffer.get(), x, y, width, height, PackArgb(alpha, r, g, b));
  device.SetRenderState(gpu::RS_ALPHABLENDENABLE, 1);
  device.SetRenderState(gpu::RS_SRCBLEND, gpu::BLEND_INVDESTCOLOR);
  device.SetRenderState(gpu::RS_DESTBLEND, gpu::BLEND_INVSRCCOLOR);
  device.SetRenderState(gpu::RS_ZENABLE, gpu::ZB_FALSE);
  device.SetTexture(0, nullptr);
  device.SetVertexShader(kScreenFvf);
  device.SetStreamSource(0, screenQuadBuffer.get(), sizeof(ScreenVertex));
  device.DrawPrimitive(gpu::PT_TRIANGLESTRIP, 0, 2);
}
