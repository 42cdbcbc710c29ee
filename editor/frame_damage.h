// Which parts of the editor's picture changed since the last paint, found without drawing
// them. The picture is cut into square tiles; while a frame is painted with recording on,
// every canvas primitive folds the hash of its arguments (and of the clip it draws under)
// into each tile its bounding box touches, in paint order. A tile whose hash equals the hash
// of what it shows went through the same primitives with the same arguments, so its pixels
// are the same; only tiles whose hash changed are drawn again. UI thread only.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "editor/canvas.h"

namespace velkor {

struct EditorUI;

// Folds values into a 64-bit hash (order matters).
struct PaintHash {
  uint64_t value = 0x9E3779B97F4A7C15ull;
  PaintHash& add(uint64_t v) {
    value = (value ^ v) * 0xFF51AFD7ED558CCDull;
    value ^= value >> 32;
    return *this;
  }
  PaintHash& add(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return add(uint64_t(bits));
  }
  PaintHash& add(int32_t v) { return add(uint64_t(uint32_t(v))); }
  PaintHash& add(uint32_t v) { return add(uint64_t(v)); }
};

struct FrameDamage {
  static constexpr float kTileLogical = 16.0f;  // tile edge in logical units
  // At most this many rectangles per repaint: each one runs the frame's paint code once.
  static constexpr size_t kMaxRects = 4;

  int32_t tileSize = 0;  // device pixels
  int32_t columns = 0, rows = 0;
  int32_t pixelWidth = 0, pixelHeight = 0;
  float scale = 0;
  std::vector<uint64_t> shown;    // per tile: the hash of what the canvas holds
  std::vector<uint64_t> current;  // per tile: the hash of the pass being recorded
  bool valid = false;             // shown describes the canvas

  // Starts recording a pass over canvas; a canvas of another size invalidates what is shown.
  void begin(const Canvas& canvas);
  // Folds hash into every tile the device box [x0, x1) × [y0, y1) touches.
  void note(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint64_t hash);
  // The next repaint redraws everything.
  void invalidate() { valid = false; }
  // Tiles whose current hash differs from the shown one, as at most kMaxRects device
  // rectangles (cut to the canvas) covering them.
  std::vector<ClipRect> changedRects() const;
  // After drawing r: its tiles show what the current pass recorded.
  void accept(const ClipRect& r);
};

// Paints into canvas what changed since the last call with the same damage and appends the
// device rectangles it redrew to changed (nothing when the picture is the same). The first
// call, or the first after the canvas changed size or damage was invalidated, paints the whole
// frame. The pixels are always those a whole paint of the same state gives.
void paintChanged(EditorUI& ui, Canvas& canvas, FrameDamage& damage,
                  std::vector<ClipRect>& changed);

}  // namespace velkor
