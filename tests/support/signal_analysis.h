// Measurements on rendered signals: peak level, frequency from interpolated zero crossings, a
// radix-2 FFT with the 4-term Blackman-Harris window, and the strongest spectral component
// away from the tone.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

namespace velkor::test {

// Frequency in Hz of a steady tone: a least-squares line through the times of its rising zero
// crossings (each placed by linear interpolation). 0 when fewer than three crossings.
inline double measureFrequency(const std::vector<double>& x, double rate) {
  std::vector<double> times;
  for (size_t i = 1; i < x.size(); ++i) {
    if (x[i - 1] < 0.0 && x[i] >= 0.0)
      times.push_back(static_cast<double>(i - 1) + x[i - 1] / (x[i - 1] - x[i]));
  }
  if (times.size() < 3) return 0.0;
  const double n = static_cast<double>(times.size());
  double sumK = 0, sumT = 0, sumKK = 0, sumKT = 0;
  for (size_t k = 0; k < times.size(); ++k) {
    const double kk = static_cast<double>(k);
    sumK += kk;
    sumT += times[k];
    sumKK += kk * kk;
    sumKT += kk * times[k];
  }
  const double period = (n * sumKT - sumK * sumT) / (n * sumKK - sumK * sumK);
  return rate / period;
}

// The largest magnitude of one channel, or of two.
template <typename T>
double peak(const std::vector<T>& x) {
  double p = 0.0;
  for (const T v : x) p = std::max(p, std::fabs(static_cast<double>(v)));
  return p;
}

template <typename T>
double peak(const std::vector<T>& left, const std::vector<T>& right) {
  return std::max(peak(left), peak(right));
}

inline double centsBetween(double f, double reference) { return 1200.0 * std::log2(f / reference); }

// In-place radix-2 FFT; size must be a power of two.
inline void fft(std::vector<std::complex<double>>& a) {
  const size_t n = a.size();
  for (size_t i = 1, j = 0; i < n; ++i) {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
    const std::complex<double> w(std::cos(angle), std::sin(angle));
    for (size_t i = 0; i < n; i += len) {
      std::complex<double> wk(1.0, 0.0);
      for (size_t k = 0; k < len / 2; ++k) {
        const auto u = a[i + k];
        const auto v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        wk *= w;
      }
    }
  }
}

// The 4-term Blackman-Harris window (side lobes below −92 dB) at sample i of n.
inline double blackmanHarris(size_t i, size_t n) {
  const double p = 2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
  return 0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
}

struct SpectrumPeaks {
  double toneHz = 0.0;
  double spurHz = 0.0;
  double spurDb = 0.0;  // strongest component outside the tone's main lobe, relative to the tone
};

// Analyses the first power-of-two samples of x (at most 65536) with a 4-term Blackman-Harris
// window (side lobes below −92 dB); the tone is the strongest bin, its lobe ±6 bins.
inline SpectrumPeaks strongestSpur(const std::vector<double>& x, double rate) {
  size_t n = 1;
  while (n * 2 <= std::min<size_t>(x.size(), 65536)) n *= 2;
  std::vector<std::complex<double>> a(n);
  for (size_t i = 0; i < n; ++i) a[i] = x[i] * blackmanHarris(i, n);
  fft(a);
  std::vector<double> mag(n / 2);
  for (size_t i = 0; i < n / 2; ++i) mag[i] = std::abs(a[i]);
  const size_t tone = static_cast<size_t>(std::max_element(mag.begin(), mag.end()) - mag.begin());
  size_t spur = 0;
  double spurMag = 0.0;
  for (size_t i = 0; i < n / 2; ++i) {
    if (i + 6 >= tone && i <= tone + 6) continue;
    if (mag[i] > spurMag) {
      spurMag = mag[i];
      spur = i;
    }
  }
  SpectrumPeaks p;
  const double binHz = rate / static_cast<double>(n);
  p.toneHz = static_cast<double>(tone) * binHz;
  p.spurHz = static_cast<double>(spur) * binHz;
  p.spurDb = 20.0 * std::log10(std::max(spurMag, 1e-30) / mag[tone]);
  return p;
}

}  // namespace velkor::test
