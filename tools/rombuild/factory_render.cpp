#include "tools/rombuild/factory_render.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/rombuild/sample_dsp.h"

namespace velkor {
namespace {

// DC blocker corner: far below anything audible, settled within a second.
constexpr double kDcCornerHz = 4.0;
constexpr double kDcSettleSeconds = 1.0;
// A one-shot is kept until its level stays 60 dB below its peak, then faded over this time.
constexpr double kDecayFloor = 0.001;
constexpr double kTailFadeSeconds = 0.03;
constexpr double kBandShare = 1e-4;  // −40 dB: less than this up there goes unheard
constexpr double kBandEdge = 0.45;    // of a bank rate: the band its resampling keeps

double sampleRateOf(const Sf2File& sf2, const UseKey& key) {
    return double(std::max<uint32_t>(sf2.samples[size_t(key.sample)].sampleRate, 1));
}

std::vector<double> sourceFrames(const Sf2File& sf2, uint32_t from, uint32_t to) {
    std::vector<double> v(to > from ? to - from : 0);
    for (size_t i = 0; i < v.size(); ++i) v[i] = sf2.frame(from + i);
    return v;
}

void highPassInPlace(std::vector<double>& x, double rate) {
    const double r = std::exp(-2.0 * std::numbers::pi * kDcCornerHz / rate);
    double x1 = x.empty() ? 0.0 : x[0], y1 = 0.0;  // starts settled on the first value's level
    for (double& v : x) {
        const double y = v - x1 + r * y1;
        x1 = v;
        y1 = y;
        v = y;
    }
}

// Tone and DC steps over a signal whose [loopStart, end) repeats: the filters run on over
// repeated loops until they have settled, and the last, periodic pass becomes the loop.
void filterLooped(std::vector<double>& src, size_t loopStart, double rate, double cutoffHz, double resonanceDb) {
    const size_t end = src.size(), loopLen = end - loopStart;
    const size_t repeats = 1 + (size_t(kDcSettleSeconds * rate) + loopLen - 1) / loopLen;
    const std::vector<double> loop(src.begin() + std::ptrdiff_t(loopStart), src.end());
    for (size_t r = 0; r < repeats; ++r) src.insert(src.end(), loop.begin(), loop.end());
    if (cutoffHz > 0.0) lowPassInPlace(src, rate, cutoffHz, resonanceDb);
    highPassInPlace(src, rate);
    std::copy(src.end() - std::ptrdiff_t(loopLen), src.end(), src.begin() + std::ptrdiff_t(loopStart));
    src.resize(end);
}

// Removes what DC the high-pass leaves in [from, to): a raised-cosine bump of the stretch's
// mean, zero at both ends so that nothing steps.
void removeMeanSmoothly(std::vector<double>& x, size_t from, size_t to) {
    if (to <= from + 2) return;
    double sum = 0.0, weight = 0.0;
    const size_t n = to - from;
    std::vector<double> w(n);
    for (size_t i = 0; i < n; ++i) {
        w[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * double(i + 1) / double(n + 1));
        sum += x[from + i];
        weight += w[i];
    }
    const double scale = sum / weight;
    for (size_t i = 0; i < n; ++i) x[from + i] -= scale * w[i];
}

void removeLoopMean(std::vector<double>& x, size_t loopStart) {
    if (loopStart >= x.size()) return;
    double sum = 0.0;
    for (size_t i = loopStart; i < x.size(); ++i) sum += x[i];
    const double mean = sum / double(x.size() - loopStart);
    for (double& v : x) v -= mean;
    removeMeanSmoothly(x, 0, loopStart);
}

// The source loop clicks when the step across its seam is larger than any inside it:
// crossfade the loop's tail into the lead-in before it.
bool smoothSeam(std::vector<double>& data, size_t loopStart) {
    double inside = 0.0;
    for (size_t i = loopStart; i + 1 < data.size(); ++i) inside = std::max(inside, std::abs(data[i + 1] - data[i]));
    const double seam = std::abs(data[loopStart] - data.back());
    if (seam <= inside + 8.0) return false;
    const size_t loopLen = data.size() - loopStart;
    const size_t fade = std::min({loopLen / 2, loopStart, size_t(1024)});
    if (fade < 8) return false;
    const size_t tail = data.size() - fade;
    for (size_t i = 0; i < fade; ++i) {
        const double t = 0.5 - 0.5 * std::cos(std::numbers::pi * double(i + 1) / double(fade + 1));
        data[tail + i] = data[tail + i] * (1.0 - t) + data[loopStart - fade + i] * t;
    }
    return true;
}

double cutoffOf(const UseKey& key) {
    return key.cutoffCents ? 8.176 * std::pow(2.0, key.cutoffCents / 1200.0) : 0.0;
}

RenderedSample renderLooped(const Sf2File& sf2, const UseKey& key, double outRate) {
    const double inRate = sampleRateOf(sf2, key);
    std::vector<double> src = sourceFrames(sf2, key.start, key.loopEnd);
    const size_t ls = key.loopStart - key.start;
    filterLooped(src, ls, inRate, cutoffOf(key), key.resonanceCb / 10.0);
    ResampledLoop r = resampleLooped(src, ls, src.size(), inRate, outRate);
    RenderedSample out;
    out.data = std::move(r.data);
    out.loopStart = r.loopStart;
    out.loops = true;
    out.shiftCents = 1200.0 * std::log2(outRate / r.effectiveRate);
    out.seamCrossfaded = smoothSeam(out.data, out.loopStart);
    removeLoopMean(out.data, out.loopStart);
    return out;
}

// The decay is kept until it stays 60 dB below the peak, then faded out.
void trimDecay(std::vector<double>& x, double rate) {
    double peak = 0.0;
    for (double v : x) peak = std::max(peak, std::abs(v));
    size_t last = 0;
    for (size_t i = x.size(); i-- > 0;)
        if (std::abs(x[i]) > peak * kDecayFloor) {
            last = i;
            break;
        }
    const size_t fade = size_t(kTailFadeSeconds * rate);
    x.resize(std::min(x.size(), last + fade));
    fadeOutTail(x, std::min(x.size() / 2, fade));
}

RenderedSample renderOneShot(const Sf2File& sf2, const UseKey& key, double outRate) {
    const double inRate = sampleRateOf(sf2, key);
    std::vector<double> src = sourceFrames(sf2, key.start, key.end);
    if (cutoffOf(key) > 0.0) lowPassInPlace(src, inRate, cutoffOf(key), key.resonanceCb / 10.0);
    highPassInPlace(src, inRate);
    trimDecay(src, inRate);
    RenderedSample out;
    out.data = resampleSignal(src, inRate, outRate);
    fadeOutTail(out.data, std::min<size_t>(out.data.size(), 32));
    removeMeanSmoothly(out.data, 0, out.data.size());
    out.loopStart = out.data.size();
    return out;
}

}  // namespace

double highBandShare(const Sf2File& sf2, const UseKey& key, double hz) {
    const double rate = sampleRateOf(sf2, key);
    if (rate < 2.05 * hz) return 0.0;
    const uint32_t end = std::min<uint32_t>(key.end, key.start + uint32_t(rate));
    std::vector<double> x = sourceFrames(sf2, key.start, end);
    if (cutoffOf(key) > 0.0) lowPassInPlace(x, rate, cutoffOf(key), key.resonanceCb / 10.0);
    double total = 0.0;
    for (double v : x) total += v * v;
    if (total <= 0.0) return 0.0;
    // Two cascaded second-order high-passes (Butterworth) at the band edge.
    const double w = 2.0 * std::numbers::pi * hz / rate, cw = std::cos(w);
    const double alpha = std::sin(w) / std::numbers::sqrt2, a0 = 1.0 + alpha;
    const double b0 = (1.0 + cw) * 0.5 / a0, b1 = -(1.0 + cw) / a0, a1 = -2.0 * cw / a0, a2 = (1.0 - alpha) / a0;
    for (int pass = 0; pass < 2; ++pass) {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& v : x) {
            const double y = b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = y;
            v = y;
        }
    }
    double high = 0.0;
    for (double v : x) high += v * v;
    return high / total;
}

RateClass rateClassFor(const Sf2File& sf2, const UseKey& key) {
    // The highest class the source's own rate reaches (a little above it is no gain) …
    const double rate = sampleRateOf(sf2, key);
    int c = 0;
    while (c + 1 < kRateClassCount && kRateClassHz[c] > rate * 1.1) ++c;
    // … then down while the band the next class drops is empty.
    while (!key.fullBand && c + 1 < kRateClassCount &&
           highBandShare(sf2, key, kBandEdge * kRateClassHz[c + 1]) < kBandShare)
        ++c;
    return RateClass(c);
}

RenderedSample renderUse(const Sf2File& sf2, const UseKey& key, double outRate) {
    return key.loops ? renderLooped(sf2, key, outRate) : renderOneShot(sf2, key, outRate);
}

double dcRatio(const std::vector<double>& data) {
    double sum = 0.0, sq = 0.0;
    for (double v : data) {
        sum += v;
        sq += v * v;
    }
    if (data.empty() || sq <= 0.0) return 0.0;
    const double n = double(data.size());
    return std::abs(sum / n) / std::sqrt(sq / n);
}

}  // namespace velkor
