// The constant data the parameter registry is built from: the program-wide rows, the rows of
// one layer block, of one synthesis block, and the effect rows.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "params/param_registry.h"

namespace velkor {

struct ParamRowDef {
  std::string_view key;   // whole key, or the suffix after "lN" / "lNs" in the layer blocks
  std::string_view name;  // whole name, or the suffix after "Layer N " / "Layer N Synth "
  std::string_view label;
  ParamKind kind;
  float min;
  float max;
  float defaultValue;
  std::span<const std::string_view> items;
  std::string_view unit;
};

extern const std::array<ParamRowDef, kLayerBlockBase> kGlobalRows;
extern const std::array<ParamRowDef, kLayerBlockSize> kLayerRows;
extern const std::array<ParamRowDef, kSynthBlockSize> kSynthRows;
extern const std::array<ParamRowDef, kFxParamCount> kFxRows;

}  // namespace velkor
