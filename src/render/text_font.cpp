#include "render/text_font.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/font/glyph_rasterizer.h"

namespace {

constexpr unsigned char kFirstChar = 32;  // space
constexpr unsigned char kLastChar = 126;  // tilde; 127 keeps an empty rectangle
constexpr uint32_t kVertexBufferBytes = TextFont::kBatchVertices * sizeof(TextVertex);  // 9600
// A batch is flushed once it holds more than 294 vertices, i.e. after 50 characters (100 triangles).
constexpr uint32_t kFlushAfterVertices = TextFont::kBatchVertices - 6;
constexpr float kUnitsPerTexel = 0.1f;

// Side of the square glyph texture for a font height in points.
uint32_t TextureSideFor(uint32_t fontHeight) {
  if (fontHeight > 40) return 1024;
  if (fontHeight > 20) return 512;
  return 256;
}

// Texel of the glyph texture for an 8-bit coverage: white with 4-bit alpha, or fully transparent when
// the coverage is below 1/16.
uint16_t GlyphTexel(uint8_t coverage) {
  const uint16_t a4 = coverage >> 4;
  return a4 > 0 ? static_cast<uint16_t>((a4 << 12) | 0x0FFF) : 0x0000;
}

// Bytes 128..255 count as control characters, as they do for a signed char.
bool IsVisibleRange(unsigned char c) { return c >= kFirstChar && c < 128; }

}  // namespace

TextFont::TextFont(const char* name, uint32_t height, uint32_t flags) : fontHeight(height), fontFlags(flags) {
  if (name) std::strncpy(faceName, name, sizeof(faceName) - 1);
}

TextFont::~TextFont() = default;

gpu::HRESULT TextFont::CreateGlyphTexture(gpu::Device* dev, uint32_t pixelScale) {
  textScale = 1.0f;
  glyphScale = 1;
  device = dev;
  if (!device) return gpu::E_FAIL;

  texWidth = texHeight = TextureSideFor(fontHeight);
  gpu::Caps caps;
  device->GetDeviceCaps(&caps);
  if (texWidth > caps.MaxTextureWidth && caps.MaxTextureWidth > 0) {
    // Shrink the texture to the device's limit and the glyphs with it; quads divide by textScale, so
    // text keeps its size in the world. Only the width limit is consulted.
    textScale = static_cast<float>(caps.MaxTextureWidth) / static_cast<float>(texWidth);
    texWidth = texHeight = caps.MaxTextureWidth;
  }

  // Pixel em height at the display resolution, scaled with the texture.
  const int dpi = static_cast<int>(kDpi * textScale);
  const int pixelHeight = fontr::MulDiv(static_cast<int>(fontHeight), dpi, 72);
  // Larger glyphs as far as the device's texture and the rasteriser allow.
  const uint32_t maxSide = caps.MaxTextureWidth > 0 ? caps.MaxTextureWidth : texWidth * pixelScale;
  for (glyphScale = std::max(pixelScale, 1u); glyphScale > 1; --glyphScale) {
    if (texWidth * glyphScale <= maxSide &&
        pixelHeight * static_cast<int>(glyphScale) <= fontr::GlyphRasterizer::kMaxPixelHeight)
      break;
  }

  const gpu::HRESULT hr = device->CreateTexture(texWidth * glyphScale, texHeight * glyphScale, 1, 0,
                                                gpu::FMT_A4R4G4B4, gpu::POOL_MANAGED, &glyphTexture);
  if (hr < 0 || !glyphTexture) return hr < 0 ? hr : gpu::E_FAIL;

  const bool bold = (fontFlags & FontBold) != 0, italic = (fontFlags & FontItalic) != 0;
  fontr::GlyphRasterizer rasterizer;  // the layout's cells
  if (pixelHeight < 1 || !rasterizer.Open(faceName, pixelHeight, bold, italic)) return gpu::E_FAIL;
  fontr::GlyphRasterizer larger;  // the glyphs drawn into the texture, when they are larger
  if (glyphScale > 1 && !larger.Open(faceName, pixelHeight * static_cast<int>(glyphScale), bold, italic))
    return gpu::E_FAIL;
  const fontr::GlyphRasterizer& drawn = glyphScale > 1 ? larger : rasterizer;

  const int scale = static_cast<int>(glyphScale);
  const int width = static_cast<int>(texWidth) * scale, height = static_cast<int>(texHeight) * scale;
  std::vector<uint8_t> surface(static_cast<size_t>(width) * static_cast<size_t>(height), 0);

  int x = 0, y = 0;  // in the layout's texels
  for (int c = kFirstChar; c <= kLastChar; ++c) {
    const int cx = rasterizer.Advance(static_cast<unsigned char>(c));
    const int cy = rasterizer.LineHeight();
    if (x + cx + 1 > static_cast<int>(texWidth)) {
      x = 0;
      y += cy + 1;
    }
    drawn.DrawChar(static_cast<unsigned char>(c), surface.data(), width, height, width, x * scale, y * scale);
    glyphRects[c - kFirstChar] = {static_cast<float>(x) / static_cast<float>(texWidth),
                                  static_cast<float>(y) / static_cast<float>(texHeight),
                                  static_cast<float>(x + cx) / static_cast<float>(texWidth),
                                  static_cast<float>(y + cy) / static_cast<float>(texHeight)};
    x += cx + 1;
  }

  gpu::LockedRect locked;
  if (glyphTexture->LockRect(0, &locked) >= 0 && locked.pBits &&
      locked.Pitch >= width * static_cast<int>(sizeof(uint16_t))) {
    auto* bits = static_cast<uint8_t*>(locked.pBits);
    for (int row = 0; row < height; ++row) {
      auto* texels = reinterpret_cast<uint16_t*>(bits + static_cast<size_t>(row) * locked.Pitch);
      const uint8_t* cover = surface.data() + static_cast<size_t>(row) * width;
      for (int col = 0; col < width; ++col) texels[col] = GlyphTexel(cover[col]);
    }
    glyphTexture->UnlockRect(0);
  }
  return gpu::S_OK;
}

void TextFont::RecordTextStates() {
  gpu::Device& d = *device;
  d.SetTexture(0, glyphTexture.get());
  d.SetRenderState(gpu::RS_ZENABLE, (fontFlags & FontDepthTest) ? gpu::ZB_TRUE : gpu::ZB_FALSE);
  d.SetRenderState(gpu::RS_ALPHABLENDENABLE, 1);
  d.SetRenderState(gpu::RS_SRCBLEND, gpu::BLEND_SRCALPHA);
  d.SetRenderState(gpu::RS_DESTBLEND, gpu::BLEND_INVSRCALPHA);
  d.SetRenderState(gpu::RS_ALPHATESTENABLE, 1);
  d.SetRenderState(gpu::RS_ALPHAREF, 0x08);
  d.SetRenderState(gpu::RS_ALPHAFUNC, gpu::CMP_GREATEREQUAL);
  d.SetRenderState(gpu::RS_FILLMODE, gpu::FILL_SOLID);
  d.SetRenderState(gpu::RS_CULLMODE, gpu::CULL_CCW);
  d.SetRenderState(gpu::RS_STENCILENABLE, 0);
  d.SetRenderState(gpu::RS_CLIPPING, 1);
  d.SetRenderState(gpu::RS_EDGEANTIALIAS, 0);
  d.SetRenderState(gpu::RS_CLIPPLANEENABLE, 0);
  d.SetRenderState(gpu::RS_VERTEXBLEND, 0);  // vertex blending disabled
  d.SetRenderState(gpu::RS_INDEXEDVERTEXBLENDENABLE, 0);
  d.SetRenderState(gpu::RS_FOGENABLE, 0);
  d.SetTextureStageState(0, gpu::TSS_COLOROP, gpu::TOP_MODULATE);
  d.SetTextureStageState(0, gpu::TSS_COLORARG1, gpu::TA_TEXTURE);
  d.SetTextureStageState(0, gpu::TSS_COLORARG2, gpu::TA_DIFFUSE);
  d.SetTextureStageState(0, gpu::TSS_ALPHAOP, gpu::TOP_MODULATE);
  d.SetTextureStageState(0, gpu::TSS_ALPHAARG1, gpu::TA_TEXTURE);
  d.SetTextureStageState(0, gpu::TSS_ALPHAARG2, gpu::TA_DIFFUSE);
  d.SetTextureStageState(0, gpu::TSS_MINFILTER, gpu::TEXF_POINT);
  d.SetTextureStageState(0, gpu::TSS_MAGFILTER, gpu::TEXF_POINT);
  d.SetTextureStageState(0, gpu::TSS_MIPFILTER, gpu::TEXF_NONE);
  d.SetTextureStageState(0, gpu::TSS_TEXCOORDINDEX, 0);
  d.SetTextureStageState(0, gpu::TSS_TEXTURETRANSFORMFLAGS, gpu::TTFF_DISABLE);
  d.SetTextureStageState(1, gpu::TSS_COLOROP, gpu::TOP_DISABLE);
  d.SetTextureStageState(1, gpu::TSS_ALPHAOP, gpu::TOP_DISABLE);
}

gpu::HRESULT TextFont::CreateDrawResources() {
  if (!device) return gpu::E_FAIL;
  const gpu::HRESULT hr = device->CreateVertexBuffer(kVertexBufferBytes, gpu::USAGE_WRITEONLY | gpu::USAGE_DYNAMIC,
                                                     0, gpu::POOL_DEFAULT, &textVertexBuffer);
  if (hr < 0 || !textVertexBuffer) return hr < 0 ? hr : gpu::E_FAIL;

  // Two blocks with the same states: one to hold the caller's values, one to set the text's.
  for (gpu::StateBlockHandle* block : {&savedStateBlock, &drawStateBlock}) {
    device->BeginStateBlock();
    RecordTextStates();
    device->EndStateBlock(block);
  }
  drawResourcesReady_ = true;
  return gpu::S_OK;
}

gpu::HRESULT TextFont::MeasureText(const char* text, int32_t* width, int32_t* height) const {
  if (!text || !width || !height) return gpu::E_FAIL;
  const auto& space = glyphRects[0];
  const float rowHeight = (space[3] - space[1]) * static_cast<float>(texHeight);
  float w = 0.0f, h = rowHeight, line = 0.0f;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    const unsigned char c = *p;
    if (c == '\n') {
      line = 0.0f;
      h += rowHeight;
    }
    if (IsVisibleRange(c)) {
      const auto& r = glyphRects[c - kFirstChar];
      line += (r[2] - r[0]) * static_cast<float>(texWidth);
      if (line > w) w = line;
    }
  }
  *width = static_cast<int32_t>(w);
  *height = static_cast<int32_t>(h);
  return gpu::S_OK;
}

gpu::HRESULT TextFont::Render3DText(const char* text, uint32_t flags) {
  if (!device) return gpu::E_FAIL;
  // Without the vertex buffer and the state blocks nothing can be drawn, and no state is touched.
  if (!drawResourcesReady_ || !text) return gpu::E_FAIL;

  device->CaptureStateBlock(savedStateBlock);
  device->ApplyStateBlock(drawStateBlock);

  device->SetVertexShader(kTextFvf);
  device->SetPixelShader(0);
  device->SetStreamSource(0, textVertexBuffer.get(), sizeof(TextVertex));

  if (flags & TextFiltered) {
    device->SetTextureStageState(0, gpu::TSS_MINFILTER, gpu::TEXF_LINEAR);
    device->SetTextureStageState(0, gpu::TSS_MAGFILTER, gpu::TEXF_LINEAR);
  }

  float x = 0.0f, y = 0.0f;
  if (flags & TextCentered) {
    int32_t w = 0, h = 0;
    MeasureText(text, &w, &h);
    x = static_cast<float>(w) * kUnitsPerTexel * -0.5f;
    y = static_cast<float>(h) * kUnitsPerTexel * -0.5f;
  }

  if (flags & TextTwoSided) device->SetRenderState(gpu::RS_CULLMODE, gpu::CULL_NONE);

  const float startX = x;
  const auto& space = glyphRects[0];
  const float lineStep = (space[3] - space[1]) * static_cast<float>(texHeight) * kUnitsPerTexel;
  const float texelsPerUnitX = static_cast<float>(texWidth) / (10.0f * textScale);
  const float texelsPerUnitY = static_cast<float>(texHeight) / (10.0f * textScale);

  uint8_t* data = nullptr;
  textVertexBuffer->Lock(0, 0, &data, gpu::LOCK_DISCARD);
  auto* vertices = reinterpret_cast<TextVertex*>(data);
  uint32_t triangles = 0;

  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && vertices; ++p) {
    const unsigned char c = *p;
    if (c == '\n') {
      x = startX;
      y -= lineStep;
    }
    if (!IsVisibleRange(c)) continue;  // control bytes and 128..255 neither move nor draw

    const auto& r = glyphRects[c - kFirstChar];
    const float left = r[0], top = r[1], right = r[2], bottom = r[3];
    const float w = (right - left) * texelsPerUnitX;
    const float h = (bottom - top) * texelsPerUnitY;

    if (c == ' ') {
      x += w;
      continue;
    }

    // Two triangles over the cell, clockwise as seen from -z, the glyph upright.
    TextVertex* v = vertices + triangles * 3;
    v[0] = {x, y, 0, 0, 0, -1, left, bottom};
    v[1] = {x, y + h, 0, 0, 0, -1, left, top};
    v[2] = {x + w, y, 0, 0, 0, -1, right, bottom};
    v[3] = {x + w, y + h, 0, 0, 0, -1, right, top};
    v[4] = {x + w, y, 0, 0, 0, -1, right, bottom};
    v[5] = {x, y + h, 0, 0, 0, -1, left, top};
    triangles += 2;

    if (triangles * 3 > kFlushAfterVertices) {
      textVertexBuffer->Unlock();
      device->DrawPrimitive(gpu::PT_TRIANGLELIST, 0, triangles);
      data = nullptr;
      textVertexBuffer->Lock(0, 0, &data, gpu::LOCK_DISCARD);
      vertices = reinterpret_cast<TextVertex*>(data);
      triangles = 0;
    }
    x += w;
  }

  if (vertices) {
    textVertexBuffer->Unlock();
    if (triangles > 0) device->DrawPrimitive(gpu::PT_TRIANGLELIST, 0, triangles);
  }

  device->ApplyStateBlock(savedStateBlock);
  return gpu::S_OK;
}
