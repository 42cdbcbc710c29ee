// Display text and typed-value parsing, chosen by each row's kind and unit.
#include "params/param_display.h"

#include <cmath>
#include <cstdio>

#include "params/number_text.h"
#include "params/param_registry.h"

namespace velkor {
namespace {

constexpr const char* kNoteNames[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                        "F#", "G",  "G#", "A",  "A#", "B"};

}  // namespace

std::string displayText(int index, float normalized) {
  const ParamRegistry& registry = ParamRegistry::instance();
  const ParamInfo& row = registry.info(index);
  const float v = registry.fromNormalized(index, normalized);
  const std::string& u = row.unit;
  const bool isInteger = row.kind == ParamKind::Integer;

  if (row.kind == ParamKind::List) {
    const int k = static_cast<int>(v) - static_cast<int>(row.min);
    if (k >= 0 && k < static_cast<int>(row.items.size())) return row.items[k];
    return "?";
  }

  char text[64];
  if (u == "Hz") {
    if (v >= 1000.0f) {
      std::snprintf(text, sizeof text, "%.1f kHz", v / 1000.0f);
    } else if (v >= 10.0f) {
      std::snprintf(text, sizeof text, "%d Hz", static_cast<int>(std::lround(v)));
    } else {
      std::snprintf(text, sizeof text, "%.2f Hz", v);
    }
  } else if (u.size() == 2 && isInteger) {
    std::snprintf(text, sizeof text, "%+d %s", static_cast<int>(v), u.c_str());
  } else if (u == "dB" || u == "st" || u == "ct") {
    std::snprintf(text, sizeof text, "%+.1f %s", v, u.c_str());
  } else if (u == "%") {
    std::snprintf(text, sizeof text, "%d%%", static_cast<int>(std::lround(v * 100.0f)));
  } else if (u == "s") {
    if (v < 1.0f) {
      std::snprintf(text, sizeof text, "%d ms", static_cast<int>(std::lround(v * 1000.0f)));
    } else {
      std::snprintf(text, sizeof text, "%.2f s", v);
    }
  } else if (u == "key") {
    const int note = static_cast<int>(v);
    std::snprintf(text, sizeof text, "%s%d", kNoteNames[((note % 12) + 12) % 12], note / 12 - 2);
  } else if (u.empty() && isInteger) {
    std::snprintf(text, sizeof text, "%d", static_cast<int>(v));
  } else if (isInteger) {
    std::snprintf(text, sizeof text, "%+d %s", static_cast<int>(v), u.c_str());
  } else if (row.min < 0.0f) {
    std::snprintf(text, sizeof text, "%+.2f", v);
  } else {
    std::snprintf(text, sizeof text, "%.2f", v);
  }
  return text;
}

float parseTypedValue(int index, std::string_view text) {
  const std::string& u = ParamRegistry::instance().info(index).unit;
  float value = readFloat(text);
  if (u == "%") {
    value /= 100.0f;
  } else if (u == "s") {
    if (text.find("ms") != std::string_view::npos) value /= 1000.0f;
  } else if (u == "Hz") {
    if (text.find_first_of("kK") != std::string_view::npos) value *= 1000.0f;
  }
  return value;
}

float snapToStep(int index, float normalized) {
  float n = normalized >= 0.0f ? normalized : 0.0f;  // NaN becomes 0 as well
  if (n > 1.0f) n = 1.0f;
  const int steps = ParamRegistry::instance().stepCount(index);
  if (steps > 0) n = std::round(n * static_cast<float>(steps)) / static_cast<float>(steps);
  return n;
}

}  // namespace velkor
