// The instrument table of the factory sound set (tools/rombuild/factory_sources.tsv): which
// soundfont presets become melodic keymaps, which become drum kits, and which notes give the
// single-cycle waves.
#pragma once

#include <string>
#include <vector>

#include "tools/rombuild/keymap_list.h"

namespace velkor {

struct MelodicSource {
    int bank = 0, program = 0;
    std::string name;
    std::string family;
    KeymapKind kind = KeymapKind::kPitched;
    int zones = 1;  // 1, or 2–5 velocity zones baked from the soundfont's velocity ranges
    // Every sample keeps its source's rate (bright instruments whose top octave matters:
    // pianos, guitars, strings); otherwise each goes to the lowest rate that keeps its band.
    bool fullBand = false;
};

struct KitSource {
    int program = 0;  // in soundfont bank 128
    std::string name;
};

struct WaveSource {
    int bank = 0, program = 0;
    std::string name;  // numbered: "E.Piano 1", "E.Piano 2", …
    std::vector<int> keys;
};

struct FactorySources {
    std::vector<MelodicSource> melodic;
    std::vector<KitSource> kits;
    std::vector<WaveSource> waves;
};

// Parses the table's text: tab-separated rows "melodic", "kit" or "wave", '#' comments.
// Returns false with the line and reason on a malformed row.
bool parseFactorySources(const std::string& text, FactorySources& out, std::string& error);

}  // namespace velkor
