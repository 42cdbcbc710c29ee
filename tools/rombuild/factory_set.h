// The factory sound set: which soundfont presets become which keymaps (factory_sources.tsv),
// and the build from soundfont to ROM image (material, DC, loops, rates, levels, banks, waves).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rom/writer/rom_writer.h"
#include "tools/rombuild/factory_sources.h"
#include "tools/rombuild/keymap_list.h"
#include "tools/rombuild/sf2_reader.h"

namespace velkor {

// Samples a bank holds at most (the container's limit).
inline constexpr size_t kFactoryBankSamples = 8388608;

struct FactoryBuildStats {
    size_t sampleFrames = 0;  // frames placed in banks
    size_t renderedSamples = 0;
    size_t loopedSamples = 0;
    size_t crossfadedLoops = 0;  // loops whose seam needed a crossfade
    size_t rateClassSamples[5] = {0, 0, 0, 0, 0};  // samples at 44.1, 32, 22.05, 16 and 11.025 kHz
    size_t softLimited = 0;     // samples whose level needed the soft knee on their peaks
    size_t pitchMeasured = 0;   // pitched samples measured
    size_t pitchUnclear = 0;    // … without a clear period (tuning left as the soundfont says)
    size_t pitchCorrected = 0;  // … whose header records the measured pitch
    double largestCorrection = 0.0;  // cents
    double largestDcRatio = 0.0;     // largest |mean| / RMS of a stored sample
    std::vector<std::string> notes;  // one line per notable decision (skipped waves, …)
};

// Builds the factory image from a parsed soundfont and the instrument table. The keymaps of
// `pinned` (the list of the set before, matched by source) keep their index and name; new
// keymaps follow them. Returns false with a reason when the soundfont lacks what the set
// needs, a pinned keymap has lost its source, or the material does not fit.
bool buildFactorySet(const Sf2File& sf2, const FactorySources& sources, const std::vector<KeymapListEntry>& pinned,
                     RomImage& image, std::vector<KeymapListEntry>& list, FactoryBuildStats& stats,
                     std::string& error);

}  // namespace velkor
