/*
 * Turns one line of text into a coverage mask with FreeType. Layout does the shared work: it takes
 * a face from the cache, sets its size, and records a pen position and a bitmap copy for each byte
 * of the text. MeasureText keeps only the resulting width, while RenderText adds the bitmaps into
 * a mask cropped to their ink. Every call shares the cached faces and changes their size and glyph
 * slot, so calls must run one at a time.
 */
#include "lettering.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <sys/stat.h>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace assetgen {

namespace {

bool FileExists(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

struct FontFile {
    const char* name;
    const char* dirs[3];
};

FontFile FileOf(Font f) {
    static const char* dejavu = "/usr/share/fonts/truetype/dejavu/";
    static const char* liberation = "/usr/share/fonts/truetype/liberation/";
    static const char* liberation2 = "/usr/share/fonts/truetype/liberation2/";
    switch (f) {
        case Font::SansBold: return {"DejaVuSans-Bold.ttf", {dejavu, nullptr, nullptr}};
        case Font::Sans: return {"DejaVuSans.ttf", {dejavu, nullptr, nullptr}};
        case Font::Mono: return {"DejaVuSansMono.ttf", {dejavu, nullptr, nullptr}};
        case Font::MonoBold: return {"DejaVuSansMono-Bold.ttf", {dejavu, nullptr, nullptr}};
        case Font::SerifBold: return {"DejaVuSerif-Bold.ttf", {dejavu, nullptr, nullptr}};
        case Font::NarrowBold:
            return {"LiberationSansNarrow-Bold.ttf", {liberation, liberation2, nullptr}};
        case Font::SerifItalic:
            return {"LiberationSerif-Italic.ttf", {liberation, liberation2, nullptr}};
    }
    // Reached only for a value outside the enum; with no directories to try, FontPath then returns
    // an empty path.
    return {"", {nullptr, nullptr, nullptr}};
}

// One FreeType library and the faces opened so far, released at exit.
class FaceCache {
public:
    // Faces go first, because closing the library also frees the faces it still owns and a later
    // FT_Done_Face would touch freed memory.
    ~FaceCache() {
        for (auto& [k, face] : faces_) FT_Done_Face(face);
        if (lib_) FT_Done_FreeType(lib_);
    }
    // The cache keeps ownership of the face it returns. Failures are not stored, so the next
    // request for the same font tries again.
    FT_Face Get(Font f, std::string& error) {
        auto it = faces_.find(f);
        if (it != faces_.end()) return it->second;
        if (!lib_ && FT_Init_FreeType(&lib_) != 0) {
            lib_ = nullptr;
            error = "FreeType could not be initialised";
            return nullptr;
        }
        std::string path = FontPath(f);
        if (path.empty()) {
            error = std::string("font file ") + FileOf(f).name +
                    " not found (install fonts-dejavu-core and fonts-liberation)";
            return nullptr;
        }
        FT_Face face = nullptr;
        if (FT_New_Face(lib_, path.c_str(), 0, &face) != 0) {
            error = "FreeType cannot open " + path;
            return nullptr;
        }
        faces_[f] = face;
        return face;
    }

private:
    FT_Library lib_ = nullptr;
    std::map<Font, FT_Face> faces_;
};

FaceCache& Cache() {
    static FaceCache cache;
    return cache;
}

// A copy of FreeType's rendered glyph, needed because the next load overwrites the face's single
// glyph slot. left and top are offsets from the pen on the baseline, with top counted upward.
struct Glyph {
    int left, top, w, h;
    float advance;
    std::vector<uint8_t> bits;
};

// Appends to glyphs and pens, so both must come in empty; after a failure they may be partly
// filled.
bool Layout(const std::string& text, const TextStyle& style, std::vector<Glyph>& glyphs,
            std::vector<float>& pens, float& width, std::string& error) {
    FT_Face face = Cache().Get(style.font, error);
    if (!face) return false;
    // The size belongs to the shared face, so it is set on every call. Width 0 means the same as
    // the height, and heights round to whole pixels, at least 1: 37.6 becomes 38.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(1.0f, std::round(style.pixelHeight))));
    float pen = 0;
    FT_UInt prev = 0;
    bool kern = FT_HAS_KERNING(face);
    // Each byte is one character code, so text should stay within ASCII; a multi-byte UTF-8
    // character would give several glyphs.
    for (unsigned char ch : text) {
        FT_UInt idx = FT_Get_Char_Index(face, ch);
        // Index 0 is the font's missing glyph, which takes no part in kerning. Distances are in
        // 1/64 pixel, so d.x = -64 moves the pen back by one pixel.
        if (kern && prev && idx) {
            FT_Vector d;
            if (FT_Get_Kerning(face, prev, idx, FT_KERNING_DEFAULT, &d) == 0) pen += d.x / 64.0f;
        }
        if (FT_Load_Glyph(face, idx, FT_LOAD_DEFAULT | FT_LOAD_NO_HINTING) != 0 ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
            error = "FreeType cannot render a glyph";
            return false;
        }
        FT_GlyphSlot g = face->glyph;
        Glyph gl;
        gl.left = g->bitmap_left;
        gl.top = g->bitmap_top;
        gl.w = static_cast<int>(g->bitmap.width);
        gl.h = static_cast<int>(g->bitmap.rows);
        gl.advance = g->advance.x / 64.0f;
        gl.bits.resize(static_cast<size_t>(gl.w) * gl.h);
        // Rows are copied one at a time because pitch, the byte step between rows, can be larger
        // than the width.
        for (int y = 0; y < gl.h; ++y)
            for (int x = 0; x < gl.w; ++x)
                gl.bits[static_cast<size_t>(y) * gl.w + x] = g->bitmap.buffer[y * g->bitmap.pitch + x];
        pens.push_back(pen);
        glyphs.push_back(std::move(gl));
        pen += glyphs.back().advance + style.tracking;
        prev = idx;
    }
    // Tracking belongs between characters, so the last one's share is taken off: three characters
    // at tracking 2 add 4 pixels, not 6.
    width = pen - (text.empty() ? 0 : style.tracking);
    return true;
}

}  // namespace

std::string FontPath(Font font) {
    FontFile f = FileOf(font);
    for (const char* d : f.dirs) {
        if (!d) continue;
        std::string p = std::string(d) + f.name;
        if (FileExists(p)) return p;
    }
    return {};
}

float MeasureText(const std::string& text, const TextStyle& style, std::string& error) {
    std::vector<Glyph> glyphs;
    std::vector<float> pens;
    float width = 0;
    if (!Layout(text, style, glyphs, pens, width, error)) return 0;
    return width;
}

Mask RenderText(const std::string& text, const TextStyle& style, int pad, std::string& error) {
    std::vector<Glyph> glyphs;
    std::vector<float> pens;
    float width = 0;
    if (!Layout(text, style, glyphs, pens, width, error)) return {};
    // Ink bounds relative to the pen origin on the baseline.
    int minX = 0, maxX = 1, minY = 0, maxY = 1;  // y grows downward, baseline at 0
    // Without any ink, as for a text of spaces, the bounds stay 1 x 1 and the mask is blank: 5 x 5
    // pixels at pad 2.
    bool any = false;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = glyphs[i];
        if (g.w == 0 || g.h == 0) continue;
        int x0 = static_cast<int>(std::floor(pens[i])) + g.left;
        int y0 = -g.top;
        if (!any) {
            minX = x0;
            // The extra column holds the part of the last column that a fractional pen pushes one
            // pixel to the right.
            maxX = x0 + g.w + 1;
            minY = y0;
            maxY = y0 + g.h;
            any = true;
        }
        minX = std::min(minX, x0);
        maxX = std::max(maxX, x0 + g.w + 1);
        minY = std::min(minY, y0);
        maxY = std::max(maxY, y0 + g.h);
    }
    Mask m(maxX - minX + 2 * pad, maxY - minY + 2 * pad);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& g = glyphs[i];
        float px = pens[i];
        int ix = static_cast<int>(std::floor(px));
        // A pen at 10.25 gives 0.75 of each column to its own pixel and 0.25 to the next. floor
        // keeps frac within 0..1 for negative pens too.
        float frac = px - ix;  // sub-pixel pen: spread each column over two pixels
        for (int y = 0; y < g.h; ++y)
            for (int x = 0; x < g.w; ++x) {
                float v = g.bits[static_cast<size_t>(y) * g.w + x] / 255.0f;
                if (v <= 0) continue;
                int tx = ix + g.left + x - minX + pad;
                int ty = -g.top + y - minY + pad;
                // Shares are added, not maximised, so that two neighbouring solid columns sum to
                // full coverage again; the limit of 1 matters where glyphs overlap.
                float a = m.Get(tx, ty) + v * (1 - frac);
                m.Set(tx, ty, std::min(1.0f, a));
                float b = m.Get(tx + 1, ty) + v * frac;
                m.Set(tx + 1, ty, std::min(1.0f, b));
            }
    }
    return m;
}

}  // namespace assetgen
