// What every glyph rasteriser shares: the character set, the cell a character is drawn in, and how a
// glyph's coverage is laid over the surface.
#pragma once

#include <cstdint>

namespace fontr {

// The Unicode code point of a byte of Windows code page 1252 (unassigned bytes stay as they are).
uint32_t CodePointOf(unsigned char c);

// Clears the cell [x, x + advance) x [y, y + lineHeight) of an 8-bit surface to black (the opaque cell
// background an opaque text call paints), clipped to the surface.
void ClearCell(uint8_t* surface, int width, int height, int pitch, int x, int y, int advance, int lineHeight);

// Lays white with a glyph's 8-bit coverage over the surface: dst + (255 - dst) * coverage, rounded.
// The coverage holds `rows` rows of `columns` bytes, `coveragePitch` bytes apart (negative: rows stored
// bottom-up, `coverage` pointing at the top row); its top-left corner lands on (originX, originY). What
// falls outside the surface is clipped.
void LayCoverage(uint8_t* surface, int width, int height, int pitch, int64_t originX, int64_t originY,
                 const uint8_t* coverage, int64_t rows, int64_t columns, int64_t coveragePitch);

// Nearest integer to a * b / c, halves rounded away from zero, computed without
// intermediate overflow; -1 when c is 0 or the result does not fit in 32 bits.
int MulDiv(int a, int b, int c);

}  // namespace fontr
