// Canvas primitives measured on small buffers: the integer blend, fractional edges, the clip,
// the arc's clockwise-from-top angles, the capsule, gradients, polygons and images.
#include "editor/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace velkor {
namespace {

// Builds a canvas of w by h logical units at the given scale; tests treat any pixel still equal to
// 0xFF000000 as untouched, since resize starts the buffer opaque black, as the resize test checks
// at its first and last pixel.
Canvas blank(int w, int h, float scale = 1.0f) {
  Canvas c;
  c.resize(w, h, scale);
  return c;
}

// Reads one device pixel from the row-major buffer, with pixelWidth as the stride; the size_t
// casts keep y times width from overflowing int, and there is no bounds check, so x and y must lie
// inside pixelWidth × pixelHeight.
Color at(const Canvas& c, int x, int y) {
  return c.pixels[static_cast<size_t>(y) * static_cast<size_t>(c.pixelWidth) + static_cast<size_t>(x)];
}

// Each case fixes a = coverage × colour alpha, rounded to 0…255: 0 leaves the pixel alone, above
// 254 writes the colour outright, and in between each channel becomes (src·a + dst·(255 − a)) /
// 255, truncated. For the last case, a = 128 and the red 0x20 gives (255·128 + 32·127) / 255 =
// 143.9, so 0x8F.
TEST(CanvasBlend, AlphaThresholdsAndIntegerMix) {
  struct Case {
    Color background, color;
    float coverage;
    Color expected;
  };
  const Case cases[] = {
      {0xFF204060, 0x00FFFFFF, 1.0f, 0xFF204060},    // colour alpha 0: nothing written
      {0xFF204060, 0xFFFFFFFF, 0.0f, 0xFF204060},    // coverage 0
      {0xFF204060, 0xFFFFFFFF, 0.001f, 0xFF204060},  // a = int(0.26 + 0.5) = 0
      {0xFF000000, 0xFFFFFFFF, 0.998f, 0xFFFEFEFE},  // a = 254: still blended
      {0xFF000000, 0xFFFFFFFF, 0.999f, 0xFFFFFFFF},  // a = 255 > 254: the colour itself
      {0xFF000000, 0x80123456, 1.0f, 0xFF091A2B},    // a = 128 from the colour's own alpha
      {0xFF204060, 0x7F123456, 1.0f, 0xFF193A5B},    // (src·127 + dst·128) / 255, truncated
      {0xFF204060, 0xFFFFFFFF, 0.5f, 0xFF8F9FAF},    // a = int(127.5 + 0.5) = 128
  };
  for (const Case& k : cases) {
    Canvas c = blank(1, 1);
    c.clear(k.background);
    // The 1 × 1 canvas is rebuilt for each case, so one case's result never becomes the next
    // case's background.
    c.blendPixel(0, 0, k.color, k.coverage);
    EXPECT_EQ(at(c, 0, 0), k.expected) << std::hex << k.color << " coverage " << k.coverage;
  }
}

// Whatever the alpha of the destination or of the source colour, a blended pixel's alpha byte ends
// as 0xFF; 0x12345678 still has source alpha 18, so a is non-zero and the pixel is written.
TEST(CanvasBlend, WrittenPixelsAreOpaqueEvenOverTransparentOnes) {
  Canvas c = blank(2, 1);
  c.clear(0x00000000);
  c.blendPixel(0, 0, 0x80FFFFFF, 1.0f);
  c.blendPixel(1, 0, 0x12345678, 1.0f);
  EXPECT_EQ(at(c, 0, 0) >> 24, 0xFFu);
  EXPECT_EQ(at(c, 1, 0) >> 24, 0xFFu);
}

// Device size is logical size times scale, rounded: 790 × 1.25 = 987.5 becomes 988, while the
// scales 0.5 and 3.0 give exact products.
TEST(CanvasResize, DeviceSizeRoundsHalfAwayFromZero) {
  struct Case {
    float scale;
    int width, height;
  };
  const Case cases[] = {{0.5f, 600, 395}, {1.0f, 1200, 790}, {1.25f, 1500, 988}, {3.0f, 3600, 2370}};
  for (const Case& k : cases) {
    Canvas c;
    c.pushClip(0, 0, 1, 1);  // a stale clip stack must not survive
    c.resize(1200, 790, k.scale);
    EXPECT_EQ(c.pixelWidth, k.width) << k.scale;
    EXPECT_EQ(c.pixelHeight, k.height) << k.scale;
    EXPECT_EQ(c.pixels.size(), static_cast<size_t>(k.width) * static_cast<size_t>(k.height));
    EXPECT_TRUE(c.clipStack.empty());
    // After resize the clip spans the whole device buffer, so clip.x1 and clip.y1 equal the pixel
    // width and height.
    EXPECT_EQ(c.clip.x1, k.width);
    EXPECT_EQ(c.clip.y1, k.height);
    EXPECT_EQ(c.pixels.front(), 0xFF000000u);
    EXPECT_EQ(c.pixels.back(), 0xFF000000u);
  }
}

// The scale of 2 sends the clip rectangle through device-unit rounding, so the edges checked are
// in device pixels, not logical units.
TEST(CanvasClip, PushOnlyShrinksPopRestoresEmptyPopKeepsClip) {
  Canvas c = blank(100, 100, 2.0f);  // 200 × 200 device pixels
  c.pushClip(10.7f, 20.2f, 30, 40);  // device 21.4 → 21, 40.4 → 40, 81.4 → 81, 120.4 → 120
  EXPECT_EQ(c.clip.x0, 21);
  EXPECT_EQ(c.clip.y0, 40);
  EXPECT_EQ(c.clip.x1, 81);
  EXPECT_EQ(c.clip.y1, 120);
  // A pushed rectangle is intersected with the clip on top of the stack, so a larger one leaves
  // the clip unchanged but still needs its own pop.
  c.pushClip(-50, -50, 500, 500);  // larger than the current clip: no growth
  EXPECT_EQ(c.clip.x0, 21);
  EXPECT_EQ(c.clip.x1, 81);
  // Two pushes need two pops to get back to the full 200 × 200 device rectangle.
  c.popClip();
  c.popClip();
  EXPECT_EQ(c.clip.x0, 0);
  EXPECT_EQ(c.clip.x1, 200);
  c.pushClip(0, 0, 10, 10);
  c.popClip();
  c.popClip();  // empty stack: unchanged
  EXPECT_EQ(c.clip.x1, 200);
  EXPECT_EQ(c.clip.y1, 200);
}

// Each primitive gets geometry reaching well past the 20 × 20 clip, including a 30-wide line, a
// circle of radius 40 and a 1 × 1 white image stretched over the whole canvas.
TEST(CanvasClip, EveryPrimitiveStaysInsideTheClip) {
  Canvas c = blank(60, 60);
  c.pushClip(20, 20, 20, 20);
  const float tri[6] = {0, 0, 60, 10, 10, 60};
  const uint8_t rgba[4] = {255, 255, 255, 255};
  c.fillRect(-5, -5, 70, 70, 0xFFFFFFFF);
  c.fillRectGradientV(0, 0, 60, 60, 0xFFFFFFFF, 0xFF808080);
  c.fillRoundRect(0, 0, 60, 60, 10, 0xFFFFFFFF, 0xFF202020);
  c.strokeRoundRect(0, 0, 60, 60, 10, 3, 0xFFFFFFFF);
  c.fillCircle(30, 30, 40, 0xFFFFFFFF);
  c.strokeArc(30, 30, 20, 30, -3, 3, 0xFFFFFFFF);
  c.drawLine(0, 0, 60, 60, 30, 0xFFFFFFFF);
  c.fillPolygon(tri, 3, 0xFFFFFFFF);
  c.drawImage(0, 0, 60, 60, rgba, 1, 1, 1);
  // Only pixels outside the clip are checked; ASSERT_EQ stops at the first stray pixel, so a
  // failure reports one coordinate rather than hundreds.
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 60; ++x) {
      const bool inside = x >= 20 && x < 40 && y >= 20 && y < 40;
      if (!inside) {
        ASSERT_EQ(at(c, x, y), 0xFF000000u) << x << "," << y;
      }
    }
  }
}

TEST(CanvasFillRect, FractionalEdgesBlendByExactArea) {
  // A pixel's coverage is its overlap with the rectangle: x from 10.5 to 14.5 covers half of
  // columns 10 and 14 and all of 11 to 13, and y from 0 to 2 inks rows 0 and 1 only.
  Canvas c = blank(20, 4);
  c.fillRect(10.5f, 0, 4, 2, 0xFFFFFFFF);  // columns 10 (half) … 14 (half)
  EXPECT_EQ(at(c, 9, 0), 0xFF000000u);
  EXPECT_EQ(at(c, 10, 0), 0xFF808080u);  // a = 128: 255·128/255
  EXPECT_EQ(at(c, 11, 0), 0xFFFFFFFFu);
  EXPECT_EQ(at(c, 13, 1), 0xFFFFFFFFu);
  EXPECT_EQ(at(c, 14, 0), 0xFF808080u);
  EXPECT_EQ(at(c, 15, 0), 0xFF000000u);
  EXPECT_EQ(at(c, 11, 2), 0xFF000000u);

  Canvas d = blank(4, 4);
  d.fillRect(1.25f, 1.5f, 1, 1, 0xFFFFFFFF);  // a quarter row, three quarters column
  EXPECT_EQ(at(d, 1, 1), blendColor(0xFF000000u, 0xFFFFFFFFu, 96));  // 0.375 · 255 + 0.5 → 96
  Canvas e = blank(4, 4);
  // Zero and negative sizes draw nothing; the loop below checks that the whole 4 × 4 buffer stayed
  // opaque black.
  e.fillRect(1, 1, -2, 2, 0xFFFFFFFF);  // negative size: nothing
  e.fillRect(1, 1, 0, 2, 0xFFFFFFFF);
  for (Color p : e.pixels) EXPECT_EQ(p, 0xFF000000u);
}

TEST(CanvasGradient, BandsRunFromTopToBottomColour) {
  Canvas c = blank(2, 10);
  c.fillRectGradientV(0, 0, 2, 10, 0xFF000000, 0xFFC8C8C8);  // 10 bands, t = 0.05 … 0.95
  EXPECT_EQ(at(c, 0, 0), 0xFF0A0A0Au);  // int(200 · 0.05 + 0.5) = 10
  EXPECT_EQ(at(c, 1, 9), 0xFFBEBEBEu);  // 190
  // Each row must be strictly brighter than the one above it, so no two neighbouring bands may
  // share a value.
  for (int y = 1; y < 10; ++y) EXPECT_GT(at(c, 0, y) & 0xFF, at(c, 0, y - 1) & 0xFF);
}

TEST(CanvasRoundRect, RadiusBeyondHalfTheShortSideDrawsACapsule) {
  // In a box 20 high, a radius of 60 is clamped to half the short side, 10, so both canvases must
  // match pixel for pixel.
  Canvas a = blank(120, 40), b = blank(120, 40);
  a.fillRoundRectSolid(10, 10, 100, 20, 60, 0xFFFFFFFF);
  b.fillRoundRectSolid(10, 10, 100, 20, 10, 0xFFFFFFFF);
  EXPECT_EQ(a.pixels, b.pixels);
  // Round ends: the corner pixel of the box stays empty, the end's middle row is inked.
  EXPECT_EQ(at(a, 10, 10), 0xFF000000u);
  EXPECT_EQ(at(a, 11, 19), 0xFFFFFFFFu);
  EXPECT_EQ(at(a, 60, 10), 0xFFFFFFFFu);  // straight top edge
}

TEST(CanvasRoundRect, StrokeIsABandInsideTheEdge) {
  Canvas c = blank(40, 40);
  // The top edge sits on y = 5 and thickness 2 puts the band across rows 5 and 6, so nothing
  // reaches row 4.
  c.strokeRoundRect(5, 5, 30, 30, 4, 2, 0xFFFFFFFF);
  EXPECT_EQ(at(c, 20, 4), 0xFF000000u);   // outside
  EXPECT_EQ(at(c, 20, 5), 0xFFFFFFFFu);   // band rows 5 and 6
  EXPECT_EQ(at(c, 20, 6), 0xFFFFFFFFu);
  EXPECT_EQ(at(c, 20, 7), 0xFF000000u);   // inside the band
  EXPECT_EQ(at(c, 20, 20), 0xFF000000u);
}

// The rounded-rectangle distance evaluated at every pixel of the scanned box, as a reference
// for the fast interior spans.
Canvas referenceRoundRect(int w, int h, float scale, float x, float y, float rw, float rh, float radius,
                          float thickness, bool stroke, Color top, Color bottom) {
  // Works entirely in device units: position, size, radius and thickness are multiplied by scale
  // first.
  Canvas c = blank(w, h, scale);
  const float X0 = x * scale, Y0 = y * scale, W = rw * scale, H = rh * scale;
  // The radius is capped at half the shorter side, the same capsule rule the fast path is checked
  // against above.
  const float r = std::min(radius * scale, std::min(W, H) / 2), T = thickness * scale;
  // For strokes the scanned box grows by one pixel on every side; scan indices that fall outside
  // the canvas are skipped below.
  const int grow = stroke ? 1 : 0;
  for (int i = static_cast<int>(std::floor(Y0)) - grow; i <= static_cast<int>(std::ceil(Y0 + H)) - 1 + grow; ++i) {
    for (int j = static_cast<int>(std::floor(X0)) - grow; j <= static_cast<int>(std::ceil(X0 + W)) - 1 + grow; ++j) {
      if (i < 0 || j < 0 || i >= c.pixelHeight || j >= c.pixelWidth) continue;
      const float px = static_cast<float>(j) + 0.5f, py = static_cast<float>(i) + 0.5f;
      const float qx = std::fabs(px - (X0 + W / 2)) - (W / 2 - r);
      const float qy = std::fabs(py - (Y0 + H / 2)) - (H / 2 - r);
      const float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
      // Signed distance from the pixel centre to the rounded edge, negative inside: for a 40 × 20
      // box with radius 4, the centre gets qx = −16, qy = −6 and d = −6 − 4 = −10, half the short
      // side.
      const float d = std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
      // A stroke is a band of width T inside the edge: 0.5 − d fades its outer side and d + 0.5 +
      // T its inner side, capped at 1. With T = 2, d = −1 gives 1 and d = −2.5 gives 0; a fill is
      // just 0.5 − d clamped to 0…1.
      const float cov = stroke ? std::min(std::min(d + 0.5f + T, 0.5f - d), 1.0f) : std::clamp(0.5f - d, 0.0f, 1.0f);
      if (cov <= 0) continue;
      Color color = top;
      // Equal colours skip interpolation; otherwise t runs from 0 at the box top to 1 at its
      // bottom, taken at the pixel centre and clamped.
      if (top != bottom) {
        const float t = std::clamp((py - Y0) / H, 0.0f, 1.0f);
        color = 0;
        // All four bytes, alpha included, are interpolated separately and rounded to nearest.
        for (int shift = 0; shift < 32; shift += 8) {
          const float a = static_cast<float>((top >> shift) & 0xFF), b = static_cast<float>((bottom >> shift) & 0xFF);
          color |= (static_cast<uint32_t>(static_cast<int>(a * (1 - t) + b * t + 0.5f)) & 0xFF) << shift;
        }
      }
      c.blendPixel(j, i, color, cov);
    }
  }
  return c;
}

TEST(CanvasRoundRect, InteriorSpansMatchThePerPixelDistance) {
  struct Case {
    float scale, x, y, w, h, radius, thickness;
  };
  // The cases cover off-grid origins, radius 0, a radius far beyond half the short side, a box
  // starting off the canvas, and scales below and above 1.
  const Case cases[] = {{1.0f, 3.3f, 2.7f, 50.2f, 30.6f, 7, 1},   {1.25f, 0.5f, 0.5f, 40, 20, 4, 2},
                        {2.0f, 5.1f, 4.9f, 30, 16.3f, 0, 1.5f},   {0.75f, -5, -3, 80, 60, 12, 3},
                        {1.5f, 2, 2, 10, 50, 30, 1},               {3.0f, 1.2f, 1.7f, 20, 14, 5, 0.5f}};
  for (const Case& k : cases) {
    for (bool stroke : {false, true}) {
      // 0xC8E9A54C equals the fill's top colour, so the reference takes its flat path, while
      // 0xFF102030 forces a gradient; strokes use the loop colour alone.
      for (Color bottom : {0xC8E9A54Cu, 0xFF102030u}) {
        Canvas fast = blank(64, 48, k.scale);
        if (stroke) {
          fast.strokeRoundRect(k.x, k.y, k.w, k.h, k.radius, k.thickness, bottom);
        } else {
          fast.fillRoundRect(k.x, k.y, k.w, k.h, k.radius, 0xC8E9A54Cu, bottom);
        }
        const Canvas ref = referenceRoundRect(64, 48, k.scale, k.x, k.y, k.w, k.h, k.radius, k.thickness, stroke,
                                              stroke ? bottom : 0xC8E9A54Cu, bottom);
        EXPECT_EQ(fast.pixels, ref.pixels) << "scale " << k.scale << " stroke " << stroke << " bottom " << std::hex << bottom;
      }
    }
  }
}

TEST(CanvasCircleAndArc, FlatInteriorsMatchThePerPixelDistance) {
  for (float scale : {0.75f, 1.0f, 1.25f, 2.0f, 3.0f}) {
    for (float radius : {1.2f, 3.2f, 10.0f, 16.0f}) {
      Canvas disc = blank(40, 40, scale), ring = blank(40, 40, scale);
      Canvas discRef = blank(40, 40, scale), ringRef = blank(40, 40, scale);
      disc.fillCircle(20.3f, 19.6f, radius, 0xC8E9A54C);
      ring.strokeArc(20.3f, 19.6f, radius, 2.6f, -2.356f, 1.0f, 0xFFE9A54C);
      // T is half the 2.6 stroke width in device units, so the ring's coverage falls off where
      // |dist − R| reaches T, on both sides of the radius.
      const float CX = 20.3f * scale, CY = 19.6f * scale, R = radius * scale, T = 2.6f * scale / 2;
      for (int i = 0; i < discRef.pixelHeight; ++i) {
        for (int j = 0; j < discRef.pixelWidth; ++j) {
          const float dx = static_cast<float>(j) + 0.5f - CX, dy = static_cast<float>(i) + 0.5f - CY;
          const float dist = std::sqrt(dx * dx + dy * dy);
          discRef.blendPixel(j, i, 0xC8E9A54C, std::clamp(0.5f - (dist - R), 0.0f, 1.0f));
          // atan2(dx, −dy) measures the angle clockwise from straight up; it is then wrapped into
          // 0…2π.
          float theta = std::atan2(static_cast<float>(j) + 0.5f - CX, CY - (static_cast<float>(i) + 0.5f));
          if (theta < 0) theta += 6.2831855f;
          // The arc's ends are shifted by 2π to 3.927 and 7.283, and a pixel counts if theta or
          // theta + 2π lies between them; a pixel straight above the centre has theta 0, and 0 +
          // 2π = 6.283 falls inside.
          const float a0 = -2.356f + 6.2831855f, a1 = 1.0f + 6.2831855f;
          if ((a0 <= theta && theta <= a1) || (a0 <= theta + 6.2831855f && theta + 6.2831855f <= a1)) {
            ringRef.blendPixel(j, i, 0xFFE9A54C, std::clamp(0.5f - (std::fabs(dist - R) - T), 0.0f, 1.0f));
          }
        }
      }
      EXPECT_EQ(disc.pixels, discRef.pixels) << "disc, scale " << scale << " radius " << radius;
      EXPECT_EQ(ring.pixels, ringRef.pixels) << "ring, scale " << scale << " radius " << radius;
    }
  }
}

TEST(CanvasArc, AnglesRunClockwiseFromTwelveOClock) {
  // The ring from −2.356 (lower left) over the top to 0.5 (just right of 12 o'clock).
  Canvas c = blank(100, 100);
  // The arc covers −2.356 to 0.5, so the angles 0.7 and −2.6 lie just beyond its two ends.
  c.strokeArc(50, 50, 30, 4, -2.356f, 0.5f, 0xFFFFFFFF);
  struct Case {
    float angle;  // clockwise from 12 o'clock
    bool drawn;
  };
  const Case cases[] = {{0.0f, true},   {0.4f, true},   {0.7f, false}, {1.5708f, false},
                        {3.1416f, false}, {-2.6f, false}, {-2.1f, true},  {-1.5708f, true}};
  for (const Case& k : cases) {
    // Samples the pixel under the ring's midline at each angle; x grows with sin and y shrinks
    // with cos, so angle 0 is the top.
    const int x = static_cast<int>(std::floor(50 + 30 * std::sin(k.angle)));
    const int y = static_cast<int>(std::floor(50 - 30 * std::cos(k.angle)));
    EXPECT_EQ(at(c, x, y) == 0xFFFFFFFFu, k.drawn) << "angle " << k.angle;
  }
  // A sweep of at least 6.283 is the full ring, wherever it starts.
  Canvas full = blank(100, 100), ring = blank(100, 100);
  // The sweep from 1.0 to 7.3 is 6.3, at least one full turn, so it must equal strokeCircle
  // exactly.
  full.strokeArc(50, 50, 30, 4, 1.0f, 7.3f, 0xFFFFFFFF);
  ring.strokeCircle(50, 50, 30, 4, 0xFFFFFFFF);
  EXPECT_EQ(full.pixels, ring.pixels);
}

TEST(CanvasCircleAndLine, CoverageFollowsTheDistanceToTheEdge) {
  Canvas c = blank(40, 40);
  c.fillCircle(20, 20, 10, 0xFFFFFFFF);
  EXPECT_EQ(at(c, 20, 20), 0xFFFFFFFFu);
  EXPECT_EQ(at(c, 20, 9), 0xFF000000u);            // centre 10.5 from the middle: d = 0.5
  EXPECT_GT(at(c, 20, 10) & 0xFF, 0xF0u);          // d = −0.49: nearly full
  EXPECT_EQ(at(c, 33, 20), 0xFF000000u);
  int area = 0;
  // White over black makes each channel equal coverage × 255, so the summed blue channel divided
  // by 255 approximates the inked area, π·10², about 314.
  for (Color p : c.pixels) area += static_cast<int>(p & 0xFF);
  EXPECT_NEAR(area / 255.0, std::numbers::pi * 100, 2.0);

  Canvas l = blank(40, 10);
  l.drawLine(5, 5, 35, 5, 2, 0xFFFFFFFF);  // rows 4 and 5 full, round caps reach x = 4 and 36
  EXPECT_EQ(at(l, 20, 4), 0xFFFFFFFFu);
  EXPECT_EQ(at(l, 20, 5), 0xFFFFFFFFu);
  EXPECT_EQ(at(l, 20, 3), 0xFF000000u);
  // Column 4 lies before the segment's start at x = 5 and is reached only by the round cap.
  EXPECT_NE(at(l, 4, 5), 0xFF000000u);
  EXPECT_EQ(at(l, 37, 5), 0xFF000000u);
}

TEST(CanvasPolygon, EvenOddCoverageAddsUpToTheArea) {
  Canvas c = blank(20, 20);
  const float triangle[6] = {2, 2, 18, 2, 2, 18};  // area 128
  c.fillPolygon(triangle, 3, 0xFFFFFFFF);
  int sum = 0;
  for (Color p : c.pixels) sum += static_cast<int>(p & 0xFF);
  EXPECT_NEAR(sum / 255.0, 128.0, 2.0);
  // The centre of (4,4) gives 4.5 + 4.5 = 9, inside the hypotenuse x + y = 20, while the centre of
  // (15,15) gives 31, outside it.
  EXPECT_EQ(at(c, 4, 4), 0xFFFFFFFFu);
  EXPECT_EQ(at(c, 15, 15), 0xFF000000u);

  // Even-odd: a square drawn twice over itself (a doubled outline) is a hole, not a double fill.
  Canvas h = blank(20, 20);
  // Each scanline crosses the square's sides twice, an even count, so the even-odd rule leaves the
  // inside unfilled.
  const float twice[16] = {2, 2, 18, 2, 18, 18, 2, 18, 2, 2, 18, 2, 18, 18, 2, 18};
  h.fillPolygon(twice, 8, 0xFFFFFFFF);
  EXPECT_EQ(at(h, 10, 10), 0xFF000000u);
  // Both calls are rejected inputs; pixel (4,4) keeps the white from the first triangle, which
  // shows that nothing was drawn in red.
  c.fillPolygon(triangle, 2, 0xFFFF0000);  // fewer than three points: nothing
  c.fillPolygon(nullptr, 3, 0xFFFF0000);
  EXPECT_EQ(at(c, 4, 4), 0xFFFFFFFFu);
}

TEST(CanvasImage, BilinearStretchWeighsTexelsByAlpha) {
  // A 2 × 1 image: opaque red, then fully transparent green.
  const uint8_t rgba[8] = {255, 0, 0, 255, 0, 255, 0, 0};
  Canvas c = blank(8, 2);
  // The 2-texel image is stretched over 8 columns and 2 rows at full opacity.
  c.drawImage(0, 0, 8, 2, rgba, 2, 1, 1.0f);
  EXPECT_EQ(at(c, 0, 0), 0xFFFF0000u);     // only red contributes
  EXPECT_EQ(at(c, 7, 0), 0xFF000000u);     // only the transparent texel: skipped
  const Color mid = at(c, 4, 1);           // red with partial coverage, never green
  EXPECT_EQ((mid >> 8) & 0xFF, 0u);
  EXPECT_GT((mid >> 16) & 0xFF, 0u);
  EXPECT_LT((mid >> 16) & 0xFF, 255u);

  Canvas half = blank(2, 2);
  const uint8_t white[4] = {255, 255, 255, 255};
  // Opacity multiplies the texel alpha: 0.5 × 255 rounds to 128, and white blended at 128 over
  // black gives 255·128/255 = 128, so 0x80.
  half.drawImage(0, 0, 2, 2, white, 1, 1, 0.5f);
  EXPECT_EQ(at(half, 1, 1), 0xFF808080u);  // opacity 0.5 → alpha 128
}

}  // namespace
}  // namespace velkor
