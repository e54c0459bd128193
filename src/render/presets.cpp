// Render-state presets, material, light, fog, viewport and texture transform.
//
// Each operation sets exactly the states listed with it, in that order, and leaves everything else as
// the previous drawing left it: there is no state stack and no reset. The scenes rely on that, so
// nothing here "tidies up" (for instance UseOpaque leaves the blend factors alone).
#include "platform/gpu/device_state.h"
#include "render/toolkit.h"

void Toolkit::UseAdditiveBlend() {
  device_.SetRenderState(gpu::RS_ALPHABLENDENABLE, 1);
  device_.SetRenderState(gpu::RS_ZWRITEENABLE, 0);
  device_.SetRenderState(gpu::RS_ZENABLE, gpu::ZB_FALSE);
  device_.SetRenderState(gpu::RS_SRCBLEND, gpu::BLEND_ONE);
  device_.SetRenderState(gpu::RS_DESTBLEND, gpu::BLEND_ONE);
}

void Toolkit::UseOpaque() {
  device_.SetRenderState(gpu::RS_ALPHABLENDENABLE, 0);
  device_.SetRenderState(gpu::RS_ZWRITEENABLE, 1);
  device_.SetRenderState(gpu::RS_ZENABLE, gpu::ZB_TRUE);
}

void Toolkit::UseAlphaBlend() {
  // Depth writes off, the depth test left as it is.
  device_.SetRenderState(gpu::RS_ZWRITEENABLE, 0);
  device_.SetRenderState(gpu::RS_ALPHABLENDENABLE, 1);
  device_.SetRenderState(gpu::RS_SRCBLEND, gpu::BLEND_SRCALPHA);
  device_.SetRenderState(gpu::RS_DESTBLEND, gpu::BLEND_INVSRCALPHA);
}

void Toolkit::SetDepthTest(bool on) {
  device_.SetRenderState(gpu::RS_ZWRITEENABLE, on ? 1 : 0);
  device_.SetRenderState(gpu::RS_ZENABLE, on ? gpu::ZB_TRUE : gpu::ZB_FALSE);
}

void Toolkit::SetWireframe(bool on) {
  device_.SetRenderState(gpu::RS_FILLMODE, on ? gpu::FILL_WIREFRAME : gpu::FILL_SOLID);
}

void Toolkit::SetDoubleSided(bool on) {
  // "One-sided" is clockwise culling, not the device's initial counter-clockwise culling: the toolkit's
  // square is wound clockwise from the front, so after SetDoubleSided(false) it shows only from behind.
  constexpr uint32_t kOneSidedCull = gpu::CULL_CW;
  device_.SetRenderState(gpu::RS_CULLMODE, on ? gpu::CULL_NONE : kOneSidedCull);
}

void Toolkit::UseLinearFiltering() {
  device_.SetTextureStageState(0, gpu::TSS_MINFILTER, gpu::TEXF_LINEAR);
  device_.SetTextureStageState(0, gpu::TSS_MAGFILTER, gpu::TEXF_LINEAR);
  device_.SetTextureStageState(0, gpu::TSS_MIPFILTER, gpu::TEXF_LINEAR);
}

void Toolkit::UseNoFiltering() {
  // Nearest texel for minification and magnification; the mip filter stays as it was.
  device_.SetTextureStageState(0, gpu::TSS_MINFILTER, gpu::TEXF_NONE);
  device_.SetTextureStageState(0, gpu::TSS_MAGFILTER, gpu::TEXF_NONE);
}

void Toolkit::SetMaterialColor(float r, float g, float b) {
  gpu::Material m;  // all zero
  m.Diffuse = {r, g, b, 1.0f};
  m.Ambient = {r, g, b, 1.0f};
  material_ = m;
  device_.SetMaterial(m);
}

void Toolkit::SetLight(const render::PointLight& light) {
  gpu::Light l;  // all zero but the type
  l.Type = gpu::LIGHT_POINT;
  l.Diffuse = {light.r, light.g, light.b, 0.0f};
  l.Specular = {light.r, light.g, light.b, 0.0f};
  l.Ambient = {light.r, light.g, light.b, 0.0f};
  l.Position = {light.x, light.y, light.z};
  l.Range = light.range;
  l.Attenuation1 = light.attenuation;
  device_.SetLight(light.index, l);
  device_.LightEnable(light.index, true);
}

void Toolkit::SetFog(uint32_t colour, float start, float end) {
  device_.SetRenderState(gpu::RS_FOGENABLE, 1);
  device_.SetRenderState(gpu::RS_FOGCOLOR, colour);
  device_.SetRenderState(gpu::RS_FOGTABLEMODE, gpu::FOG_LINEAR);
  device_.SetRenderState(gpu::RS_FOGVERTEXMODE, gpu::FOG_LINEAR);
  device_.SetRenderState(gpu::RS_RANGEFOGENABLE, 1);
  device_.SetRenderState(gpu::RS_FOGSTART, gpu::FloatToBits(start));
  device_.SetRenderState(gpu::RS_FOGEND, gpu::FloatToBits(end));
}

void Toolkit::SetViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height) {
  device_.SetViewport(screen_.FrameViewport(x, y, width, height));
}

void Toolkit::SetTextureTransform(float offsetU, float offsetV, float scale) {
  // (u, v) enters as (u, v, 1), so the offsets sit in the third row: u' = scale u + offsetU.
  m3d::Mat4 t;
  t.m[0][0] = scale;
  t.m[1][1] = scale;
  t.m[2][0] = offsetU;
  t.m[2][1] = offsetV;
  t.m[2][2] = scale;
  t.m[3][3] = 1.0f;
  device_.SetTransform(gpu::TS_TEXTURE0, t);
  device_.SetTextureStageState(0, gpu::TSS_TEXTURETRANSFORMFLAGS, gpu::TTFF_COUNT2);
}

void Toolkit::DisableFog() { device_.SetRenderState(gpu::RS_FOGENABLE, 0); }

void Toolkit::DisableTextureTransform() {
  device_.SetTextureStageState(0, gpu::TSS_TEXTURETRANSFORMFLAGS, gpu::TTFF_DISABLE);
}

void Toolkit::SetShading(uint32_t shadeMode) { device_.SetRenderState(gpu::RS_SHADEMODE, shadeMode); }

void Toolkit::SetLighting(bool on) { device_.SetRenderState(gpu::RS_LIGHTING, on ? 1 : 0); }

void Toolkit::SetAmbientLight(uint32_t colour) { device_.SetRenderState(gpu::RS_AMBIENT, colour); }

void Toolkit::UseBlend(uint32_t source, uint32_t destination) {
  device_.SetRenderState(gpu::RS_ALPHABLENDENABLE, 1);
  device_.SetRenderState(gpu::RS_SRCBLEND, source);
  device_.SetRenderState(gpu::RS_DESTBLEND, destination);
}

void Toolkit::SetDepthTestWithoutWrites() {
  device_.SetRenderState(gpu::RS_ZENABLE, gpu::ZB_TRUE);
  device_.SetRenderState(gpu::RS_ZWRITEENABLE, 0);
}

void Toolkit::SetAlphaTest(bool on) { device_.SetRenderState(gpu::RS_ALPHATESTENABLE, on ? 1 : 0); }
