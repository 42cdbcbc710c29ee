// The canvas primitives. Each one scans only the device rows and columns of its shape's
// bounding box that lie inside the clip, computes a coverage per pixel centre and blends with
// the integer blend; nothing outside the clip is touched.
#include "editor/canvas.h"

#include <algorithm>
#include <cmath>

#include "dsp/math_constants.h"
#include "editor/frame_damage.h"

namespace velkor {

namespace {

// An inclusive device range [lo, hi] cut down to the half-open clip range [c0, c1).
struct Span {
  // Rasterises shapes in software into Canvas::pixels, a row-major buffer of pixelWidth ×
  // pixelHeight colours made from the base size times scale. When damage is attached, each
  // outermost primitive first reports its device box and a hash of its kind, arguments and clip
  // through RecordScope and record. If record returns true (recordOnly), the primitive draws
  // nothing. Drawing uses clip, the intersection of frameClip (the pushClip stack) and limit
  // (setLimit). Edges get an analytic coverage at each pixel centre, while interior spans known to
  // be fully covered are written flat.
  int32_t lo, hi;  // empty when lo > hi
};
// For example, lo 5 and hi 20 under the clip [0, 10) give [5, 9]. With c0 at 25 the result is lo
// 25 > hi, which is empty.
Span clipSpan(int32_t lo, int32_t hi, int32_t c0, int32_t c1) {
  return Span{std::max(lo, c0), std::min(hi, c1 - 1)};
}

// A channel of a gradient at t in [0, 1], rounded as int(top·(1−t) + bottom·t + 0.5).
Color lerpColor(Color top, Color bottom, float t) {
  // Covers all four bytes, alpha included. A channel going from 0 to 255 at t 0.5 gives int(127.5
  // + 0.5) = 128.
  Color out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const float a = static_cast<float>((top >> shift) & 0xFF);
    const float b = static_cast<float>((bottom >> shift) & 0xFF);
    const auto v = static_cast<uint32_t>(static_cast<int32_t>(a * (1.0f - t) + b * t + 0.5f));
    out |= (v & 0xFF) << shift;
  }
  return out;
}

// Blends with alpha a (1…255) into a pixel known to lie inside the clip.
inline void blendInto(Color& dst, Color color, int32_t a) {
  // Alpha above 254 writes the colour as opaque, skipping the blend.
  if (a <= 0) return;
  dst = a > 254 ? (color | kOpaqueAlpha) : blendColor(dst, color, static_cast<uint32_t>(a));
}

// Columns j with |j + 0.5 − centre| ≤ half, cut to cols; empty (lo > hi) when half < 0.
Span centredSpan(float centre, float half, Span cols) {
  // The negated test also sends NaN to the empty span.
  if (!(half >= 0)) return Span{cols.hi + 1, cols.hi};
  // With centre 10 and half 2, this gives ceil(7.5) = 8 and floor(11.5) = 11, so columns 8 to 11,
  // whose centres 8.5 to 11.5 all lie within 2 of 10.
  return Span{std::max(cols.lo, static_cast<int32_t>(std::ceil(centre - half - 0.5f))),
              std::min(cols.hi, static_cast<int32_t>(std::floor(centre + half - 0.5f)))};
}

int32_t floorInt(float v) { return static_cast<int32_t>(std::floor(v)); }
int32_t ceilInt(float v) { return static_cast<int32_t>(std::ceil(v)); }

// The result may be empty (x0 ≥ x1 or y0 ≥ y1); callers treat it as covering nothing.
ClipRect intersect(const ClipRect& a, const ClipRect& b) {
  return ClipRect{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
                  std::min(a.y1, b.y1)};
}

// The primitives' kinds, so that two kinds with equal arguments hash apart.
enum PrimitiveKind : uint32_t {
  // Numbered from 1, so no kind hashes as zero.
  kPrimClear = 1, kPrimRect, kPrimGradient, kPrimRoundRect, kPrimStrokeRoundRect, kPrimCircle,
  kPrimArc, kPrimLine, kPrimPolygon, kPrimImage
};

// Reports one primitive; the guard makes primitives it calls report nothing of their own.
struct RecordScope {
  Canvas& canvas;
  bool skip = false;
  RecordScope(Canvas& c, float x0, float y0, float x1, float y1, float pad, const PaintHash& h)
      : canvas(c) {
    // Only the outermost primitive records. A nested one, such as fillRect inside
    // fillRectGradientV, keeps skip false and draws.
    if (c.damage == nullptr || c.recordDepth > 0) return;
    skip = c.record(x0, y0, x1, y1, pad, h.value);
    ++c.recordDepth;
    // Lets the destructor undo only the depth that this scope added.
    counted = true;
  }
  ~RecordScope() {
    if (counted) --canvas.recordDepth;
  }
  RecordScope(const RecordScope&) = delete;
  RecordScope& operator=(const RecordScope&) = delete;
  bool counted = false;
};


}  // namespace

void Canvas::resize(int32_t baseW, int32_t baseH, float newScale) {
  baseWidth = baseW;
  baseHeight = baseH;
  scale = newScale;
  // Rounded to the nearest pixel: 1200 × 600 at scale 1.5 gives 1800 × 900.
  pixelWidth = static_cast<int32_t>(std::lround(static_cast<double>(baseW) * newScale));
  pixelHeight = static_cast<int32_t>(std::lround(static_cast<double>(baseH) * newScale));
  pixelWidth = std::max(pixelWidth, 0);
  pixelHeight = std::max(pixelHeight, 0);
  // Resizing discards the image and clip stack, and all three clips then cover the whole buffer.
  pixels.assign(static_cast<size_t>(pixelWidth) * static_cast<size_t>(pixelHeight), kColorBlack);
  clipStack.clear();
  clip = frameClip = limit = ClipRect{0, 0, pixelWidth, pixelHeight};
}

void Canvas::clear(Color color) {
  if (damage != nullptr && recordDepth == 0) {
    const ClipRect saved = frameClip;
    // record cuts its box to frameClip, so frameClip is widened to the whole buffer for this call
    // and restored afterwards.
    frameClip = ClipRect{0, 0, pixelWidth, pixelHeight};  // clear ignores the clip
    // A box one unit past the base size plus a padding of pixelWidth + pixelHeight reaches every
    // pixel.
    const bool skip = record(0, 0, static_cast<float>(baseWidth) + 1, static_cast<float>(baseHeight) + 1,
                             float(pixelWidth + pixelHeight),
                             PaintHash{}.add(uint32_t(kPrimClear)).add(color).value);
    frameClip = saved;
    if (skip) return;
  }
  // The fast path applies when limit is the whole buffer. Otherwise only the limit rectangle is
  // filled: clear honours limit but not pushClip.
  if (limit.x0 == 0 && limit.y0 == 0 && limit.x1 == pixelWidth && limit.y1 == pixelHeight) {
    std::fill(pixels.begin(), pixels.end(), color);
    return;
  }
  for (int32_t y = limit.y0; y < limit.y1; ++y) {
    Color* line = pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(pixelWidth);
    std::fill(line + limit.x0, line + limit.x1, color);
  }
}

void Canvas::setLimit(ClipRect r) {
  const ClipRect whole{0, 0, pixelWidth, pixelHeight};
  limit = intersect(r, whole);
  // An inverted limit collapses to zero width or height, so scans see it as empty.
  if (limit.x0 > limit.x1) limit.x1 = limit.x0;
  if (limit.y0 > limit.y1) limit.y1 = limit.y0;
  // Drops any pushed clips, so calls to pushClip and popClip must pair within one limit.
  clipStack.clear();
  frameClip = whole;
  clip = limit;
}

bool Canvas::record(float x0, float y0, float x1, float y1, float pad, uint64_t hash) {
  if (damage == nullptr) return false;
  const float s = scale;
  // At scale 2, with x0 10, x1 20 and pad 0, p is 2 and the box spans columns 18 to 42.
  const int32_t p = ceilInt(pad) + 2;  // rounding and anti-aliased edges
  ClipRect box{floorInt(std::min(x0, x1) * s) - p, floorInt(std::min(y0, y1) * s) - p,
               ceilInt(std::max(x0, x1) * s) + p, ceilInt(std::max(y0, y1) * s) + p};
  box = intersect(box, frameClip);
  if (box.x0 < box.x1 && box.y0 < box.y1) {
    // What a primitive leaves also depends on the clip it draws under.
    damage->note(box.x0, box.y0, box.x1, box.y1,
                 PaintHash{hash}.add(frameClip.x0).add(frameClip.y0).add(frameClip.x1)
                     .add(frameClip.y1).value);
  }
  // Returned even when the box is empty, so record-only mode suppresses drawing for every recorded
  // primitive.
  return recordOnly;
}

void Canvas::pushClip(float x, float y, float w, float h) {
  // The saved frameClip is what popClip restores. Since the new clip is intersected with the old
  // one, nesting only shrinks it.
  clipStack.push_back(frameClip);
  const float s = scale;
  // Truncates toward zero rather than rounding.
  const auto x0 = static_cast<int32_t>(x * s);
  const auto y0 = static_cast<int32_t>(y * s);
  const auto x1 = static_cast<int32_t>((x + w) * s);
  const auto y1 = static_cast<int32_t>((y + h) * s);
  frameClip.x0 = std::max(frameClip.x0, x0);
  frameClip.y0 = std::max(frameClip.y0, y0);
  frameClip.x1 = std::min(frameClip.x1, x1);
  frameClip.y1 = std::min(frameClip.y1, y1);
  clip = intersect(frameClip, limit);
}

void Canvas::popClip() {
  // An unbalanced pop is ignored.
  if (clipStack.empty()) return;
  frameClip = clipStack.back();
  clipStack.pop_back();
  clip = intersect(frameClip, limit);
}

void Canvas::blendAlpha(int32_t px, int32_t py, Color color, int32_t a) {
  if (a <= 0) return;
  // This check lets arcs, lines, polygons and images scan boxes that are not pre-clipped.
  if (px < clip.x0 || px >= clip.x1 || py < clip.y0 || py >= clip.y1) return;
  Color& dst = pixels[static_cast<size_t>(py) * static_cast<size_t>(pixelWidth) +
                      static_cast<size_t>(px)];
  dst = a > 254 ? (color | kOpaqueAlpha) : blendColor(dst, color, static_cast<uint32_t>(a));
}

void Canvas::blendPixel(int32_t px, int32_t py, Color color, float coverage) {
  // Coverage scales the colour's own alpha: coverage 0.5 at alpha 255 gives int(128.0) = 128.
  blendAlpha(px, py, color, static_cast<int32_t>(coverage * static_cast<float>(color >> 24) + 0.5f));
}

void Canvas::fillRect(float x, float y, float w, float h, Color color) {
  const RecordScope scope(*this, x, y, x + w, y + h, 0,
                          PaintHash{}.add(uint32_t(kPrimRect)).add(x).add(y).add(w).add(h).add(color));
  if (scope.skip) return;
  const float s = scale;
  const float X0 = x * s, Y0 = y * s, X1 = (x + w) * s, Y1 = (y + h) * s;
  // Y0 2.5 and Y1 5.25 give rows 2 to 5; row 2 is half covered and row 5 a quarter.
  const Span rows = clipSpan(floorInt(Y0), ceilInt(Y1) - 1, clip.y0, clip.y1);
  const Span cols = clipSpan(floorInt(X0), ceilInt(X1) - 1, clip.x0, clip.x1);
  // An empty row span simply skips the loop, but empty columns must return here, since
  // edge(cols.lo) would otherwise touch a column outside the clip.
  if (cols.lo > cols.hi) return;
  const float alpha = static_cast<float>(color >> 24);
  const auto columnCover = [&](int32_t j) {
    return std::min(X1, static_cast<float>(j + 1)) - std::max(X0, static_cast<float>(j));
  };
  for (int32_t i = rows.lo; i <= rows.hi; ++i) {
    const float cy = std::min(Y1, static_cast<float>(i + 1)) - std::max(Y0, static_cast<float>(i));
    if (cy <= 0) continue;
    // Whole columns cover exactly 1, so the row's alpha bounds every pixel's: a row whose
    // alpha rounds to 0 (a gradient band's hairline overlap) is skipped at once.
    const auto rowAlpha = static_cast<int32_t>(cy * alpha + 0.5f);
    if (rowAlpha <= 0) continue;
    Color* line = pixels.data() + static_cast<size_t>(i) * static_cast<size_t>(pixelWidth);
    const auto edge = [&](int32_t j) {
      const float cx = columnCover(j);
      if (cx > 0) blendInto(line[j], color, static_cast<int32_t>(cx * cy * alpha + 0.5f));
    };
    // Edge columns may be partly covered; when the rect spans one column, this call is its only
    // write.
    edge(cols.lo);
    if (cols.hi == cols.lo) continue;
    // Interior columns are fully covered, so the row's alpha serves for each of them.
    const int32_t in0 = cols.lo + 1, in1 = cols.hi - 1;
    if (rowAlpha > 254) {
      std::fill(line + in0, line + in1 + 1, color | kOpaqueAlpha);
    } else {
      for (int32_t j = in0; j <= in1; ++j) line[j] = blendColor(line[j], color, static_cast<uint32_t>(rowAlpha));
    }
    edge(cols.hi);
  }
}

void Canvas::fillRectGradientV(float x, float y, float w, float h, Color topColor,
                               Color bottomColor) {
  const RecordScope scope(*this, x, y, x + w, y + h, 0,
                          PaintHash{}.add(uint32_t(kPrimGradient)).add(x).add(y).add(w).add(h)
                              .add(topColor).add(bottomColor));
  if (scope.skip) return;
  // One band per device row, with colours sampled at band centres: h 20 at scale 1.5 gives 30
  // bands of about 0.667. The extra 0.001 of band height closes hairline gaps between bands.
  const int n = std::max(static_cast<int>(h * scale), 1);
  const float band = h / static_cast<float>(n);
  for (int k = 0; k < n; ++k) {
    const float t = (static_cast<float>(k) + 0.5f) / static_cast<float>(n);
    fillRect(x, y + static_cast<float>(k) * band, w, band + 0.001f,
             lerpColor(topColor, bottomColor, t));
  }
}

namespace {

// A rounded-rectangle fill (kStroke false) or outline band of device thickness T. Every pixel
// of the scanned box gets the coverage of its signed distance; but each row's interior span,
// whose coverage is certainly 1 for a fill and 0 for an outline (kept one pixel clear of the
// bound, so rounding cannot matter), is written flat or skipped without the distance maths.
template <bool kStroke>
void scanRoundRect(Canvas& c, float x, float y, float w, float h, float radius, float T,
                   Color topColor, Color bottomColor) {
  const float s = c.scale;
  const float X0 = x * s, Y0 = y * s, W = w * s, H = h * s;
  if (W <= 0 || H <= 0) return;
  // The radius is capped at half the shorter side, so h 16 with radius 8 gives fully round ends.
  const float r = std::min(radius * s, std::min(W, H) / 2);
  const float cx = X0 + W / 2, cy = Y0 + H / 2;
  // hx and hy are half-extents of the straight inner box; d below is the signed distance to the
  // rounded edge, negative inside.
  const float hx = W / 2 - r, hy = H / 2 - r;
  // An outline scans one extra pixel beyond the box on every side.
  const int32_t grow = kStroke ? 1 : 0;
  const Span rows = clipSpan(floorInt(Y0) - grow, ceilInt(Y0 + H) - 1 + grow, c.clip.y0, c.clip.y1);
  const Span cols = clipSpan(floorInt(X0) - grow, ceilInt(X0 + W) - 1 + grow, c.clip.x0, c.clip.x1);
  // Pixels whose distance is at most −k: coverage 1 for a fill (k = 1.5), 0 for an outline
  // (k = 1.5 + T); a pixel to spare so that rounding cannot matter.
  const float k = kStroke ? 1.5f + T : 1.5f;
  const bool gradient = topColor != bottomColor;
  Color color = topColor;
  for (int32_t i = rows.lo; i <= rows.hi; ++i) {
    const float py = static_cast<float>(i) + 0.5f;
    // Gradient colours are sampled at each row's centre, clamped to the box.
    if (gradient) color = lerpColor(topColor, bottomColor, std::clamp((py - Y0) / H, 0.0f, 1.0f));
    const float qy = std::fabs(py - cy) - hy;
    const float alpha = static_cast<float>(color >> 24);
    Color* line = c.pixels.data() + static_cast<size_t>(i) * static_cast<size_t>(c.pixelWidth);
    const auto edgePixel = [&](int32_t j) {
      const float qx = std::fabs(static_cast<float>(j) + 0.5f - cx) - hx;
      const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
      const float d = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
      // An outline covers a band T thick inside the edge. With T 2, d −1 gives min(1.5, 1.5, 1) =
      // 1, and d −2.5 gives 0.
      const float cov = kStroke ? std::min(std::min(d + 0.5f + T, 0.5f - d), 1.0f)
                                : std::clamp(0.5f - d, 0.0f, 1.0f);
      if (cov > 0) blendInto(line[j], color, static_cast<int32_t>(cov * alpha + 0.5f));
    };
    // Such pixels of this row: beside the straight part, qx ≤ r − k; in a corner row, within
    // r − k of the corner's centre.
    int32_t in0 = cols.hi + 1, in1 = cols.hi;
    if (qy <= r - k) {
      // Straight rows (qy ≤ 0) get the full r − k; corner rows use the circle's chord.
      const float qxMax = qy <= 0 ? r - k : std::sqrt((r - k) * (r - k) - qy * qy);
      const Span in = centredSpan(cx, hx + qxMax, cols);
      if (in.lo <= in.hi) in0 = in.lo, in1 = in.hi;
    }
    for (int32_t j = cols.lo; j < in0; ++j) edgePixel(j);
    // A fill writes its interior flat, while an outline skips it, since coverage there is 0.
    if (!kStroke && in0 <= in1) {
      const auto a = static_cast<int32_t>(alpha + 0.5f);
      for (int32_t j = in0; j <= in1; ++j) blendInto(line[j], color, a);
    }
    // With no inner span, in0 is cols.hi + 1, so the first loop did the whole row and this one
    // does nothing.
    for (int32_t j = std::max(in1 + 1, cols.lo); j <= cols.hi; ++j) edgePixel(j);
  }
}

}  // namespace

void Canvas::fillRoundRect(float x, float y, float w, float h, float radius, Color topColor,
                           Color bottomColor) {
  const RecordScope scope(*this, x, y, x + w, y + h, 0,
                          PaintHash{}.add(uint32_t(kPrimRoundRect)).add(x).add(y).add(w).add(h)
                              .add(radius).add(topColor).add(bottomColor));
  if (scope.skip) return;
  scanRoundRect<false>(*this, x, y, w, h, radius, 0.0f, topColor, bottomColor);
}

void Canvas::fillRoundRectSolid(float x, float y, float w, float h, float radius, Color color) {
  fillRoundRect(x, y, w, h, radius, color, color);
}

void Canvas::strokeRoundRect(float x, float y, float w, float h, float radius, float thickness,
                             Color color) {
  const RecordScope scope(*this, x, y, x + w, y + h, 1,
                          PaintHash{}.add(uint32_t(kPrimStrokeRoundRect)).add(x).add(y).add(w)
                              .add(h).add(radius).add(thickness).add(color));
  if (scope.skip) return;
  // The thickness is scaled here; the radius is scaled inside the scan.
  scanRoundRect<true>(*this, x, y, w, h, radius, thickness * scale, color, color);
}

void Canvas::fillCircle(float cx, float cy, float r, Color color) {
  const RecordScope scope(*this, cx - r, cy - r, cx + r, cy + r, 1,
                          PaintHash{}.add(uint32_t(kPrimCircle)).add(cx).add(cy).add(r).add(color));
  if (scope.skip) return;
  const float s = scale;
  const float CX = cx * s, CY = cy * s, R = r * s;
  // The one-unit margin on each side covers the anti-aliased rim.
  const Span rows = clipSpan(static_cast<int32_t>(CY - R - 1), static_cast<int32_t>(CY + R + 1),
                             clip.y0, clip.y1);
  const Span cols = clipSpan(static_cast<int32_t>(CX - R - 1), static_cast<int32_t>(CX + R + 1),
                             clip.x0, clip.x1);
  const float alpha = static_cast<float>(color >> 24);
  const auto solid = static_cast<int32_t>(alpha + 0.5f);
  // Pixels within R − 1.5 of the centre have d ≤ −1.5: coverage 1 with a pixel to spare.
  const float inner = R - 1.5f;
  for (int32_t i = rows.lo; i <= rows.hi; ++i) {
    const float dy = static_cast<float>(i) + 0.5f - CY;
    Color* line = pixels.data() + static_cast<size_t>(i) * static_cast<size_t>(pixelWidth);
    const auto edgePixel = [&](int32_t j) {
      const float dx = static_cast<float>(j) + 0.5f - CX;
      const float d = std::sqrt(dx * dx + dy * dy) - R;
      const float cov = std::clamp(0.5f - d, 0.0f, 1.0f);
      if (cov > 0) blendInto(line[j], color, static_cast<int32_t>(cov * alpha + 0.5f));
    };
    // With R 10 and dy 0.5, inner is 8.5, and the flat half-width is √(72.25 − 0.25) ≈ 8.49.
    const Span in = centredSpan(CX, inner > std::fabs(dy) ? std::sqrt(inner * inner - dy * dy) : -1.0f, cols);
    if (in.lo > in.hi) {
      for (int32_t j = cols.lo; j <= cols.hi; ++j) edgePixel(j);
      continue;
    }
    for (int32_t j = cols.lo; j < in.lo; ++j) edgePixel(j);
    for (int32_t j = in.lo; j <= in.hi; ++j) blendInto(line[j], color, solid);
    for (int32_t j = in.hi + 1; j <= cols.hi; ++j) edgePixel(j);
  }
}

void Canvas::strokeArc(float cx, float cy, float r, float thickness, float a0, float a1,
                       Color color) {
  const float reach = std::fabs(r) + std::fabs(thickness);
  const RecordScope scope(*this, cx - reach, cy - reach, cx + reach, cy + reach, 1,
                          PaintHash{}.add(uint32_t(kPrimArc)).add(cx).add(cy).add(r).add(thickness)
                              .add(a0).add(a1).add(color));
  if (scope.skip) return;
  const float s = scale;
  const float CX = cx * s, CY = cy * s, R = r * s, T = thickness * s / 2;
  // 6.283 lies just under 2π, so strokeCircle's 0 to kTwoPiFloat counts as a full ring and skips
  // the angle test.
  const bool fullRing = a1 - a0 >= 6.283f;
  // Moves a negative start into [0, 2π), keeping the arc's length.
  while (!fullRing && a0 < 0) {
    a0 += kTwoPiFloat;
    a1 += kTwoPiFloat;
  }
  const Span rows = clipSpan(static_cast<int32_t>(CY - R - T - 1),
                             static_cast<int32_t>(CY + R + T + 1), clip.y0, clip.y1);
  const Span cols = clipSpan(static_cast<int32_t>(CX - R - T - 1),
                             static_cast<int32_t>(CX + R + T + 1), clip.x0, clip.x1);
  const float alpha = static_cast<float>(color >> 24);
  // Pixels within R − T − 1.5 of the centre lie in the ring's hole: coverage 0.
  const float hole = R - T - 1.5f;
  for (int32_t i = rows.lo; i <= rows.hi; ++i) {
    const float py = static_cast<float>(i) + 0.5f;
    const float dy = py - CY;
    const Span skip = centredSpan(CX, hole > std::fabs(dy) ? std::sqrt(hole * hole - dy * dy) : -1.0f, cols);
    for (int32_t j = cols.lo; j <= cols.hi; ++j) {
      // Jumps over the hole: the loop's increment then resumes at skip.hi + 1.
      if (j == skip.lo && skip.lo <= skip.hi) {
        j = skip.hi;
        continue;
      }
      const float px = static_cast<float>(j) + 0.5f;
      const float dx = px - CX;
      const float d = std::fabs(std::sqrt(dx * dx + dy * dy) - R) - T;
      const float cov = std::clamp(0.5f - d, 0.0f, 1.0f);
      if (cov <= 0) continue;
      if (!fullRing) {
        // 0 at 12 o'clock, growing clockwise (device y points down).
        float theta = std::atan2(px - CX, CY - py);
        if (theta < 0) theta += kTwoPiFloat;
        // The second test catches arcs that run past 2π: with a0 5.5 and a1 7, theta 0.3 is inside
        // because 0.3 + 2π ≈ 6.58.
        const bool inside = (a0 <= theta && theta <= a1) ||
                            (a0 <= theta + kTwoPiFloat && theta + kTwoPiFloat <= a1);
        if (!inside) continue;
      }
      blendAlpha(j, i, color, static_cast<int32_t>(cov * alpha + 0.5f));
    }
  }
}

void Canvas::strokeCircle(float cx, float cy, float r, float thickness, Color color) {
  strokeArc(cx, cy, r, thickness, 0.0f, kTwoPiFloat, color);
}

void Canvas::drawLine(float x0, float y0, float x1, float y1, float width, Color color) {
  const RecordScope scope(*this, x0, y0, x1, y1, std::fabs(width) * scale,
                          PaintHash{}.add(uint32_t(kPrimLine)).add(x0).add(y0).add(x1).add(y1)
                              .add(width).add(color));
  if (scope.skip) return;
  const float s = scale;
  const float X0 = x0 * s, Y0 = y0 * s, X1 = x1 * s, Y1 = y1 * s, H = width * s / 2;
  const float ex = X1 - X0, ey = Y1 - Y0;
  // The tiny term keeps the division defined for a zero-length line, which then draws a dot of
  // radius H.
  const float len2 = ex * ex + ey * ey + 1e-6f;
  const Span rows = clipSpan(static_cast<int32_t>(std::min(Y0, Y1) - H - 1),
                             static_cast<int32_t>(std::max(Y0, Y1) + H + 1), clip.y0, clip.y1);
  const Span cols = clipSpan(static_cast<int32_t>(std::min(X0, X1) - H - 1),
                             static_cast<int32_t>(std::max(X0, X1) + H + 1), clip.x0, clip.x1);
  const float alpha = static_cast<float>(color >> 24);
  for (int32_t i = rows.lo; i <= rows.hi; ++i) {
    const float py = static_cast<float>(i) + 0.5f;
    for (int32_t j = cols.lo; j <= cols.hi; ++j) {
      const float px = static_cast<float>(j) + 0.5f;
      // The projection is clamped to the segment, so d is the distance to the segment and the ends
      // come out round.
      const float t = std::clamp(((px - X0) * ex + (py - Y0) * ey) / len2, 0.0f, 1.0f);
      const float dx = px - (X0 + t * ex), dy = py - (Y0 + t * ey);
      const float d = std::sqrt(dx * dx + dy * dy) - H;
      const float cov = std::clamp(0.5f - d, 0.0f, 1.0f);
      if (cov <= 0) continue;
      blendAlpha(j, i, color, static_cast<int32_t>(cov * alpha + 0.5f));
    }
  }
}

void Canvas::fillPolygon(const float* points, int count, Color color) {
  if (points == nullptr || count < 3) return;
  if (damage != nullptr) {
    PaintHash hash;
    hash.add(uint32_t(kPrimPolygon)).add(color);
    // The recorded box comes from base coordinates, and the hash covers every vertex.
    float minX = points[0], maxX = minX, minY = points[1], maxY = minY;
    for (int m = 0; m < count; ++m) {
      hash.add(points[2 * m]).add(points[2 * m + 1]);
      minX = std::min(minX, points[2 * m]);
      maxX = std::max(maxX, points[2 * m]);
      minY = std::min(minY, points[2 * m + 1]);
      maxY = std::max(maxY, points[2 * m + 1]);
    }
    const RecordScope scope(*this, minX, minY, maxX, maxY, 2, hash);
    if (scope.skip) return;
  }
  const float s = scale;
  std::vector<float> dev(static_cast<size_t>(count) * 2);
  float minX = points[0] * s, maxX = minX, minY = points[1] * s, maxY = minY;
  for (int m = 0; m < count; ++m) {
    dev[2 * m] = points[2 * m] * s;
    dev[2 * m + 1] = points[2 * m + 1] * s;
    minX = std::min(minX, dev[2 * m]);
    maxX = std::max(maxX, dev[2 * m]);
    minY = std::min(minY, dev[2 * m + 1]);
    maxY = std::max(maxY, dev[2 * m + 1]);
  }
  const auto firstCol = static_cast<int32_t>(minX);
  // Three spare cells cover truncation at both ends of the box.
  const auto cells = static_cast<int32_t>(maxX - minX) + 3;
  std::vector<float> cover(static_cast<size_t>(cells));
  std::vector<float> crossings;
  for (auto i = static_cast<int32_t>(minY); i <= static_cast<int32_t>(maxY); ++i) {
    // Rows outside the clip are skipped here, while columns are clipped by blendPixel.
    if (i < clip.y0 || i >= clip.y1) continue;
    std::fill(cover.begin(), cover.end(), 0.0f);
    for (int k = 0; k < 4; ++k) {
      // Four sample lines per row, at i + 0.125, 0.375, 0.625 and 0.875, each adding a quarter of
      // the horizontal overlap.
      const float y = static_cast<float>(i) + (static_cast<float>(k) + 0.5f) * 0.25f;
      crossings.clear();
      for (int m = 1; m <= count; ++m) {
        const int a = m - 1, b = m % count;
        const float xa = dev[2 * a], ya = dev[2 * a + 1], xb = dev[2 * b], yb = dev[2 * b + 1];
        // The half-open test counts a vertex on the sample line once and never counts horizontal
        // edges.
        if ((ya <= y && y < yb) || (yb <= y && y < ya)) {
          crossings.push_back(xa + (y - ya) / (yb - ya) * (xb - xa));
        }
      }
      std::sort(crossings.begin(), crossings.end());
      // Sorted crossings pair up into inside spans, which gives the even–odd rule.
      for (size_t p = 0; p + 1 < crossings.size(); p += 2) {
        const float xl = crossings[p], xr = crossings[p + 1];
        for (int32_t cell = 0; cell < cells; ++cell) {
          const auto col = static_cast<float>(firstCol + cell);
          const float overlap = std::min(xr, col + 1) - std::max(xl, col);
          if (overlap > 0) cover[static_cast<size_t>(cell)] += 0.25f * overlap;
        }
      }
    }
    for (int32_t cell = 0; cell < cells; ++cell) {
      const float v = cover[static_cast<size_t>(cell)];
      if (v > 0) blendPixel(firstCol + cell, i, color, std::min(v, 1.0f));
    }
  }
}

void Canvas::drawImage(float x, float y, float w, float h, const uint8_t* rgba, int32_t imageWidth,
                       int32_t imageHeight, float opacity) {
  if (rgba == nullptr || imageWidth <= 0 || imageHeight <= 0 || w <= 0 || h <= 0) return;
  // The image's bytes are a constant of the program: its address stands for them.
  const RecordScope scope(*this, x, y, x + w, y + h, 0,
                          PaintHash{}.add(uint32_t(kPrimImage)).add(x).add(y).add(w).add(h)
                              .add(uint64_t(reinterpret_cast<uintptr_t>(rgba))).add(imageWidth)
                              .add(imageHeight).add(opacity));
  if (scope.skip) return;
  const float s = scale;
  const Span rows = clipSpan(floorInt(y * s), ceilInt((y + h) * s) - 1, clip.y0, clip.y1);
  const Span cols = clipSpan(floorInt(x * s), ceilInt((x + w) * s) - 1, clip.x0, clip.x1);
  const auto texel = [&](int32_t tx, int32_t ty) {
    tx = std::clamp(tx, 0, imageWidth - 1);
    ty = std::clamp(ty, 0, imageHeight - 1);
    return rgba + (static_cast<size_t>(ty) * static_cast<size_t>(imageWidth) +
                   static_cast<size_t>(tx)) * 4;
  };
  for (int32_t py = rows.lo; py <= rows.hi; ++py) {
    // The texel coordinate of the device pixel's centre, shifted by 0.5 so that texel centres land
    // on whole numbers for bilinear weights.
    const float v = ((static_cast<float>(py) + 0.5f) / s - y) / h * static_cast<float>(imageHeight) - 0.5f;
    const float vf = std::floor(v);
    const float fy = v - vf;
    const auto v0 = static_cast<int32_t>(vf);
    for (int32_t px = cols.lo; px <= cols.hi; ++px) {
      const float u = ((static_cast<float>(px) + 0.5f) / s - x) / w * static_cast<float>(imageWidth) - 0.5f;
      const float uf = std::floor(u);
      const float fx = u - uf;
      const auto u0 = static_cast<int32_t>(uf);
      // Coordinates outside the image are clamped to its border texels.
      const uint8_t* t[4] = {texel(u0, v0), texel(u0 + 1, v0), texel(u0, v0 + 1), texel(u0 + 1, v0 + 1)};
      const float wts[4] = {(1 - fx) * (1 - fy), fx * (1 - fy), (1 - fx) * fy, fx * fy};
      float sum = 0, r = 0, g = 0, b = 0;
      for (int k = 0; k < 4; ++k) {
        // Weights are scaled by texel alpha, so transparent texels add no colour. An opaque red
        // texel at weight 0.5 beside a transparent one gives sum 0.5, pure red, and coverage 0.5 ×
        // opacity.
        const float wk = wts[k] * static_cast<float>(t[k][3]) / 255.0f;
        sum += wk;
        r += wk * t[k][0];
        g += wk * t[k][1];
        b += wk * t[k][2];
      }
      // Pixels that are nearly transparent are left untouched.
      if (sum <= 0.002f) continue;
      const Color c = kOpaqueAlpha | (static_cast<uint32_t>(static_cast<int32_t>(r / sum)) << 16) |
                      (static_cast<uint32_t>(static_cast<int32_t>(g / sum)) << 8) |
                      static_cast<uint32_t>(static_cast<int32_t>(b / sum));
      // Coverage is capped at 1 before it becomes an alpha from 0 to 255.
      const float coverage = std::min(sum * opacity, 1.0f);
      blendAlpha(px, py, c, static_cast<int32_t>(coverage * 255 + 0.5f));
    }
  }
}

}  // namespace velkor
