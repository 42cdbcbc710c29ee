// Parameter rows as host parameters, through the registry and the value display and entry.
#include "plugin/param_bridge.h"

#include <cctype>

#include "params/param_display.h"
#include "params/param_registry.h"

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

}  // namespace

std::string paramTitle(int row) {
  return isRow(row) ? ParamRegistry::instance().info(row).name : std::string();
}

int paramStepCount(int row) { return isRow(row) ? ParamRegistry::instance().stepCount(row) : 0; }

std::string paramDisplayText(int row, double normalized) {
  return isRow(row) ? displayText(row, static_cast<float>(normalized)) : std::string();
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
  const float value = parseTypedValue(row, text);
  return snapToStep(row, ParamRegistry::instance().toNormalized(row, value));
}

}  // namespace velkor
