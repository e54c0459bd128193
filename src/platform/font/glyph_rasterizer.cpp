#include "glyph_rasterizer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

namespace fontr {
namespace {

// Which TrueType bytecode interpreter hints the outlines. Windows' rasteriser runs each
// font's full hinting, and for Arial that keeps every advance within a pixel of its design
// width. The metric-compatible stand-ins do not share Arial's hinting: run through the full
// (v35) interpreter, Liberation Sans moves advances by up to 4 pixels (at 11 pixels, 'w'
// becomes 10 wide instead of 8 and 'E' 6 instead of 7). The v40 interpreter hints only
// vertically and keeps advances at the rounded design widths, which is what Arial's widths
// under Windows are, give or take a pixel.
constexpr FT_UInt kTrueTypeInterpreter = TT_INTERPRETER_VERSION_40;

// OS/2 weight classes: 400 regular, 600 semi-bold, 700 bold.
constexpr FT_UShort kSemiBoldWeightClass = 600;

// 26.6 fixed point to whole pixels, nearest.
int RoundPixels(FT_Pos value) { return static_cast<int>((value + 32) >> 6); }

struct ResolvedFont {
  std::string file;
  int index = 0;
};

bool ResolveWithFontconfig(const char* face, bool bold, bool italic, ResolvedFont& out) {
  if (!FcInit()) return false;

  struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
  };
  using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

  PatternPtr pattern(FcPatternCreate());
  if (!pattern) return false;
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(face));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
  if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern)) return false;
  FcDefaultSubstitute(pattern.get());

  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match || result != FcResultMatch) return false;

  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || file == nullptr) {
    return false;
  }
  out.file = reinterpret_cast<const char*>(file);
  if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &out.index) != FcResultMatch) out.index = 0;
  return true;
}

}  // namespace

struct GlyphRasterizer::Face {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
};

namespace {

// Loads the glyph of c into the face's slot, emboldened/slanted as asked.
bool LoadGlyph(FT_Face face, unsigned char c, bool synthesiseBold, bool synthesiseItalic) {
  const FT_UInt index = FT_Get_Char_Index(face, CodePointOf(c));  // 0: the missing glyph
  // Outlines only: anti-aliased output even where a face carries embedded bitmaps.
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0 &&
      FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0) {
    return false;
  }
  if (face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (synthesiseItalic) FT_GlyphSlot_Oblique(face->glyph);
    if (synthesiseBold) FT_GlyphSlot_Embolden(face->glyph);
  }
  return true;
}

}  // namespace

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
  if (face_ != nullptr) {
    if (face_->face != nullptr) FT_Done_Face(face_->face);
    if (face_->library != nullptr) FT_Done_FreeType(face_->library);
  }
  face_.reset();
  ascent_ = 0;
  descent_ = 0;
  syntheticBold_ = false;
  syntheticItalic_ = false;
  advances_.fill(0);
}

bool GlyphRasterizer::Open(const char* face, int pixelHeight, bool bold, bool italic) {
  Close();
  if (face == nullptr || face[0] == '\0' || pixelHeight < 1 || pixelHeight > kMaxPixelHeight) {
    return false;
  }

  ResolvedFont resolved;
  if (!ResolveWithFontconfig(face, bold, italic, resolved)) return false;

  face_ = std::make_unique<Face>();
  if (FT_Init_FreeType(&face_->library) != 0) {
    face_->library = nullptr;
    Close();
    return false;
  }
  FT_UInt interpreter = kTrueTypeInterpreter;
  FT_Property_Set(face_->library, "truetype", "interpreter-version", &interpreter);

  if (FT_New_Face(face_->library, resolved.file.c_str(), resolved.index, &face_->face) != 0) {
    face_->face = nullptr;
    Close();
    return false;
  }
  const FT_Face ft = face_->face;
  if (!FT_IS_SCALABLE(ft) ||
      FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
    Close();
    return false;
  }
  FT_Select_Charmap(ft, FT_ENCODING_UNICODE);  // stays on the default map if absent

  // Where fontconfig had to fall back to a lighter or upright face, draw it bold or
  // slanted ourselves. The face itself says what it is: fontconfig reports the weight
  // and slant that were asked for once it has decided to synthesise them.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  const bool faceIsBold = os2 != nullptr && os2->version != 0xFFFFu
                              ? os2->usWeightClass >= kSemiBoldWeightClass
                              : (ft->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  const bool faceIsItalic = (ft->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  syntheticBold_ = bold && !faceIsBold;
  syntheticItalic_ = italic && !faceIsItalic;

  // Cell height from the Windows ascent and descent of the OS/2 table (what a Windows
  // renderer uses for the text cell), each rounded to whole pixels; the size metrics of
  // the face otherwise.
  const FT_Fixed yScale = ft->size->metrics.y_scale;
  if (os2 != nullptr && os2->version != 0xFFFFu && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent_ = RoundPixels(FT_MulFix(os2->usWinAscent, yScale));
    descent_ = RoundPixels(FT_MulFix(os2->usWinDescent, yScale));
  } else {
    ascent_ = static_cast<int>((ft->size->metrics.ascender + 63) >> 6);
    descent_ = static_cast<int>((-ft->size->metrics.descender + 63) >> 6);
  }
  ascent_ = std::max(ascent_, 0);
  descent_ = std::max(descent_, 0);
  if (ascent_ + descent_ <= 0) {
    Close();
    return false;
  }

  for (int c = 0; c < 256; ++c) {
    const auto ch = static_cast<unsigned char>(c);
    advances_[ch] = LoadGlyph(ft, ch, syntheticBold_, syntheticItalic_)
                        ? std::max(RoundPixels(ft->glyph->advance.x), 0)
                        : 0;
  }
  return true;
}

void GlyphRasterizer::DrawChar(unsigned char c, uint8_t* surface, int width, int height,
                               int pitch, int x, int y) const {
  if (face_ == nullptr || surface == nullptr || width <= 0 || height <= 0 || pitch < width) {
    return;
  }
  ClearCell(surface, width, height, pitch, x, y, advances_[c], LineHeight());

  const FT_Face face = face_->face;
  if (!LoadGlyph(face, c, syntheticBold_, syntheticItalic_)) return;
  FT_GlyphSlot slot = face->glyph;
  if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
      FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
    return;
  }
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.buffer == nullptr || bitmap.rows == 0 || bitmap.width == 0) return;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return;

  const int64_t originX = int64_t{x} + slot->bitmap_left;
  const int64_t originY = int64_t{y} + ascent_ - slot->bitmap_top;
  // A negative pitch means the rows are stored bottom-up.
  const int64_t sourcePitch = bitmap.pitch;
  const uint8_t* top =
      sourcePitch >= 0 ? bitmap.buffer : bitmap.buffer - sourcePitch * (bitmap.rows - 1);
  const unsigned levels = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255u;
  if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && levels == 255u) {
    LayCoverage(surface, width, height, pitch, originX, originY, top, bitmap.rows, bitmap.width, sourcePitch);
    return;
  }
  // One bit or fewer grey levels per pixel: spread to 0..255 first.
  std::vector<uint8_t> coverage(size_t{bitmap.rows} * bitmap.width);
  for (int64_t r = 0; r < bitmap.rows; ++r) {
    const uint8_t* source = top + r * sourcePitch;
    for (int64_t col = 0; col < bitmap.width; ++col) {
      uint8_t& out = coverage[r * bitmap.width + col];
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        out = (source[col >> 3] & (0x80u >> (col & 7))) ? 255u : 0u;
      } else {
        out = static_cast<uint8_t>(source[col] * 255u / levels);
      }
    }
  }
  LayCoverage(surface, width, height, pitch, originX, originY, coverage.data(), bitmap.rows, bitmap.width,
              bitmap.width);
}

std::string GlyphRasterizer::FamilyName() const {
  return face_ != nullptr && face_->face->family_name != nullptr ? face_->face->family_name : "";
}

std::string GlyphRasterizer::StyleName() const {
  return face_ != nullptr && face_->face->style_name != nullptr ? face_->face->style_name : "";
}

}  // namespace fontr
