// velkor-glyphgen: rasterises the editor's sixteen glyph atlases and the three logo images
// with FreeType and writes them as C++ constant data. Runs during the build; the plug-in
// itself carries only the generated tables, no font engine.
//
//   velkor-glyphgen REGULAR.ttf BOLD.ttf DISPLAY.ttf ATLASES.cpp LOGO.cpp
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The atlases in the order the editor lists them: size, resolution, style, height, baseline.
struct AtlasLayout {
  int size, resolution, style, height, baseline;
};
constexpr AtlasLayout kAtlases[16] = {
    {10, 1, 0, 15, 11}, {10, 2, 0, 27, 21}, {11, 1, 0, 16, 12}, {11, 2, 0, 30, 23},
    {12, 1, 0, 17, 13}, {12, 2, 0, 32, 25}, {14, 1, 0, 20, 15}, {14, 2, 0, 37, 29},
    {12, 1, 1, 17, 13}, {12, 2, 1, 32, 25}, {16, 1, 1, 22, 17}, {16, 2, 1, 41, 32},
    {20, 1, 1, 27, 21}, {20, 2, 1, 51, 40}, {30, 1, 2, 40, 31}, {30, 2, 2, 76, 60},
};

// Code point of glyph g: printable ASCII, then ★ ☆ ▶ ◀ •.
uint32_t codePointOf(int g) {
  static constexpr uint32_t kSymbols[5] = {0x2605, 0x2606, 0x25B6, 0x25C0, 0x2022};
  return g < 95 ? static_cast<uint32_t>(g + 32) : kSymbols[g - 95];
}

struct Glyph {
  int cellX = 0, cellWidth = 0, advance = 0;
};

struct Atlas {
  AtlasLayout layout;
  int width = 0;
  std::vector<uint8_t> coverage;
  std::vector<Glyph> glyphs;
};

bool setSize(FT_Face face, int pixels) { return FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) == 0; }

// Renders one glyph of face (or of fallback when face lacks it) into a column strip.
bool renderGlyph(FT_Face face, FT_Face fallback, int pixels, uint32_t cp, int height, int baseline,
                 std::vector<std::vector<uint8_t>>& cell, int& advance16) {
  FT_Face use = FT_Get_Char_Index(face, cp) != 0 ? face : fallback;
  if (!setSize(use, pixels)) return false;
  // Light hinting snaps horizontal stems to the pixel grid (crisp small text) but keeps the
  // outlines' widths; the advance is the unhinted one, kept in 1/16 pixel.
  if (FT_Load_Char(use, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return false;
  const FT_GlyphSlot slot = use->glyph;
  advance16 = static_cast<int>(std::lround(static_cast<double>(slot->linearHoriAdvance) / 4096.0));
  const FT_Bitmap& bm = slot->bitmap;
  const int left = std::max(slot->bitmap_left, 0);
  const int width = std::max({left + static_cast<int>(bm.width),
                              static_cast<int>(std::ceil(advance16 / 16.0)), 1});
  cell.assign(static_cast<size_t>(height), std::vector<uint8_t>(static_cast<size_t>(width), 0));
  for (unsigned r = 0; r < bm.rows; ++r) {
    const int row = baseline - slot->bitmap_top + static_cast<int>(r);
    if (row < 0 || row >= height) continue;
    for (unsigned k = 0; k < bm.width; ++k) {
      const uint8_t v = bm.buffer[static_cast<int>(r) * bm.pitch + static_cast<int>(k)];
      cell[static_cast<size_t>(row)][static_cast<size_t>(left) + k] = v;
    }
  }
  return true;
}

bool buildAtlas(const AtlasLayout& layout, FT_Face face, FT_Face fallback, Atlas& out) {
  out.layout = layout;
  const int pixels = layout.size * layout.resolution;
  std::vector<std::vector<std::vector<uint8_t>>> cells(100);
  out.glyphs.assign(100, Glyph{});
  int x = 0;
  for (int g = 0; g < 100; ++g) {
    int adv = 0;
    if (!renderGlyph(face, fallback, pixels, codePointOf(g), layout.height, layout.baseline, cells[g], adv)) {
      std::fprintf(stderr, "velkor-glyphgen: cannot render U+%04X\n", codePointOf(g));
      return false;
    }
    out.glyphs[g] = Glyph{x, static_cast<int>(cells[g][0].size()), adv};
    x += out.glyphs[g].cellWidth + 1;  // one empty column between cells
  }
  out.width = x;
  out.coverage.assign(static_cast<size_t>(out.width) * static_cast<size_t>(layout.height), 0);
  for (int g = 0; g < 100; ++g) {
    for (int r = 0; r < layout.height; ++r) {
      for (int k = 0; k < out.glyphs[g].cellWidth; ++k) {
        out.coverage[static_cast<size_t>(r) * static_cast<size_t>(out.width) +
                     static_cast<size_t>(out.glyphs[g].cellX + k)] = cells[g][r][k];
      }
    }
  }
  return true;
}

void writeBytes(std::ostream& os, const std::vector<uint8_t>& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    os << static_cast<int>(bytes[i]) << ',';
    if (i % 32 == 31) os << '\n';
  }
}

// ---- The logo: a dark rounded square badge, the initial "V" in a brushed-metal gradient
// above an accent rule. Drawn 4× supersampled. ----

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

float roundRectDistance(float px, float py, float x0, float y0, float w, float h, float r) {
  const float qx = std::fabs(px - (x0 + w / 2)) - (w / 2 - r);
  const float qy = std::fabs(py - (y0 + h / 2)) - (h / 2 - r);
  const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
}

Rgba over(Rgba dst, float r, float g, float b, float a) {
  const float outA = a + dst.a * (1 - a);
  if (outA <= 0) return Rgba{};
  return Rgba{(r * a + dst.r * dst.a * (1 - a)) / outA, (g * a + dst.g * dst.a * (1 - a)) / outA,
              (b * a + dst.b * dst.a * (1 - a)) / outA, outA};
}

bool buildLogo(FT_Face bold, int size, std::vector<uint8_t>& rgba) {
  const int ss = 4, big = size * ss;
  // The letter's coverage at the supersampled size, centred horizontally.
  if (!setSize(bold, static_cast<int>(big * 0.62f))) return false;
  if (FT_Load_Char(bold, 'V', FT_LOAD_RENDER | FT_LOAD_NO_HINTING) != 0) return false;
  const FT_Bitmap& bm = bold->glyph->bitmap;
  const int letterTop = static_cast<int>(big * 0.16f);
  const int letterLeft = (big - static_cast<int>(bm.width)) / 2;
  const float letterHeight = static_cast<float>(bm.rows);
  const float ruleY = big * 0.80f, ruleH = big * 0.045f, ruleX = big * 0.26f, ruleW = big * 0.48f;
  rgba.assign(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      float sumA = 0, sumR = 0, sumG = 0, sumB = 0;
      for (int sy = 0; sy < ss; ++sy) {
        for (int sx = 0; sx < ss; ++sx) {
          const float px = static_cast<float>(x * ss + sx) + 0.5f;
          const float py = static_cast<float>(y * ss + sy) + 0.5f;
          Rgba c;
          const float inset = big * 0.02f;
          const float d = roundRectDistance(px, py, inset, inset, big - 2 * inset, big - 2 * inset, big * 0.2f);
          if (d < 0) {
            const float t = py / static_cast<float>(big);
            c = over(c, 0.17f - 0.09f * t, 0.17f - 0.09f * t, 0.18f - 0.09f * t, 1);
            if (d > -big * 0.025f) c = over(c, 0.36f, 0.36f, 0.38f, 0.9f);  // rim
            const int lx = static_cast<int>(px) - letterLeft, ly = static_cast<int>(py) - letterTop;
            if (lx >= 0 && ly >= 0 && lx < static_cast<int>(bm.width) && ly < static_cast<int>(bm.rows)) {
              const float a = bm.buffer[ly * bm.pitch + lx] / 255.0f;
              // Brushed metal: bright top, darker band below the middle, light again at the tip.
              const float u = static_cast<float>(ly) / letterHeight;
              const float m = 0.93f - 0.45f * std::exp(-std::pow((u - 0.58f) / 0.16f, 2.0f)) - 0.08f * u;
              c = over(c, m, m * 0.985f, m * 0.96f, a);
            }
            if (px >= ruleX && px < ruleX + ruleW && py >= ruleY && py < ruleY + ruleH) {
              c = over(c, 0xE9 / 255.0f, 0xA5 / 255.0f, 0x4C / 255.0f, 1);
            }
          }
          sumA += c.a;
          sumR += c.r * c.a;
          sumG += c.g * c.a;
          sumB += c.b * c.a;
        }
      }
      const float n = static_cast<float>(ss * ss);
      uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4];
      if (sumA > 0) {
        p[0] = static_cast<uint8_t>(std::lround(255 * sumR / sumA));
        p[1] = static_cast<uint8_t>(std::lround(255 * sumG / sumA));
        p[2] = static_cast<uint8_t>(std::lround(255 * sumB / sumA));
      }
      p[3] = static_cast<uint8_t>(std::lround(255 * sumA / n));
    }
  }
  return true;
}

bool writeFile(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: velkor-glyphgen REGULAR.ttf BOLD.ttf DISPLAY.ttf ATLASES.cpp LOGO.cpp\n");
    return 2;
  }
  FT_Library ft;
  if (FT_Init_FreeType(&ft) != 0) return 1;
  FT_Face faces[3];
  for (int i = 0; i < 3; ++i) {
    if (FT_New_Face(ft, argv[1 + i], 0, &faces[i]) != 0) {
      std::fprintf(stderr, "velkor-glyphgen: cannot open %s\n", argv[1 + i]);
      return 1;
    }
  }

  std::ostringstream os;
  os << "// Generated by velkor-glyphgen (tools/glyphgen) from " << faces[0]->family_name << " "
     << faces[0]->style_name << ", " << faces[1]->family_name << " " << faces[1]->style_name
     << " and " << faces[2]->family_name << " " << faces[2]->style_name << ". Do not edit.\n";
  os << "#include \"editor/text.h\"\n\nnamespace velkor {\nnamespace {\n";
  for (int a = 0; a < 16; ++a) {
    Atlas atlas;
    const AtlasLayout& layout = kAtlases[a];
    if (!buildAtlas(layout, faces[layout.style], faces[0], atlas)) return 1;
    os << "// " << layout.size << " px, resolution " << layout.resolution << ", style " << layout.style << "\n";
    os << "constexpr uint8_t kCoverage" << a << "[] = {\n";
    writeBytes(os, atlas.coverage);
    os << "};\nconstexpr GlyphEntry kGlyphs" << a << "[kGlyphCount] = {\n";
    for (int g = 0; g < 100; ++g) {
      os << "{" << atlas.glyphs[g].cellX << "," << atlas.glyphs[g].cellWidth << "," << atlas.glyphs[g].advance << "},";
      if (g % 8 == 7) os << '\n';
    }
    os << "};\nconstexpr int32_t kWidth" << a << " = " << atlas.width << ";\n";
  }
  os << "}  // namespace\n\nconst GlyphAtlas kGlyphAtlases[kAtlasCount] = {\n";
  for (int a = 0; a < 16; ++a) {
    const AtlasLayout& s = kAtlases[a];
    os << "    {" << s.size << ", " << s.resolution << ", " << s.style << ", kWidth" << a << ", "
       << s.height << ", " << s.baseline << ", kCoverage" << a << ", kGlyphs" << a << "},\n";
  }
  os << "};\n\n}  // namespace velkor\n";
  if (!writeFile(argv[4], os.str())) return 1;

  std::ostringstream logo;
  logo << "// Generated by velkor-glyphgen (tools/glyphgen): the logo badge at 48, 96 and 192 pixels,\n"
       << "// RGBA rows top-down. Do not edit.\n#include \"editor/logo.h\"\n\nnamespace velkor {\n";
  for (int size : {48, 96, 192}) {
    std::vector<uint8_t> rgba;
    if (!buildLogo(faces[1], size, rgba)) return 1;
    logo << "const uint8_t kLogo" << size << "[" << size << " * " << size << " * 4] = {\n";
    writeBytes(logo, rgba);
    logo << "};\n";
  }
  logo << "\n}  // namespace velkor\n";
  if (!writeFile(argv[5], logo.str())) return 1;

  for (FT_Face f : faces) FT_Done_Face(f);
  FT_Done_FreeType(ft);
  return 0;
}
