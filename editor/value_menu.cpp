// The popup menus a list field opens: keymaps (with the WAV and synth choices), waves,
// operator ratios, list items and small integer ranges; and what a choice does.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/controls.h"
#include "editor/editor_ui.h"
#include "editor/keymap_family.h"
#include "engine/qz_engine.h"
#include "library/wav_import.h"
#include "params/param_display.h"
#include "params/param_registry.h"
#include "rom/sound_rom.h"
#include "synthdata/wave_table_set.h"

namespace velkor {

namespace {

// A family with more keymaps than this is split into parts of at most 32: for example, 70 keymaps
// become parts of 32, 32 and 6.
constexpr size_t kKeymapsPerSubmenu = 32;
constexpr int kLargestIntegerMenu = 40;  // max − min; larger ranges open no menu

// Which popup a row opens. The same row always gives the same kind, so valueMenu and
// applyValueMenuChoice read a chosen id against the same layout.
enum class MenuKind { None, Keymap, Wave, Ratio, List, Integer };

// The checks run in order: the layer keymap test and the synth wave/ratio tests come before the
// List and Integer fallbacks, so such a row gets its special menu whatever its ParamKind. A row
// outside the parameter range opens nothing.
MenuKind menuKindOf(int row) {
  if (row < 0 || row >= kParamCount) return MenuKind::None;
  const ParamInfo& info = ParamRegistry::instance().info(row);
  // A layer-block row whose key is exactly "km" after its first two characters. The size check
  // keeps compare's start position inside the string, since a start past the end throws.
  if (row >= kLayerBlockBase && row < kSynthBlockBase && info.key.size() >= 2 &&
      info.key.compare(2, std::string::npos, "km") == 0) {
    return MenuKind::Keymap;
  }
  if (row >= kSynthBlockBase && row < kFxBlockBase) {
    // The row's offset inside its own synth block; each layer's synth block repeats the same
    // layout.
    const int j = (row - kSynthBlockBase) % kSynthBlockSize;
    if (j == kSynthWa || j == kSynthWb) return MenuKind::Wave;
    if (j >= kSynthR1 && j <= kSynthR4) return MenuKind::Ratio;
  }
  if (info.kind == ParamKind::List) return MenuKind::List;
  // A range of 40 still opens a menu, for example 0 to 40 gives 41 items.
  if (info.kind == ParamKind::Integer && info.max - info.min <= kLargestIntegerMenu) {
    return MenuKind::Integer;
  }
  return MenuKind::None;
}

MenuItem item(std::string text, int id, bool checked) {
  MenuItem m;
  m.text = std::move(text);
  m.id = id;
  m.checked = checked;
  return m;
}

// A ROM wave's instrument: its name without the trailing number ("E.Piano 3" → "E.Piano").
std::string waveKind(const std::string& name) {
  // Trailing digits are dropped first, then the spaces before them. A name made only of digits and
  // spaces leaves end at 0 and is kept whole, so a group name is never empty.
  size_t end = name.size();
  while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
  while (end > 0 && name[end - 1] == ' ') --end;
  return end == 0 ? name : name.substr(0, end);
}

// An item with no id, used only as a parent whose children are added afterwards.
MenuItem submenu(std::string text) {
  MenuItem m;
  m.text = std::move(text);
  return m;
}

}  // namespace

// Item ids are 1-based, so a choice of 0 or less can mean that nothing was picked. ROM keymaps,
// waves and ratios use index + 1. List and integer items use value − min + 1. The action items use
// the kMenu ids.
std::vector<MenuItem> EditorUI::valueMenu(int row) const {
  std::vector<MenuItem> menu;
  const MenuKind kind = menuKindOf(row);
  if (kind == MenuKind::None) return menu;
  const ParamInfo& info = ParamRegistry::instance().info(row);
  // The plain value is truncated to an int and compared with each item's value to set the check
  // mark.
  const int current = static_cast<int>(plainValue(row));

  switch (kind) {
    case MenuKind::Keymap: {
      const int layer = (row - kLayerBlockBase) / kLayerBlockSize;
      // A keymap is checked only while the layer's source is the ROM. A synth or WAV layer shows
      // no checked keymap.
      const int source = static_cast<int>(plainValue(layerSourceRow(layer)));
      menu.push_back(item("Synth Layer", kMenuSynthLayer, source == kSourceSynth));
      menu.push_back(item("Load WAV file...", kMenuLoadWav, false));
      if (source != kSourceRom) menu.push_back(item("Back to ROM keymap", kMenuBackToRom, false));
      MenuItem separator;
      separator.separator = true;
      menu.push_back(separator);
      const SoundRom& rom = SoundRom::instance();
      // Without a loaded ROM, the menu ends after the action items and the separator.
      if (!rom.isLoaded()) break;
      const auto& keymaps = rom.keymaps();
      // One submenu per instrument family in catalogue order, the keymaps in ROM order; names
      // the family table does not know go under "Other".
      std::vector<std::vector<int>> families(kKeymapFamilyCount + 1);
      for (int k = 0; k < static_cast<int>(keymaps.size()); ++k) {
        const int family = keymapFamily(keymaps[static_cast<size_t>(k)].name);
        // The extra last slot collects the keymaps whose family is negative, that is, unknown.
        families[static_cast<size_t>(family < 0 ? kKeymapFamilyCount : family)].push_back(k);
      }
      for (int f = 0; f <= kKeymapFamilyCount; ++f) {
        const std::vector<int>& members = families[static_cast<size_t>(f)];
        if (members.empty()) continue;
        MenuItem group = submenu(f < kKeymapFamilyCount
                                     ? std::string(kKeymapFamilyNames[static_cast<size_t>(f)])
                                     : std::string("Other"));
        const auto keymapItem = [&](int k) {
          // The id is the keymap index + 1. The same id is used whether the keymap sits in a
          // family submenu or in one of its parts.
          return item(keymaps[static_cast<size_t>(k)].name, k + 1, source == kSourceRom && k == current);
        };
        if (members.size() <= kKeymapsPerSubmenu) {
          for (int k : members) group.children.push_back(keymapItem(k));
        } else {
          // A large family opens in parts named by their first and last keymap.
          for (size_t first = 0; first < members.size(); first += kKeymapsPerSubmenu) {
            // last is inclusive. With 70 members the parts are 0–31, 32–63 and 64–69.
            const size_t last = std::min(first + kKeymapsPerSubmenu, members.size()) - 1;
            MenuItem part = submenu(keymaps[static_cast<size_t>(members[first])].name + "  ...  " +
                                    keymaps[static_cast<size_t>(members[last])].name);
            for (size_t m = first; m <= last; ++m) part.children.push_back(keymapItem(members[m]));
            group.children.push_back(std::move(part));
          }
        }
        menu.push_back(std::move(group));
      }
      break;
    }
    case MenuKind::Wave: {
      const WaveTableSet& waves = WaveTableSet::instance();
      const int count = waves.waveCount();
      // Clamped so that a classic count larger than the wave count cannot index past the table.
      const int classic = std::min(waves.classicCount(), count);
      MenuItem classicGroup = submenu("Classic waves");
      for (int w = 0; w < classic; ++w) classicGroup.children.push_back(item(waves.name(w), w + 1, w == current));
      menu.push_back(std::move(classicGroup));
      // The ROM waves come from instruments ("Organ 3", "Sax 2"): one submenu per instrument,
      // in ROM order; an instrument with a single wave is still its own submenu.
      for (int first = classic; first < count;) {
        const std::string instrument = waveKind(waves.name(first));
        MenuItem group = submenu(instrument);
        int w = first;
        // Only consecutive waves of the same instrument share a submenu. The same instrument
        // appearing again later in ROM order opens a second submenu. The first pass always
        // matches, so w ends past first and the outer loop always advances.
        for (; w < count && waveKind(waves.name(w)) == instrument; ++w) {
          group.children.push_back(item(waves.name(w), w + 1, w == current));
        }
        menu.push_back(std::move(group));
        first = w;
      }
      break;
    }
    case MenuKind::Ratio:
      for (int k = 0; k < kOperatorRatioCount; ++k) {
        char text[32];
        // %.4g keeps four significant digits, so a ratio of 1.41421 shows as "x 1.414" and 0.5 as
        // "x 0.5".
        std::snprintf(text, sizeof text, "x %.4g", static_cast<double>(kOperatorRatios[k]));
        menu.push_back(item(text, k + 1, k == current));
      }
      break;
    case MenuKind::List: {
      const int min = static_cast<int>(info.min);
      for (size_t k = 0; k < info.items.size(); ++k) {
        const int index = static_cast<int>(k);
        // The check compares the item's value, min + index, with the current value. With min 1,
        // the third item has id 3 and value 3.
        menu.push_back(item(info.items[k], index + 1, min + index == current));
      }
      break;
    }
    case MenuKind::Integer: {
      const int min = static_cast<int>(info.min), max = static_cast<int>(info.max);
      const ParamRegistry& registry = ParamRegistry::instance();
      for (int v = min; v <= max; ++v) {
        // The text goes through displayText, so each entry reads as the knob would show that
        // value. With min −12, value −12 gets id 1.
        menu.push_back(item(displayText(row, registry.toNormalized(row, static_cast<float>(v))),
                            v - min + 1, v == current));
      }
      break;
    }
    case MenuKind::None:
      break;
  }
  return menu;
}

// An empty menu opens no popup. Whatever the host returns is passed on, and a dismissed menu is
// expected to come back as 0 or less.
void EditorUI::openValueMenu(int row, float x, float y) {
  const std::vector<MenuItem> menu = valueMenu(row);
  if (menu.empty()) return;
  applyValueMenuChoice(row, host.popupMenu(menu, x, y));
}

void EditorUI::applyValueMenuChoice(int row, int choice) {
  // Nothing picked: no edit is made and dirty stays as it was.
  if (choice <= 0) return;
  const ParamRegistry& registry = ParamRegistry::instance();
  const MenuKind kind = menuKindOf(row);
  // A chosen value is one edit gesture for the host, as a knob drag is.
  const auto setTo = [&](float plain) {
    beginEdit(row);
    setParamFromUi(row, registry.toNormalized(row, plain));
    endEdit(row);
  };
  switch (kind) {
    case MenuKind::Keymap: {
      const int layer = (row - kLayerBlockBase) / kLayerBlockSize;
      if (choice == kMenuLoadWav) {
        std::string path;
        if (!host.chooseWavFile(path)) break;
        std::string error;
        if (!engine.loadLayerWav(layer, path, &error)) {
          host.showWarning("Velkor", "Could not load " + wavDisplayName(path) + ": " + error);
        } else if (const WavSample* wav = loadWav(path); wav != nullptr && !wav->warning.empty()) {
          host.showWarning("Velkor", "Loaded " + wavDisplayName(path) + ": " + wav->warning);
        }
      } else if (choice == kMenuSynthLayer) {
        // Choosing the synth also opens the synth layer tab on this layer and closes any overlay,
        // so the user lands in its editor.
        setLayerSource(layer, kSourceSynth);
        synthTarget = layer;
        tab = kTabSynthLayer;
        overlay = kOverlayNone;
      } else if (choice == kMenuBackToRom) {
        setLayerSource(layer, kSourceRom);
      } else {
        // Picking a ROM keymap while the layer plays a synth or a WAV first switches the layer
        // back to the ROM. Then it sets keymap index choice − 1.
        if (static_cast<int>(plainValue(layerSourceRow(layer))) != kSourceRom) {
          setLayerSource(layer, kSourceRom);
        }
        setTo(static_cast<float>(choice - 1));
      }
      break;
    }
    case MenuKind::Wave:
    case MenuKind::Ratio:
      setTo(static_cast<float>(choice - 1));
      break;
    case MenuKind::List:
    case MenuKind::Integer:
      // This inverts the id: value = choice + min − 1. With min −12, choice 1 sets −12.
      setTo(static_cast<float>(choice) + registry.info(row).min - 1);
      break;
    case MenuKind::None:
      break;
  }
  // Set after any positive choice, including a WAV chooser that was cancelled.
  dirty = true;
}

}  // namespace velkor
