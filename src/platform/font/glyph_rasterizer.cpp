#include "glyph_rasterizer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

namespace fontr {
namespace {

// Code page 1252 differs from Latin-1 only in 0x80..0x9F; unassigned bytes stay as they are.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

FT_ULong CodePointOf(unsigned char c) {
  if (c >= 0x80 && c < 0xA0) return kCp1252High[c - 0x80];
  return c;
}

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

// dst becomes white laid over dst with the given coverage: dst + (255 - dst) * a.
void Blend(uint8_t& dst, unsigned coverage) {
  dst = static_cast<uint8_t>(dst + ((255u - dst) * coverage + 127u) / 255u);
}

}  // namespace

GlyphRasterizer::~GlyphRasterizer() { Close(); }

GlyphRasterizer::GlyphRasterizer(GlyphRasterizer&& other) noexcept { *this = std::move(other); }

GlyphRasterizer& GlyphRasterizer::operator=(GlyphRasterizer&& other) noexcept {
  if (this != &other) {
    Close();
    library_ = std::exchange(other.library_, nullptr);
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
  if (face_ != nullptr) FT_Done_Face(face_);
  if (library_ != nullptr) FT_Done_FreeType(library_);
  face_ = nullptr;
  library_ = nullptr;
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

  if (FT_Init_FreeType(&library_) != 0) {
    library_ = nullptr;
    return false;
  }
  FT_UInt interpreter = kTrueTypeInterpreter;
  FT_Property_Set(library_, "truetype", "interpreter-version", &interpreter);

  if (FT_New_Face(library_, resolved.file.c_str(), resolved.index, &face_) != 0) {
    face_ = nullptr;
    Close();
    return false;
  }
  if (!FT_IS_SCALABLE(face_) ||
      FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
    Close();
    return false;
  }
  FT_Select_Charmap(face_, FT_ENCODING_UNICODE);  // stays on the default map if absent

  // Where fontconfig had to fall back to a lighter or upright face, draw it bold or
  // slanted ourselves. The face itself says what it is: fontconfig reports the weight
  // and slant that were asked for once it has decided to synthesise them.
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
  const bool faceIsBold = os2 != nullptr && os2->version != 0xFFFFu
                              ? os2->usWeightClass >= kSemiBoldWeightClass
                              : (face_->style_flags & FT_STYLE_FLAG_BOLD) != 0;
  const bool faceIsItalic = (face_->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  syntheticBold_ = bold && !faceIsBold;
  syntheticItalic_ = italic && !faceIsItalic;

  // Cell height from the Windows ascent and descent of the OS/2 table (what a Windows
  // renderer uses for the text cell), each rounded to whole pixels; the size metrics of
  // the face otherwise.
  const FT_Fixed yScale = face_->size->metrics.y_scale;
  if (os2 != nullptr && os2->version != 0xFFFFu && os2->usWinAscent + os2->usWinDescent > 0) {
    ascent_ = RoundPixels(FT_MulFix(os2->usWinAscent, yScale));
    descent_ = RoundPixels(FT_MulFix(os2->usWinDescent, yScale));
  } else {
    ascent_ = static_cast<int>((face_->size->metrics.ascender + 63) >> 6);
    descent_ = static_cast<int>((-face_->size->metrics.descender + 63) >> 6);
  }
  ascent_ = std::max(ascent_, 0);
  descent_ = std::max(descent_, 0);
  if (ascent_ + descent_ <= 0) {
    Close();
    return false;
  }

  for (int c = 0; c < 256; ++c) {
    const auto ch = static_cast<unsigned char>(c);
    advances_[ch] = LoadGlyph(ch) ? std::max(RoundPixels(face_->glyph->advance.x), 0) : 0;
  }
  return true;
}

bool GlyphRasterizer::LoadGlyph(unsigned char c) const {
  const FT_UInt index = FT_Get_Char_Index(face_, CodePointOf(c));  // 0: the missing glyph
  // Outlines only: anti-aliased output even where a face carries embedded bitmaps.
  if (FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0 &&
      FT_Load_Glyph(face_, index, FT_LOAD_DEFAULT) != 0) {
    return false;
  }
  if (face_->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    if (syntheticItalic_) FT_GlyphSlot_Oblique(face_->glyph);
    if (syntheticBold_) FT_GlyphSlot_Embolden(face_->glyph);
  }
  return true;
}

void GlyphRasterizer::DrawChar(unsigned char c, uint8_t* surface, int width, int height,
                               int pitch, int x, int y) const {
  if (face_ == nullptr || surface == nullptr || width <= 0 || height <= 0 || pitch < width) {
    return;
  }
  const auto clampX = [width](int64_t v) { return std::clamp<int64_t>(v, 0, width); };
  const auto clampY = [height](int64_t v) { return std::clamp<int64_t>(v, 0, height); };

  // The opaque cell background, as an opaque text call would paint it.
  const int64_t cellLeft = clampX(x);
  const int64_t cellRight = clampX(int64_t{x} + advances_[c]);
  const int64_t cellTop = clampY(y);
  const int64_t cellBottom = clampY(int64_t{y} + LineHeight());
  for (int64_t row = cellTop; row < cellBottom; ++row) {
    uint8_t* line = surface + row * pitch;
    std::fill(line + cellLeft, line + cellRight, uint8_t{0});
  }

  if (!LoadGlyph(c)) return;
  FT_GlyphSlot slot = face_->glyph;
  if (slot->format != FT_GLYPH_FORMAT_BITMAP &&
      FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
    return;
  }
  const FT_Bitmap& bitmap = slot->bitmap;
  if (bitmap.buffer == nullptr || bitmap.rows == 0 || bitmap.width == 0) return;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY && bitmap.pixel_mode != FT_PIXEL_MODE_MONO) return;

  const int64_t originX = int64_t{x} + slot->bitmap_left;
  const int64_t originY = int64_t{y} + ascent_ - slot->bitmap_top;
  const int64_t firstRow = std::max<int64_t>(0, -originY);
  const int64_t lastRow = std::min<int64_t>(bitmap.rows, height - originY);
  const int64_t firstColumn = std::max<int64_t>(0, -originX);
  const int64_t lastColumn = std::min<int64_t>(bitmap.width, width - originX);
  // A negative pitch means the rows are stored bottom-up.
  const int64_t sourcePitch = bitmap.pitch;
  const uint8_t* top =
      sourcePitch >= 0 ? bitmap.buffer : bitmap.buffer - sourcePitch * (bitmap.rows - 1);
  const unsigned levels = bitmap.num_grays > 1 ? bitmap.num_grays - 1 : 255u;

  for (int64_t r = firstRow; r < lastRow; ++r) {
    const uint8_t* source = top + r * sourcePitch;
    uint8_t* line = surface + (originY + r) * pitch + originX;
    for (int64_t col = firstColumn; col < lastColumn; ++col) {
      unsigned coverage = 0;
      if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
        coverage = (source[col >> 3] & (0x80u >> (col & 7))) ? 255u : 0u;
      } else {
        coverage = levels == 255u ? source[col] : source[col] * 255u / levels;
      }
      if (coverage != 0) Blend(line[col], coverage);
    }
  }
}

std::string GlyphRasterizer::FamilyName() const {
  return face_ != nullptr && face_->family_name != nullptr ? face_->family_name : "";
}

std::string GlyphRasterizer::StyleName() const {
  return face_ != nullptr && face_->style_name != nullptr ? face_->style_name : "";
}

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const int64_t product = int64_t{a} * b;  // exact: |a * b| < 2^62
  const bool negative = (product < 0) != (c < 0);
  const uint64_t magnitude = product < 0 ? 0 - static_cast<uint64_t>(product)
                                         : static_cast<uint64_t>(product);
  const uint64_t divisor = c < 0 ? 0 - static_cast<uint64_t>(static_cast<int64_t>(c))
                                 : static_cast<uint64_t>(c);
  const uint64_t quotient = (magnitude + divisor / 2) / divisor;
  if (negative) {
    if (quotient > uint64_t{1} << 31) return -1;
    return static_cast<int>(-static_cast<int64_t>(quotient));
  }
  if (quotient > static_cast<uint64_t>(std::numeric_limits<int>::max())) return -1;
  return static_cast<int>(quotient);
}

}  // namespace fontr
