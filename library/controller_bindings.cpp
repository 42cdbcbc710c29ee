// MIDI learn bindings: which controllers may be learned and their state chunk lines.
#include "library/controller_bindings.h"

#include <algorithm>

#include "params/param_registry.h"
#include "params/param_rows.h"

namespace velkor {

namespace {

constexpr std::string_view kLinePrefix = "learn.";

// The controller number of a line key, or −1: "learn." and one to three digits, nothing else.
int controllerOfKey(std::string_view key) {
  // Keys that do not begin with the prefix are rejected here, before any digit is read.
  if (!key.starts_with(kLinePrefix)) return -1;
  key.remove_prefix(kLinePrefix.size());
  // The three-digit cap keeps the number at most 999, so it cannot overflow; leading zeros are
  // accepted, so "learn.064" gives 64, which isLearnableController then refuses as the sustain
  // pedal.
  if (key.empty() || key.size() > 3) return -1;
  int number = 0;
  for (const char c : key) {
    if (c < '0' || c > '9') return -1;
    number = number * 10 + (c - '0');
  }
  return number;
}

}  // namespace

bool isFixedDutyController(int controller) {
  switch (controller) {
    case 1: case 2: case 7: case 10: case 11: case 64:
    case 33: case 34: case 39: case 42: case 43:
      return true;
    default:
      return false;
  }
}

bool isLearnableController(int controller) {
  // This also rejects the −1 that controllerOfKey returns for a malformed key, and any number from
  // 120 to 999.
  return controller >= 0 && controller < kLearnableControllers && !isFixedDutyController(controller);
}

bool ControllerBindings::empty() const {
  // Only kNoBinding counts as unbound here, so any other value, even one outside the parameter
  // rows, makes the table non-empty.
  return std::all_of(rows.begin(), rows.end(), [](int16_t row) { return row == kNoBinding; });
}

std::string controllerBindingLines(const ControllerBindings& bindings) {
  const ParamRegistry& registry = ParamRegistry::instance();
  std::string text;
  for (int cc = 0; cc < kLearnableControllers; ++cc) {
    const int row = bindings.rows[static_cast<size_t>(cc)];
    // Rows outside the registry are skipped, so unbound and stale entries write no line, and every
    // line written parses back with readControllerBindingLine.
    if (row < 0 || row >= kParamCount) continue;
    text.append(kLinePrefix).append(std::to_string(cc)).append("=");
    text.append(registry.info(row).key).append("\n");
  }
  return text;
}

bool readControllerBindingLine(std::string_view key, std::string_view value,
                               ControllerBindings& bindings) {
  const int cc = controllerOfKey(key);
  if (!isLearnableController(cc)) return false;
  const int row = ParamRegistry::instance().indexOfKey(value);
  if (row < 0 || row >= kParamCount) return false;
  // Clearing every controller that holds this row keeps each row on at most one controller; the
  // controller's previous row is simply overwritten below.
  for (int16_t& bound : bindings.rows) {
    if (bound == row) bound = kNoBinding;
  }
  bindings.rows[static_cast<size_t>(cc)] = static_cast<int16_t>(row);
  return true;
}

}  // namespace velkor
