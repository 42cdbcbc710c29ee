// Signal steps of the ROM builder: resampling with libsoxr at its highest quality (one-shot
// and loop-preserving), the resonant low-pass that bakes a velocity zone's tone, fades, and
// TPDF dither to 12 or 16 bits with a fixed seed so that every build gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace velkor {

// Resamples a whole signal from inRate to outRate; the output has round(n · outRate / inRate)
// samples, aligned with the input (no filter delay). Empty input gives empty output.
std::vector<double> resampleSignal(std::span<const double> in, double inRate, double outRate);

// A looped sound after resampling: data [0, end) with the loop [loopStart, end).
struct ResampledLoop {
    std::vector<double> data;
    size_t loopStart = 0;
    // The rate the loop was actually converted to: the loop length becomes a whole number of
    // output samples, so the effective rate differs slightly from the requested one. Pitch
    // moves by 1200 · log2(outRate / effectiveRate) cents.
    double effectiveRate = 0.0;
};

// Output samples of a loop of `loopLength` input samples: the nearest whole number, and from
// 64 samples on the nearest multiple of 4, so that the loop stays whole in the half- and
// quarter-rate copies the loader makes.
size_t loopOutputLength(size_t loopLength, double inRate, double outRate);

// Resamples samples [0, loopEnd) of `in` with the loop [loopStart, loopEnd). The loop is
// unrolled before conversion so that the filter sees the signal the voice will play across
// the seam, and the output loop is one whole period of the converted, periodic signal; it starts on a
// multiple of 4.
// Requires loopStart < loopEnd <= in.size().
ResampledLoop resampleLooped(std::span<const double> in, size_t loopStart, size_t loopEnd,
                             double inRate, double outRate);

// Two-pole resonant low-pass (the soundfont's filter: cutoff in Hz, resonance in dB), run
// forward over the signal in place.
void lowPassInPlace(std::vector<double>& x, double rate, double cutoffHz, double resonanceDb);

// Raised-cosine fade to silence over the last `length` samples (all of x when shorter).
void fadeOutTail(std::vector<double>& x, size_t length);

// Small deterministic generator (xorshift64*); the same seed gives the same sequence anywhere.
class DitherRng {
 public:
    explicit DitherRng(uint64_t seed) : state_(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    // Uniform in [0, 1) from the top 53 bits.
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }

 private:
    uint64_t state_;
};

// Quantises samples in 16-bit full scale (±32768) to 12 bits (multiples of 16, the writer's
// twelve-bit grid) or to 16 bits, with triangular dither of one step peak-to-peak per
// uniform, limited to the grid's range.
std::vector<int16_t> ditherToGrid(std::span<const double> x, bool twelveBit, uint64_t seed);

}  // namespace velkor
