// The grouped lane renderer with AVX2: one 16-lane multiply-add per kernel, and the four
// lanes' filters, amplitude and gains in the four 64-bit halves of one register. Only the
// functions here carry the AVX2 target, so the rest of the module runs on any x86-64; the
// caller checks the processor first.
//
// The products are the per-slot path's 64-bit products, taken with the signed 32 × 32 → 64
// multiply: a coefficient times (x − ic2) is split into two such products, and every value
// multiplied fits 32 bits (inputs and outputs are saturated to 32 bits, the integrators are
// clamped to ±2^29, and band = (a1·ic1 + a2·(x − ic2)) >> 30 stays below 1.75 · 2^30 because
// a1 ≤ 1 and a2 < 1/2 for every cutoff and resonance).
#include "engine/sample_lanes.h"

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include "engine/envelope.h"
#include "engine/lane_staging.h"
#include "synthdata/lookup_tables.h"

#define VELKOR_AVX2 __attribute__((target("avx2"), always_inline)) inline

namespace velkor {

namespace {

constexpr int kKernelShift = 6;

// Arithmetic right shift of four 64-bit values: (v >> s) = ~(~v >>> s) for negative v.
template <int S>
VELKOR_AVX2 __m256i shiftRight64(__m256i v) {
  const __m256i sign = _mm256_shuffle_epi32(_mm256_srai_epi32(v, 31), _MM_SHUFFLE(3, 3, 1, 1));
  return _mm256_xor_si256(_mm256_srli_epi64(_mm256_xor_si256(v, sign), S), sign);
}

VELKOR_AVX2 __m256i clamp64(__m256i v, __m256i lo, __m256i hi) {
  v = _mm256_blendv_epi8(v, lo, _mm256_cmpgt_epi64(lo, v));
  return _mm256_blendv_epi8(v, hi, _mm256_cmpgt_epi64(v, hi));
}

VELKOR_AVX2 __m256i load(const int64_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }
VELKOR_AVX2 __m256i load(const int32_t* p) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(p)); }

struct Coefficients {
  __m256i a1, a2, a3, k;
};

struct Limits {
  __m256i stateLo, stateHi, outLo, outHi;
};

// One filter stage on four lanes; x holds 32-bit values sign-extended to 64 bits.
template <int Mode>
VELKOR_AVX2 __m256i svfStage(__m256i x, __m256i& ic1, __m256i& ic2, const Coefficients& c, const Limits& limits) {
  const __m256i band = shiftRight64<30>(_mm256_sub_epi64(
      _mm256_add_epi64(_mm256_mul_epi32(c.a1, ic1), _mm256_mul_epi32(c.a2, x)), _mm256_mul_epi32(c.a2, ic2)));
  const __m256i low = _mm256_add_epi64(
      ic2, shiftRight64<30>(_mm256_sub_epi64(_mm256_add_epi64(_mm256_mul_epi32(c.a2, ic1), _mm256_mul_epi32(c.a3, x)),
                                             _mm256_mul_epi32(c.a3, ic2))));
  ic1 = clamp64(_mm256_sub_epi64(_mm256_add_epi64(band, band), ic1), limits.stateLo, limits.stateHi);
  ic2 = clamp64(_mm256_sub_epi64(_mm256_add_epi64(low, low), ic2), limits.stateLo, limits.stateHi);
  if constexpr (Mode == kFilterLowPass) return clamp64(low, limits.outLo, limits.outHi);
  if constexpr (Mode == kFilterBandPass) return clamp64(band, limits.outLo, limits.outHi);
  const __m256i notch = _mm256_sub_epi64(x, shiftRight64<28>(_mm256_mul_epi32(c.k, band)));
  if constexpr (Mode == kFilterHighPass) return clamp64(_mm256_sub_epi64(notch, low), limits.outLo, limits.outHi);
  return clamp64(notch, limits.outLo, limits.outHi);
}

// One group; adds its left and right outputs to acc as dwords l0 r0 l1 r1 | l2 r2 l3 r3.
template <int Mode, bool TwoStage>
VELKOR_AVX2 void renderGroupAvx2(const SampleLane* const* lanes, int frames, __m256i* acc) {
  LaneStaging<kLanesPerGroup> staged;
  staged.load(lanes, frames);
  const Coefficients c{load(staged.a1), load(staged.a2), load(staged.a3), load(staged.k)};
  const Limits limits{_mm256_set1_epi64x(-kSvfStateLimit), _mm256_set1_epi64x(kSvfStateLimit),
                      _mm256_set1_epi64x(INT32_MIN), _mm256_set1_epi64x(INT32_MAX)};
  __m256i s1ic1 = load(staged.ic[0]), s1ic2 = load(staged.ic[1]);
  __m256i s2ic1 = load(staged.ic[2]), s2ic2 = load(staged.ic[3]);
  const __m256i gL = load(staged.gainL), gR = load(staged.gainR);

  for (int n = 0; n < frames; ++n) {
    __m256i products[kLanesPerGroup];
    for (int j = 0; j < kLanesPerGroup; ++j) {
      const __m256i samples =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(staged.data[j] + ((staged.position[j] >> 32) - 7)));
      const __m256i taps = _mm256_loadu_si256(
          reinterpret_cast<const __m256i*>(interpTaps[(staged.position[j] >> 23) & (kInterpPhases - 1)]));
      products[j] = _mm256_madd_epi16(samples, taps);
      staged.position[j] += staged.step[j];
    }
    // Sums of the four lanes' eight partial sums, wrapping like the scalar kernel.
    const __m256i h = _mm256_hadd_epi32(_mm256_hadd_epi32(products[0], products[1]),
                                        _mm256_hadd_epi32(products[2], products[3]));
    const __m128i sums = _mm_add_epi32(_mm256_castsi256_si128(h), _mm256_extracti128_si256(h, 1));
    __m256i x = _mm256_cvtepi32_epi64(_mm_srai_epi32(sums, kKernelShift));
    if constexpr (Mode >= 0) {
      x = svfStage<Mode>(x, s1ic1, s1ic2, c, limits);
      if constexpr (TwoStage) x = svfStage<Mode>(x, s2ic1, s2ic2, c, limits);
    }
    // Only the low 32 bits of each product's shifted value are kept, as the 32-bit casts do.
    const __m256i level = _mm256_cvtepi32_epi64(_mm_load_si128(reinterpret_cast<const __m128i*>(staged.amp[n])));
    x = _mm256_srli_epi64(_mm256_mul_epi32(x, level), 15);
    const __m256i left = _mm256_srli_epi64(_mm256_mul_epi32(gL, x), 15);
    const __m256i right = _mm256_srli_epi64(_mm256_mul_epi32(gR, x), 15);
    acc[n] = _mm256_add_epi32(acc[n], _mm256_blend_epi32(left, _mm256_slli_epi64(right, 32), 0xAA));
  }

  _mm256_store_si256(reinterpret_cast<__m256i*>(staged.ic[0]), s1ic1);
  _mm256_store_si256(reinterpret_cast<__m256i*>(staged.ic[1]), s1ic2);
  _mm256_store_si256(reinterpret_cast<__m256i*>(staged.ic[2]), s2ic1);
  _mm256_store_si256(reinterpret_cast<__m256i*>(staged.ic[3]), s2ic2);
  staged.store(lanes);
}

template <int Mode, bool TwoStage>
__attribute__((target("avx2"))) void renderLanesAvx2(const SampleLane* const* lanes, int groups, int frames,
                                                     int32_t* busL, int32_t* busR) {
  __m256i acc[kLaneFrames];
  for (int n = 0; n < frames; ++n) acc[n] = _mm256_setzero_si256();
  for (int g = 0; g < groups; ++g) renderGroupAvx2<Mode, TwoStage>(lanes + g * kLanesPerGroup, frames, acc);
  // The lanes' sums, wrapping like the scalar adds: l r l r after the first add, then l and r.
  for (int n = 0; n < frames; ++n) {
    __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(acc[n]), _mm256_extracti128_si256(acc[n], 1));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
    busL[n] = static_cast<int32_t>(static_cast<uint32_t>(busL[n]) + static_cast<uint32_t>(_mm_cvtsi128_si32(sum)));
    busR[n] = static_cast<int32_t>(static_cast<uint32_t>(busR[n]) +
                                   static_cast<uint32_t>(_mm_extract_epi32(sum, 1)));
  }
}

// Per dword lane (j = slot, amplitude envelope in dword 2j, filter envelope in 2j + 1): the
// target and coefficient of its stage's one-pole step (a finished envelope steps by 0).
struct EnvelopeLanes {
  __m256i level, stage, target, coefficient, coefficientOdd, release, releaseOdd, sustain;
};

VELKOR_AVX2 void selectStage(EnvelopeLanes& e, const __m256i attack, const __m256i decay) {
  const __m256i isAttack = _mm256_cmpeq_epi32(e.stage, _mm256_set1_epi32(kStageAttack));
  const __m256i isSettling = _mm256_or_si256(_mm256_cmpeq_epi32(e.stage, _mm256_set1_epi32(kStageDecay)),
                                             _mm256_cmpeq_epi32(e.stage, _mm256_set1_epi32(kStageSustain)));
  e.target = _mm256_blendv_epi8(e.sustain, _mm256_set1_epi32(kAttackTarget), isAttack);
  e.coefficient = _mm256_or_si256(_mm256_and_si256(isAttack, attack), _mm256_and_si256(isSettling, decay));
  e.coefficientOdd = _mm256_srli_epi64(e.coefficient, 32);
}

// (a · b) >> 30 for eight dword lanes whose results fit 32 bits (64-bit products).
VELKOR_AVX2 __m256i mulShift30(__m256i a, __m256i b, __m256i bOdd) {
  const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(a, b), 30);
  const __m256i odd = _mm256_slli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(a, 32), bOdd), 2);
  return _mm256_blend_epi32(even, odd, 0xAA);
}

constexpr LaneGroupRenderer kRenderers[kLaneFilterKinds] = {
    renderLanesAvx2<-1, false>,
    renderLanesAvx2<kFilterLowPass, false>,  renderLanesAvx2<kFilterLowPass, true>,
    renderLanesAvx2<kFilterBandPass, false>, renderLanesAvx2<kFilterBandPass, true>,
    renderLanesAvx2<kFilterHighPass, false>, renderLanesAvx2<kFilterHighPass, true>,
    renderLanesAvx2<kFilterNotch, false>,    renderLanesAvx2<kFilterNotch, true>,
};


// One sample of eight envelopes: level + ((target − level) · coefficient) >> 30 in attack,
// decay and sustain, level − ((level · release) >> 30) − 1 in release; the attack ends at full
// level, the decay within ±63 of the sustain, the release at 0.
VELKOR_AVX2 void stepEnvelopes(EnvelopeLanes& e, const __m256i attackC, const __m256i decayC) {
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i full = _mm256_set1_epi32(kQ30One);
  const __m256i snap = _mm256_set1_epi32(kDecaySnap);
  const __m256i stepped =
      _mm256_add_epi32(e.level, mulShift30(_mm256_sub_epi32(e.target, e.level), e.coefficient, e.coefficientOdd));
  const __m256i released =
      _mm256_sub_epi32(_mm256_sub_epi32(e.level, mulShift30(e.level, e.release, e.releaseOdd)), one);
  const __m256i isRelease = _mm256_cmpeq_epi32(e.stage, _mm256_set1_epi32(kStageRelease));
  __m256i next = _mm256_blendv_epi8(stepped, released, isRelease);
  const __m256i attackDone = _mm256_and_si256(_mm256_cmpeq_epi32(e.stage, _mm256_set1_epi32(kStageAttack)),
                                              _mm256_cmpgt_epi32(next, _mm256_sub_epi32(full, one)));
  const __m256i distance = _mm256_sub_epi32(next, e.sustain);
  const __m256i far = _mm256_or_si256(_mm256_cmpgt_epi32(distance, snap),
                                      _mm256_cmpgt_epi32(_mm256_sub_epi32(_mm256_setzero_si256(), snap), distance));
  const __m256i decayDone =
      _mm256_andnot_si256(far, _mm256_cmpeq_epi32(e.stage, _mm256_set1_epi32(kStageDecay)));
  const __m256i releaseDone = _mm256_and_si256(isRelease, _mm256_cmpgt_epi32(one, next));
  next = _mm256_blendv_epi8(next, full, attackDone);
  next = _mm256_blendv_epi8(next, e.sustain, decayDone);
  e.level = _mm256_andnot_si256(releaseDone, next);
  const __m256i done = _mm256_or_si256(_mm256_or_si256(attackDone, decayDone), releaseDone);
  if (!_mm256_testz_si256(done, done)) {
    // attack → decay, decay → sustain, release → finished.
    e.stage = _mm256_add_epi32(e.stage, _mm256_and_si256(_mm256_or_si256(attackDone, decayDone), one));
    e.stage = _mm256_andnot_si256(releaseDone, e.stage);
    selectStage(e, attackC, decayC);
  }
}

}  // namespace

LaneGroupRenderer laneGroupRendererAvx2(int kind) { return kRenderers[kind]; }

// Two registers of eight envelopes each (slot j's amplitude envelope in dword 2j, its filter
// envelope in 2j + 1), stepped side by side so that their recurrences overlap.
__attribute__((target("avx2"))) void runEnvelopesAvx2(SampleSlot* const* slots, const EnvelopeCoefficients* const* ampC,
                                                      const EnvelopeCoefficients* const* filterC, int count, int frames,
                                                      std::array<int32_t, kLaneFrames>* amp) {
  constexpr int kRegisters = 2;
  constexpr int kDwords = 8 * kRegisters;
  EnvelopeStaging<kDwords> staged;
  staged.load(slots, ampC, filterC, count);
  EnvelopeLanes e[kRegisters];
  __m256i attackC[kRegisters], decayC[kRegisters];
  for (int r = 0; r < kRegisters; ++r) {
    e[r].level = load(staged.level + 8 * r);
    e[r].stage = load(staged.stage + 8 * r);
    e[r].sustain = load(staged.sustain + 8 * r);
    e[r].release = load(staged.release + 8 * r);
    e[r].releaseOdd = _mm256_srli_epi64(e[r].release, 32);
    attackC[r] = load(staged.attack + 8 * r);
    decayC[r] = load(staged.decay + 8 * r);
    selectStage(e[r], attackC[r], decayC[r]);
  }
  for (int n = 0; n < frames; ++n) {
    stepEnvelopes(e[0], attackC[0], decayC[0]);
    stepEnvelopes(e[1], attackC[1], decayC[1]);
    _mm256_store_si256(reinterpret_cast<__m256i*>(staged.amplitude[n]), _mm256_srai_epi32(e[0].level, 15));
    _mm256_store_si256(reinterpret_cast<__m256i*>(staged.amplitude[n] + 8), _mm256_srai_epi32(e[1].level, 15));
  }
  for (int r = 0; r < kRegisters; ++r) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(staged.level + 8 * r), e[r].level);
    _mm256_store_si256(reinterpret_cast<__m256i*>(staged.stage + 8 * r), e[r].stage);
  }
  staged.store(slots, count, frames, amp);
}

}  // namespace velkor

#else

namespace velkor {

// Not an x86 target: the grouped path never selects AVX2; the plain renderers stand in.
LaneGroupRenderer laneGroupRendererAvx2(int kind) { return laneGroupRenderer(kind, VoiceRenderPath::kGrouped); }

void runEnvelopesAvx2(SampleSlot* const* slots, const EnvelopeCoefficients* const* ampC,
                      const EnvelopeCoefficients* const* filterC, int count, int frames,
                      std::array<int32_t, kLaneFrames>* amp) {
  runEnvelopes(slots, ampC, filterC, count, frames, amp);
}

}  // namespace velkor

#endif
