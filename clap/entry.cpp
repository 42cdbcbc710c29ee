// The module's entry: clap_entry, the only exported symbol (see velkor_clap.map). It hands out
// the plug-in factory; init and deinit have nothing to do, as the first plug-in's init builds
// the shared core.
#include <cstring>

#include "clap/clap_factory.h"

namespace {

bool entryInit(const char*) { return true; }
void entryDeinit() {}

const void* entryGetFactory(const char* id) {
  return id != nullptr && std::strcmp(id, velkor::clap::kPluginFactoryId) == 0 ? &velkor::kClapFactory : nullptr;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const velkor::clap::PluginEntry clap_entry{
    velkor::clap::kVersion, entryInit, entryDeinit, entryGetFactory};
