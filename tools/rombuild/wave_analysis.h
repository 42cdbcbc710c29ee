// Harmonic analysis of a steady, pitched stretch of sound into a single-cycle spectrum: the
// amplitude and phase (sine form) of each harmonic, largest amplitude 1.0.
#pragma once

#include <span>
#include <vector>

namespace velkor {

struct HarmonicSpectrum {
    std::vector<float> amplitudes;  // harmonic 1 first
    std::vector<float> phases;      // radians, −π…π, for amplitude · sin(h·ωt + phase)
};

// Analyses `cycles` periods of x from its start with a Hann window, evaluating the transform
// at each harmonic of 1/period up to `maxHarmonic` and below 0.45 of the sample rate.
// Returns false when x is shorter than the window or holds no energy.
bool analyseHarmonics(std::span<const float> x, double period, int cycles, int maxHarmonic,
                      HarmonicSpectrum& out);

}  // namespace velkor
