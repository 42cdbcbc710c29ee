// The constant data the parameter registry is built from: the program-wide rows, the rows of
// one layer block, of one synthesis block, and the effect rows.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "params/param_registry.h"

namespace velkor {

struct ParamRowSpec {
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

extern const std::array<ParamRowSpec, kLayerBlockBase> kGlobalRowSpecs;
extern const std::array<ParamRowSpec, kLayerBlockSize> kLayerRowSpecs;
extern const std::array<ParamRowSpec, kSynthBlockSize> kSynthRowSpecs;
extern const std::array<ParamRowSpec, kFxParamCount> kFxRowSpecs;

}  // namespace velkor
