// The half-band decimator that makes the ROM's half- and quarter-rate bank copies: 31 taps,
// a Blackman-windowed sinc at a quarter of the input rate, in Q16.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "dsp/fixed_point.h"
#include "rom/sound_rom.h"
#include "rom/decimate_by_two.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velkor {
namespace {

constexpr int kHalfTaps = 15;  // taps n = −15…15

std::array<int32_t, 31> computeTaps() {
  // h(n) = w(n)·s(n), s(0) = 1/2, s(n) = sin(πn/2)/(πn), w = Blackman over n = −15…15;
  // each tap is h(n)/Σh in Q16, nearest with halves away from zero.
  const double pi = std::numbers::pi;
  std::array<double, 31> h{};
  double sum = 0.0;
  for (int n = -kHalfTaps; n <= kHalfTaps; ++n) {
    const double s = n == 0 ? 0.5 : std::sin(pi * n / 2.0) / (pi * n);
    const double w = 0.42 + 0.5 * std::cos(pi * n / kHalfTaps) + 0.08 * std::cos(2.0 * pi * n / kHalfTaps);
    h[n + kHalfTaps] = w * s;
    sum += w * s;
  }
  std::array<int32_t, 31> taps{};
  for (int i = 0; i < 31; ++i) taps[i] = roundHalfAway(h[i] / sum * 65536.0);
  return taps;
}

int16_t limit16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767)); }

// Output m with every input index checked (the first and last few outputs).
int16_t edgeOutput(std::span<const int16_t> x, const std::array<int32_t, 31>& taps, size_t m) {
  int64_t acc = 0;
  const int64_t centre = static_cast<int64_t>(2 * m);
  for (int n = -kHalfTaps; n <= kHalfTaps; ++n) {
    const int64_t i = centre + n;
    if (i >= 0 && i < static_cast<int64_t>(x.size())) acc += int64_t{x[static_cast<size_t>(i)]} * taps[n + kHalfTaps];
  }
  return limit16(acc >> 16);
}

// Interior outputs first…last (every tap inside the input). The even taps other than the centre
// are zero, so the sum pairs the odd taps: S = Σ t(j)·(x[c−j] + x[c+j]) over odd j, which stays
// within 32 bits (|S| ≤ 65536 · Σ|odd taps| = 65536 · 30834 < 2^31). The centre tap 32768 is
// even, so (S + 32768·x[c]) >> 16 = ((S >> 1) + 16384·x[c]) >> 15, also within 32 bits.
void interiorPortable(const int16_t* x, int16_t* y, size_t first, size_t last, const std::array<int32_t, 31>& taps) {
  const int32_t t1 = taps[16], t3 = taps[18], t5 = taps[20], t7 = taps[22], t9 = taps[24], t11 = taps[26],
                t13 = taps[28];
  const int32_t centreHalf = taps[15] >> 1;
  for (size_t m = first; m <= last; ++m) {
    const int16_t* c = x + 2 * m;
    const int32_t s = t1 * (c[-1] + c[1]) + t3 * (c[-3] + c[3]) + t5 * (c[-5] + c[5]) + t7 * (c[-7] + c[7]) +
                      t9 * (c[-9] + c[9]) + t11 * (c[-11] + c[11]) + t13 * (c[-13] + c[13]);
    y[m] = limit16(((s >> 1) + centreHalf * c[0]) >> 15);
  }
}

#if defined(__SSE2__)
// The same sums eight outputs at a time. The input is split per chunk into its odd samples
// o[i] = x[2i + 1] and even samples; output m then needs t(2r+1)·(o[m−r−1] + o[m+r]) for
// r = 0…6, and pmaddwd on the interleaved pair (o[m−r−1], o[m+r]) with the tap twice gives
// exactly that sum in 32 bits. The saturating pack does the final limiting.
void interiorSse2(const int16_t* x, int16_t* y, size_t first, size_t last, const std::array<int32_t, 31>& taps) {
  constexpr size_t kChunk = 2048;
  alignas(16) int16_t odd[kChunk + 32];
  alignas(16) int16_t even[kChunk + 8];
  __m128i pairTaps[7];
  for (int r = 0; r < 7; ++r) pairTaps[r] = _mm_set1_epi16(static_cast<int16_t>(taps[16 + 2 * r]));
  const int centreHalfShift = 14;  // 16384 = taps[15] / 2
  for (size_t m0 = first; m0 <= last; m0 += kChunk) {
    const size_t n = std::min(kChunk, last + 1 - m0);
    // odd[i] = x[2(m0 − 7 + i) + 1] for i = 0 … n + 13, zeros after (lanes that are discarded).
    const int16_t* oddBase = x + 2 * (m0 - 7) + 1;
    for (size_t i = 0; i < n + 14; ++i) odd[i] = oddBase[2 * i];
    std::fill(odd + n + 14, odd + n + 32, int16_t{0});
    for (size_t i = 0; i < n; ++i) even[i] = x[2 * (m0 + i)];
    std::fill(even + n, even + n + 8, int16_t{0});
    const int16_t* o = odd + 7;  // o[j] = x[2(m0 + j) + 1]
    for (size_t j = 0; j < n; j += 8) {
      __m128i lo = _mm_setzero_si128(), hi = _mm_setzero_si128();
      for (int r = 0; r < 7; ++r) {
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(o + j - r - 1));
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(o + j + r));
        lo = _mm_add_epi32(lo, _mm_madd_epi16(_mm_unpacklo_epi16(before, after), pairTaps[r]));
        hi = _mm_add_epi32(hi, _mm_madd_epi16(_mm_unpackhi_epi16(before, after), pairTaps[r]));
      }
      const __m128i e = _mm_load_si128(reinterpret_cast<const __m128i*>(even + j));
      const __m128i eLo = _mm_slli_epi32(_mm_srai_epi32(_mm_unpacklo_epi16(e, e), 16), centreHalfShift);
      const __m128i eHi = _mm_slli_epi32(_mm_srai_epi32(_mm_unpackhi_epi16(e, e), 16), centreHalfShift);
      lo = _mm_srai_epi32(_mm_add_epi32(_mm_srai_epi32(lo, 1), eLo), 15);
      hi = _mm_srai_epi32(_mm_add_epi32(_mm_srai_epi32(hi, 1), eHi), 15);
      const __m128i packed = _mm_packs_epi32(lo, hi);
      if (j + 8 <= n) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(y + m0 + j), packed);
      } else {
        alignas(16) int16_t tail[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(tail), packed);
        std::copy(tail, tail + (n - j), y + m0 + j);
      }
    }
  }
}
#endif

void decimate(std::span<const int16_t> input, std::span<int16_t> output, bool simd) {
  const auto& taps = halfbandTapsQ16();
  const size_t length = input.size();
  const size_t outCount = std::min(output.size(), length / 2);
  const size_t first = (kHalfTaps + 1) / 2;  // first m with 2m − 15 ≥ 0
  const bool hasInterior = length >= 2 * first + kHalfTaps + 1;  // then first ≤ last
  if (!hasInterior) {
    for (size_t m = 0; m < outCount; ++m) output[m] = edgeOutput(input, taps, m);
    return;
  }
  const size_t last = (length - 1 - kHalfTaps) / 2;  // last m with 2m + 15 ≤ L − 1
  for (size_t m = 0; m < first; ++m) output[m] = edgeOutput(input, taps, m);
#if defined(__SSE2__)
  if (simd)
    interiorSse2(input.data(), output.data(), first, last, taps);
  else
#endif
    interiorPortable(input.data(), output.data(), first, last, taps);
  (void)simd;
  for (size_t m = last + 1; m < outCount; ++m) output[m] = edgeOutput(input, taps, m);
}

}  // namespace

const std::array<int32_t, 31>& halfbandTapsQ16() {
  static const std::array<int32_t, 31> taps = computeTaps();
  return taps;
}

void decimateByTwo(std::span<const int16_t> input, std::span<int16_t> output) { decimate(input, output, true); }

std::vector<int16_t> decimateByTwo(std::span<const int16_t> input) {
  std::vector<int16_t> output(input.size() / 2);
  decimate(input, output, true);
  return output;
}

std::vector<int16_t> decimateByTwoPortable(std::span<const int16_t> input) {
  std::vector<int16_t> output(input.size() / 2);
  decimate(input, output, false);
  return output;
}

}  // namespace velkor
