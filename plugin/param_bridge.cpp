// Parameter rows as host parameters, through the registry and the value display and entry.
#include "plugin/param_bridge.h"

#include <cctype>

#include <cmath>

#include "params/param_display.h"
#include "params/param_registry.h"
#include "rom/sound_rom.h"

namespace velkor {
namespace {

bool isRow(int row) { return row >= 0 && row < kParamCount; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool isKeymapRow(int row) {
  return row >= kLayerBlockBase && row < kLayerBlockBase + kLayerCount * kLayerBlockSize &&
         (row - kLayerBlockBase) % kLayerBlockSize == kLayerKm;
}

// The ROM keymap a keymap row's value names, or null past the ROM's last keymap.
const Keymap* keymapAt(int row, double normalized) {
  const auto& keymaps = SoundRom::instance().keymaps();
  const long index = std::lround(ParamRegistry::instance().fromNormalized(row, static_cast<float>(normalized)));
  return index >= 0 && index < static_cast<long>(keymaps.size()) ? &keymaps[static_cast<size_t>(index)] : nullptr;
}

}  // namespace

std::string paramTitle(int row) {
  return isRow(row) ? ParamRegistry::instance().info(row).name : std::string();
}

int paramStepCount(int row) { return isRow(row) ? ParamRegistry::instance().stepCount(row) : 0; }

std::string paramDisplayText(int row, double normalized) {
  if (!isRow(row)) return std::string();
  // A keymap is shown by its name, as the editor shows it; past the ROM's keymaps, the number.
  if (isKeymapRow(row)) {
    if (const Keymap* keymap = keymapAt(row, normalized)) return keymap->name;
  }
  return displayText(row, static_cast<float>(normalized));
}

double paramValueFromText(int row, std::string_view text) {
  if (!isRow(row)) return 0.0;
  // A list row takes one of its item names (as its display shows them) before a number, so
  // that the display text reads back as the same item, also for items named by numbers.
  const ParamInfo& info = ParamRegistry::instance().info(row);
  if (info.kind == ParamKind::List) {
    for (size_t i = 0; i < info.items.size(); ++i) {
      if (equalsIgnoringCase(trimmed(text), info.items[i])) {
        return ParamRegistry::instance().toNormalized(row, info.min + static_cast<float>(i));
      }
    }
  }
  if (isKeymapRow(row)) {
    const auto& keymaps = SoundRom::instance().keymaps();
    for (size_t i = 0; i < keymaps.size(); ++i) {
      if (equalsIgnoringCase(trimmed(text), keymaps[i].name)) {
        return ParamRegistry::instance().toNormalized(row, static_cast<float>(i));
      }
    }
  }
  const float value = parseTypedValue(row, text);
  return snapToStep(row, ParamRegistry::instance().toNormalized(row, value));
}

}  // namespace velkor
