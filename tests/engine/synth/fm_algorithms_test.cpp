// The routing table against the eight algorithms written out operator by operator, bit for
// bit, with every depth, level and feedback non-zero so that any mis-routed bit shows.
#include "engine/fm_algorithms.h"

#include <gtest/gtest.h>

#include <functional>

namespace velkor {
namespace {

// Shorthands so the written-out formulas read operator by operator: S is the sine of a phase, M
// the phase offset that an output y adds at index i.
int32_t S(uint32_t p) { return sineLookup(p); }
uint32_t M(int32_t y, int32_t i) { return fmOffset(y, i); }

TEST(FmAlgorithms, TableMatchesTheWrittenOutRouting) {
  buildLookupTables();
  // Each index, level and feedback is non-zero and distinct, so a routing that drops or swaps one
  // changes the output.
  const int32_t i2 = 30000, i3 = 45000, i4 = 70000, fb = 20000;
  const int32_t l2 = 20000, l3 = 25000, l4 = 30000;
  using Formula = std::function<int32_t(const uint32_t (&)[4], int32_t)>;
  // y4 is given (feedback already applied); each returns o.
  const Formula written[8] = {
      [&](const uint32_t(&p)[4], int32_t y4) {
        const int32_t y3 = S(p[2] + M(y4, i4)), y2 = S(p[1] + M(y3, i3));
        return S(p[0] + M(y2, i2));
      },
      [&](const uint32_t(&p)[4], int32_t y4) {
        const int32_t y3 = S(p[2]), y2 = S(p[1] + M(y4, i4) + M(y3, i3));
        return S(p[0] + M(y2, i2));
      },
      [&](const uint32_t(&p)[4], int32_t y4) {
        const int32_t y3 = S(p[2] + M(y4, i4)), y2 = S(p[1]);
        return S(p[0] + M(y3, i3) + M(y2, i2));
      },
      [&](const uint32_t(&p)[4], int32_t y4) {
        const int32_t y2 = S(p[1] + M(y4, i4)), y3 = S(p[2]);
        return S(p[0] + M(y2, i2) + M(y3, i3));
      },
      [&](const uint32_t(&p)[4], int32_t y4) {
        const int32_t y3 = S(p[2] + M(y4, i4)), y2 = S(p[1]), y1 = S(p[0] + M(y2, i2));
        // Two carriers, operator 1 and the level-scaled operator 3, are summed and taken to two
        // thirds.
        return ((y1 + ((y3 * l3) >> 15)) * 2) / 3;
      },
      [&](const uint32_t(&p)[4], int32_t y4) {
        // Operator 4 modulates all three carriers through the one offset m.
        const uint32_t m = M(y4, i4);
        const int32_t y1 = S(p[0] + m), y2 = S(p[1] + m), y3 = S(p[2] + m);
        return (y1 + ((y2 * l2) >> 15) + ((y3 * l3) >> 15)) / 2;
      },
      [&](const uint32_t(&p)[4], int32_t y4) {
        const int32_t y3 = S(p[2] + M(y4, i4)), y2 = S(p[1]), y1 = S(p[0]);
        return (y1 + ((y2 * l2) >> 15) + ((y3 * l3) >> 15)) / 2;
      },
      [&](const uint32_t(&p)[4], int32_t y4) {
        // No modulation at all: four carriers, operator 4 still carrying its own feedback.
        const int32_t y1 = S(p[0]), y2 = S(p[1]), y3 = S(p[2]);
        return (y1 + ((y2 * l2) >> 15) + ((y3 * l3) >> 15) + ((y4 * l4) >> 15)) / 2;
      },
  };
  // Slot 0 stays zero because the formulas never modulate by operator 1 or scale its output.
  const FmDepths depths{{0, i2, i3, i4}, fb, {0, l2, l3, l4}};
  const uint32_t steps[4] = {97000000, 51000000, 133000000, 29000000};
  for (int a = 1; a <= 8; ++a) {
    // The 3000000000u start needs the unsigned suffix to stay within uint32_t; unsigned addition
    // wraps each phase modulo 2^32.
    uint32_t phase[4] = {1, 2000000000, 3000000000u, 123456789};
    int32_t history[2] = {0, 0};
    int32_t out[16];
    uint32_t p[4] = {phase[0], phase[1], phase[2], phase[3]};
    int32_t h0 = 0, h1 = 0;
    for (int block = 0; block < 20; ++block) {
      renderFmCopy(a, FmCopy{phase, steps, history}, depths, out, 16);
      for (int i = 0; i < 16; ++i) {
        // Feedback uses the mean of the last two operator-4 outputs, h0 the newest, so the history
        // shifts after y4 is computed.
        const int32_t y4 = S(p[3] + M((h0 + h1) >> 1, fb));
        h1 = h0;
        h0 = y4;
        // The written sum times 30000/32768, truncated by integer division, must equal the table's
        // output exactly.
        const int32_t expected = written[a - 1](p, y4) * 30000 / 32768;
        ASSERT_EQ(out[i], expected) << "algorithm " << a << " sample " << block * 16 + i;
        for (int k = 0; k < 4; ++k) p[k] += steps[k];
      }
    }
  }
}

}  // namespace
}  // namespace velkor
