// Text drawing from the built-in glyph atlases: UTF-8 decoding, measuring with the atlas of
// the canvas's scale, and either a straight blit of the coverage (atlas at its own size) or a
// bilinear resample of it.
#include "editor/text.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "editor/frame_damage.h"

namespace velkor {

namespace {

// Size and style for each Face value, in enum order; atlasFor matches them against each atlas's
// size and style.
struct FaceSpec {
  int32_t size, style;
};
constexpr FaceSpec kFaces[kFaceCount] = {{10, 0}, {11, 0}, {12, 0}, {14, 0},
                                         {12, 1}, {16, 1}, {20, 1}, {30, 2}};

// Index of '?' in the ASCII-based glyph numbering: 63 − 32 = 31.
constexpr int kQuestionGlyph = '?' - 32;

// Decodes the code point at byte i and moves i past it; sets i = n after a lone lead byte at
// the end. Continuation bytes are not checked, only their low six bits are used.
uint32_t decodeNext(const uint8_t* p, size_t n, size_t& i) {
  const uint32_t lead = p[i];
  if (lead < 0x80) {
    i += 1;
    return lead;
  }
  if ((lead & 0xE0) == 0xC0) {
    if (i + 1 >= n) {
      i = n;
      return '?';
    }
    const uint32_t cp = ((lead & 0x1F) << 6) | (p[i + 1] & 0x3Fu);
    i += 2;
    return cp;
  }
  // A three-byte lead with only one byte after it yields '?' here. That continuation byte then
  // gives a second '?', since each byte is consumed singly.
  if ((lead & 0xF0) == 0xE0 && i + 2 < n) {
    const uint32_t cp = ((lead & 0x0F) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
    i += 3;
    return cp;
  }
  // A stray continuation byte, a 4-byte lead or a 3-byte lead too close to the end.
  i += 1;
  return '?';
}

// Visits the glyph index of every code point, without allocating.
template <typename Visit>
void forEachGlyph(std::string_view text, Visit visit) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  size_t i = 0;
  while (i < text.size()) visit(glyphIndex(decodeNext(p, text.size(), i)));
}

}  // namespace

// Searches the sixteen atlases in order for a matching size, style and resolution; the first match
// wins. For example, kFaceBold16 at scale 2 needs size 16, style 1 and resolution 2. A face with
// no atlas at that resolution falls back to atlas 0, as an unknown face does.
const GlyphAtlas& atlasFor(Face face, float scale) {
  if (face < 0 || face >= kFaceCount) return kGlyphAtlases[0];
  const int32_t resolution = scale >= 1.4f ? 2 : 1;
  for (const GlyphAtlas& atlas : kGlyphAtlases) {
    if (atlas.size == kFaces[face].size && atlas.style == kFaces[face].style &&
        atlas.resolution == resolution) {
      return atlas;
    }
  }
  return kGlyphAtlases[0];
}

// Printable ASCII maps to its code point minus 32, so space is 0 and '~' is 94. The five symbols
// follow at 95 to 99.
int glyphIndex(uint32_t cp) {
  if (cp >= 0x20 && cp <= 0x7E) return static_cast<int>(cp) - 32;
  switch (cp) {
    case 0x2605: return 95;  // ★
    case 0x2606: return 96;  // ☆
    case 0x25B6: return 97;  // ▶
    case 0x25C0: return 98;  // ◀
    case 0x2022: return 99;  // •
    default: return kQuestionGlyph;
  }
}

// Returns code points, not glyph indices.
std::vector<uint32_t> decodeUtf8(std::string_view text) {
  std::vector<uint32_t> out;
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  size_t i = 0;
  while (i < text.size()) out.push_back(decodeNext(p, text.size(), i));
  return out;
}

// Advances are summed in 1/16 atlas pixels, then divided by 16 and by the atlas resolution. For
// example, an advance of 112 at resolution 2 gives 3.5 logical units. The scale only picks the
// atlas.
float measureText(const Canvas& canvas, std::string_view text, Face face) {
  const GlyphAtlas& atlas = atlasFor(face, canvas.scale);
  int64_t sum = 0;
  forEachGlyph(text, [&](int g) { sum += atlas.glyphs[g].advance; });
  return static_cast<float>(sum) / 16.0f / static_cast<float>(atlas.resolution);
}

float lineHeight(const Canvas& canvas, Face face) {
  const GlyphAtlas& atlas = atlasFor(face, canvas.scale);
  return static_cast<float>(atlas.atlasHeight) / static_cast<float>(atlas.resolution);
}

// Works in device pixels: penX and top are the logical position times the canvas scale, and u is
// device pixels per atlas pixel. Scale 2 with the resolution-2 atlas gives u = 1 and the direct
// blit. Scale 1.25 uses resolution 1, which gives u = 1.25 and the bilinear path.
float drawText(Canvas& canvas, float x, float y, std::string_view text, Face face, Color color,
               int32_t align) {
  const GlyphAtlas& atlas = atlasFor(face, canvas.scale);
  const float width = measureText(canvas, text, face);
  if (align == kAlignCenter) x -= width / 2;
  if (align == kAlignRight) x -= width;
  const float s = canvas.scale;
  float penX = x * s;
  const auto top = static_cast<int32_t>(std::floor(y * s));
  const float u = s / static_cast<float>(atlas.resolution);
  const bool blit = std::fabs(u - 1.0f) < 0.01f;
  const float colorAlpha = static_cast<float>(color >> 24);
  const int32_t aw = atlas.atlasWidth, ah = atlas.atlasHeight;
  const ClipRect clip = canvas.clip;
  // The ink box starts inverted, at the clip's far corner, so the first inked pixel sets it. If
  // nothing is inked, it stays empty and no text box is recorded.
  TextBox ink{clip.x1, clip.y1, clip.x0, clip.y0, {}};
  const bool recording = canvas.textBoxes != nullptr;
  const auto inked = [&](int32_t px, int32_t py) {
    if (px < clip.x0 || px >= clip.x1 || py < clip.y0 || py >= clip.y1) return;
    ink.x0 = std::min(ink.x0, px), ink.x1 = std::max(ink.x1, px + 1);
    ink.y0 = std::min(ink.y0, py), ink.y1 = std::max(ink.y1, py + 1);
  };

  // The device box every glyph cell lies in: the pen's path plus the last cells' overhang.
  float right = penX;
  {
    float pen = penX;
    forEachGlyph(text, [&](int g) {
      const GlyphEntry& e = atlas.glyphs[g];
      right = std::max(right, std::floor(pen) + static_cast<float>(e.cellWidth) * u + 2.0f);
      pen += static_cast<float>(e.advance) / 16.0f * u;
    });
  }
  const float bottom = static_cast<float>(top) + static_cast<float>(ah) * u + 2.0f;
  // Runs only at record depth 0 with a damage tracker. The hash covers a tag, the face, the
  // colour, the aligned position, the length, and the bytes in 8-byte chunks with the last chunk
  // zero-padded; 11 bytes give one full chunk and one of 3. When record returns true, the width is
  // returned without painting.
  if (canvas.damage != nullptr && canvas.recordDepth == 0) {
    PaintHash hash;
    hash.add(uint64_t(0x54455854)).add(face).add(color).add(x).add(y).add(text.size());
    for (size_t i = 0; i < text.size(); i += 8) {
      uint64_t chunk = 0;
      std::memcpy(&chunk, text.data() + i, std::min<size_t>(8, text.size() - i));
      hash.add(chunk);
    }
    if (canvas.record(penX / s, static_cast<float>(top) / s, right / s, bottom / s, 1, hash.value))
      return width;
  }
  // Nothing of the text lies inside the clip.
  if (right < static_cast<float>(clip.x0) || std::floor(penX) - 1 >= static_cast<float>(clip.x1) ||
      bottom < static_cast<float>(clip.y0) || top - 1 >= clip.y1)
    return width;

  forEachGlyph(text, [&](int g) {
    const GlyphEntry& e = atlas.glyphs[g];
    // Each glyph starts at the floor of the pen, while the pen itself keeps its fraction, so
    // rounding does not pile up along the line.
    const auto left = static_cast<int32_t>(std::floor(penX));
    if (blit) {
      for (int32_t r = 0; r < ah; ++r) {
        const int32_t py = top + r;
        if (py < clip.y0 || py >= clip.y1) continue;
        const uint8_t* src = atlas.coverage + static_cast<size_t>(r) * static_cast<size_t>(aw) +
                             static_cast<size_t>(e.cellX);
        for (int32_t k = 0; k < e.cellWidth; ++k) {
          const uint8_t b = src[k];
          if (b == 0) continue;
          if (recording) inked(left + k, py);
          // Coverage scales the colour's own alpha with rounding: coverage 128 on alpha 255 blends
          // at 128.
          canvas.blendAlpha(left + k, py, color,
                            static_cast<int32_t>(static_cast<float>(b) / 255.0f * colorAlpha + 0.5f));
        }
      }
    } else {
      // Coverage of the cell at (col, row), 0 outside the cell.
      const auto at = [&](int32_t col, int32_t row) -> float {
        if (col < 0 || col >= e.cellWidth || row < 0 || row >= ah) return 0.0f;
        return atlas.coverage[static_cast<size_t>(row) * static_cast<size_t>(aw) +
                              static_cast<size_t>(e.cellX + col)];
      };
      // Each device pixel centre maps back into the cell through sy = (r + 0.5) / u − 0.5, so at u
      // = 0.75 row 0 samples atlas row 0.17. The extra rows and columns past the scaled cell pick
      // up the last samples' spill, and at() returns 0 outside the cell.
      const float frac = penX - std::floor(penX);
      const auto rows = static_cast<int32_t>(static_cast<float>(ah) * u) + 1;
      const auto cols = static_cast<int32_t>(static_cast<float>(e.cellWidth) * u) + 1;
      for (int32_t r = 0; r <= rows; ++r) {
        const int32_t py = top + r;
        if (py < clip.y0 || py >= clip.y1) continue;
        const float sy = (static_cast<float>(r) + 0.5f) / u - 0.5f;
        const float syf = std::floor(sy);
        const float fy = sy - syf;
        const auto y0 = static_cast<int32_t>(syf);
        for (int32_t k = 0; k <= cols; ++k) {
          const int32_t px = left + k;
          if (px < clip.x0 || px >= clip.x1) continue;
          const float sx = (static_cast<float>(k) + 0.5f - frac) / u - 0.5f;
          const float sxf = std::floor(sx);
          const float fx = sx - sxf;
          const auto x0 = static_cast<int32_t>(sxf);
          const float v = (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
                          (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
          // Values at or below 0.5 out of 255 are skipped. The rest are scaled by 1.08 and capped
          // at 1, so coverage 240 already reaches full opacity.
          if (!(v > 0.5f)) continue;
          if (recording) inked(px, py);
          canvas.blendPixel(px, py, color, std::min(v / 255.0f * 1.08f, 1.0f));
        }
      }
    }
    penX += static_cast<float>(e.advance) / 16.0f * u;
  });
  // The recorded box is in device pixels, limited to the clip, and carries a copy of the text.
  if (recording && ink.x0 < ink.x1 && ink.y0 < ink.y1) {
    ink.text = std::string(text);
    canvas.textBoxes->push_back(std::move(ink));
  }
  return width;
}

}  // namespace velkor
