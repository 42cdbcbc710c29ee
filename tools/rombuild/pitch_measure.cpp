// Difference-function period measurement with multi-period refinement.
#include "tools/rombuild/pitch_measure.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace velkor {
namespace {

// Sum over the window of (x[i] - x[i + lag])^2, i in [0, n).
double difference(std::span<const float> x, size_t n, size_t lag) {
    double s = 0.0;
    for (size_t i = 0; i < n; ++i) {
        double d = double(x[i]) - double(x[i + lag]);
        s += d * d;
    }
    return s;
}

// Vertex of the parabola through (-1, a), (0, b), (1, c), as an offset in [-1, 1].
double parabolicOffset(double a, double b, double c) {
    double den = a - 2.0 * b + c;
    if (den <= 0.0) return 0.0;
    return std::clamp(0.5 * (a - c) / den, -1.0, 1.0);
}

}  // namespace

double centsOff(double expectedPeriod, double measuredPeriod) {
    return 1200.0 * std::log2(expectedPeriod / measuredPeriod);
}

PitchMeasurement measurePeriod(std::span<const float> x, double expectedPeriod, double searchCents) {
    PitchMeasurement m;
    if (expectedPeriod < 2.0) return m;
    const double spread = std::pow(2.0, searchCents / 1200.0);
    const size_t lagLo = std::max<size_t>(2, size_t(std::floor(expectedPeriod / spread)));
    const size_t lagHi = size_t(std::ceil(expectedPeriod * spread)) + 1;
    if (x.size() < 4 * lagHi) return m;

    // Coarse: the lag with the smallest normalised difference over a window of two periods'
    // worth of lags less than the data.
    const size_t n = std::min(x.size() - lagHi - 1, std::max<size_t>(2048, 3 * lagHi));
    double energy = 0.0;
    for (size_t i = 0; i < n + lagHi; ++i) energy += double(x[i]) * double(x[i]);
    if (energy <= 1e-12) return m;
    std::vector<double> d(lagHi + 2, 0.0);
    size_t best = lagLo;
    for (size_t lag = lagLo - 1; lag <= lagHi + 1; ++lag) {
        d[lag] = difference(x, n, lag);
        if (lag >= lagLo && lag <= lagHi && d[lag] < d[best]) best = lag;
    }
    // Energy of both windows: the difference relative to it is 0 for a periodic signal and
    // about 1 for noise.
    double e0 = 0.0, e1 = 0.0;
    for (size_t i = 0; i < n; ++i) {
        e0 += double(x[i]) * double(x[i]);
        e1 += double(x[i + best]) * double(x[i + best]);
    }
    m.aperiodicity = d[best] / std::max(e0 + e1, 1e-12);
    double coarse = double(best) + parabolicOffset(d[best - 1], d[best], d[best + 1]);

    // Fine: look k periods on, where an error of one sample is a k-th of a sample per period.
    // k grows by four each step, so the search around k times the last estimate stays within
    // a few samples and never reaches the neighbouring multiple of the period.
    m.period = coarse;
    for (size_t k = 4;; k *= 4) {
        const double center = double(k) * m.period;
        const size_t reach = std::max<size_t>(2, std::min<size_t>(4, size_t(m.period / 3.0)));
        const size_t lo = size_t(std::floor(center)) - reach, hi = size_t(std::ceil(center)) + reach;
        if (hi + 2 + 2 * lagHi >= x.size() || lo < 2) break;
        const size_t nFine = x.size() - hi - 2;
        std::vector<double> df(hi + 2, 0.0);
        for (size_t lag = lo - 1; lag <= hi + 1; ++lag) df[lag] = difference(x, nFine, lag);
        size_t bestFine = lo;
        for (size_t lag = lo; lag <= hi; ++lag)
            if (df[lag] < df[bestFine]) bestFine = lag;
        m.period = (double(bestFine) + parabolicOffset(df[bestFine - 1], df[bestFine], df[bestFine + 1])) / double(k);
    }
    m.reliable = m.aperiodicity < 0.1;
    return m;
}

void steadyStretch(std::span<const int16_t> sample, bool loops, size_t loopStart, size_t attack,
                   size_t length, float* out, size_t& written) {
    written = 0;
    if (sample.empty()) return;
    constexpr float kScale = 1.0f / 32768.0f;
    if (loops && loopStart + 1 < sample.size()) {
        // The loop, repeated; if it is long, start in it and run on.
        size_t pos = loopStart;
        while (written < length) {
            out[written++] = float(sample[pos]) * kScale;
            if (++pos >= sample.size()) pos = loopStart;
        }
        return;
    }
    size_t from = std::min(attack, sample.size() / 8);
    size_t n = std::min(length, sample.size() - from);
    for (size_t i = 0; i < n; ++i) out[i] = float(sample[from + i]) * kScale;
    written = n;
}

SamplePitch measureSamplePitch(std::span<const int16_t> sample, bool loops, size_t loopStart,
                               double rate, double expectedCents) {
    SamplePitch p;
    const double hz = 440.0 * std::pow(2.0, (expectedCents / 100.0 - 69.0) / 12.0);
    const double period = rate / hz;
    if (!(period >= 2.0) || period > 4096.0) return p;
    const size_t length = std::clamp<size_t>(size_t(period * 32.0), 8192, 65536);
    std::vector<float> x(length);
    size_t written = 0;
    steadyStretch(sample, loops, loopStart, size_t(0.1 * rate), length, x.data(), written);
    x.resize(written);
    PitchMeasurement m = measurePeriod(x, period);
    p.aperiodicity = m.aperiodicity;
    p.reliable = m.reliable;
    if (m.period > 0.0) p.cents = centsOff(period, m.period);
    return p;
}

}  // namespace velkor
