// Builds the wavetables: each level is the inverse DFT of the wave's band-limited spectrum,
// computed with an in-place radix-2 transform and scaled by the full-band level's peak.
#include "synthdata/wave_table_set.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <thread>

#include "dsp/math_constants.h"
#include "dsp/parallel_tasks.h"
#include "rom/sound_rom.h"
#include "synthdata/lookup_tables.h"

namespace velkor {

namespace {

// std::lround of a value within ±32767, without the library call: truncate, then step away
// from zero when the dropped fraction is at least one half (x − t is exact at these sizes).
// NaN gives 0, as lround's out-of-range result does once cast to 16 bits.
int32_t roundedSample(double x) {
  if (!(x == x)) return 0;
  const auto t = static_cast<int32_t>(x);
  const double f = x - t;
  return t + (f >= 0.5 ? 1 : 0) - (f <= -0.5 ? 1 : 0);
}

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

// Precomputed permutation and twiddles: stage P (half = P/2) reads its twiddles
// e^(+2πi·k/P), k = 0…half−1, contiguously from offset half − 1.
struct TransformTables {
  uint16_t reversed[kN];
  double re[kN];
  double im[kN];
  TransformTables() {
    for (int i = 0; i < kN; ++i) {
      int r = 0;
      for (int b = 0; b < kLog2N; ++b) r |= ((i >> b) & 1) << (kLog2N - 1 - b);
      reversed[i] = static_cast<uint16_t>(r);
    }
    for (int half = 1; half < kN; half <<= 1)
      for (int k = 0; k < half; ++k) {
        re[half - 1 + k] = std::cos(kPi * k / half);
        im[half - 1 + k] = std::sin(kPi * k / half);
      }
  }
};

const TransformTables& transformTables() {
  static const TransformTables t;
  return t;
}

// In-place inverse DFT without 1/N scaling: bit-reversal permutation, then butterflies with
// twiddles e^(+2πi/P) for P = 2, 4, …, N.
void inverseTransform(double* re, double* im) {
  const TransformTables& t = transformTables();
  for (int i = 0; i < kN; ++i) {
    const int j = t.reversed[i];
    if (j > i) {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
  }
  for (int half = 1; half < kN; half <<= 1) {
    const double* wre = t.re + half - 1;
    const double* wim = t.im + half - 1;
    for (int base = 0; base < kN; base += 2 * half) {
      double* ar = re + base;
      double* ai = im + base;
      double* br = ar + half;
      double* bi = ai + half;
      for (int k = 0; k < half; ++k) {
        const double xr = br[k] * wre[k] - bi[k] * wim[k];
        const double xi = br[k] * wim[k] + bi[k] * wre[k];
        br[k] = ar[k] - xr;
        bi[k] = ai[k] - xi;
        ar[k] += xr;
        ai[k] += xi;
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

std::vector<WaveSpectrum> romSpectra(std::span<const SingleCycleWave> waves) {
  std::vector<WaveSpectrum> list;
  list.reserve(waves.size());
  for (const SingleCycleWave& wave : waves) {
    const size_t n = wave.amplitudes.size();
    WaveSpectrum s{wave.name, std::vector<double>(n + 1, 0.0), std::vector<double>(n + 1, 0.0)};
    for (size_t h = 1; h <= n; ++h) {
      // A damaged container can carry NaN or infinity: such a harmonic is left silent (or at
      // phase 0) instead of poisoning the whole transform.
      const double amplitude = wave.amplitudes[h - 1];
      const double phase = h - 1 < wave.phases.size() ? wave.phases[h - 1] : 0.0;
      s.amplitudes[h] = std::isfinite(amplitude) ? amplitude : 0.0;
      s.phases[h] = (std::isfinite(phase) ? phase : 0.0) + kPi / 2.0;
    }
    list.push_back(std::move(s));
  }
  return list;
}

void renderWaveLevels(const WaveSpectrum& spectrum, int16_t* out, double* scratch) {
  double* re = scratch;
  double* im = scratch + kN;
  // X[h] = a·e^(iφ) with a = amplitude/2 and φ = phase − π/2, the same at every level.
  int tops[kWaveMipLevels];
  for (int j = 0; j < kWaveMipLevels; ++j) tops[j] = highestSounding(spectrum, maxHarmonicOfLevel(j));
  double coefRe[kN / 2], coefIm[kN / 2];
  for (int h = 1; h <= tops[0]; ++h) {
    const double a = spectrum.amplitudes[static_cast<size_t>(h)] / 2.0;
    const double phi = spectrum.phases[static_cast<size_t>(h)] - kPi / 2.0;
    coefRe[h] = a * std::cos(phi);
    coefIm[h] = a * std::sin(phi);
  }
  // Levels with the same highest sounding harmonic are the same samples: transform only the
  // distinct ones.
  int distinct[kWaveMipLevels];
  int distinctCount = 0;
  for (int j = 0; j < kWaveMipLevels; ++j)
    if (j == 0 || tops[j] != tops[j - 1]) distinct[distinctCount++] = j;

  auto store = [&](const double* x, int j, double scale) {
    int16_t* dst = out + static_cast<size_t>(j) * kWaveTableStride;
    for (int n = 0; n < kN; ++n) dst[n] = static_cast<int16_t>(roundedSample(std::clamp(x[n] * scale, -32767.0, 32767.0)));
    dst[kN] = dst[0];
  };

  // Each level's samples are real, so two levels share one transform: the spectrum
  // X_a + i·X_b comes back as x_a in the real part and x_b in the imaginary part.
  double scale = kWavePeak;
  for (int d = 0; d < distinctCount; d += 2) {
    const int ta = tops[distinct[d]];
    const int tb = d + 1 < distinctCount ? tops[distinct[d + 1]] : 0;
    std::fill(re, re + kN, 0.0);
    std::fill(im, im + kN, 0.0);
    for (int h = 1; h <= ta; ++h) {
      const double ar = coefRe[h], ai = coefIm[h];
      const double br = h <= tb ? coefRe[h] : 0.0, bi = h <= tb ? coefIm[h] : 0.0;
      re[h] = ar - bi;
      im[h] = ai + br;
      re[kN - h] = ar + bi;
      im[kN - h] = br - ai;
    }
    inverseTransform(re, im);
    if (d == 0) {
      double peak = 0.0;
      for (int n = 0; n < kN; ++n) peak = std::max(peak, std::fabs(re[n]));
      if (peak < 1e-9) peak = 1.0;
      scale = kWavePeak / peak;
    }
    store(re, distinct[d], scale);
    if (d + 1 < distinctCount) store(im, distinct[d + 1], scale);
  }
  for (int j = 1; j < kWaveMipLevels; ++j)
    if (tops[j] == tops[j - 1])
      std::memcpy(out + static_cast<size_t>(j) * kWaveTableStride, out + static_cast<size_t>(j - 1) * kWaveTableStride,
                  sizeof(int16_t) * kWaveTableStride);
}

WaveTableSet& WaveTableSet::instance() {
  static WaveTableSet set;
  return set;
}

void WaveTableSet::build(const std::vector<WaveSpectrum>& spectra) {
  const size_t count = std::min(spectra.size(), static_cast<size_t>(kMaxWaves));
  names_.clear();
  // renderWaveLevels writes every sample of every level, guards included.
  samples_ = SampleBlock(count * kWaveMipLevels * kWaveTableStride);
  for (size_t w = 0; w < count; ++w) names_.push_back(spectra[w].name);
  // The waves are independent: rendered in turns by as many threads as there are cores.
  constexpr int kWavesPerTask = 8;
  const int tasks = static_cast<int>((count + kWavesPerTask - 1) / kWavesPerTask);
  runInParallel(tasks, [&](int task) {
    std::vector<double> scratch(2 * kN);
    const size_t last = std::min(count, static_cast<size_t>(task + 1) * kWavesPerTask);
    for (size_t w = static_cast<size_t>(task) * kWavesPerTask; w < last; ++w)
      renderWaveLevels(spectra[w], samples_.data() + w * kWaveMipLevels * kWaveTableStride, scratch.data());
  });
  classicCount_ = static_cast<int>(std::min<size_t>(count, kClassicWaveCount));
  state_.store(kBuilt, std::memory_order_release);
}

void WaveTableSet::buildIfNeeded() {
  if (state_.load(std::memory_order_acquire) == kBuilt) return;
  int expected = kEmpty;
  if (state_.compare_exchange_strong(expected, kBuilding, std::memory_order_acq_rel)) {
    buildLookupTables();
    std::vector<WaveSpectrum> spectra = classicSpectra();
    const SoundRom& rom = SoundRom::instance();
    if (rom.isLoaded()) {
      // Only as many ROM waves as fit under the cap are converted.
      std::span<const SingleCycleWave> waves = rom.waves();
      waves = waves.first(std::min(waves.size(), kMaxWaves - spectra.size()));
      for (WaveSpectrum& s : romSpectra(waves)) spectra.push_back(std::move(s));
    }
    build(spectra);
    return;
  }
  // Another thread is building: the tables must be complete before anyone reads them.
  while (state_.load(std::memory_order_acquire) != kBuilt) std::this_thread::yield();
}

}  // namespace velkor
