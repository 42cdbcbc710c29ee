// Text from pre-rasterised glyph atlases compiled into the program: eight faces, each at one
// and two atlas pixels per logical unit. UTF-8 in; 100 glyphs (printable ASCII and five
// symbols); fixed advances in 1/16 atlas pixel. UI thread only.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "editor/canvas.h"

namespace velkor {

// The eight faces, named by style and pixel size; the value indexes the atlases.
enum Face : int32_t {
  kFace10 = 0,
  kFace11 = 1,
  kFace12 = 2,
  kFace14 = 3,
  kFaceBold12 = 4,
  kFaceBold16 = 5,
  kFaceBold20 = 6,
  kFaceDisplay30 = 7,
};
inline constexpr int kFaceCount = 8;
inline constexpr int kGlyphCount = 100;
inline constexpr int kAtlasCount = 16;

enum TextAlign : int32_t { kAlignLeft = 0, kAlignCenter = 1, kAlignRight = 2 };

struct GlyphEntry {
  int32_t cellX;      // first atlas column of the glyph's cell
  int32_t cellWidth;  // columns of the cell; every cell spans the full atlas height
  int32_t advance;    // pen advance in 1/16 atlas pixel
};

struct GlyphAtlas {
  int32_t size;          // nominal size in pixels at resolution 1
  int32_t resolution;    // atlas pixels per logical unit: 1 or 2
  int32_t style;         // 0 regular, 1 bold, 2 display
  int32_t atlasWidth;    // bytes per row
  int32_t atlasHeight;   // rows, also the line height in atlas pixels
  int32_t baseline;      // rows from the top to the baseline
  const uint8_t* coverage;   // atlasWidth × atlasHeight bytes, 0 empty … 255 full
  const GlyphEntry* glyphs;  // kGlyphCount entries
};

// The sixteen atlases, generated at build time (glyph_atlases.cpp).
extern const GlyphAtlas kGlyphAtlases[kAtlasCount];

// The atlas for a face at a canvas scale: resolution 2 from scale 1.4 on, else 1; the first
// atlas when the face is unknown.
const GlyphAtlas& atlasFor(Face face, float scale);
// Glyph index 0…99 of a code point; "?" (31) for anything without a glyph.
int glyphIndex(uint32_t codePoint);
// Code points of a UTF-8 string; malformed bytes become "?" (63).
std::vector<uint32_t> decodeUtf8(std::string_view text);
// Width in logical units at the canvas's scale.
float measureText(const Canvas& canvas, std::string_view text, Face face);
// Line height in logical units at the canvas's scale (atlasHeight / resolution).
float lineHeight(const Canvas& canvas, Face face);
// Draws text with its line box's top at y; align: x is the left edge, the centre or the right
// edge. Returns the measured width.
float drawText(Canvas& canvas, float x, float y, std::string_view text, Face face, Color color,
               int32_t align);

}  // namespace velkor
