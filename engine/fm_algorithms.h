// The eight four-operator FM algorithms. Operators are computed 4, 3, 2, 1 (modulation always
// flows from a higher operator to a lower one), each sine phase-modulated by the outputs of
// the operators routed into it, each scaled by that modulator's depth. Operator 4 feeds back
// on itself through the average of its last two outputs.
#pragma once

#include <cstdint>

#include "synthdata/lookup_tables.h"

namespace velkor {

constexpr int kFmAlgorithmCount = 8;
constexpr int kFmOperators = 4;

// Operator bits.
constexpr uint8_t kOp2 = 1 << 1, kOp3 = 1 << 2, kOp4 = 1 << 3;

// How the carriers are mixed: operator 1 alone; (op1 + op3·level) · 2/3; or (op1 + the other
// carriers · their levels) / 2.
enum FmMix : uint8_t { kMixOp1, kMixTwoThirds, kMixHalf };

struct FmAlgorithm {
  uint8_t into[3];   // into[k]: the operators modulating operator k + 1
  uint8_t carriers;  // carriers besides operator 1 (which is always heard at full level)
  FmMix mix;
};

// Row a − 1 is algorithm a. Read each row as "op1 ← …, op2 ← …, op3 ← …; heard".
constexpr FmAlgorithm kFmAlgorithms[kFmAlgorithmCount] = {
    //  op1 ←        op2 ←        op3 ←      heard with op1
    {{kOp2,        kOp3,        kOp4},     0,                  kMixOp1},       // 1: 4 → 3 → 2 → 1
    {{kOp2,        kOp3 | kOp4, 0},        0,                  kMixOp1},       // 2: (3 + 4) → 2 → 1
    {{kOp2 | kOp3, 0,           kOp4},     0,                  kMixOp1},       // 3: 4 → 3 → 1, 2 → 1
    {{kOp2 | kOp3, kOp4,        0},        0,                  kMixOp1},       // 4: 4 → 2 → 1, 3 → 1
    {{kOp2,        0,           kOp4},     kOp3,               kMixTwoThirds}, // 5: 2 → 1, 4 → 3
    {{kOp4,        kOp4,        kOp4},     kOp2 | kOp3,        kMixHalf},      // 6: 4 → 1, 2, 3
    {{0,           0,           kOp4},     kOp2 | kOp3,        kMixHalf},      // 7: 4 → 3; 1, 2, 3 heard
    {{0,           0,           0},        kOp2 | kOp3 | kOp4, kMixHalf},      // 8: four carriers
};

// One unison copy's operators: phases and steps of operators 1–4 and operator 4's last two
// outputs (newest first).
struct FmCopy {
  uint32_t (&phase)[kFmOperators];
  const uint32_t (&step)[kFmOperators];
  int32_t (&history)[2];
};

struct FmDepths {
  int32_t index[kFmOperators];  // index[1…3]: depth of operators 2–4 as modulators (phase units per sine unit)
  int32_t feedback;             // operator 4's self-modulation depth
  int32_t levelQ15[kFmOperators];  // levelQ15[1…3]: mix level of operators 2–4 as carriers
};

// Phase offset of a modulator output y at depth d, in wrapping 32-bit arithmetic.
inline uint32_t fmOffset(int32_t y, int32_t d) { return static_cast<uint32_t>(y) * static_cast<uint32_t>(d); }

// Renders frames samples of one copy into out (values ±30000) for algorithm A (0-based).
template <int A>
void renderFmCopyAlgorithm(const FmCopy& c, const FmDepths& d, int32_t* out, int frames) {
  constexpr FmAlgorithm alg = kFmAlgorithms[A];
  uint32_t p1 = c.phase[0], p2 = c.phase[1], p3 = c.phase[2], p4 = c.phase[3];
  const uint32_t s1 = c.step[0], s2 = c.step[1], s3 = c.step[2], s4 = c.step[3];
  int32_t h0 = c.history[0], h1 = c.history[1];
  const int32_t i2 = d.index[1], i3 = d.index[2], i4 = d.index[3], fb = d.feedback;
  const int32_t l2 = d.levelQ15[1], l3 = d.levelQ15[2], l4 = d.levelQ15[3];

  // The summed modulation entering an operator from the routing mask.
  auto modulation = [&](uint8_t mask, int32_t y2, int32_t y3, int32_t y4) {
    uint32_t m = 0;
    if (mask & kOp2) m += fmOffset(y2, i2);
    if (mask & kOp3) m += fmOffset(y3, i3);
    if (mask & kOp4) m += fmOffset(y4, i4);
    return m;
  };

  for (int i = 0; i < frames; ++i) {
    const int32_t y4 = sineLookup(p4 + fmOffset((h0 + h1) >> 1, fb));
    h1 = h0;
    h0 = y4;
    const int32_t y3 = sineLookup(p3 + modulation(alg.into[2], 0, 0, y4));
    const int32_t y2 = sineLookup(p2 + modulation(alg.into[1], 0, y3, y4));
    const int32_t y1 = sineLookup(p1 + modulation(alg.into[0], y2, y3, y4));
    int32_t o = y1;
    if constexpr (alg.mix == kMixTwoThirds) {
      o = ((y1 + ((y3 * l3) >> 15)) * 2) / 3;
    } else if constexpr (alg.mix == kMixHalf) {
      int32_t sum = y1;
      if constexpr ((alg.carriers & kOp2) != 0) sum += (y2 * l2) >> 15;
      if constexpr ((alg.carriers & kOp3) != 0) sum += (y3 * l3) >> 15;
      if constexpr ((alg.carriers & kOp4) != 0) sum += (y4 * l4) >> 15;
      o = sum / 2;
    }
    out[i] = o * 30000 / 32768;
    p1 += s1;
    p2 += s2;
    p3 += s3;
    p4 += s4;
  }
  c.phase[0] = p1;
  c.phase[1] = p2;
  c.phase[2] = p3;
  c.phase[3] = p4;
  c.history[0] = h0;
  c.history[1] = h1;
}

// Algorithm 1…8 (the caller clamps; anything else plays algorithm 1).
inline void renderFmCopy(int algorithm, const FmCopy& c, const FmDepths& d, int32_t* out, int frames) {
  switch (algorithm) {
    case 2: renderFmCopyAlgorithm<1>(c, d, out, frames); break;
    case 3: renderFmCopyAlgorithm<2>(c, d, out, frames); break;
    case 4: renderFmCopyAlgorithm<3>(c, d, out, frames); break;
    case 5: renderFmCopyAlgorithm<4>(c, d, out, frames); break;
    case 6: renderFmCopyAlgorithm<5>(c, d, out, frames); break;
    case 7: renderFmCopyAlgorithm<6>(c, d, out, frames); break;
    case 8: renderFmCopyAlgorithm<7>(c, d, out, frames); break;
    default: renderFmCopyAlgorithm<0>(c, d, out, frames); break;
  }
}

}  // namespace velkor
