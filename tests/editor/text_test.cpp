// Text: UTF-8 decoding, glyph mapping, the atlas format and choice, measuring, the unscaled
// blit at the atlas's own size and alignment.
#include "editor/text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace velkor {
namespace {

// Builds a canvas of w by h logical units at the given scale, so the pixel buffer is w·scale by
// h·scale; the helpers below treat its untouched pixels as opaque black.
Canvas blank(int w, int h, float scale) {
  Canvas c;
  c.resize(w, h, scale);
  return c;
}

TEST(TextUtf8, DecodesOneTwoAndThreeByteFormsAndMarksTheRest) {
  struct Case {
    std::string bytes;
    std::vector<uint32_t> codePoints;
  };
  // Each malformed or unsupported byte becomes its own '?', so a byte sequence never yields fewer
  // code points than it can decode; a well-formed two- or three-byte form yields exactly one.
  const Case cases[] = {
      {"", {}},
      {"Ab~", {'A', 'b', '~'}},
      {"\xC3\xA9", {0xE9}},                              // é: decoded, drawn as "?"
      {"x\xC3", {'x', '?'}},                             // lone lead byte at the end
      {"\xE2\x98\x85!", {0x2605, '!'}},                  // ★
      {"\xE2\x98", {'?', '?'}},                          // 3-byte lead too close to the end
      {"\x80z", {'?', 'z'}},                             // stray continuation byte
      {"\xF0\x9F\x98\x80", {'?', '?', '?', '?'}},        // 4-byte form: one "?" per byte
      {"\xC3\x41", {0xC1}},                              // continuation bits are not checked
  };
  for (const Case& k : cases) EXPECT_EQ(decodeUtf8(k.bytes), k.codePoints) << k.bytes;
}

TEST(TextGlyphs, CodePointsMapToTheHundredGlyphs) {
  struct Case {
    uint32_t codePoint;
    int glyph;
  };
  // Printable ASCII maps to its code point minus 32 ('A' is 65, so glyph 33); a handful of listed
  // symbols take 95 to 99; everything else, controls and DEL included, falls back to glyph 31,
  // which is '?'.
  const Case cases[] = {{' ', 0},     {'A', 33},    {'~', 94},   {0x2605, 95}, {0x2606, 96},
                        {0x25B6, 97}, {0x25C0, 98}, {0x2022, 99}, {0xE9, 31},  {0x7F, 31},
                        {0x1F, 31},   {0x10FFFF, 31}};
  for (const Case& k : cases) EXPECT_EQ(glyphIndex(k.codePoint), k.glyph) << std::hex << k.codePoint;
}

TEST(TextAtlases, SixteenAtlasesInTheTableFormat) {
  struct Row {
    int size, resolution, style, height, baseline;
  };
  const Row table[kAtlasCount] = {
      {10, 1, 0, 15, 11}, {10, 2, 0, 27, 21}, {11, 1, 0, 16, 12}, {11, 2, 0, 30, 23},
      {12, 1, 0, 17, 13}, {12, 2, 0, 32, 25}, {14, 1, 0, 20, 15}, {14, 2, 0, 37, 29},
      {12, 1, 1, 17, 13}, {12, 2, 1, 32, 25}, {16, 1, 1, 22, 17}, {16, 2, 1, 41, 32},
      {20, 1, 1, 27, 21}, {20, 2, 1, 51, 40}, {30, 1, 2, 40, 31}, {30, 2, 2, 76, 60}};
  // Each atlas stores one coverage byte per pixel, row-major with a row stride of atlasWidth, so
  // pixel (r, c) is at r·atlasWidth + c.
  for (int a = 0; a < kAtlasCount; ++a) {
    const GlyphAtlas& atlas = kGlyphAtlases[a];
    SCOPED_TRACE(a);
    EXPECT_EQ(atlas.size, table[a].size);
    EXPECT_EQ(atlas.resolution, table[a].resolution);
    EXPECT_EQ(atlas.style, table[a].style);
    EXPECT_EQ(atlas.atlasHeight, table[a].height);
    EXPECT_EQ(atlas.baseline, table[a].baseline);
    // Cells side by side from column 0, one empty column between them and after the last.
    int x = 0;
    for (int g = 0; g < kGlyphCount; ++g) {
      const GlyphEntry& e = atlas.glyphs[g];
      ASSERT_EQ(e.cellX, x) << "glyph " << g;
      ASSERT_GT(e.cellWidth, 0);
      ASSERT_GT(e.advance, 0);
      for (int r = 0; r < atlas.atlasHeight; ++r) {
        // The column just past each cell must be empty in every row, so a resampler reading one
        // pixel beyond a glyph never picks up its neighbour's ink.
        ASSERT_EQ(atlas.coverage[static_cast<size_t>(r) * static_cast<size_t>(atlas.atlasWidth) +
                                 static_cast<size_t>(e.cellX + e.cellWidth)], 0)
            << "separator after glyph " << g;
      }
      int ink = 0;
      for (int r = 0; r < atlas.atlasHeight; ++r) {
        for (int k = 0; k < e.cellWidth; ++k) {
          ink += atlas.coverage[static_cast<size_t>(r) * static_cast<size_t>(atlas.atlasWidth) +
                                static_cast<size_t>(e.cellX + k)];
        }
      }
      EXPECT_EQ(ink == 0, g == 0) << "glyph " << g << " (only the space is empty)";
      // Each cell advances the packing position by its width plus the one separator column, so
      // after the last glyph x equals the full atlas width.
      x += e.cellWidth + 1;
    }
    EXPECT_EQ(atlas.atlasWidth, x);
  }
  // The 2× atlas is the same face at twice the pixel size: "W" advances about twice as far.
  const double w1 = kGlyphAtlases[0].glyphs['W' - 32].advance;
  const double w2 = kGlyphAtlases[1].glyphs['W' - 32].advance;
  EXPECT_NEAR(w2 / w1, 2.0, 0.05);
}

TEST(TextAtlases, ChoiceByFaceAndScale) {
  struct Case {
    int face;  // unknown faces (8, −1) too
    float scale;
    int size, resolution, style;
  };
  // Scale 1.39 still picks the 1× atlas and 1.4 the 2× one, so the switch lies between them; faces
  // 8 and −1 at scale 2 get size 10 at 1×, which shows unknown faces fall back to that entry
  // whatever the scale.
  const Case cases[] = {{0, 1.0f, 10, 1, 0},  {0, 1.39f, 10, 1, 0}, {0, 1.4f, 10, 2, 0},
                        {3, 0.5f, 14, 1, 0},  {4, 2.0f, 12, 2, 1},  {6, 3.0f, 20, 2, 1},
                        {7, 1.0f, 30, 1, 2},  {8, 2.0f, 10, 1, 0},  {-1, 1.0f, 10, 1, 0}};
  for (const Case& k : cases) {
    const GlyphAtlas& atlas = atlasFor(static_cast<Face>(k.face), k.scale);
    EXPECT_EQ(atlas.size, k.size) << k.face << " at " << k.scale;
    EXPECT_EQ(atlas.resolution, k.resolution) << k.face << " at " << k.scale;
    EXPECT_EQ(atlas.style, k.style) << k.face << " at " << k.scale;
  }
  // Line height is the atlas height divided by the atlas resolution and the canvas scale: at scale
  // 1 the 1× atlas gives 15 / 1 = 15, at scale 2 the 2× atlas gives 27 / 2 / 2 = 6.75 pixels per
  // 2× pixel, read as 13.5 logical units.
  EXPECT_FLOAT_EQ(lineHeight(blank(1, 1, 1.0f), kFace10), 15.0f);
  EXPECT_FLOAT_EQ(lineHeight(blank(1, 1, 2.0f), kFace10), 13.5f);
}

TEST(TextMeasure, SumOfAdvancesInLogicalUnits) {
  const Canvas one = blank(1, 1, 1.0f), two = blank(1, 1, 2.0f);
  EXPECT_EQ(measureText(one, "", kFace10), 0.0f);
  const GlyphAtlas& a1 = atlasFor(kFace10, 1.0f);
  // Advances are stored in sixteenths of an atlas pixel, so the 1× atlas divides by 16 and the 2×
  // atlas by 32 to get logical units.
  EXPECT_FLOAT_EQ(
      measureText(one, "AW", kFace10),
      static_cast<float>(a1.glyphs['A' - 32].advance + a1.glyphs['W' - 32].advance) / 16);
  const GlyphAtlas& a2 = atlasFor(kFace10, 2.0f);
  EXPECT_FLOAT_EQ(measureText(two, "A", kFace10),
                  static_cast<float>(a2.glyphs['A' - 32].advance) / 32);
  // The star is glyph 95; é is measured as "?".
  EXPECT_FLOAT_EQ(
      measureText(one, "\xE2\x98\x85 Favourites", kFace10),
      static_cast<float>(a1.glyphs[95].advance) / 16 + measureText(one, " Favourites", kFace10));
  EXPECT_FLOAT_EQ(measureText(one, "caf\xC3\xA9", kFace10), measureText(one, "caf?", kFace10));
}

// Columns of the leftmost and rightmost pixels that differ from black.
std::pair<int, int> inkColumns(const Canvas& c) {
  // Starting lo at the width and hi at −1 means a canvas with no ink returns (pixelWidth, −1),
  // which the empty-text test relies on.
  int lo = c.pixelWidth, hi = -1;
  for (int y = 0; y < c.pixelHeight; ++y) {
    for (int x = 0; x < c.pixelWidth; ++x) {
      if (c.pixels[static_cast<size_t>(y * c.pixelWidth + x)] != 0xFF000000u) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    }
  }
  return {lo, hi};
}

TEST(TextDraw, AtExactlyItsOwnSizeTheAtlasIsBlittedUnscaled) {
  for (float scale : {1.0f, 2.0f}) {
    Canvas c = blank(40, 30, scale);
    const float width = drawText(c, 3, 2, "A", kFace10, 0xFFFFFFFF, kAlignLeft);
    const GlyphAtlas& atlas = atlasFor(kFace10, scale);
    const GlyphEntry& e = atlas.glyphs['A' - 32];
    EXPECT_FLOAT_EQ(width, measureText(c, "A", kFace10));
    // The pen position is in logical units, so at scale 2 the glyph's top-left pixel is (6, 4); at
    // exactly the atlas's own size every coverage byte must appear unchanged there.
    const int left = static_cast<int>(3 * scale), top = static_cast<int>(2 * scale);
    for (int r = 0; r < atlas.atlasHeight; ++r) {
      for (int k = 0; k < e.cellWidth; ++k) {
        const uint8_t b = atlas.coverage[static_cast<size_t>(r * atlas.atlasWidth + e.cellX + k)];
        const Color p = c.pixels[static_cast<size_t>((top + r) * c.pixelWidth + left + k)];
        // Drawing white, the low byte of each pixel equals the coverage byte, which checks that
        // the glyph is copied one pixel to one pixel with no resampling.
        ASSERT_EQ(p & 0xFF, b) << "scale " << scale << " row " << r << " col " << k;
      }
    }
  }
}

TEST(TextDraw, ScaledTextIsResampledAtTheScaledSize) {
  // At 1.5 the 2× atlas is drawn at 0.75 of its size; the ink is about 0.75 as wide.
  Canvas big = blank(100, 30, 2.0f), mid = blank(100, 30, 1.5f);
  // Scale 2 uses the 2× atlas as is; scale 1.5 also selects the 2× atlas (1.5 is at least 1.4) and
  // shrinks it by 1.5 / 2 = 0.75, with two pixels of tolerance for rounding.
  drawText(big, 0, 0, "WWW", kFace14, 0xFFFFFFFF, kAlignLeft);
  drawText(mid, 0, 0, "WWW", kFace14, 0xFFFFFFFF, kAlignLeft);
  const auto [bigLo, bigHi] = inkColumns(big);
  const auto [midLo, midHi] = inkColumns(mid);
  EXPECT_NEAR(static_cast<double>(midHi - midLo), 0.75 * (bigHi - bigLo), 2.0);
}

TEST(TextDraw, EmptyTextDrawsNothingAndAlignmentMovesThePen) {
  Canvas c = blank(60, 20, 1.0f);
  EXPECT_EQ(drawText(c, 10, 2, "", kFace11, 0xFFFFFFFF, kAlignLeft), 0.0f);
  EXPECT_EQ(inkColumns(c).second, -1);

  // Right-aligned text ends at its x whatever its length: the last glyph lands on the same
  // columns; centred text straddles x.
  int lastInk = -1;
  for (const char* text : {"H", "iiH", "Many glyphs H"}) {
    Canvas r = blank(1000, 20, 1.0f);
    // With right alignment the pen starts at x minus the measured width, so the final 'H' lands on
    // the same columns, within one pixel, for any text before it.
    drawText(r, 914, 2, text, kFace11, 0xFFFFFFFF, kAlignRight);
    const int hi = inkColumns(r).second;
    EXPECT_LE(hi, 914) << text;
    if (lastInk >= 0) {
      EXPECT_NEAR(hi, lastInk, 1) << text;
    }
    lastInk = hi;
  }
  Canvas m = blank(200, 20, 1.0f);
  drawText(m, 100, 2, "centred", kFace12, 0xFFFFFFFF, kAlignCenter);
  const auto [lo, hi] = inkColumns(m);
  EXPECT_NEAR((lo + hi) / 2.0, 100.0, 2.0);
}

TEST(TextDraw, RespectsTheClip) {
  Canvas c = blank(100, 20, 1.0f);
  c.pushClip(0, 0, 20, 20);
  drawText(c, 2, 2, "clipped text", kFace14, 0xFFFFFFFF, kAlignLeft);
  EXPECT_LT(inkColumns(c).second, 20);
  Canvas s = blank(100, 20, 1.3f);  // resampling path
  s.pushClip(0, 0, 20, 20);
  drawText(s, 2, 2, "clipped text", kFace14, 0xFFFFFFFF, kAlignLeft);
  // The clip is given in logical units, so at scale 1.3 its right edge is 20 × 1.3 = 26 pixels,
  // the bound checked here for the resampling path.
  EXPECT_LT(inkColumns(s).second, 26);
}

}  // namespace
}  // namespace velkor
