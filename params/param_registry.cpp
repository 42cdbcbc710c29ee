// Builds the 658 rows from the constant table and converts between real and normalized values.
#include "params/param_registry.h"

#include <algorithm>
#include <cmath>

#include "params/param_table.h"

namespace velkor {
namespace {

ParamInfo makeRow(const ParamRowDef& def, std::string_view keyPrefix,
                  std::string_view namePrefix) {
  ParamInfo row;
  row.key.append(keyPrefix).append(def.key);
  row.name.append(namePrefix).append(def.name);
  row.label = def.label;
  row.kind = def.kind;
  row.min = def.min;
  row.max = def.max;
  row.defaultValue = def.defaultValue;
  row.items.assign(def.items.begin(), def.items.end());
  row.unit = def.unit;
  return row;
}

// What info() answers for an index outside the table.
const ParamInfo& emptyRow() {
  static const ParamInfo row;
  return row;
}

bool inTable(int index) { return index >= 0 && index < kParamCount; }

}  // namespace

const ParamRegistry& ParamRegistry::instance() {
  static const ParamRegistry registry;
  return registry;
}

ParamRegistry::ParamRegistry() {
  rows_.reserve(kParamCount);
  for (const ParamRowDef& def : kGlobalRows) rows_.push_back(makeRow(def, "", ""));
  for (int layer = 1; layer <= kLayerCount; ++layer) {
    const std::string keyPrefix = {'l', static_cast<char>('0' + layer)};
    const std::string namePrefix = std::string("Layer ").append(1, keyPrefix[1]).append(" ");
    for (const ParamRowDef& def : kLayerRows) {
      rows_.push_back(makeRow(def, keyPrefix, namePrefix));
    }
    // Layer 1 is the one that sounds in a fresh program.
    if (layer == 1) rows_[layerRow(0, kLayerOn)].defaultValue = 1.0f;
  }
  for (int layer = 1; layer <= kLayerCount; ++layer) {
    const std::string keyPrefix = {'l', static_cast<char>('0' + layer), 's'};
    const std::string namePrefix = std::string("Layer ").append(1, keyPrefix[1]).append(" Synth ");
    for (const ParamRowDef& def : kSynthRows) {
      rows_.push_back(makeRow(def, keyPrefix, namePrefix));
    }
  }
  for (const ParamRowDef& def : kFxRows) rows_.push_back(makeRow(def, "", ""));
}

const ParamInfo& ParamRegistry::info(int index) const {
  return inTable(index) ? rows_[index] : emptyRow();
}

float ParamRegistry::toNormalized(int index, float value) const {
  if (!inTable(index)) return 0.0f;
  const ParamInfo& row = rows_[index];
  // Raise to min first, then lower to max (a NaN falls through both and is caught below).
  if (value < row.min) value = row.min;
  if (value > row.max) value = row.max;
  float n;
  if (row.kind == ParamKind::Exponential) {
    n = std::log(value / row.min) / std::log(row.max / row.min);
  } else {
    n = row.max != row.min ? (value - row.min) / (row.max - row.min) : 0.0f;
  }
  // Only a NaN input gets here unclamped ("nan" reads as a number); store the minimum rather
  // than poison the program.
  return std::isnan(n) ? 0.0f : n;
}

float ParamRegistry::fromNormalized(int index, float n) const {
  if (!inTable(index)) return 0.0f;
  const ParamInfo& row = rows_[index];
  if (!(n >= 0.0f)) n = 0.0f;  // also maps NaN to 0
  if (n > 1.0f) n = 1.0f;
  if (row.kind == ParamKind::Exponential) return row.min * std::pow(row.max / row.min, n);
  const float v = (row.max - row.min) * n + row.min;
  if (row.kind == ParamKind::Integer || row.kind == ParamKind::List) return std::floor(v + 0.5f);
  return v;
}

int ParamRegistry::stepCount(int index) const {
  if (!inTable(index)) return 0;
  const ParamInfo& row = rows_[index];
  if (row.kind != ParamKind::Integer && row.kind != ParamKind::List) return 0;
  return static_cast<int>(row.max) - static_cast<int>(row.min);
}

int ParamRegistry::indexOfKey(std::string_view key) const {
  std::call_once(keyMapOnce_, [this] {
    for (int r = 0; r < kParamCount; ++r) keyMap_.emplace(rows_[r].key, r);
  });
  const auto it = keyMap_.find(key);
  return it == keyMap_.end() ? -1 : it->second;
}

float ParamRegistry::defaultNormalized(int index) const {
  return inTable(index) ? toNormalized(index, rows_[index].defaultValue) : 0.0f;
}

}  // namespace velkor
