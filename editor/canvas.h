// The software canvas the whole editor draws into: one 32-bit pixel buffer in device pixels,
// addressed in logical units of a fixed design size times a scale factor. Every primitive is
// anti-aliased by a per-pixel coverage and visits only its bounding box within the clip.
// UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/color.h"

namespace velkor {

// A clip rectangle in device pixels, half-open: x0 ≤ x < x1, y0 ≤ y < y1.
struct ClipRect {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

struct FrameDamage;
// The ink of one drawn text in device pixels (half-open), recorded in test mode.
struct TextBox {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  std::string text;
};

struct Canvas {
  int32_t baseWidth = 0;    // logical width (1200 for the editor)
  int32_t baseHeight = 0;   // logical height (790 for the editor)
  int32_t pixelWidth = 0;   // baseWidth × scale, rounded half away from zero
  int32_t pixelHeight = 0;  // baseHeight × scale, rounded the same way
  float scale = 1.0f;       // logical-to-device factor, 0.5…3
  // Row-major, top row first, stride pixelWidth: exactly a 32-bit top-down bitmap.
  std::vector<Color> pixels;
  std::vector<ClipRect> clipStack;  // earlier values of frameClip
  // Where drawing may write: frameClip (the clip the paint code pushed) cut to limit.
  ClipRect clip;
  ClipRect frameClip;
  // The part of the buffer a partial repaint redraws; the whole buffer otherwise.
  ClipRect limit;
  // While set, every primitive reports its device bounding box (cut to frameClip) and a hash of
  // its arguments to damage; with recordOnly it draws nothing at all.
  FrameDamage* damage = nullptr;
  bool recordOnly = false;
  int32_t recordDepth = 0;  // > 0 inside a primitive that already reported itself
  // Test mode: when set, every drawText appends the box of the ink it left (layout checks).
  std::vector<TextBox>* textBoxes = nullptr;

  // Sets the size, fills the buffer with opaque black, empties the clip stack and clips to
  // the whole buffer.
  void resize(int32_t baseW, int32_t baseH, float newScale);
  // Writes color unchanged into every pixel within limit: no blending, no clip.
  void clear(Color color);
  // Limits drawing to r (device pixels, cut to the buffer) and resets the clip stack: the
  // frame drawn next changes pixels inside r only, exactly as a whole paint would.
  void setLimit(ClipRect r);
  // Reports a primitive to damage: its logical bounding box grown by pad device pixels and the
  // hash of its arguments. True when the primitive must draw nothing (recordOnly).
  bool record(float x0, float y0, float x1, float y1, float pad, uint64_t hash);
  // Intersects the clip with the logical rectangle (edges truncated toward zero after scaling);
  // the clip can only shrink.
  void pushClip(float x, float y, float w, float h);
  // Restores the last pushed clip; nothing when the stack is empty.
  void popClip();

  // Blends color into device pixel (px, py) with coverage 0…1, when inside the clip.
  void blendPixel(int32_t px, int32_t py, Color color, float coverage);
  // Blends with a precomputed alpha 0…255 (a ≤ 0 writes nothing, a > 254 writes the colour).
  void blendAlpha(int32_t px, int32_t py, Color color, int32_t alpha);

  // The primitives; coordinates and lengths are logical, angles in radians clockwise from
  // 12 o'clock.
  void fillRect(float x, float y, float w, float h, Color color);
  void fillRectGradientV(float x, float y, float w, float h, Color topColor, Color bottomColor);
  void fillRoundRect(float x, float y, float w, float h, float radius, Color topColor,
                     Color bottomColor);
  void fillRoundRectSolid(float x, float y, float w, float h, float radius, Color color);
  // An outline band lying inside the rounded rectangle's edge, thickness units wide.
  void strokeRoundRect(float x, float y, float w, float h, float radius, float thickness,
                       Color color);
  void fillCircle(float cx, float cy, float r, Color color);
  void strokeArc(float cx, float cy, float r, float thickness, float a0, float a1, Color color);
  void strokeCircle(float cx, float cy, float r, float thickness, Color color);
  // A segment with round caps.
  void drawLine(float x0, float y0, float x1, float y1, float width, Color color);
  // points holds count (x, y) pairs; even-odd rule, 4 sub-scanlines per row.
  void fillPolygon(const float* points, int count, Color color);
  // An RGBA image (rows top-down) stretched onto the rectangle with bilinear filtering.
  void drawImage(float x, float y, float w, float h, const uint8_t* rgba, int32_t imageWidth,
                 int32_t imageHeight, float opacity);
};

// The integer blend of one channel-packed colour over an opaque pixel with alpha 1…254.
constexpr Color blendColor(Color dst, Color src, uint32_t a) {
  uint32_t r = (((src >> 16) & 0xFF) * a + ((dst >> 16) & 0xFF) * (255 - a)) / 255;
  uint32_t g = (((src >> 8) & 0xFF) * a + ((dst >> 8) & 0xFF) * (255 - a)) / 255;
  uint32_t b = ((src & 0xFF) * a + (dst & 0xFF) * (255 - a)) / 255;
  return kOpaqueAlpha | (r << 16) | (g << 8) | b;
}

}  // namespace velkor
