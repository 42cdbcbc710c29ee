// Builds the wavetables: each level is the inverse DFT of the wave's band-limited spectrum,
// computed with an in-place radix-2 transform and scaled by the full-band level's peak.
#include "synthdata/wave_table_set.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>

#include "synthdata/lookup_tables.h"

namespace velkor {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kN = kWaveTableSize;
constexpr int kLog2N = 11;

double gaussian(double x) { return std::exp(-x * x / 2.0); }

// A spectrum with harmonics 1…n, amplitude amp(h) and phase 0 (or phase(h)).
template <typename Amp>
WaveSpectrum makeSpectrum(const char* name, int n, Amp amp) {
  WaveSpectrum s{name, std::vector<double>(static_cast<size_t>(n) + 1, 0.0),
                 std::vector<double>(static_cast<size_t>(n) + 1, 0.0)};
  for (int h = 1; h <= n; ++h) s.amplitudes[static_cast<size_t>(h)] = amp(h);
  return s;
}

WaveSpectrum listed(const char* name, int n, std::initializer_list<std::pair<int, double>> partials) {
  WaveSpectrum s = makeSpectrum(name, n, [](int) { return 0.0; });
  for (auto [h, a] : partials) s.amplitudes[static_cast<size_t>(h)] = a;
  return s;
}

// e^(+2πi·m/N) for m = 0…N/2−1; stage P uses every (N/P)-th entry.
struct Twiddles {
  double re[kN / 2];
  double im[kN / 2];
  Twiddles() {
    for (int m = 0; m < kN / 2; ++m) {
      re[m] = std::cos(2.0 * kPi * m / kN);
      im[m] = std::sin(2.0 * kPi * m / kN);
    }
  }
};

const Twiddles& twiddles() {
  static const Twiddles t;
  return t;
}

int bitReverse(int v) {
  int r = 0;
  for (int b = 0; b < kLog2N; ++b) r |= ((v >> b) & 1) << (kLog2N - 1 - b);
  return r;
}

// In-place inverse DFT without 1/N scaling: bit-reversal permutation, then butterflies with
// twiddles e^(+2πi/P) for P = 2, 4, …, N.
void inverseTransform(double* re, double* im) {
  for (int i = 0; i < kN; ++i) {
    const int j = bitReverse(i);
    if (j > i) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
  }
  const Twiddles& t = twiddles();
  for (int half = 1, stride = kN / 2; half < kN; half <<= 1, stride >>= 1) {
    for (int base = 0; base < kN; base += 2 * half) {
      for (int k = 0; k < half; ++k) {
        const double wr = t.re[k * stride], wi = t.im[k * stride];
        const int a = base + k, b = a + half;
        const double br = re[b] * wr - im[b] * wi;
        const double bi = re[b] * wi + im[b] * wr;
        re[b] = re[a] - br;
        im[b] = im[a] - bi;
        re[a] += br;
        im[a] += bi;
      }
    }
  }
}

// The highest harmonic ≤ limit with a non-zero amplitude (0 when there is none): two levels
// with the same value hold the same samples.
int highestSounding(const WaveSpectrum& s, int limit) {
  const int n = static_cast<int>(s.amplitudes.size()) - 1;
  for (int h = std::min(n, limit); h >= 1; --h)
    if (s.amplitudes[static_cast<size_t>(h)] != 0.0) return h;
  return 0;
}

}  // namespace

std::vector<WaveSpectrum> classicSpectra() {
  std::vector<WaveSpectrum> list;
  list.reserve(kClassicWaveCount);
  auto odd = [](int h) { return (h & 1) != 0; };
  list.push_back(makeSpectrum("Saw", 1023, [](int h) { return 1.0 / h; }));
  list.push_back(makeSpectrum("Square", 1023, [&](int h) { return odd(h) ? 1.0 / h : 0.0; }));
  WaveSpectrum triangle = makeSpectrum("Triangle", 1023, [&](int h) { return odd(h) ? 1.0 / (double(h) * h) : 0.0; });
  for (int h = 1; h <= 1023; ++h)
    if (h & 2) triangle.phases[static_cast<size_t>(h)] = kPi;  // alternating signs of the odd harmonics
  list.push_back(std::move(triangle));
  list.push_back(makeSpectrum("Sine", 1, [](int) { return 1.0; }));
  list.push_back(makeSpectrum("Soft Saw", 1023, [](int h) { return std::pow(h, -1.6); }));
  list.push_back(makeSpectrum("Pulse 25", 1023, [](int h) { return std::fabs(std::sin(kPi * h / 4.0)) / h; }));
  list.push_back(makeSpectrum("Pulse 12", 1023, [](int h) { return std::fabs(std::sin(kPi * h / 8.0)) / h; }));
  list.push_back(makeSpectrum("Hollow", 1023, [&](int h) { return odd(h) ? 1.0 / std::pow(h, 0.8) : 0.15 / h; }));
  list.push_back(listed("Organ 1", 8, {{1, 1.0}, {2, 1.0}, {3, 0.5}, {4, 1.0}, {8, 0.4}}));
  list.push_back(listed("Organ 2", 16, {{1, 1.0}, {2, 0.8}, {3, 0.7}, {4, 0.6}, {6, 0.4}, {8, 0.5}, {16, 0.3}}));
  list.push_back(makeSpectrum("Vox Ah", 1023, [](int h) {
    const double f = 110.0 * h;
    return (gaussian((f - 700) / 110) + 0.5 * gaussian((f - 1220) / 120) + 0.25 * gaussian((f - 2600) / 160) + 0.02) /
           std::sqrt(h);
  }));
  list.push_back(makeSpectrum("Vox Oh", 1023, [](int h) {
    const double f = 110.0 * h;
    return (gaussian((f - 450) / 90) + 0.45 * gaussian((f - 800) / 100) + 0.12 * gaussian((f - 2830) / 150) + 0.02) /
           std::sqrt(h);
  }));
  list.push_back(listed("Glass", 64, {{1, 1.0}, {3, 0.6}, {7, 0.45}, {12, 0.35}, {19, 0.25}, {31, 0.15}}));
  list.push_back(makeSpectrum("Digital 1", 128, [](int h) { return h == 1 ? 1.0 : (h % 5 == 0 ? 0.6 / std::sqrt(h) : 0.0); }));
  list.push_back(makeSpectrum("Digital 2", 1023, [](int h) { return (0.5 * std::cos(0.9 * h) + 0.5) / h; }));
  list.push_back(makeSpectrum("Reso Sweep", 1023, [](int h) { return 0.8 * gaussian((h - 9) / 1.5) + 1.0 / h; }));
  return list;
}

void renderWaveLevels(const WaveSpectrum& spectrum, int16_t* out, double* scratch) {
  double* re = scratch;
  double* im = scratch + kN;
  double peak = 1.0;
  int previousTop = -1;
  for (int j = 0; j < kWaveMipLevels; ++j) {
    int16_t* dst = out + static_cast<size_t>(j) * kWaveTableStride;
    const int top = highestSounding(spectrum, maxHarmonicOfLevel(j));
    if (top == previousTop) {
      std::memcpy(dst, dst - kWaveTableStride, sizeof(int16_t) * kWaveTableStride);
      continue;
    }
    previousTop = top;
    std::fill(re, re + kN, 0.0);
    std::fill(im, im + kN, 0.0);
    for (int h = 1; h <= top; ++h) {
      const double a = spectrum.amplitudes[static_cast<size_t>(h)] / 2.0;
      const double phi = spectrum.phases[static_cast<size_t>(h)] - kPi / 2.0;
      const double c = a * std::cos(phi), s = a * std::sin(phi);
      re[h] = c;
      im[h] = s;
      re[kN - h] = c;
      im[kN - h] = -s;
    }
    inverseTransform(re, im);
    if (j == 0) {
      peak = 0.0;
      for (int n = 0; n < kN; ++n) peak = std::max(peak, std::fabs(re[n]));
      if (peak < 1e-9) peak = 1.0;
    }
    const double scale = kWavePeak / peak;
    for (int n = 0; n < kN; ++n) {
      const double v = std::clamp(re[n] * scale, -32767.0, 32767.0);
      dst[n] = static_cast<int16_t>(std::lround(v));
    }
    dst[kN] = dst[0];
  }
}

WaveTableSet& WaveTableSet::instance() {
  static WaveTableSet set;
  return set;
}

void WaveTableSet::build(const std::vector<WaveSpectrum>& spectra) {
  const size_t count = std::min(spectra.size(), static_cast<size_t>(kMaxWaves));
  names_.clear();
  samples_.assign(count * kWaveMipLevels * kWaveTableStride, 0);
  std::vector<double> scratch(2 * kN);
  for (size_t w = 0; w < count; ++w) {
    names_.push_back(spectra[w].name);
    renderWaveLevels(spectra[w], samples_.data() + w * kWaveMipLevels * kWaveTableStride, scratch.data());
  }
  classicCount_ = static_cast<int>(std::min<size_t>(count, kClassicWaveCount));
  state_.store(kBuilt, std::memory_order_release);
}

void WaveTableSet::buildIfNeeded() {
  if (state_.load(std::memory_order_acquire) == kBuilt) return;
  int expected = kEmpty;
  if (state_.compare_exchange_strong(expected, kBuilding, std::memory_order_acq_rel)) {
    buildLookupTables();
    build(classicSpectra());
    return;
  }
  // Another thread is building: the tables must be complete before anyone reads them.
  while (state_.load(std::memory_order_acquire) != kBuilt) std::this_thread::yield();
}

}  // namespace velkor
