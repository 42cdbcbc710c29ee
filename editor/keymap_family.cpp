// Keymap families from the generated table of the factory ROM's keymaps.
#include "editor/keymap_family.h"

#include <string_view>
#include <unordered_map>

namespace velkor {
namespace {

struct KeymapFamilyRow {
  std::string_view name;
  int family;
};

constexpr KeymapFamilyRow kFactoryKeymapFamilies[] = {
#include "editor/keymap_families.inc"
};

}  // namespace

int keymapFamily(std::string_view keymapName) {
  static const std::unordered_map<std::string_view, int> byName = [] {
    std::unordered_map<std::string_view, int> map;
    for (const KeymapFamilyRow& row : kFactoryKeymapFamilies) map.emplace(row.name, row.family);
    return map;
  }();
  const auto it = byName.find(keymapName);
  return it == byName.end() ? -1 : it->second;
}

}  // namespace velkor
