// The grouped lane renderer with AVX-512: the kernel as in the AVX2 form (one 16-lane
// multiply-add per lane), then eight lanes' filters, amplitude and gains in the eight 64-bit
// lanes of one register, where the 64-bit arithmetic shift and the 64-bit minimum and maximum
// are single instructions. It renders two groups of four at a time; an odd group left over goes
// to the AVX2 renderer. The buses receive wrapping 32-bit sums, so the order in which lanes add
// up changes nothing. Only these functions carry the AVX-512 target; the caller checks the
// processor first.
#include "engine/sample_lanes.h"

#if defined(__x86_64__)

// GCC 12's AVX-512 headers start some intrinsics from a deliberately undefined register, which
// its uninitialised-use check reports once the intrinsics are inlined here.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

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

// Eight lanes; adds their left and right outputs to acc as dwords l0 r0 l1 r1 … l7 r7.
template <int Mode, bool TwoStage>
VELKOR_AVX512 void renderEightAvx512(const SampleLane* const* lanes, int frames, __m512i* acc) {
  const int16_t* data[kLanes];
  uint64_t position[kLanes];
  uint64_t step[kLanes];
  alignas(64) int64_t a1[kLanes], a2[kLanes], a3[kLanes], k[kLanes];
  alignas(64) int64_t ic[4][kLanes];  // stage 1 ic1, ic2, stage 2 ic1, ic2
  alignas(64) int64_t gainL[kLanes], gainR[kLanes];
  alignas(32) int32_t amp[kLaneFrames][kLanes];
  for (int j = 0; j < kLanes; ++j) {
    const SampleLane& lane = *lanes[j];
    data[j] = lane.tap->data;
    position[j] = lane.tap->position;
    step[j] = lane.tap->step;
    a1[j] = lane.filter->a1;
    a2[j] = lane.filter->a2;
    a3[j] = lane.filter->a3;
    k[j] = lane.filter->k;
    ic[0][j] = lane.state[0].ic1;
    ic[1][j] = lane.state[0].ic2;
    ic[2][j] = lane.state[1].ic1;
    ic[3][j] = lane.state[1].ic2;
    gainL[j] = lane.gainL;
    gainR[j] = lane.gainR;
    for (int n = 0; n < frames; ++n) amp[n][j] = lane.amp[n];
  }
  const Coefficients c{_mm512_load_si512(a1), _mm512_load_si512(a2), _mm512_load_si512(a3), _mm512_load_si512(k)};
  const Limits limits{_mm512_set1_epi64(-kSvfStateLimit), _mm512_set1_epi64(kSvfStateLimit),
                      _mm512_set1_epi64(INT32_MIN), _mm512_set1_epi64(INT32_MAX)};
  __m512i s1ic1 = _mm512_load_si512(ic[0]), s1ic2 = _mm512_load_si512(ic[1]);
  __m512i s2ic1 = _mm512_load_si512(ic[2]), s2ic2 = _mm512_load_si512(ic[3]);
  const __m512i gL = _mm512_load_si512(gainL), gR = _mm512_load_si512(gainR);

  for (int n = 0; n < frames; ++n) {
    __m256i products[kLanes];
    for (int j = 0; j < kLanes; ++j) {
      const __m256i samples =
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data[j] + ((position[j] >> 32) - 7)));
      const __m256i taps = _mm256_loadu_si256(
          reinterpret_cast<const __m256i*>(interpTaps[(position[j] >> 23) & (kInterpPhases - 1)]));
      products[j] = _mm256_madd_epi16(samples, taps);
      position[j] += step[j];
    }
    const __m256i sums = _mm256_inserti128_si256(_mm256_castsi128_si256(kernelSums(products)),
                                                 kernelSums(products + 4), 1);
    __m512i x = _mm512_cvtepi32_epi64(_mm256_srai_epi32(sums, kKernelShift));
    if constexpr (Mode >= 0) {
      x = svfStage<Mode>(x, s1ic1, s1ic2, c, limits);
      if constexpr (TwoStage) x = svfStage<Mode>(x, s2ic1, s2ic2, c, limits);
    }
    // Only the low 32 bits of each product's shifted value are kept, as the 32-bit casts do.
    const __m512i level = _mm512_cvtepi32_epi64(_mm256_load_si256(reinterpret_cast<const __m256i*>(amp[n])));
    x = _mm512_srli_epi64(_mm512_mul_epi32(x, level), 15);
    const __m512i left = _mm512_srli_epi64(_mm512_mul_epi32(gL, x), 15);
    const __m512i right = _mm512_slli_epi64(_mm512_mul_epi32(gR, x), 32 - 15);
    acc[n] = _mm512_add_epi32(acc[n], _mm512_mask_blend_epi32(0xAAAA, left, right));
  }

  _mm512_store_si512(ic[0], s1ic1);
  _mm512_store_si512(ic[1], s1ic2);
  _mm512_store_si512(ic[2], s2ic1);
  _mm512_store_si512(ic[3], s2ic2);
  for (int j = 0; j < kLanes; ++j) {
    lanes[j]->tap->position = position[j];
    lanes[j]->state[0] = {static_cast<int32_t>(ic[0][j]), static_cast<int32_t>(ic[1][j])};
    lanes[j]->state[1] = {static_cast<int32_t>(ic[2][j]), static_cast<int32_t>(ic[3][j])};
  }
}

template <int Kind, int Mode, bool TwoStage>
__attribute__((target("avx2,avx512f"))) void renderLanesAvx512(const SampleLane* const* lanes, int groups,
                                                               int frames, int32_t* busL, int32_t* busR) {
  const int pairs = groups / 2;
  if (pairs > 0) {
    __m512i acc[kLaneFrames];
    for (int n = 0; n < frames; ++n) acc[n] = _mm512_setzero_si512();
    for (int p = 0; p < pairs; ++p) renderEightAvx512<Mode, TwoStage>(lanes + p * kLanes, frames, acc);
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

constexpr LaneGroupRenderer kRenderers[kLaneFilterKinds] = {
    renderLanesAvx512<0, -1, false>,
    renderLanesAvx512<1, kFilterLowPass, false>,  renderLanesAvx512<2, kFilterLowPass, true>,
    renderLanesAvx512<3, kFilterBandPass, false>, renderLanesAvx512<4, kFilterBandPass, true>,
    renderLanesAvx512<5, kFilterHighPass, false>, renderLanesAvx512<6, kFilterHighPass, true>,
    renderLanesAvx512<7, kFilterNotch, false>,    renderLanesAvx512<8, kFilterNotch, true>,
};

}  // namespace

LaneGroupRenderer laneGroupRendererAvx512(int kind) { return kRenderers[kind]; }

}  // namespace velkor

#else

namespace velkor {

// Not an x86-64 target: the AVX-512 path is never selected; the AVX2 renderers stand in.
LaneGroupRenderer laneGroupRendererAvx512(int kind) { return laneGroupRendererAvx2(kind); }

}  // namespace velkor

#endif
