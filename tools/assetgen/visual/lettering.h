// Lettering for the pictures: text rasterised by FreeType from fonts of the Debian font
// packages (fonts-dejavu-core, fonts-liberation) into coverage masks.
#pragma once

#include <string>

#include "image.h"

namespace assetgen {

enum class Font {
    SansBold,       // DejaVu Sans Bold
    Sans,           // DejaVu Sans
    Mono,           // DejaVu Sans Mono
    MonoBold,       // DejaVu Sans Mono Bold
    SerifBold,      // DejaVu Serif Bold
    NarrowBold,     // Liberation Sans Narrow Bold
    SerifItalic,    // Liberation Serif Italic
};

// The file a font is read from; empty when none of the known places holds it.
std::string FontPath(Font font);

struct TextStyle {
    Font font = Font::SansBold;
    float pixelHeight = 32;   // em size in pixels
    float tracking = 0;       // extra advance per character, in pixels
};

// The coverage mask of one line of text, tightly around the ink plus `pad` pixels. On a
// font failure the mask is empty and `error` says why.
Mask RenderText(const std::string& text, const TextStyle& style, int pad, std::string& error);

// Width of a line in pixels (advances), for layout.
float MeasureText(const std::string& text, const TextStyle& style, std::string& error);

}  // namespace assetgen
