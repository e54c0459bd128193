// One font, one character at a time: white-on-black, grey anti-aliased glyphs drawn into
// an 8-bit coverage surface, with the metrics the glyph texture is laid out by.
//
// The face name is resolved through fontconfig ("Arial" finds Liberation Sans, which has
// Arial's metrics); glyphs come from FreeType with normal hinting and grey anti-aliasing.
// Advance widths are the design widths rounded to whole pixels, as a Windows renderer gives
// them for Arial within a pixel (see kTrueTypeInterpreter in the source for why).
// In a browser the same class draws with the browser's own text (web_glyph_rasterizer.cpp).
//
// Conventions:
//  - pixelHeight is the em height in pixels (no internal leading).
//  - LineHeight() is ascent + descent in whole pixels, the same for every character.
//  - A character's cell is Advance(c) x LineHeight() pixels; its baseline lies Ascent()
//    pixels below the cell's top edge.
//  - Bytes are characters of Windows code page 1252 (ASCII below 128).
// Not thread-safe: drawing uses the face's one glyph slot.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/font/glyph_cells.h"

namespace fontr {

class GlyphRasterizer {
 public:
  GlyphRasterizer();
  ~GlyphRasterizer();
  GlyphRasterizer(const GlyphRasterizer&) = delete;
  GlyphRasterizer& operator=(const GlyphRasterizer&) = delete;
  GlyphRasterizer(GlyphRasterizer&& other) noexcept;
  GlyphRasterizer& operator=(GlyphRasterizer&& other) noexcept;

  // Resolves `face` (weight 700 when bold, italic slant when italic) and prepares it at
  // `pixelHeight` (1..kMaxPixelHeight). False when no font can be found or loaded; any
  // font opened before is closed either way.
  bool Open(const char* face, int pixelHeight, bool bold, bool italic);
  void Close();
  bool IsOpen() const { return face_ != nullptr; }

  int LineHeight() const { return ascent_ + descent_; }
  int Ascent() const { return ascent_; }
  // Advance width in whole pixels: the width of a one-character string.
  int Advance(unsigned char c) const { return advances_[c]; }

  // Draws c white-on-black with its cell's top-left corner at (x, y). The cell is first
  // cleared to black, then the glyph's coverage is laid over what is there; a glyph may
  // reach beyond its cell (overhangs), and everything is clipped to the surface.
  // `surface` holds `height` rows of `pitch` bytes, of which the first `width` are used.
  void DrawChar(unsigned char c, uint8_t* surface, int width, int height, int pitch, int x,
                int y) const;

  // What was resolved, for diagnostics: "Liberation Sans" / "Bold".
  std::string FamilyName() const;
  std::string StyleName() const;
  // True when the resolved face lacks the asked-for weight or slant and it is synthesised.
  bool SyntheticBold() const { return syntheticBold_; }
  bool SyntheticItalic() const { return syntheticItalic_; }

  static constexpr int kMaxPixelHeight = 2048;

 private:
  struct Face;  // the opened font, as the implementation holds it

  std::unique_ptr<Face> face_;
  int ascent_ = 0;
  int descent_ = 0;
  bool syntheticBold_ = false;
  bool syntheticItalic_ = false;
  std::array<int, 256> advances_{};
};

}  // namespace fontr
