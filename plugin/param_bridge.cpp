// Parameter rows as host parameters, through the registry and the value display and entry.
#include "plugin/param_bridge.h"

#include "params/param_display.h"
#include "params/param_registry.h"

namespace velkor {
namespace {

bool isRow(int row) { return row >= 0 && row < kParamCount; }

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
  const float value = parseTypedValue(row, text);
  return snapToStep(row, ParamRegistry::instance().toNormalized(row, value));
}

}  // namespace velkor
