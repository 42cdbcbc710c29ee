// The grouped lane renderer with AVX-512: the kernel as in the AVX2 form (one 16-lane
// multiply-add per lane), then eight lanes' filters, amplitude and gains in the eight 64-bit
// lanes of one register, where the 64-bit arithmetic shift and the 64-bit minimum and maximum
// are single instructions. It renders four groups of four at a time as two independent chains
// of eight, then two groups as one chain; an odd group left over goes to the AVX2 renderer.
// The buses receive wrapping 32-bit sums, so the order in which lanes add up changes nothing.
// Only these functions carry the AVX-512 target; the caller checks the processor first.
#include "engine/sample_lanes.h"

#if defined(__x86_64__)

// GCC 12's AVX-512 headers start some intrinsics from a deliberately undefined register, which
// its uninitialised-use check reports once the intrinsics are inlined here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif
#include <immintrin.h>

#include "engine/envelope.h"
#include "engine/lane_staging.h"
#include "synthdata/lookup_tables.h"

#define VELKOR_AVX512 __attribute__((target("avx2,avx512f"), always_inline)) inline

namespace velkor {

namespace {

constexpr int kKernelShift = 6;
constexpr int kLanes = 2 * kLanesPerGroup;

struct Coefficients {
  __m512i a1, a2, a3, k;
};

struct Limits {
  __m512i stateLo, stateHi, outLo, outHi;
};

VELKOR_AVX512 __m512i clamp64(__m512i v, __m512i lo, __m512i hi) {
  return _mm512_min_epi64(_mm512_max_epi64(v, lo), hi);
}

// One filter stage on eight lanes, as svf(): x holds 32-bit values sign-extended to 64 bits,
// and a coefficient times (x − ic2) is taken as two signed 32 × 32 → 64 products.
template <int Mode>
VELKOR_AVX512 __m512i svfStage(__m512i x, __m512i& ic1, __m512i& ic2, const Coefficients& c, const Limits& limits) {
  const __m512i band = _mm512_srai_epi64(
      _mm512_sub_epi64(_mm512_add_epi64(_mm512_mul_epi32(c.a1, ic1), _mm512_mul_epi32(c.a2, x)),
                       _mm512_mul_epi32(c.a2, ic2)),
      30);
  const __m512i low = _mm512_add_epi64(
      ic2, _mm512_srai_epi64(_mm512_sub_epi64(_mm512_add_epi64(_mm512_mul_epi32(c.a2, ic1), _mm512_mul_epi32(c.a3, x)),
                                              _mm512_mul_epi32(c.a3, ic2)),
                             30));
  ic1 = clamp64(_mm512_sub_epi64(_mm512_add_epi64(band, band), ic1), limits.stateLo, limits.stateHi);
  ic2 = clamp64(_mm512_sub_epi64(_mm512_add_epi64(low, low), ic2), limits.stateLo, limits.stateHi);
  if constexpr (Mode == kFilterLowPass) return clamp64(low, limits.outLo, limits.outHi);
  if constexpr (Mode == kFilterBandPass) return clamp64(band, limits.outLo, limits.outHi);
  const __m512i notch = _mm512_sub_epi64(x, _mm512_srai_epi64(_mm512_mul_epi32(c.k, band), 28));
  if constexpr (Mode == kFilterHighPass) return clamp64(_mm512_sub_epi64(notch, low), limits.outLo, limits.outHi);
  return clamp64(notch, limits.outLo, limits.outHi);
}

// The kernel sums of four lanes (eight partial sums each), wrapping like the scalar kernel.
VELKOR_AVX512 __m128i kernelSums(const __m256i* products) {
  const __m256i h = _mm256_hadd_epi32(_mm256_hadd_epi32(products[0], products[1]),
                                      _mm256_hadd_epi32(products[2], products[3]));
  return _mm_add_epi32(_mm256_castsi256_si128(h), _mm256_extracti128_si256(h, 1));
}

// Four registers of sixteen dwords seen as 4×4 tiles, one per 128-bit block, each tile
// transposed: block m of out[k] holds dword k of block m of in[0] … in[3].
VELKOR_AVX512 void transposeTiles(const __m512i (&in)[4], __m512i* out) {
  const __m512i lo01 = _mm512_unpacklo_epi32(in[0], in[1]);
  const __m512i hi01 = _mm512_unpackhi_epi32(in[0], in[1]);
  const __m512i lo23 = _mm512_unpacklo_epi32(in[2], in[3]);
  const __m512i hi23 = _mm512_unpackhi_epi32(in[2], in[3]);
  out[0] = _mm512_unpacklo_epi64(lo01, lo23);
  out[1] = _mm512_unpackhi_epi64(lo01, lo23);
  out[2] = _mm512_unpacklo_epi64(hi01, hi23);
  out[3] = _mm512_unpackhi_epi64(hi01, hi23);
}

// The amplitude levels of eight lanes (each lane's sixteen frames in a row) as per-frame rows
// of eight at column of amp: two rounds of unpacking within 128-bit blocks give, for lanes 0–3
// and 4–7 apart, one frame of four lanes per block; pairing the blocks of the two halves
// gives whole rows. Frames past the tick's end carry whatever the lanes hold there.
template <int N>
VELKOR_AVX512 void transposeAmplitudes(const SampleLane* const* lanes, int32_t (*amp)[N], int column) {
  __m512i quarter[8];  // quarter[4q + k]: frames k, k + 4, k + 8, k + 12 of lanes 4q … 4q + 3
  for (int q = 0; q < 2; ++q) {
    __m512i a[4];
    for (int j = 0; j < 4; ++j) a[j] = _mm512_loadu_si512(lanes[4 * q + j]->amp);
    transposeTiles(a, quarter + 4 * q);
  }
  const __m512i early = _mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0);  // blocks 0, 1 of each half
  const __m512i late = _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4);  // blocks 2, 3
  for (int k = 0; k < 4; ++k) {
    const __m512i rows01 = _mm512_permutex2var_epi64(quarter[k], early, quarter[4 + k]);  // frames k, k + 4
    const __m512i rows23 = _mm512_permutex2var_epi64(quarter[k], late, quarter[4 + k]);   // frames k + 8, k + 12
    _mm256_store_si256(reinterpret_cast<__m256i*>(amp[k] + column), _mm512_castsi512_si256(rows01));
    _mm256_store_si256(reinterpret_cast<__m256i*>(amp[k + 4] + column), _mm512_extracti64x4_epi64(rows01, 1));
    _mm256_store_si256(reinterpret_cast<__m256i*>(amp[k + 8] + column), _mm512_castsi512_si256(rows23));
    _mm256_store_si256(reinterpret_cast<__m256i*>(amp[k + 12] + column), _mm512_extracti64x4_epi64(rows23, 1));
  }
}

// Eight lanes per chain; adds their left and right outputs to acc as dwords l0 r0 l1 r1 … l7 r7.
// With two chains (sixteen lanes) the two sets of filter recurrences are independent, so each
// hides the other's latency.
template <int Mode, bool TwoStage, int Chains>
VELKOR_AVX512 void renderChains(const SampleLane* const* lanes, int frames, __m512i* acc) {
  constexpr int kStaged = kLanes * Chains;
  static_assert(kLaneFrames == 16, "the amplitude transpose moves sixteen frames");
  LaneStaging<kStaged> staged;
  staged.load(lanes, frames, false);
  for (int h = 0; h < Chains; ++h) transposeAmplitudes<kStaged>(lanes + h * kLanes, staged.amp, h * kLanes);
  const Limits limits{_mm512_set1_epi64(-kSvfStateLimit), _mm512_set1_epi64(kSvfStateLimit),
                      _mm512_set1_epi64(INT32_MIN), _mm512_set1_epi64(INT32_MAX)};
  Coefficients c[Chains];
  __m512i s1ic1[Chains], s1ic2[Chains], s2ic1[Chains], s2ic2[Chains], gL[Chains], gR[Chains];
  for (int h = 0; h < Chains; ++h) {
    const int o = h * kLanes;
    c[h] = {_mm512_load_si512(staged.a1 + o), _mm512_load_si512(staged.a2 + o), _mm512_load_si512(staged.a3 + o),
            _mm512_load_si512(staged.k + o)};
    s1ic1[h] = _mm512_load_si512(staged.ic[0] + o);
    s1ic2[h] = _mm512_load_si512(staged.ic[1] + o);
    s2ic1[h] = _mm512_load_si512(staged.ic[2] + o);
    s2ic2[h] = _mm512_load_si512(staged.ic[3] + o);
    gL[h] = _mm512_load_si512(staged.gainL + o);
    gR[h] = _mm512_load_si512(staged.gainR + o);
  }

  // Every frame's read addresses first, eight lanes at a time: the kernel's sixteen samples
  // start 7 before the position's whole part, its tap row is the fraction's top 9 bits.
  alignas(64) uint64_t sampleAt[kLaneFrames][kStaged];
  alignas(64) uint64_t tapsAt[kLaneFrames][kStaged];
  static_assert(sizeof(interpTaps[0]) == 32 && kInterpPhases == 512, "tap rows of 16 samples, 9-bit phase");
  const __m512i tapBase = _mm512_set1_epi64(static_cast<int64_t>(reinterpret_cast<uintptr_t>(&interpTaps[0][0])));
  const __m512i phaseMask = _mm512_set1_epi64(kInterpPhases - 1);
  for (int o = 0; o < kStaged; o += 8) {
    __m512i position = _mm512_load_si512(staged.position + o);
    const __m512i step = _mm512_load_si512(staged.step + o);
    // data − 7 samples, so that adding twice the whole part gives the kernel's first sample.
    const __m512i base = _mm512_sub_epi64(_mm512_loadu_si512(staged.data + o), _mm512_set1_epi64(14));
    for (int n = 0; n < frames; ++n) {
      const __m512i whole = _mm512_srli_epi64(position, 32);
      const __m512i phase = _mm512_and_si512(_mm512_srli_epi64(position, 23), phaseMask);
      _mm512_store_si512(sampleAt[n] + o, _mm512_add_epi64(base, _mm512_add_epi64(whole, whole)));
      _mm512_store_si512(tapsAt[n] + o, _mm512_add_epi64(tapBase, _mm512_slli_epi64(phase, 5)));
      position = _mm512_add_epi64(position, step);
    }
    _mm512_store_si512(staged.position + o, position);
  }

  for (int n = 0; n < frames; ++n) {
    __m256i products[kStaged];
    for (int j = 0; j < kStaged; ++j) {
      const __m256i samples = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sampleAt[n][j]));
      const __m256i taps = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(tapsAt[n][j]));
      products[j] = _mm256_madd_epi16(samples, taps);
    }
    __m512i out = acc[n];
    for (int h = 0; h < Chains; ++h) {
      const __m256i* chainProducts = products + h * kLanes;
      const __m256i sums = _mm256_inserti128_si256(_mm256_castsi128_si256(kernelSums(chainProducts)),
                                                   kernelSums(chainProducts + 4), 1);
      __m512i x = _mm512_cvtepi32_epi64(_mm256_srai_epi32(sums, kKernelShift));
      if constexpr (Mode >= 0) {
        x = svfStage<Mode>(x, s1ic1[h], s1ic2[h], c[h], limits);
        if constexpr (TwoStage) x = svfStage<Mode>(x, s2ic1[h], s2ic2[h], c[h], limits);
      }
      // Only the low 32 bits of each product's shifted value are kept, as the 32-bit casts do.
      const __m512i level = _mm512_cvtepi32_epi64(
          _mm256_load_si256(reinterpret_cast<const __m256i*>(staged.amp[n] + h * kLanes)));
      x = _mm512_srli_epi64(_mm512_mul_epi32(x, level), 15);
      const __m512i left = _mm512_srli_epi64(_mm512_mul_epi32(gL[h], x), 15);
      const __m512i right = _mm512_slli_epi64(_mm512_mul_epi32(gR[h], x), 32 - 15);
      out = _mm512_add_epi32(out, _mm512_mask_blend_epi32(0xAAAA, left, right));
    }
    acc[n] = out;
  }

  for (int h = 0; h < Chains; ++h) {
    const int o = h * kLanes;
    _mm512_store_si512(staged.ic[0] + o, s1ic1[h]);
    _mm512_store_si512(staged.ic[1] + o, s1ic2[h]);
    _mm512_store_si512(staged.ic[2] + o, s2ic1[h]);
    _mm512_store_si512(staged.ic[3] + o, s2ic2[h]);
  }
  staged.store(lanes);
}

template <int Kind, int Mode, bool TwoStage>
__attribute__((target("avx2,avx512f"))) void renderLanesAvx512(const SampleLane* const* lanes, int groups,
                                                               int frames, int32_t* busL, int32_t* busR) {
  const int pairs = groups / 2;
  if (pairs > 0) {
    __m512i acc[kLaneFrames];
    for (int n = 0; n < frames; ++n) acc[n] = _mm512_setzero_si512();
    int p = 0;
    for (; p + 2 <= pairs; p += 2) renderChains<Mode, TwoStage, 2>(lanes + p * kLanes, frames, acc);
    if (p < pairs) renderChains<Mode, TwoStage, 1>(lanes + p * kLanes, frames, acc);
    // The lanes' sums, wrapping like the scalar adds: l r pairs folded down to one l and one r.
    for (int n = 0; n < frames; ++n) {
      const __m256i half =
          _mm256_add_epi32(_mm512_castsi512_si256(acc[n]), _mm512_extracti64x4_epi64(acc[n], 1));
      __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(half), _mm256_extracti128_si256(half, 1));
      sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
      busL[n] = static_cast<int32_t>(static_cast<uint32_t>(busL[n]) + static_cast<uint32_t>(_mm_cvtsi128_si32(sum)));
      busR[n] = static_cast<int32_t>(static_cast<uint32_t>(busR[n]) +
                                     static_cast<uint32_t>(_mm_extract_epi32(sum, 1)));
    }
  }
  if (groups % 2 != 0) laneGroupRendererAvx2(Kind)(lanes + pairs * kLanes, 1, frames, busL, busR);
}


// Per dword lane (j = slot, amplitude envelope in dword 2j, filter envelope in 2j + 1): the
// target and coefficient of its stage's one-pole step (a finished envelope steps by 0).
struct EnvelopeLanes {
  __m512i level, stage, target, coefficient, coefficientOdd, release, releaseOdd, sustain, attackC, decayC;
};

VELKOR_AVX512 void selectStage(EnvelopeLanes& e) {
  const __mmask16 isAttack = _mm512_cmpeq_epi32_mask(e.stage, _mm512_set1_epi32(kStageAttack));
  const __mmask16 isSettling = _mm512_cmpeq_epi32_mask(e.stage, _mm512_set1_epi32(kStageDecay)) |
                               _mm512_cmpeq_epi32_mask(e.stage, _mm512_set1_epi32(kStageSustain));
  e.target = _mm512_mask_blend_epi32(isAttack, e.sustain, _mm512_set1_epi32(kAttackTarget));
  e.coefficient = _mm512_mask_mov_epi32(_mm512_maskz_mov_epi32(isSettling, e.decayC), isAttack, e.attackC);
  e.coefficientOdd = _mm512_srli_epi64(e.coefficient, 32);
}

// (a · b) >> 30 for sixteen dword lanes whose results fit 32 bits (64-bit products).
VELKOR_AVX512 __m512i mulShift30(__m512i a, __m512i b, __m512i bOdd) {
  const __m512i even = _mm512_srli_epi64(_mm512_mul_epi32(a, b), 30);
  const __m512i odd = _mm512_slli_epi64(_mm512_mul_epi32(_mm512_srli_epi64(a, 32), bOdd), 2);
  return _mm512_mask_blend_epi32(0xAAAA, even, odd);
}

// One sample of sixteen envelopes, as the AVX2 form steps eight: level + ((target − level) ·
// coefficient) >> 30 in attack, decay and sustain, level − ((level · release) >> 30) − 1 in
// release; the attack ends at full level, the decay within ±63 of the sustain, the release at 0.
VELKOR_AVX512 void stepEnvelopes(EnvelopeLanes& e) {
  const __m512i one = _mm512_set1_epi32(1);
  const __m512i full = _mm512_set1_epi32(kQ30One);
  const __m512i snap = _mm512_set1_epi32(kDecaySnap);
  const __m512i stepped =
      _mm512_add_epi32(e.level, mulShift30(_mm512_sub_epi32(e.target, e.level), e.coefficient, e.coefficientOdd));
  const __m512i released =
      _mm512_sub_epi32(_mm512_sub_epi32(e.level, mulShift30(e.level, e.release, e.releaseOdd)), one);
  const __mmask16 isRelease = _mm512_cmpeq_epi32_mask(e.stage, _mm512_set1_epi32(kStageRelease));
  __m512i next = _mm512_mask_blend_epi32(isRelease, stepped, released);
  const __mmask16 attackDone = _mm512_cmpeq_epi32_mask(e.stage, _mm512_set1_epi32(kStageAttack)) &
                               _mm512_cmpgt_epi32_mask(next, _mm512_sub_epi32(full, one));
  const __m512i distance = _mm512_sub_epi32(next, e.sustain);
  const __mmask16 far = _mm512_cmpgt_epi32_mask(distance, snap) |
                        _mm512_cmpgt_epi32_mask(_mm512_sub_epi32(_mm512_setzero_si512(), snap), distance);
  const __mmask16 decayDone =
      static_cast<__mmask16>(~far & _mm512_cmpeq_epi32_mask(e.stage, _mm512_set1_epi32(kStageDecay)));
  const __mmask16 releaseDone = isRelease & _mm512_cmpgt_epi32_mask(one, next);
  next = _mm512_mask_blend_epi32(attackDone, next, full);
  next = _mm512_mask_blend_epi32(decayDone, next, e.sustain);
  e.level = _mm512_maskz_mov_epi32(static_cast<__mmask16>(~releaseDone), next);
  if ((attackDone | decayDone | releaseDone) != 0) {
    // attack → decay, decay → sustain, release → finished.
    e.stage = _mm512_mask_add_epi32(e.stage, attackDone | decayDone, e.stage, one);
    e.stage = _mm512_maskz_mov_epi32(static_cast<__mmask16>(~releaseDone), e.stage);
    selectStage(e);
  }
}

// One sample of sixteen envelopes taken as if none ends its stage: the same steps as
// stepEnvelopes without its stage changes. Returns the lanes where this step would end a
// stage; after any such lane the tick must be stepped again with stepEnvelopes.
VELKOR_AVX512 __mmask16 stepWithinStages(EnvelopeLanes& e, __mmask16 isAttack, __mmask16 isDecay,
                                         __mmask16 isRelease) {
  const __m512i one = _mm512_set1_epi32(1);
  const __m512i snap = _mm512_set1_epi32(kDecaySnap);
  const __m512i stepped =
      _mm512_add_epi32(e.level, mulShift30(_mm512_sub_epi32(e.target, e.level), e.coefficient, e.coefficientOdd));
  const __m512i released =
      _mm512_sub_epi32(_mm512_sub_epi32(e.level, mulShift30(e.level, e.release, e.releaseOdd)), one);
  const __m512i next = _mm512_mask_blend_epi32(isRelease, stepped, released);
  const __m512i distance = _mm512_sub_epi32(next, e.sustain);
  const __mmask16 attackEnds = _mm512_mask_cmpgt_epi32_mask(isAttack, next, _mm512_set1_epi32(kQ30One - 1));
  const __mmask16 decayEnds = _mm512_mask_cmple_epi32_mask(isDecay, distance, snap) &
                              _mm512_cmpge_epi32_mask(distance, _mm512_sub_epi32(_mm512_setzero_si512(), snap));
  const __mmask16 releaseEnds = _mm512_mask_cmpgt_epi32_mask(isRelease, one, next);
  e.level = next;
  return attackEnds | decayEnds | releaseEnds;
}

constexpr LaneGroupRenderer kRenderers[kLaneFilterKinds] = {
    renderLanesAvx512<0, -1, false>,
    renderLanesAvx512<1, kFilterLowPass, false>,  renderLanesAvx512<2, kFilterLowPass, true>,
    renderLanesAvx512<3, kFilterBandPass, false>, renderLanesAvx512<4, kFilterBandPass, true>,
    renderLanesAvx512<5, kFilterHighPass, false>, renderLanesAvx512<6, kFilterHighPass, true>,
    renderLanesAvx512<7, kFilterNotch, false>,    renderLanesAvx512<8, kFilterNotch, true>,
};

}  // namespace

LaneGroupRenderer laneGroupRendererAvx512(int kind) { return kRenderers[kind]; }

namespace {

// The amplitude levels >> 15 of sixteen slots for one frame, in slot order: the even dwords
// of the two envelope registers.
VELKOR_AVX512 __m512i amplitudeRow(const EnvelopeLanes (&e)[2]) {
  const __m512i even = _mm512_set_epi32(30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
  return _mm512_srai_epi32(_mm512_permutex2var_epi32(e[0].level, even, e[1].level), 15);
}

// Rows of sixteen frames' amplitudes (slots across) turned into each slot's sixteen frames:
// unpacking within 128-bit blocks transposes four by four, then moving the blocks between
// registers transposes the blocks.
VELKOR_AVX512 void storeAmplitudeColumns(const int32_t (*rows)[16], int count, std::array<int32_t, kLaneFrames>* amp) {
  __m512i quarter[4][4];  // quarter[q][k], block m: column 4m + k, rows 4q … 4q + 3
  for (int q = 0; q < 4; ++q) {
    __m512i r[4];
    for (int j = 0; j < 4; ++j) r[j] = _mm512_load_si512(rows[4 * q + j]);
    transposeTiles(r, quarter[q]);
  }
  for (int k = 0; k < 4; ++k) {
    const __m512i x0 = _mm512_shuffle_i32x4(quarter[0][k], quarter[1][k], 0x44);  // blocks 0, 1
    const __m512i x1 = _mm512_shuffle_i32x4(quarter[0][k], quarter[1][k], 0xEE);  // blocks 2, 3
    const __m512i x2 = _mm512_shuffle_i32x4(quarter[2][k], quarter[3][k], 0x44);
    const __m512i x3 = _mm512_shuffle_i32x4(quarter[2][k], quarter[3][k], 0xEE);
    const __m512i columns[4] = {_mm512_shuffle_i32x4(x0, x2, 0x88), _mm512_shuffle_i32x4(x0, x2, 0xDD),
                                _mm512_shuffle_i32x4(x1, x3, 0x88), _mm512_shuffle_i32x4(x1, x3, 0xDD)};
    for (int m = 0; m < 4; ++m) {
      if (4 * m + k < count) _mm512_storeu_si512(amp[4 * m + k].data(), columns[m]);
    }
  }
}

}  // namespace

// Two registers of sixteen envelopes each (slot j's amplitude envelope in dword 2j, its filter
// envelope in 2j + 1), stepped side by side so that their recurrences overlap.
__attribute__((target("avx2,avx512f"))) void runEnvelopesAvx512(SampleSlot* const* slots,
                                                                const EnvelopeCoefficients* const* ampC,
                                                                const EnvelopeCoefficients* const* filterC, int count,
                                                                int frames, std::array<int32_t, kLaneFrames>* amp) {
  constexpr int kRegisters = 2;
  constexpr int kDwords = 16 * kRegisters;
  EnvelopeStaging<kDwords> staged;
  staged.load(slots, ampC, filterC, count);
  EnvelopeLanes e[kRegisters];
  for (int r = 0; r < kRegisters; ++r) {
    e[r].level = _mm512_load_si512(staged.level + 16 * r);
    e[r].stage = _mm512_load_si512(staged.stage + 16 * r);
    e[r].sustain = _mm512_load_si512(staged.sustain + 16 * r);
    e[r].release = _mm512_load_si512(staged.release + 16 * r);
    e[r].releaseOdd = _mm512_srli_epi64(e[r].release, 32);
    e[r].attackC = _mm512_load_si512(staged.attack + 16 * r);
    e[r].decayC = _mm512_load_si512(staged.decay + 16 * r);
    selectStage(e[r]);
  }
  const int registers = count > 8 ? 2 : 1;
  // Most ticks end no stage: step them without the stage checks, and step again exactly only
  // when some envelope turned out to end one.
  const EnvelopeLanes start[kRegisters] = {e[0], e[1]};
  __mmask16 isAttack[kRegisters], isDecay[kRegisters], isRelease[kRegisters];
  for (int r = 0; r < kRegisters; ++r) {
    isAttack[r] = _mm512_cmpeq_epi32_mask(e[r].stage, _mm512_set1_epi32(kStageAttack));
    isDecay[r] = _mm512_cmpeq_epi32_mask(e[r].stage, _mm512_set1_epi32(kStageDecay));
    isRelease[r] = _mm512_cmpeq_epi32_mask(e[r].stage, _mm512_set1_epi32(kStageRelease));
  }
  // Each frame's amplitudes as a row of sixteen slots; rows past the tick's end stay zero.
  alignas(64) int32_t rows[kLaneFrames][16];
  for (int n = frames; n < kLaneFrames; ++n) _mm512_store_si512(rows[n], _mm512_setzero_si512());
  __mmask16 ends = 0;
  for (int n = 0; n < frames; ++n) {
    ends |= stepWithinStages(e[0], isAttack[0], isDecay[0], isRelease[0]);
    if (registers == 2) ends |= stepWithinStages(e[1], isAttack[1], isDecay[1], isRelease[1]);
    _mm512_store_si512(rows[n], amplitudeRow(e));
  }
  if (ends != 0) {
    e[0] = start[0];
    e[1] = start[1];
    for (int n = 0; n < frames; ++n) {
      stepEnvelopes(e[0]);
      if (registers == 2) stepEnvelopes(e[1]);
      _mm512_store_si512(rows[n], amplitudeRow(e));
    }
  }
  for (int r = 0; r < registers; ++r) {
    _mm512_store_si512(staged.level + 16 * r, e[r].level);
    _mm512_store_si512(staged.stage + 16 * r, e[r].stage);
  }
  staged.store(slots, count, frames, nullptr);
  storeAmplitudeColumns(rows, count, amp);
}

}  // namespace velkor

#else

namespace velkor {

// Not an x86-64 target: the AVX-512 path is never selected; the AVX2 renderers stand in.
LaneGroupRenderer laneGroupRendererAvx512(int kind) { return laneGroupRendererAvx2(kind); }

void runEnvelopesAvx512(SampleSlot* const* slots, const EnvelopeCoefficients* const* ampC,
                        const EnvelopeCoefficients* const* filterC, int count, int frames,
                        std::array<int32_t, kLaneFrames>* amp) {
  runEnvelopes(slots, ampC, filterC, count, frames, amp);
}

}  // namespace velkor

#endif
