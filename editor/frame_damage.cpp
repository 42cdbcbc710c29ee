// Tile bookkeeping of the partial repaint and the repaint itself: a recording pass that draws
// nothing finds the changed tiles, then each changed rectangle is drawn with the canvas
// limited to it.
#include "editor/frame_damage.h"

#include <algorithm>
#include <cmath>

#include "editor/editor_ui.h"

namespace velkor {

namespace {

int64_t area(const ClipRect& r) { return int64_t(r.x1 - r.x0) * (r.y1 - r.y0); }

ClipRect unite(const ClipRect& a, const ClipRect& b) {
  return ClipRect{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1),
                  std::max(a.y1, b.y1)};
}

// Paints the whole frame with recording on; drawing limited to limit.
void recordedPaint(EditorUI& ui, Canvas& canvas, FrameDamage& damage, ClipRect limit,
                   bool recordOnly) {
  damage.begin(canvas);
  canvas.damage = &damage;
  canvas.recordOnly = recordOnly;
  canvas.setLimit(limit);
  ui.paint(canvas);
  canvas.damage = nullptr;
  canvas.recordOnly = false;
  canvas.setLimit(ClipRect{0, 0, canvas.pixelWidth, canvas.pixelHeight});
}

}  // namespace

void FrameDamage::begin(const Canvas& canvas) {
  const auto size = std::max(1, int32_t(std::lround(kTileLogical * canvas.scale)));
  if (size != tileSize || canvas.pixelWidth != pixelWidth || canvas.pixelHeight != pixelHeight ||
      canvas.scale != scale) {
    tileSize = size;
    scale = canvas.scale;
    pixelWidth = canvas.pixelWidth;
    pixelHeight = canvas.pixelHeight;
    columns = (pixelWidth + size - 1) / size;
    rows = (pixelHeight + size - 1) / size;
    shown.assign(size_t(columns) * size_t(rows), 0);
    valid = false;
  }
  current.assign(size_t(columns) * size_t(rows), 0);
}

void FrameDamage::note(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint64_t hash) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, pixelWidth);
  y1 = std::min(y1, pixelHeight);
  if (x0 >= x1 || y0 >= y1 || tileSize <= 0) return;
  const int32_t c0 = x0 / tileSize, c1 = (x1 - 1) / tileSize;
  const int32_t r0 = y0 / tileSize, r1 = (y1 - 1) / tileSize;
  for (int32_t r = r0; r <= r1; ++r) {
    uint64_t* row = current.data() + size_t(r) * size_t(columns);
    for (int32_t c = c0; c <= c1; ++c) row[c] = PaintHash{row[c]}.add(hash).value;
  }
}

std::vector<ClipRect> FrameDamage::changedRects() const {
  // Runs of changed tiles in each row; a run with the same columns as one in the row above
  // extends that rectangle downwards.
  std::vector<ClipRect> rects;  // in tiles
  std::vector<size_t> open;     // indices in rects of runs that ended on the row above
  for (int32_t r = 0; r < rows; ++r) {
    std::vector<size_t> next;
    const uint64_t* now = current.data() + size_t(r) * size_t(columns);
    const uint64_t* was = shown.data() + size_t(r) * size_t(columns);
    for (int32_t c = 0; c < columns;) {
      if (now[c] == was[c]) {
        ++c;
        continue;
      }
      int32_t end = c + 1;
      while (end < columns && now[end] != was[end]) ++end;
      auto it = std::find_if(open.begin(), open.end(), [&](size_t i) {
        return rects[i].x0 == c && rects[i].x1 == end;
      });
      if (it != open.end()) {
        rects[*it].y1 = r + 1;
        next.push_back(*it);
      } else {
        rects.push_back(ClipRect{c, r, end, r + 1});
        next.push_back(rects.size() - 1);
      }
      c = end;
    }
    open.swap(next);
  }
  // Too many rectangles: join the pair whose joint box adds the least area.
  while (rects.size() > kMaxRects) {
    size_t bestA = 0, bestB = 1;
    int64_t bestCost = INT64_MAX;
    for (size_t a = 0; a < rects.size(); ++a) {
      for (size_t b = a + 1; b < rects.size(); ++b) {
        const int64_t cost = area(unite(rects[a], rects[b])) - area(rects[a]) - area(rects[b]);
        if (cost < bestCost) bestCost = cost, bestA = a, bestB = b;
      }
    }
    rects[bestA] = unite(rects[bestA], rects[bestB]);
    rects.erase(rects.begin() + long(bestB));
  }
  for (ClipRect& t : rects) {
    t = ClipRect{t.x0 * tileSize, t.y0 * tileSize, std::min(t.x1 * tileSize, pixelWidth),
                 std::min(t.y1 * tileSize, pixelHeight)};
  }
  return rects;
}

void FrameDamage::accept(const ClipRect& r) {
  if (tileSize <= 0) return;
  // r is made of whole tiles (the last ones cut by the canvas edge).
  const int32_t c0 = r.x0 / tileSize, c1 = (r.x1 + tileSize - 1) / tileSize;
  const int32_t r0 = r.y0 / tileSize, r1 = (r.y1 + tileSize - 1) / tileSize;
  for (int32_t row = r0; row < std::min(r1, rows); ++row) {
    for (int32_t c = c0; c < std::min(c1, columns); ++c) {
      const size_t i = size_t(row) * size_t(columns) + size_t(c);
      shown[i] = current[i];
    }
  }
}

void paintChanged(EditorUI& ui, Canvas& canvas, FrameDamage& damage,
                  std::vector<ClipRect>& changed) {
  const ClipRect whole{0, 0, canvas.pixelWidth, canvas.pixelHeight};
  damage.begin(canvas);
  if (!damage.valid) {
    recordedPaint(ui, canvas, damage, whole, false);
    damage.shown = damage.current;
    damage.valid = true;
    changed.push_back(whole);
    return;
  }
  recordedPaint(ui, canvas, damage, ClipRect{}, true);
  const std::vector<ClipRect> rects = damage.changedRects();
  // Each rectangle is drawn by a pass of its own, whose recording is what its tiles then show:
  // the engine may have moved on since the recording pass.
  for (const ClipRect& r : rects) {
    recordedPaint(ui, canvas, damage, r, false);
    damage.accept(r);
    changed.push_back(r);
  }
}

}  // namespace velkor
