// Period measurement for pitched samples: a difference function (as in YIN) searched within a
// window around the expected period, then refined over many periods so that the estimate is
// good to a small fraction of a cent. Used by the ROM builder and by the ROM audit.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velkor {

struct PitchMeasurement {
    bool reliable = false;   // a clear periodicity was found near the expected period
    double period = 0.0;     // in samples
    double aperiodicity = 1.0;  // normalised difference at the period: 0 = perfectly periodic
};

// Measures the period of x near `expectedPeriod` (searching ±`searchCents`). x should be a
// sustained stretch of at least four expected periods; shorter input is not reliable.
PitchMeasurement measurePeriod(std::span<const float> x, double expectedPeriod,
                               double searchCents = 150.0);

// Cents from the expected period to the measured one (positive = measured pitch is higher).
double centsOff(double expectedPeriod, double measuredPeriod);

// The stretch of a sample that best shows its steady pitch: for a looped sample the loop,
// repeated to `length` samples; for a one-shot the samples after the attack (from an eighth
// of its length, at most `attack` samples in). Values are converted from 16-bit full scale.
// Returns fewer than `length` samples when the one-shot is shorter.
void steadyStretch(std::span<const int16_t> sample, bool loops, size_t loopStart, size_t attack,
                   size_t length, float* out, size_t& written);

struct SamplePitch {
    bool reliable = false;
    double cents = 0.0;  // measured pitch minus the expected one
    double aperiodicity = 1.0;
};

// Measures a stored sample against the pitch its header records (expectedCents = MIDI key ×
// 100 at the given sample rate), over its steady stretch (see steadyStretch).
SamplePitch measureSamplePitch(std::span<const int16_t> sample, bool loops, size_t loopStart,
                               double rate, double expectedCents);

// Level of a sample (RMS in its own units): the loudest window of kLevelWindowSeconds among
// windows starting every tenth of a second within its first two seconds, the loop repeated as
// the voice plays it. The loudest window rather than the first, so that a pad that swells in
// is judged by its body and a struck sound by its attack.
inline constexpr double kLevelWindowSeconds = 0.5;
template <typename T>
double sampleLevel(std::span<const T> x, bool loops, size_t loopStart, double rate) {
    if (x.empty()) return 0.0;
    const size_t window = std::max<size_t>(1, size_t(kLevelWindowSeconds * rate));
    const size_t hop = std::max<size_t>(1, size_t(0.1 * rate));
    const size_t span = size_t(2.0 * rate) + window;
    std::vector<double> sq;  // squares along the played stretch
    sq.reserve(span);
    size_t pos = 0;
    while (sq.size() < span) {
        if (pos >= x.size()) {
            if (!loops || loopStart >= x.size()) break;
            pos = loopStart;
        }
        double v = double(x[pos++]);
        sq.push_back(v * v);
    }
    double best = 0.0;
    for (size_t from = 0; from == 0 || from + window <= sq.size(); from += hop) {
        const size_t to = std::min(sq.size(), from + window);
        double sum = 0.0;
        for (size_t i = from; i < to; ++i) sum += sq[i];
        best = std::max(best, std::sqrt(sum / double(to - from)));
    }
    return best;
}

}  // namespace velkor
