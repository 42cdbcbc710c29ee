// The params extension: the 658 rows with their titles, groups, steps, display texts and typed
// entry through the parameter registry, and the flush that exchanges changes outside process.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "clap/clap_extensions.h"
#include "clap/qz_clap.h"
#include "params/param_registry.h"
#include "params/param_rows.h"
#include "plugin/param_bridge.h"

namespace velkor {
namespace {

// Ids are row indices: id n publishes row n, so an id at or past kParamCount names no row and the
// methods below refuse it.
bool isRow(clap::Id id) { return id < static_cast<clap::Id>(kParamCount); }

// The group a host may show a row under: "Program", "Layer N", "Synth N" or "Effects".
std::string moduleOf(int row) {
  // The checks rely on the block bases ascending, with each block split into equal runs. For
  // example, the row kLayerBlockBase + kLayerBlockSize + 2 gives (kLayerBlockSize + 2) /
  // kLayerBlockSize + 1 = 2, so "Layer 2".
  if (row < kLayerBlockBase) return "Program";
  if (row < kSynthBlockBase) return "Layer " + std::to_string((row - kLayerBlockBase) / kLayerBlockSize + 1);
  if (row < kFxBlockBase) return "Synth " + std::to_string((row - kSynthBlockBase) / kSynthBlockSize + 1);
  return "Effects";
}

uint32_t paramsCount(const clap::Plugin* plugin) {
  const QzClap* p = QzClap::fromPlugin(plugin);
  // Until init has built the instance, the host sees no parameters at all.
  return p != nullptr && p->instance() != nullptr ? kParamCount : 0;
}

bool paramsGetInfo(const clap::Plugin* plugin, uint32_t index, clap::ParamInfo* info) {
  const QzClap* p = QzClap::fromPlugin(plugin);
  if (p == nullptr || info == nullptr) return false;
  // Exceptions from the registry or from title formatting end as false here, so none crosses the C
  // boundary.
  try {
    return p->paramInfo(index, *info);
  } catch (...) {
    return false;
  }
}

bool paramsGetValue(const clap::Plugin* plugin, clap::Id id, double* value) {
  const QzClap* p = QzClap::fromPlugin(plugin);
  return p != nullptr && value != nullptr && p->paramValue(id, *value);
}

bool paramsValueToText(const clap::Plugin* plugin, clap::Id id, double value, char* out,
                       uint32_t capacity) {
  const QzClap* p = QzClap::fromPlugin(plugin);
  if (p == nullptr || out == nullptr || capacity == 0) return false;
  try {
    return p->paramText(id, value, out, capacity);
  } catch (...) {
    return false;
  }
}

bool paramsTextToValue(const clap::Plugin* plugin, clap::Id id, const char* text, double* value) {
  const QzClap* p = QzClap::fromPlugin(plugin);
  if (p == nullptr || text == nullptr || value == nullptr) return false;
  try {
    return p->paramFromText(id, text, *value);
  } catch (...) {
    return false;
  }
}

void paramsFlush(const clap::Plugin* plugin, const clap::InputEvents* in, const clap::OutputEvents* out) {
  if (QzClap* p = QzClap::fromPlugin(plugin)) p->flush(in, out);
}

}  // namespace

// The functions follow the field order of clap::PluginParams, which this aggregate fills by
// position.
const clap::PluginParams kClapParams{paramsCount, paramsGetInfo, paramsGetValue,
                                     paramsValueToText, paramsTextToValue, paramsFlush};

double QzClap::toPublished(int row, double normalized) {
  // Continuous rows publish the engine's normalized value unchanged. Stepped rows go through the
  // registry to their plain whole-number units.
  if (paramStepCount(row) == 0) return normalized;
  return ParamRegistry::instance().fromNormalized(row, static_cast<float>(normalized));
}

float QzClap::toNormalized(int row, double published) {
  // NaN is read as 0, which on a stepped row then clamps up to its min. A stepped value is rounded
  // before clamping: on a row with min 0 and max 4, 2.6 becomes 3 and 9.0 becomes 4, and only then
  // is it normalized.
  if (std::isnan(published)) published = 0.0;
  if (paramStepCount(row) == 0) return static_cast<float>(std::clamp(published, 0.0, 1.0));
  const ParamInfo& info = ParamRegistry::instance().info(row);
  const double plain = std::clamp(std::round(published), static_cast<double>(info.min), static_cast<double>(info.max));
  return ParamRegistry::instance().toNormalized(row, static_cast<float>(plain));
}

bool QzClap::paramInfo(uint32_t index, clap::ParamInfo& info) const {
  if (!instance_ || index >= static_cast<uint32_t>(kParamCount)) return false;
  const int row = static_cast<int>(index);
  const ParamInfo& row_info = ParamRegistry::instance().info(row);
  // Zeroing leaves every field not set below at zero. The id equals the index, so both name the
  // same row.
  std::memset(&info, 0, sizeof info);
  info.id = index;
  info.flags = clap::kParamIsAutomatable;
  // Stepped rows give the host their plain range, and List rows also the enum flag. Continuous
  // rows span 0 to 1.
  if (paramStepCount(row) > 0) {
    info.flags |= clap::kParamIsStepped;
    if (row_info.kind == ParamKind::List) info.flags |= clap::kParamIsEnum;
    info.minValue = row_info.min;
    info.maxValue = row_info.max;
  } else {
    info.minValue = 0.0;
    info.maxValue = 1.0;
  }
  // The default is the row's normalized value captured from the fresh engine at init, converted
  // into this row's published units.
  info.defaultValue = toPublished(row, rowDefaults_[index]);
  // snprintf cuts an over-long title or group to the fixed field and always ends it with a
  // terminator.
  std::snprintf(info.name, sizeof info.name, "%s", paramTitle(row).c_str());
  std::snprintf(info.module, sizeof info.module, "%s", moduleOf(row).c_str());
  return true;
}

bool QzClap::paramValue(clap::Id id, double& value) const {
  if (!instance_ || !isRow(id)) return false;
  const int row = static_cast<int>(id);
  // The live engine value is read on each call, so editor and program changes show as soon as the
  // engine holds them.
  value = toPublished(row, instance_->engine().getParamNormalized(row));
  return true;
}

bool QzClap::paramText(clap::Id id, double value, char* out, uint32_t capacity) const {
  if (!isRow(id)) return false;
  const int row = static_cast<int>(id);
  // The published value is first taken back to normalized, so a fractional or out-of-range stepped
  // value is shown as the step it would select. No instance is needed for this.
  const std::string text = paramDisplayText(row, toNormalized(row, value));
  std::snprintf(out, capacity, "%s", text.c_str());
  return true;
}

bool QzClap::paramFromText(clap::Id id, const char* text, double& value) const {
  if (!isRow(id)) return false;
  const int row = static_cast<int>(id);
  // The parsed text comes back normalized and is then published in the row's units, the inverse
  // path of paramText.
  value = toPublished(row, paramValueFromText(row, text));
  return true;
}

}  // namespace velkor
