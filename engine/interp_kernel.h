// The sample voice's 16-tap interpolation kernel: a dot product of 16 samples with one row of
// the polyphase filter, summed in 32 bits. The SSE2 path (two pmaddwd) and the portable path
// give identical results: both wrap modulo 2^32, and integer addition does not depend on order.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#define VELKOR_INTERP_SSE2 1
#else
#define VELKOR_INTERP_SSE2 0
#endif

namespace velkor {

constexpr int kInterpKernelTaps = 16;

// Σ data[k] · taps[k] for k = 0…15, each product 32-bit, the sum wrapping modulo 2^32.
inline int32_t interpolatePortable(const int16_t* data, const int16_t* taps) {
  uint32_t acc = 0;
  for (int k = 0; k < kInterpKernelTaps; ++k) {
    acc += static_cast<uint32_t>(static_cast<int32_t>(data[k]) * taps[k]);
  }
  return static_cast<int32_t>(acc);
}

#if VELKOR_INTERP_SSE2
inline int32_t interpolateSse2(const int16_t* data, const int16_t* taps) {
  const __m128i d0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
  const __m128i d1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 8));
  const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps));
  const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(taps + 8));
  __m128i s = _mm_add_epi32(_mm_madd_epi16(d0, t0), _mm_madd_epi16(d1, t1));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(1, 0, 3, 2)));
  s = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(s);
}
#endif

// The switch: the SIMD path where the target has it, else the portable one.
inline int32_t interpolate16(const int16_t* data, const int16_t* taps) {
#if VELKOR_INTERP_SSE2
  return interpolateSse2(data, taps);
#else
  return interpolatePortable(data, taps);
#endif
}

}  // namespace velkor
