// The DSP binary's one export, lv2_descriptor, and the descriptor's C callbacks. No exception
// crosses into the host: a failure while instantiating gives null, one while saving or
// restoring state gives an error status.
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "lv2/qz_lv2.h"

namespace velkor {

extern const Lv2EditorAccess kLv2EditorAccess;  // editor_access.cpp

namespace {

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*,
                       const LV2_Feature* const* features) {
  try {
    QzLv2* plugin = QzLv2::create(rate, features);
    return plugin != nullptr ? plugin->handle() : nullptr;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "Velkor: instantiation failed: %s\n", e.what());
    return nullptr;
  }
}

void connectPort(LV2_Handle handle, uint32_t port, void* data) {
  if (QzLv2* plugin = QzLv2::fromHandle(handle)) plugin->connectPort(port, data);
}

void activate(LV2_Handle handle) {
  if (QzLv2* plugin = QzLv2::fromHandle(handle)) plugin->activate();
}

void run(LV2_Handle handle, uint32_t frames) {
  if (QzLv2* plugin = QzLv2::fromHandle(handle)) plugin->run(frames);  // never throws
}

void deactivate(LV2_Handle) {}

void cleanup(LV2_Handle handle) { delete QzLv2::fromHandle(handle); }

LV2_State_Status saveState(LV2_Handle handle, LV2_State_Store_Function store,
                           LV2_State_Handle state, uint32_t, const LV2_Feature* const*) {
  QzLv2* plugin = QzLv2::fromHandle(handle);
  if (plugin == nullptr) return LV2_STATE_ERR_UNKNOWN;
  try {
    return plugin->save(store, state);
  } catch (...) {
    return LV2_STATE_ERR_UNKNOWN;
  }
}

LV2_State_Status restoreState(LV2_Handle handle, LV2_State_Retrieve_Function retrieve,
                              LV2_State_Handle state, uint32_t, const LV2_Feature* const*) {
  QzLv2* plugin = QzLv2::fromHandle(handle);
  if (plugin == nullptr) return LV2_STATE_ERR_UNKNOWN;
  try {
    return plugin->restore(retrieve, state);
  } catch (...) {
    return LV2_STATE_ERR_UNKNOWN;
  }
}

const LV2_State_Interface kStateInterface{saveState, restoreState};

// The editor table is offered here too, for the UI binary when the host gives no
// instance-access (it then loads this binary itself).
const void* extensionData(const char* uri) {
  if (uri == nullptr) return nullptr;
  if (std::strcmp(uri, LV2_STATE__interface) == 0) return &kStateInterface;
  if (std::strcmp(uri, kLv2EditorAccessUri) == 0) return &kLv2EditorAccess;
  return nullptr;
}

const LV2_Descriptor kDescriptor{kLv2PluginUri, instantiate, connectPort, activate, run,
                                 deactivate,    cleanup,     extensionData};

}  // namespace
}  // namespace velkor

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return index == 0 ? &velkor::kDescriptor : nullptr;
}
