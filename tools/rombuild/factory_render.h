// Rendering of one factory sample: a soundfont sample cut by a region, its baked tone, its DC
// removed, its loop kept whole (or its decay kept to 60 dB below the peak), resampled to the
// rate of the bank it goes to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <vector>

#include "tools/rombuild/sf2_reader.h"

namespace velkor {

// Bank rates of the factory set, all 16-bit. Each sample goes to the lowest rate that keeps
// the band it has (energy above 0.45 × the rate stays 40 dB below its total), never above its
// source's own rate: full bandwidth for bright sources, the soundfont's 32 kHz recordings as
// they are, and lower rates for dark sounds (basses, low winds, filtered velocity zones).
enum RateClass : int { kRate44k = 0, kRate32k, kRate22k, kRate16k, kRate11k, kRateClassCount };
inline constexpr double kRateClassHz[kRateClassCount] = {44100.0, 32000.0, 22050.0, 16000.0, 11025.0};

// One stored sound: a soundfont sample cut by a region and the tone baked into it.
struct UseKey {
    int sample = 0;
    uint32_t start = 0, end = 0, loopStart = 0, loopEnd = 0;
    bool loops = false;
    int cutoffCents = 0;  // 0 = no baked filter
    int resonanceCb = 0;
    bool fullBand = false;  // keeps the source's rate whatever its band
    auto tie() const {
        return std::tie(sample, start, end, loopStart, loopEnd, loops, cutoffCents, resonanceCb, fullBand);
    }
    bool operator<(const UseKey& o) const { return tie() < o.tie(); }
};

struct RenderedSample {
    std::vector<double> data;  // 16-bit full scale
    size_t loopStart = 0;      // data.size() for a one-shot
    bool loops = false;
    double shiftCents = 0.0;   // pitch moved by rounding the loop to whole output samples
    bool seamCrossfaded = false;
};

// Share of the energy above `hz` in the first second of the cut, its baked tone applied (0 when
// the source rate cannot carry it).
double highBandShare(const Sf2File& sf2, const UseKey& key, double hz);

// The bank rate class a use goes to: its source's (or the next below), and for a use without
// fullBand the lowest that keeps its band.
RateClass rateClassFor(const Sf2File& sf2, const UseKey& key);

RenderedSample renderUse(const Sf2File& sf2, const UseKey& key, double outRate);

// Mean over data / RMS over data (0 for silence): what the DC check reads from a header.
double dcRatio(const std::vector<double>& data);

}  // namespace velkor
