// The module's exported entry points as Linux hosts look them up, and the module handle the
// host passed in (the editor finds its resources through it).
#pragma once

#include "vst3/vst3_abi.h"

extern "C" {
// Any thread, after ModuleEntry: the factory, with a reference for the caller.
__attribute__((visibility("default"))) vst3::IPluginFactory* GetPluginFactory();
// UI thread, once per dlopen before anything else; true.
__attribute__((visibility("default"))) bool ModuleEntry(void* sharedLibraryHandle);
// UI thread, once per ModuleEntry before dlclose; true.
__attribute__((visibility("default"))) bool ModuleExit();
}

namespace velkor {
// The handle ModuleEntry received (null before it).
void* moduleHandle();
}  // namespace velkor
