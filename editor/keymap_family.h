// The instrument family of a ROM keymap, for the keymap menu: the 16 General MIDI families
// (the family of the first program the keymap serves) and the drum kits. Single drums and
// percussion sounds count as percussive.
#pragma once

#include <array>
#include <string_view>

namespace velkor {

inline constexpr int kKeymapFamilyCount = 17;
inline constexpr std::array<std::string_view, kKeymapFamilyCount> kKeymapFamilyNames = {
    "Piano",      "Chromatic Percussion", "Organ",         "Guitar",     "Bass",
    "Strings",    "Ensemble",             "Brass",         "Reed",       "Pipe",
    "Synth Lead", "Synth Pad",            "Synth Effects", "Ethnic",     "Percussive",
    "Sound Effects", "Drum Kits"};
inline constexpr int kKeymapFamilyDrumKits = 16;

// The family (0…16) of the factory ROM keymap of that name; −1 for a name the factory ROM
// does not have (a ROM built from other sounds).
int keymapFamily(std::string_view keymapName);

}  // namespace velkor
