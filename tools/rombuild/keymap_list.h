// The list of the factory ROM's keymaps as a tab-separated text file: index, name, family,
// kind, zone count, reference key, covered keys, General MIDI programs served, and the
// source preset. The ROM builder writes it; factory programs and the ROM audit read it.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace velkor {

enum class KeymapKind {
    kPitched,    // a multisample played across the keyboard; pitch and level are audited
    kUnpitched,  // noises, effects and single drums spread across the keyboard
    kDrumKit,    // one drum per key (one-shots); uncovered keys are silent
};

struct KeymapListEntry {
    int index = 0;
    std::string name;
    std::string family;  // "piano", "e-piano", … "drum kit"
    KeymapKind kind = KeymapKind::kPitched;
    int zoneCount = 1;
    int referenceKey = 60;            // the key whose zone-0 sample sets the keymap's level
    std::array<bool, 128> covered{};  // keys the source covers (all keys for pitched keymaps)
    std::vector<int> gmPrograms;      // General MIDI programs (0–127) this keymap serves
    std::string source;               // "bank:program preset name" in the soundfont
};

// The families in keyboard-catalogue order; keymaps are sorted by it.
const std::vector<std::string>& keymapFamilies();

std::string formatKeymapList(const std::vector<KeymapListEntry>& list);
// Parses the text written by formatKeymapList; returns false with a reason on a bad line.
bool parseKeymapList(const std::string& text, std::vector<KeymapListEntry>& out, std::string& error);

const char* keymapKindName(KeymapKind kind);

}  // namespace velkor
