// The factory sound set: which soundfont presets become which keymaps, and the build from
// soundfont to ROM image (material choice, resampling, levels, dither, bank packing, waves).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rom/writer/rom_writer.h"
#include "tools/rombuild/keymap_list.h"
#include "tools/rombuild/sf2_reader.h"

namespace velkor {

// Bank layout of the factory set: ten 12-bit banks of at most this many samples, and three
// 16-bit banks (grand piano, electric pianos, bright drums).
inline constexpr size_t kTwelveBitBankSamples = 1048576;
// 16-bit banks, in order: pianos and guitars (30075 Hz), electric pianos and basses (25062 Hz),
// cymbals and other bright drums (44100 Hz).
inline constexpr size_t kSixteenBitBankSamples[3] = {3000000, 2200000, 1400000};
inline constexpr int kTwelveBitBanks = 10;

struct FactoryBuildStats {
    size_t sampleFrames = 0;  // frames placed in banks
    size_t renderedSamples = 0;
    size_t loopedSamples = 0;
    size_t recutLoops = 0;       // loops too long for the budget, cut to whole periods from their start
    size_t shortenedLoops = 0;   // loops starting too late for the budget, turned into faded one-shots
    size_t fadedOneShots = 0;    // one-shots cut with a fade
    size_t crossfadedLoops = 0;  // loops whose seam needed a crossfade
    size_t softLimited = 0;     // samples whose level needed the soft knee on their peaks
    size_t pitchMeasured = 0;   // pitched samples measured
    size_t pitchUnclear = 0;    // … without a clear period (tuning left as the soundfont says)
    size_t pitchCorrected = 0;  // … whose header records the measured pitch
    double largestCorrection = 0.0;  // cents
    double twelveBitScale = 1.0;  // length scale that made the 12-bit material fit
    double sixteenBitScale[3] = {1.0, 1.0, 1.0};  // … and each 16-bit bank's material
    std::vector<std::string> notes;  // one line per notable decision (skipped waves, …)
};

// Builds the factory image from a parsed soundfont. Returns false with a reason when the
// soundfont lacks what the set needs.
bool buildFactorySet(const Sf2File& sf2, RomImage& image, std::vector<KeymapListEntry>& list,
                     FactoryBuildStats& stats, std::string& error);

}  // namespace velkor
