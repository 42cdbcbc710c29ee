// Audit of a loaded sound ROM against its keymap list: every key of every zone reaches a
// playable sample (drum kits: the keys their source covers; other keys silent), pitched
// samples measure within ±5 cents of their recorded pitch, loop seams do not click, melodic
// keymaps sit within ±3 dB of the set's median level, and no played sample carries DC.
// Given the soundfont the set was built from, it also compares each played sample with the
// source sample its key plays there: a looping source must loop, over at least the source
// loop's length; a one-shot must last until the source has decayed by 60 dB; a bright source
// keeps its energy above 12 kHz; and no two drum kits share more than half their keys'
// samples unless their sources do. Prints a summary.
#pragma once

#include <cstdio>
#include <vector>

#include "rom/sound_rom.h"
#include "tools/rombuild/sf2_reader.h"
#include "tools/rombuild/keymap_list.h"

namespace velkor {

inline constexpr double kAuditPitchCents = 5.0;
inline constexpr double kAuditLevelDb = 3.0;
inline constexpr double kAuditDcOfRms = 0.01;          // |mean| over RMS
inline constexpr double kAuditHeldFraction = 0.8;      // one-shot length over the source's −60 dB time
inline constexpr double kAuditLoopFraction = 0.9;      // loop length over the source loop's
inline constexpr double kAuditBrightHz = 12000.0;
inline constexpr double kAuditBrightSource = 0.01;     // source energy fraction above 12 kHz that makes it bright
inline constexpr double kAuditBrightKept = 0.5;        // … of which the stored sample keeps at least this share
inline constexpr double kAuditKitShared = 0.5;         // keys with the same sample in two kits

struct RomAuditResult {
    int failures = 0;
    int keysChecked = 0;
    int pitchMeasured = 0, pitchUnclear = 0;
    double worstPitchCents = 0.0;
    int loopsChecked = 0;
    double worstSeamRatio = 0.0;  // seam step over the loop's own largest step (≤ 1 passes)
    int levelsChecked = 0;
    double medianLevelDb = 0.0, worstLevelDb = 0.0;
    int dcChecked = 0;
    double worstDcOfRms = 0.0;
    // Against the source (0 when no soundfont was given).
    int heldChecked = 0;
    double worstHeldFraction = 1.0;  // smallest one-shot length over the source's −60 dB time
    int sourceLoopsChecked = 0;
    double worstLoopFraction = 1.0;  // smallest loop length over the source loop's
    int brightChecked = 0;
    double worstBrightKept = 1.0;  // smallest share of the source's energy above 12 kHz kept
    int kitPairsChecked = 0;
    int kitPairsSharedAsSource = 0;  // pairs sharing more than half their keys' samples, as their sources do
    double worstKitShared = 0.0;  // largest share of same-sample keys between two kits whose sources differ
};

// Energy above `cutoffHz` as a fraction of all energy in x at `rate` (a fourth-order
// Butterworth high-pass); 0 when the cutoff is at or above the Nyquist frequency.
double energyFractionAbove(std::span<const float> x, double rate, double cutoffHz);

// Seconds from the start of x until its level (peak of 10 ms blocks) stays 60 dB below its peak.
double secondsToMinus60Db(std::span<const float> x, double rate);

// Runs every check; writes one line per failure and a summary to `out`. Returns true when all pass.
// With `source` (the parsed soundfont named by the list's source column) the source checks run too.
bool auditSoundRom(const SoundRom& rom, const std::vector<KeymapListEntry>& list, FILE* out,
                   RomAuditResult* result = nullptr, const Sf2File* source = nullptr);

}  // namespace velkor
