// Harmonic analysis by direct evaluation of a windowed transform at the harmonic frequencies.
#include "tools/rombuild/wave_analysis.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace velkor {

bool analyseHarmonics(std::span<const float> x, double period, int cycles, int maxHarmonic,
                      HarmonicSpectrum& out) {
    out = {};
    if (period < 2.0 || cycles < 4) return false;
    const size_t n = size_t(std::llround(period * cycles));
    if (n > x.size()) return false;
    // The window spans exactly `cycles` periods, so the harmonics fall `cycles` bins apart,
    // well outside the Hann main lobe (two bins).
    const double pi = std::numbers::pi;
    std::vector<double> w(n);
    double wsum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        w[i] = 0.5 - 0.5 * std::cos(2.0 * pi * (double(i) + 0.5) / double(n));
        wsum += w[i];
    }
    const int harmonics = std::min<int>(maxHarmonic, int(std::floor(0.45 * period)));
    if (harmonics < 1) return false;
    out.amplitudes.resize(size_t(harmonics));
    out.phases.resize(size_t(harmonics));
    double peak = 0.0;
    std::vector<double> amp(static_cast<size_t>(harmonics));
    for (int h = 1; h <= harmonics; ++h) {
        const double omega = 2.0 * pi * h / period;
        // Rotate a phasor instead of calling sin/cos per sample; renormalise now and then.
        std::complex<double> step(std::cos(omega), -std::sin(omega)), rot(1.0, 0.0), acc(0.0, 0.0);
        for (size_t i = 0; i < n; ++i) {
            acc += rot * (w[i] * double(x[i]));
            rot *= step;
            if ((i & 1023) == 1023) rot /= std::abs(rot);
        }
        // a·sin(ωt + φ) contributes (a/2)·e^{i(φ − π/2)} · Σw at its own frequency.
        const double a = 2.0 * std::abs(acc) / wsum;
        double phase = std::arg(acc) + pi / 2.0;
        if (phase > pi) phase -= 2.0 * pi;
        amp[size_t(h - 1)] = a;
        out.phases[size_t(h - 1)] = float(phase);
        peak = std::max(peak, a);
    }
    if (peak <= 1e-9) {
        out = {};
        return false;
    }
    for (size_t h = 0; h < amp.size(); ++h) out.amplitudes[h] = float(amp[h] / peak);
    return true;
}

}  // namespace velkor
