// Drawing helpers shared by the picture and texture makers.
#pragma once

#include <string>

#include "image.h"
#include "lettering.h"
#include "pack.h"

namespace assetgen {

// Text as a coverage mask; on a font failure the pack records the error and the mask is empty.
Mask TextMask(Pack& pack, const std::string& text, Font font, float pixelHeight, float tracking = 0,
              int pad = 2);

// Source-over of colour through a mask whose centre goes to (cx, cy) in pixels.
void PaintMask(Image& img, const Mask& m, float cx, float cy, RGBA colour);
// Adds colour * mask * gain (for light on black pictures).
void AddMask(Image& img, const Mask& m, float cx, float cy, RGBA colour, float gain = 1);
// Adds a blurred copy of the mask: a glow around lettering or lines.
void AddGlow(Image& img, const Mask& m, float cx, float cy, RGBA colour, float radius, float gain);

// The show's mascot, a round creature with two big eyes and an antenna, drawn from signed
// distances. (cx, cy) is the centre of the head, r its radius, all in pixels.
struct FaceStyle {
    RGBA body{0.95f, 0.75f, 0.3f, 1};
    RGBA line{0.1f, 0.06f, 0.04f, 1};
    RGBA eye{1, 1, 1, 1};
    RGBA pupil{0.05f, 0.05f, 0.08f, 1};
    float lineWidth = 0.06f;  // of r
    bool outlineOnly = false;  // only the lines (for glowing line art)
};
void DrawFace(Image& img, float cx, float cy, float r, const FaceStyle& style);
// The line-art of the face as a mask (for glows).
Mask FaceLines(int w, int h, float cx, float cy, float r, float lineWidthPx);

}  // namespace assetgen
