// The glyph rasteriser in a browser: the same cells and coverage as the desktop one (see
// platform/font/glyph_rasterizer.h), drawn by the browser's canvas text. "Arial" is asked for, then the
// faces with its metrics (Liberation Sans, Arimo). Advances are the text widths rounded to whole pixels;
// the cell height is the font's ascent plus descent, each rounded.
#include <emscripten.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/font/glyph_rasterizer.h"

EM_JS(int, brindle_open_font, (int pixelHeight, int bold, int italic), {
  return BrindleWeb.openFont(pixelHeight, bold !== 0, italic !== 0) ? 1 : 0;
});

EM_JS(int, brindle_font_ascent, (), { return BrindleWeb.fontAscent(); });

EM_JS(int, brindle_font_descent, (), { return BrindleWeb.fontDescent(); });

EM_JS(int, brindle_glyph_advance, (uint32_t codePoint), { return BrindleWeb.advance(codePoint); });

EM_JS(void, brindle_draw_glyph, (uint32_t codePoint, int width, int height, int margin, uint8_t* coverage), {
  HEAPU8.set(BrindleWeb.drawGlyph(codePoint, width, height, margin), coverage);
});

EM_JS(void, brindle_close_font, (), { BrindleWeb.closeFont(); });

namespace fontr {
namespace {

// Room around a cell for the parts of a glyph that reach beyond it (overhangs, italics), in pixels per
// pixel of line height.
constexpr int kMarginPerLine = 1;

}  // namespace

// The browser keeps the one font it drew last; this only says which one that is.
struct GlyphRasterizer::Face {
  int pixelHeight = 0;
  bool bold = false, italic = false;
};

GlyphRasterizer::GlyphRasterizer() = default;

GlyphRasterizer::~GlyphRasterizer() { Close(); }

GlyphRasterizer::GlyphRasterizer(GlyphRasterizer&& other) noexcept { *this = std::move(other); }

GlyphRasterizer& GlyphRasterizer::operator=(GlyphRasterizer&& other) noexcept {
  if (this != &other) {
    Close();
    face_ = std::exchange(other.face_, nullptr);
    ascent_ = std::exchange(other.ascent_, 0);
    descent_ = std::exchange(other.descent_, 0);
    syntheticBold_ = std::exchange(other.syntheticBold_, false);
    syntheticItalic_ = std::exchange(other.syntheticItalic_, false);
    advances_ = std::exchange(other.advances_, {});
  }
  return *this;
}

void GlyphRasterizer::Close() {
  if (face_ != nullptr) brindle_close_font();
  face_.reset();
  ascent_ = 0;
  descent_ = 0;
  syntheticBold_ = false;
  syntheticItalic_ = false;
  advances_.fill(0);
}

bool GlyphRasterizer::Open(const char* face, int pixelHeight, bool bold, bool italic) {
  Close();
  if (face == nullptr || face[0] == '\0' || pixelHeight < 1 || pixelHeight > kMaxPixelHeight) return false;
  if (!brindle_open_font(pixelHeight, bold, italic)) return false;
  face_ = std::make_unique<Face>(Face{pixelHeight, bold, italic});
  ascent_ = std::max(brindle_font_ascent(), 0);
  descent_ = std::max(brindle_font_descent(), 0);
  for (int c = 0; c < 256; ++c) advances_[c] = brindle_glyph_advance(CodePointOf(static_cast<unsigned char>(c)));
  return true;
}

void GlyphRasterizer::DrawChar(unsigned char c, uint8_t* surface, int width, int height, int pitch, int x,
                               int y) const {
  if (face_ == nullptr || surface == nullptr || width <= 0 || height <= 0 || pitch < width) return;
  ClearCell(surface, width, height, pitch, x, y, advances_[c], LineHeight());
  const int margin = LineHeight() * kMarginPerLine;
  const int w = advances_[c] + 2 * margin, h = LineHeight() + 2 * margin;
  std::vector<uint8_t> coverage(static_cast<size_t>(w) * static_cast<size_t>(h));
  brindle_draw_glyph(CodePointOf(c), w, h, margin, coverage.data());
  LayCoverage(surface, width, height, pitch, int64_t{x} - margin, int64_t{y} - margin, coverage.data(), h, w, w);
}

std::string GlyphRasterizer::FamilyName() const { return face_ != nullptr ? "Arial" : ""; }

std::string GlyphRasterizer::StyleName() const {
  if (face_ == nullptr) return "";
  if (face_->bold && face_->italic) return "Bold Italic";
  if (face_->bold) return "Bold";
  return face_->italic ? "Italic" : "Regular";
}

}  // namespace fontr
