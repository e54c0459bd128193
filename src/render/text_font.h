// Bitmap font: printable ASCII rasterised once into an A4R4G4B4 glyph texture; strings are drawn as
// two textured triangles per visible character in the plane z = 0 of the current world transform.
//
// Layout of the glyph texture: the cells of characters 32..126 packed left to right in rows, one pixel
// apart horizontally and vertically, each cell Advance(c) x LineHeight() pixels with the glyph drawn
// from its top-left corner. A texel is 0x0000 or white with the glyph's coverage as 4-bit alpha.
// World size: a glyph quad measures 0.1 / textScale units per texel of its cell; the line step and the
// centring offset use 0.1 per texel.
//
// texWidth x texHeight (GlyphLayout) are the layout's texels. On a frame drawn larger than the show's screen the
// glyph texture holds glyphScale x glyphScale texels for each of them: every cell glyphScale times
// larger at glyphScale times the position, its glyph rasterised at glyphScale times the pixel height.
// The rectangles (fractions of the texture) and so the text's layout and size in the world are the
// same at every scale; only the glyphs are sharper.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/gpu/device.h"
#include "render/vertex_layouts.h"

enum : uint32_t { FontBold = 1, FontItalic = 2, FontDepthTest = 4 };
enum : uint32_t { TextCentered = 1, TextTwoSided = 2, TextFiltered = 4 };

class TextFont {
 public:
  static constexpr uint32_t kBatchVertices = 300;  // one vertex buffer: 50 characters
  static constexpr float kDpi = 96.0f;             // the display resolution glyphs are sized for

  TextFont(const char* faceName, uint32_t height, uint32_t flags);
  ~TextFont();
  TextFont(const TextFont&) = delete;
  TextFont& operator=(const TextFont&) = delete;

  // Rasterises characters 32..126 into glyphTexture, `pixelScale` (1 or more) texels for each texel of
  // the layout where the device's texture size allows, and fills glyphRects. Returns the device's
  // error when the texture cannot be created, E_FAIL when the font cannot be opened.
  gpu::HRESULT CreateGlyphTexture(gpu::Device* device, uint32_t pixelScale = 1);
  // Creates the vertex buffer and records the two state blocks (caller's values / text states).
  gpu::HRESULT CreateDrawResources();
  // Width and height in texels of the text's layout (the longest line; one row per line).
  gpu::HRESULT MeasureText(const char* text, int32_t* width, int32_t* height) const;
  // Draws the text with the text states, then puts every text state back to the caller's value.
  gpu::HRESULT Render3DText(const char* text, uint32_t flags);

  // Where each character lies in the glyph texture, as CreateGlyphTexture laid it out.
  struct GlyphLayout {
    uint32_t texWidth = 0;
    uint32_t texHeight = 0;
    float textScale = 1.0f;
    uint32_t glyphScale = 1;  // texels of the glyph texture per texel of the layout, along each side
    std::array<std::array<float, 4>, 96> glyphRects{};  // characters 32..127: left, top, right, bottom
  };
  const GlyphLayout& Layout() const { return layout_; }
  gpu::Texture* GlyphTexture() const { return glyphTexture_.get(); }
  gpu::VertexBuffer* TextVertexBuffer() const { return textVertexBuffer_.get(); }
  // The block that holds the caller's values while text is drawn, and the one that sets the text's.
  gpu::StateBlockHandle SavedStateBlock() const { return savedStateBlock_; }
  gpu::StateBlockHandle DrawStateBlock() const { return drawStateBlock_; }

 private:
  void RecordTextStates();

  char faceName_[80] = {};
  uint32_t fontHeight_ = 0;
  uint32_t fontFlags_ = 0;
  gpu::Device* device_ = nullptr;
  std::unique_ptr<gpu::Texture> glyphTexture_;
  std::unique_ptr<gpu::VertexBuffer> textVertexBuffer_;
  GlyphLayout layout_;
  gpu::StateBlockHandle savedStateBlock_ = 0;
  gpu::StateBlockHandle drawStateBlock_ = 0;
  bool drawResourcesReady_ = false;
};
