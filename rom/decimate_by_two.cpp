// The half-band decimator that makes the ROM's half- and quarter-rate bank copies: 31 taps,
// a Blackman-windowed sinc at a quarter of the input rate, in Q16.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "fx/fixed_point.h"
#include "rom/sound_rom.h"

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

}  // namespace

const std::array<int32_t, 31>& halfbandTapsQ16() {
  static const std::array<int32_t, 31> taps = computeTaps();
  return taps;
}

std::vector<int16_t> decimateByTwo(std::span<const int16_t> input) {
  const auto& taps = halfbandTapsQ16();
  const size_t length = input.size();
  std::vector<int16_t> output(length / 2);
  const size_t outCount = output.size();
  if (outCount == 0) return output;

  // Interior outputs: every tap inside the input. The even taps other than the centre are
  // zero, so the sum pairs the odd taps: S = Σ t(j)·(x[c−j] + x[c+j]) over odd j, which
  // stays within 32 bits (|S| ≤ 65536 · Σ|odd taps| = 65536 · 30834 < 2^31). The centre tap
  // 32768 is even, so (S + 32768·x[c]) >> 16 = ((S >> 1) + 16384·x[c]) >> 15, also 32-bit.
  const size_t first = (kHalfTaps + 1) / 2;  // first m with 2m − 15 ≥ 0
  const size_t last = length >= 2 * kHalfTaps + 1 ? (length - 1 - kHalfTaps) / 2 : 0;
  const bool hasInterior = length >= 2 * kHalfTaps + 1 && first <= last;
  const int32_t t1 = taps[16], t3 = taps[18], t5 = taps[20], t7 = taps[22], t9 = taps[24],
                t11 = taps[26], t13 = taps[28];
  const int32_t centreHalf = taps[15] >> 1;

  const size_t edgeEnd = hasInterior ? first : outCount;
  for (size_t m = 0; m < edgeEnd; ++m) output[m] = edgeOutput(input, taps, m);
  if (!hasInterior) return output;

  const int16_t* x = input.data();
  int16_t* y = output.data();
  for (size_t m = first; m <= last; ++m) {
    const int16_t* c = x + 2 * m;
    const int32_t s = t1 * (c[-1] + c[1]) + t3 * (c[-3] + c[3]) + t5 * (c[-5] + c[5]) +
                      t7 * (c[-7] + c[7]) + t9 * (c[-9] + c[9]) + t11 * (c[-11] + c[11]) +
                      t13 * (c[-13] + c[13]);
    const int32_t acc = ((s >> 1) + centreHalf * c[0]) >> 15;
    y[m] = static_cast<int16_t>(std::clamp(acc, -32768, 32767));
  }
  for (size_t m = last + 1; m < outCount; ++m) output[m] = edgeOutput(input, taps, m);
  return output;
}

}  // namespace velkor
