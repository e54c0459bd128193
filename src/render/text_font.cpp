/*
 * Packs a font's characters into one texture and draws strings from it as batches of textured
 * quads. CreateGlyphTexture has to run first: it stores the device, rasterises the cells and fills
 * the rectangles in layout_. CreateDrawResources then records that texture and the text states
 * into two state blocks. MeasureText and Render3DText both work from the same rectangles, one to
 * size a string and the other to place its quads. Render3DText refuses to start until the draw
 * resources exist, and it brackets its drawing by capturing the caller's states and applying them
 * back.
 */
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
// Used for centring and the line step. The 10.0f in Render3DText's quad factors is its reciprocal,
// so the two must change together.
constexpr float kUnitsPerTexel = 0.1f;

// Side of the square glyph texture for a font height in points.
uint32_t TextureSideFor(uint32_t fontHeight_) {
  // Both limits are exclusive: heights 20, 21, 40 and 41 give sides of 256, 512, 512 and 1024.
  if (fontHeight_ > 40) return 1024;
  if (fontHeight_ > 20) return 512;
  return 256;
}

// Texel of the glyph texture for an 8-bit coverage: white with 4-bit alpha, or fully transparent when
// the coverage is below 1/16.
uint16_t GlyphTexel(uint8_t coverage) {
  // Keeps the top four bits: coverage 0x80 gives 8 and the texel 0x8FFF, while 15 gives 0 and the
  // texel 0x0000.
  const uint16_t a4 = coverage >> 4;
  return a4 > 0 ? static_cast<uint16_t>((a4 << 12) | 0x0FFF) : 0x0000;
}

// Bytes 128..255 count as control characters, as they do for a signed char.
bool IsVisibleRange(unsigned char c) { return c >= kFirstChar && c < 128; }

}  // namespace

TextFont::TextFont(const char* name, uint32_t height, uint32_t flags) : fontHeight_(height), fontFlags_(flags) {
  // Copies at most 79 characters; faceName_ starts zeroed, so even a cut name stays terminated. A
  // null name leaves it empty.
  if (name) std::strncpy(faceName_, name, sizeof(faceName_) - 1);
}

TextFont::~TextFont() = default;

gpu::HRESULT TextFont::CreateGlyphTexture(gpu::Device* dev, uint32_t pixelScale) {
  layout_.textScale = 1.0f;
  layout_.glyphScale = 1;
  device_ = dev;
  if (!device_) return gpu::E_FAIL;

  layout_.texWidth = layout_.texHeight = TextureSideFor(fontHeight_);
  gpu::Caps caps;
  device_->GetDeviceCaps(&caps);
  if (layout_.texWidth > caps.MaxTextureWidth && caps.MaxTextureWidth > 0) {
    // Shrink the texture to the device's limit and the glyphs with it; quads divide by textScale, so
    // text keeps its size in the world. Only the width limit is consulted.
    layout_.textScale = static_cast<float>(caps.MaxTextureWidth) / static_cast<float>(layout_.texWidth);
    layout_.texWidth = layout_.texHeight = caps.MaxTextureWidth;
  }

  // Pixel em height at the display resolution, scaled with the texture.
  const int dpi = static_cast<int>(kDpi * layout_.textScale);
  // A point is 1/72 inch, so 24 points at 96 dpi make 32 pixels. With textScale 0.5 the dpi is 48
  // and the same font gets 16.
  const int pixelHeight = fontr::MulDiv(static_cast<int>(fontHeight_), dpi, 72);
  // Larger glyphs as far as the device's texture and the rasteriser allow.
  const uint32_t maxSide = caps.MaxTextureWidth > 0 ? caps.MaxTextureWidth : layout_.texWidth * pixelScale;
  // Takes the largest scale from pixelScale downwards that passes both limits; 1 is accepted
  // untested. With a 512 layout, a 1024 limit and pixelScale 3, 1536 is too wide and 2 is chosen
  // if the rasteriser can draw that height.
  for (layout_.glyphScale = std::max(pixelScale, 1u); layout_.glyphScale > 1; --layout_.glyphScale) {
    if (layout_.texWidth * layout_.glyphScale <= maxSide &&
        pixelHeight * static_cast<int>(layout_.glyphScale) <= fontr::GlyphRasterizer::kMaxPixelHeight)
      break;
  }

  const uint32_t scaled = layout_.glyphScale;
  const gpu::HRESULT hr = device_->CreateTexture(layout_.texWidth * scaled, layout_.texHeight * scaled, 1, 0,
                                                 gpu::FMT_A4R4G4B4, gpu::POOL_MANAGED, &glyphTexture_);
  if (hr < 0 || !glyphTexture_) return hr < 0 ? hr : gpu::E_FAIL;

  const bool bold = (fontFlags_ & FontBold) != 0, italic = (fontFlags_ & FontItalic) != 0;
  // Cell sizes come from this unscaled font even when the larger one draws, because advances
  // measured at the larger size need not be exact multiples and would shift the layout.
  fontr::GlyphRasterizer rasterizer;  // the layout's cells
  if (pixelHeight < 1 || !rasterizer.Open(faceName_, pixelHeight, bold, italic)) return gpu::E_FAIL;
  fontr::GlyphRasterizer larger;  // the glyphs drawn into the texture, when they are larger
  const int scale = static_cast<int>(scaled);
  if (scale > 1 && !larger.Open(faceName_, pixelHeight * scale, bold, italic)) return gpu::E_FAIL;
  const fontr::GlyphRasterizer& drawn = scale > 1 ? larger : rasterizer;

  const int width = static_cast<int>(layout_.texWidth) * scale, height = static_cast<int>(layout_.texHeight) * scale;
  // One coverage byte per real texel. Zero means transparent, so the gaps between cells stay
  // invisible.
  std::vector<uint8_t> surface(static_cast<size_t>(width) * static_cast<size_t>(height), 0);

  int x = 0, y = 0;  // in the layout's texels
  for (int c = kFirstChar; c <= kLastChar; ++c) {
    const int cx = rasterizer.Advance(static_cast<unsigned char>(c));
    const int cy = rasterizer.LineHeight();
    // The extra texel is the gap to the next cell. On a 256 layout at x = 240, an advance of 15
    // still fits exactly and 16 starts a new row.
    if (x + cx + 1 > static_cast<int>(layout_.texWidth)) {
      x = 0;
      y += cy + 1;
    }
    drawn.DrawChar(static_cast<unsigned char>(c), surface.data(), width, height, width, x * scale, y * scale);
    // Divided by the layout's size, not the scaled one: position and size both grow by glyphScale,
    // so the fractions are unchanged.
    layout_.glyphRects[c - kFirstChar] = {static_cast<float>(x) / static_cast<float>(layout_.texWidth),
                                  static_cast<float>(y) / static_cast<float>(layout_.texHeight),
                                  static_cast<float>(x + cx) / static_cast<float>(layout_.texWidth),
                                  static_cast<float>(y + cy) / static_cast<float>(layout_.texHeight)};
    x += cx + 1;
  }

  gpu::LockedRect locked;
  if (glyphTexture_->LockRect(0, &locked) >= 0 && locked.pBits &&
      locked.Pitch >= width * static_cast<int>(sizeof(uint16_t))) {
    auto* bits = static_cast<uint8_t*>(locked.pBits);
    for (int row = 0; row < height; ++row) {
      // Pitch is in bytes and may exceed the texels of a row, so each row's start is computed from
      // it rather than from width.
      auto* texels = reinterpret_cast<uint16_t*>(bits + static_cast<size_t>(row) * locked.Pitch);
      const uint8_t* cover = surface.data() + static_cast<size_t>(row) * width;
      for (int col = 0; col < width; ++col) texels[col] = GlyphTexel(cover[col]);
    }
    glyphTexture_->UnlockRect(0);
  }
  return gpu::S_OK;
}

// Runs between BeginStateBlock and EndStateBlock, so this list decides what is saved and restored.
// Any state Render3DText overrides, such as the filters and the cull mode, must appear here or it
// would leak to the caller. The vertex format, pixel shader and stream source are not listed and
// stay as the text set them.
void TextFont::RecordTextStates() {
  gpu::Device& d = *device_;
  d.SetTexture(0, glyphTexture_.get());
  d.SetRenderState(gpu::RS_ZENABLE, (fontFlags_ & FontDepthTest) ? gpu::ZB_TRUE : gpu::ZB_FALSE);
  d.SetRenderState(gpu::RS_ALPHABLENDENABLE, 1);
  d.SetRenderState(gpu::RS_SRCBLEND, gpu::BLEND_SRCALPHA);
  d.SetRenderState(gpu::RS_DESTBLEND, gpu::BLEND_INVSRCALPHA);
  d.SetRenderState(gpu::RS_ALPHATESTENABLE, 1);
  // Drops empty texels before blending. The faintest stored alpha, 1 of 15, expands to 17 of 255
  // and passes unless the diffuse alpha pulls it below 8.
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
  // The glyph texels are white, so modulating leaves the text's colour entirely to the diffuse
  // input.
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
  // Keeps a texture transform left on by the caller from shifting the glyph coordinates.
  d.SetTextureStageState(0, gpu::TSS_TEXTURETRANSFORMFLAGS, gpu::TTFF_DISABLE);
  d.SetTextureStageState(1, gpu::TSS_COLOROP, gpu::TOP_DISABLE);
  d.SetTextureStageState(1, gpu::TSS_ALPHAOP, gpu::TOP_DISABLE);
}

gpu::HRESULT TextFont::CreateDrawResources() {
  if (!device_) return gpu::E_FAIL;
  // The buffer has to be dynamic because Render3DText locks it with LOCK_DISCARD.
  const gpu::HRESULT hr = device_->CreateVertexBuffer(kVertexBufferBytes, gpu::USAGE_WRITEONLY | gpu::USAGE_DYNAMIC,
                                                     0, gpu::POOL_DEFAULT, &textVertexBuffer_);
  if (hr < 0 || !textVertexBuffer_) return hr < 0 ? hr : gpu::E_FAIL;

  // Two blocks with the same states: one to hold the caller's values, one to set the text's.
  for (gpu::StateBlockHandle* block : {&savedStateBlock_, &drawStateBlock_}) {
    // The blocks record the glyph texture's current pointer, so they must be recorded again if
    // that texture is ever recreated.
    device_->BeginStateBlock();
    RecordTextStates();
    device_->EndStateBlock(block);
  }
  drawResourcesReady_ = true;
  return gpu::S_OK;
}

gpu::HRESULT TextFont::MeasureText(const char* text, int32_t* width, int32_t* height) const {
  if (!text || !width || !height) return gpu::E_FAIL;
  const auto& space = layout_.glyphRects[0];
  // Every cell has the same line height, so the space stands in for any character.
  const float rowHeight = (space[3] - space[1]) * static_cast<float>(layout_.texHeight);
  // Starts at one row, so an empty string measures 0 wide and one row high. With advances 10, 12
  // and 9 and rows of 20, "AB\nC" measures 22 by 40.
  float w = 0.0f, h = rowHeight, line = 0.0f;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    const unsigned char c = *p;
    if (c == '\n') {
      line = 0.0f;
      h += rowHeight;
    }
    if (IsVisibleRange(c)) {
      const auto& r = layout_.glyphRects[c - kFirstChar];
      line += (r[2] - r[0]) * static_cast<float>(layout_.texWidth);
      if (line > w) w = line;
    }
  }
  *width = static_cast<int32_t>(w);
  *height = static_cast<int32_t>(h);
  return gpu::S_OK;
}

gpu::HRESULT TextFont::Render3DText(const char* text, uint32_t flags) {
  if (!device_) return gpu::E_FAIL;
  // Without the vertex buffer and the state blocks nothing can be drawn, and no state is touched.
  if (!drawResourcesReady_ || !text) return gpu::E_FAIL;

  // The capture must come before the apply; otherwise the block would hold the text's own values
  // and the caller's would be lost.
  device_->CaptureStateBlock(savedStateBlock_);
  device_->ApplyStateBlock(drawStateBlock_);

  device_->SetVertexShader(kTextFvf);
  device_->SetPixelShader(0);
  device_->SetStreamSource(0, textVertexBuffer_.get(), sizeof(TextVertex));

  if (flags & TextFiltered) {
    device_->SetTextureStageState(0, gpu::TSS_MINFILTER, gpu::TEXF_LINEAR);
    device_->SetTextureStageState(0, gpu::TSS_MAGFILTER, gpu::TEXF_LINEAR);
  }

  float x = 0.0f, y = 0.0f;
  if (flags & TextCentered) {
    int32_t w = 0, h = 0;
    MeasureText(text, &w, &h);
    // A width of 100 texels is 10 units, so the line starts at x = -5.
    x = static_cast<float>(w) * kUnitsPerTexel * -0.5f;
    y = static_cast<float>(h) * kUnitsPerTexel * -0.5f;
  }

  if (flags & TextTwoSided) device_->SetRenderState(gpu::RS_CULLMODE, gpu::CULL_NONE);

  const float startX = x;
  const auto& space = layout_.glyphRects[0];
  const float lineStep = (space[3] - space[1]) * static_cast<float>(layout_.texHeight) * kUnitsPerTexel;
  // Despite the name, this turns a fraction of the texture into world units. On a 256 layout the
  // factor is 25.6, so a 10-texel cell becomes 1 unit; at textScale 0.5 it is 51.2, and a 5-texel
  // cell also becomes 1 unit.
  const float texelsPerUnitX = static_cast<float>(layout_.texWidth) / (10.0f * layout_.textScale);
  const float texelsPerUnitY = static_cast<float>(layout_.texHeight) / (10.0f * layout_.textScale);

  uint8_t* data = nullptr;
  textVertexBuffer_->Lock(0, 0, &data, gpu::LOCK_DISCARD);
  auto* vertices = reinterpret_cast<TextVertex*>(data);
  uint32_t triangles = 0;

  // A lock that yields no memory leaves vertices null and ends the loop, yet control still reaches
  // the state restore below.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p && vertices; ++p) {
    const unsigned char c = *p;
    if (c == '\n') {
      x = startX;
      y -= lineStep;
    }
    if (!IsVisibleRange(c)) continue;  // control bytes and 128..255 neither move nor draw

    // Code 127 gets here too: its zero rectangle gives a quad without area and no advance, though
    // it still takes six vertices.
    const auto& r = layout_.glyphRects[c - kFirstChar];
    const float left = r[0], top = r[1], right = r[2], bottom = r[3];
    const float w = (right - left) * texelsPerUnitX;
    const float h = (bottom - top) * texelsPerUnitY;

    // A space only advances, so it uses no room in the batch.
    if (c == ' ') {
      x += w;
      continue;
    }

    // Two triangles over the cell, clockwise as seen from -z, the glyph upright.
    TextVertex* v = vertices + triangles * 3;
    // Texture v grows downwards while world y grows upwards, so the lower corners take bottom and
    // the upper ones top.
    v[0] = {x, y, 0, 0, 0, -1, left, bottom};
    v[1] = {x, y + h, 0, 0, 0, -1, left, top};
    v[2] = {x + w, y, 0, 0, 0, -1, right, bottom};
    v[3] = {x + w, y + h, 0, 0, 0, -1, right, top};
    v[4] = {x + w, y, 0, 0, 0, -1, right, bottom};
    v[5] = {x, y + h, 0, 0, 0, -1, left, top};
    triangles += 2;

    if (triangles * 3 > kFlushAfterVertices) {
      // The buffer must be unlocked before it is drawn. Discarding on the next lock gives fresh
      // memory while the device may still be reading the previous batch.
      textVertexBuffer_->Unlock();
      device_->DrawPrimitive(gpu::PT_TRIANGLELIST, 0, triangles);
      data = nullptr;
      textVertexBuffer_->Lock(0, 0, &data, gpu::LOCK_DISCARD);
      vertices = reinterpret_cast<TextVertex*>(data);
      triangles = 0;
    }
    x += w;
  }

  if (vertices) {
    textVertexBuffer_->Unlock();
    // Draws the remainder: 120 visible characters make two full batches of 100 triangles and 40
    // here.
    if (triangles > 0) device_->DrawPrimitive(gpu::PT_TRIANGLELIST, 0, triangles);
  }

  device_->ApplyStateBlock(savedStateBlock_);
  return gpu::S_OK;
}
