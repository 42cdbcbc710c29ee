// Audit of a loaded sound ROM against its keymap list: every key of every zone reaches a
// playable sample (drum kits: the keys their source covers; other keys silent), pitched
// samples measure within ±5 cents of their recorded pitch, loop seams do not click, and
// melodic keymaps sit within ±3 dB of the set's median level. Prints a summary.
#pragma once

#include <cstdio>
#include <vector>

#include "rom/sound_rom.h"
#include "tools/rombuild/keymap_list.h"

namespace velkor {

inline constexpr double kAuditPitchCents = 5.0;
inline constexpr double kAuditLevelDb = 3.0;

struct RomAuditResult {
    int failures = 0;
    int keysChecked = 0;
    int pitchMeasured = 0, pitchUnclear = 0;
    double worstPitchCents = 0.0;
    int loopsChecked = 0;
    double worstSeamRatio = 0.0;  // seam step over the loop's own largest step (≤ 1 passes)
    int levelsChecked = 0;
    double medianLevelDb = 0.0, worstLevelDb = 0.0;
};

// Runs every check; writes one line per failure and a summary to `out`. Returns true when all pass.
bool auditSoundRom(const SoundRom& rom, const std::vector<KeymapListEntry>& list, FILE* out,
                   RomAuditResult* result = nullptr);

}  // namespace velkor
