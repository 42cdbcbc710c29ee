// Drum key names from the General MIDI percussion layout the ROM's kits follow.
#include "library/drum_key_names.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "params/param_registry.h"
#include "params/param_rows.h"
#include "rom/sound_rom.h"

namespace velkor {
namespace {

// kDrumNames[0] belongs to key 27, so a key's index is key − 27 and the 61 names cover keys 27–87.
constexpr int kFirstDrumKey = 27;
constexpr std::array<const char*, 61> kDrumNames = {
    "High Q",          "Slap",           "Scratch Push",   "Scratch Pull",  "Sticks",
    "Square Click",    "Metronome Click", "Metronome Bell", "Acoustic Bass Drum", "Bass Drum 1",
    "Side Stick",      "Acoustic Snare", "Hand Clap",      "Electric Snare", "Low Floor Tom",
    "Closed Hi-Hat",   "High Floor Tom", "Pedal Hi-Hat",   "Low Tom",       "Open Hi-Hat",
    "Low-Mid Tom",     "Hi-Mid Tom",     "Crash Cymbal 1", "High Tom",      "Ride Cymbal 1",
    "Chinese Cymbal",  "Ride Bell",      "Tambourine",     "Splash Cymbal", "Cowbell",
    "Crash Cymbal 2",  "Vibraslap",      "Ride Cymbal 2",  "Hi Bongo",      "Low Bongo",
    "Mute Hi Conga",   "Open Hi Conga",  "Low Conga",      "High Timbale",  "Low Timbale",
    "High Agogo",      "Low Agogo",      "Cabasa",         "Maracas",       "Short Whistle",
    "Long Whistle",    "Short Guiro",    "Long Guiro",     "Claves",        "Hi Wood Block",
    "Low Wood Block",  "Mute Cuica",     "Open Cuica",     "Mute Triangle", "Open Triangle",
    "Shaker",          "Jingle Bell",    "Bell Tree",      "Castanets",     "Mute Surdo",
    "Open Surdo",
};

}  // namespace

const char* drumKeyName(int key) {
  const int i = key - kFirstDrumKey;
  // For example, key 36 gives index 9, "Bass Drum 1"; key 26 or 88 falls outside the table and
  // gives null.
  return i >= 0 && i < static_cast<int>(kDrumNames.size()) ? kDrumNames[static_cast<size_t>(i)]
                                                            : nullptr;
}

std::vector<KeyName> drumKeyNames(const ProgramRecord& program) {
  const ParamRegistry& registry = ParamRegistry::instance();
  const std::vector<Keymap>& keymaps = SoundRom::instance().keymaps();
  // Value-initialised to null, so a null slot means no earlier layer has named that key.
  std::array<const char*, 128> names{};
  for (int layer = 0; layer < kLayerCount; ++layer) {
    const int base = kLayerBlockBase + layer * kLayerBlockSize;
    // Converts the stored normalised value back through the registry to its plain value, rounded
    // to the nearest integer.
    auto plain = [&](int offset) {
      const int row = base + offset;
      return static_cast<int>(std::lround(registry.fromNormalized(row, program.values[static_cast<size_t>(row)])));
    };
    if (plain(kLayerOn) == 0 || plain(kLayerSrc) != 0) continue;  // off, or not a ROM source
    const int keymap = plain(kLayerKm);
    // A keymap index outside the ROM's list skips the layer instead of being read.
    if (keymap < 0 || keymap >= static_cast<int>(keymaps.size())) continue;
    // The match is a case-sensitive substring test on the keymap's name.
    if (keymaps[static_cast<size_t>(keymap)].name.find("Kit") == std::string::npos) continue;
    const int transpose = plain(kLayerXp);
    // The range is clamped to 0–127 so names stays in bounds; a low key above the high key names
    // nothing.
    for (int key = std::max(0, plain(kLayerKlo)); key <= std::min(127, plain(kLayerKhi)); ++key) {
      // The name comes from the transposed key: with transpose −12, key 48 reads key 36 and gets
      // "Bass Drum 1". The first layer to name a key keeps it, and a null result leaves the slot
      // open for a later layer.
      if (names[static_cast<size_t>(key)] == nullptr) names[static_cast<size_t>(key)] = drumKeyName(key + transpose);
    }
  }
  std::vector<KeyName> out;
  // Walking keys upward gives the ascending key order, and unnamed keys are left out.
  for (int key = 0; key < 128; ++key) {
    if (names[static_cast<size_t>(key)] != nullptr) out.push_back({key, names[static_cast<size_t>(key)]});
  }
  return out;
}

}  // namespace velkor
