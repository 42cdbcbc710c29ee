// Resampling, filtering, fades and dither for the ROM builder.
#include "tools/rombuild/sample_dsp.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velkor {
namespace {

// The best quality libsoxr offers: 32-bit precision, linear phase, small roll-off, double
// precision arithmetic and a high-precision clock for the irrational ratios of looped sounds.
std::vector<double> runSoxr(std::span<const double> in, double inRate, double outRate,
                            size_t outLength) {
    std::vector<double> out(outLength);
    if (in.empty() || outLength == 0) return out;
    soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT64_I, SOXR_FLOAT64_I);
    soxr_quality_spec_t q = soxr_quality_spec(SOXR_32_BITQ, SOXR_HI_PREC_CLOCK | SOXR_DOUBLE_PRECISION);
    soxr_runtime_spec_t rt = soxr_runtime_spec(1);
    size_t done = 0;
    soxr_error_t err = soxr_oneshot(inRate, outRate, 1, in.data(), in.size(), nullptr, out.data(),
                                    out.size(), &done, &io, &q, &rt);
    if (err != nullptr) done = 0;
    out.resize(done);
    out.resize(outLength, 0.0);
    return out;
}

}  // namespace

std::vector<double> resampleSignal(std::span<const double> in, double inRate, double outRate) {
    size_t n = size_t(std::llround(double(in.size()) * outRate / inRate));
    return runSoxr(in, inRate, outRate, n);
}

size_t loopOutputLength(size_t loopLength, double inRate, double outRate) {
    const double exact = double(loopLength) * outRate / inRate;
    if (exact >= 64.0) return size_t(std::llround(exact / 4.0)) * 4;
    return std::max<size_t>(2, size_t(std::llround(exact)));
}

ResampledLoop resampleLooped(std::span<const double> in, size_t loopStart, size_t loopEnd,
                             double inRate, double outRate) {
    ResampledLoop r;
    const size_t loopLen = loopEnd - loopStart;
    const size_t outLoop = loopOutputLength(loopLen, inRate, outRate);
    const double effRatio = double(outLoop) / double(loopLen);
    r.effectiveRate = inRate * effRatio;

    // The converted loop starts where the filter no longer reaches back before the source loop:
    // 512 output samples after the start, rounded up to a multiple of 4.
    const size_t outLoopStart = (size_t(std::ceil(double(loopStart) * effRatio)) + 512 + 3) & ~size_t(3);
    const size_t outEnd = outLoopStart + outLoop;

    // Unroll: the prefix, then the loop repeated until the converted signal covers outEnd plus
    // the filter's reach.
    const double needSource = double(outEnd + 1024) / effRatio;
    std::vector<double> unrolled(in.begin(), in.begin() + std::ptrdiff_t(loopEnd));
    while (double(unrolled.size()) < needSource)
        unrolled.insert(unrolled.end(), in.begin() + std::ptrdiff_t(loopStart),
                        in.begin() + std::ptrdiff_t(loopEnd));
    size_t total = size_t(std::llround(double(unrolled.size()) * effRatio));
    r.data = runSoxr(unrolled, inRate, r.effectiveRate, total);
    r.data.resize(outEnd);
    r.loopStart = outLoopStart;
    return r;
}

void lowPassInPlace(std::vector<double>& x, double rate, double cutoffHz, double resonanceDb) {
    const double nyquist = rate * 0.5;
    if (cutoffHz >= nyquist * 0.95 || x.empty()) return;
    const double w = 2.0 * std::numbers::pi * cutoffHz / rate;
    const double q = std::max(0.5, std::pow(10.0, resonanceDb / 20.0) * std::numbers::sqrt2 * 0.5);
    const double alpha = std::sin(w) / (2.0 * q);
    const double cw = std::cos(w);
    const double a0 = 1.0 + alpha;
    const double b0 = (1.0 - cw) * 0.5 / a0, b1 = (1.0 - cw) / a0, b2 = b0;
    const double a1 = -2.0 * cw / a0, a2 = (1.0 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : x) {
        double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = v;
        y2 = y1;
        y1 = y;
        v = y;
    }
}

void fadeOutTail(std::vector<double>& x, size_t length) {
    length = std::min(length, x.size());
    if (length == 0) return;
    const size_t from = x.size() - length;
    for (size_t i = 0; i < length; ++i) {
        double t = double(i + 1) / double(length);  // reaches 0 gain on the last sample
        x[from + i] *= 0.5 * (1.0 + std::cos(std::numbers::pi * t));
    }
}

std::vector<int16_t> ditherToGrid(std::span<const double> x, bool twelveBit, uint64_t seed) {
    DitherRng rng(seed);
    const double step = twelveBit ? 16.0 : 1.0;
    const double hi = twelveBit ? 32752.0 : 32767.0;
    std::vector<int16_t> out(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        double d = (rng.uniform() - rng.uniform()) * step;
        double q = std::nearbyint((x[i] + d) / step) * step;
        out[i] = int16_t(std::clamp(q, -32768.0, hi));
    }
    return out;
}

}  // namespace velkor
