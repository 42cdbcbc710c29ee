// The module's entry: clap_entry (the only exported symbol, see velkor_clap.map), the plug-in
// factory and the descriptor of the one plug-in, "Velkor".
#include <cstring>
#include <new>

#include "clap/qz_clap.h"

namespace velkor {
namespace {

const char* const kFeatures[] = {"instrument", "synthesizer", "sampler", "stereo", nullptr};

}  // namespace

// Hosts store the id with their projects: it must never change.
const clap::PluginDescriptor kClapDescriptor{
    clap::kVersion,
    "audio.velkor.velkor",
    "Velkor",
    "Velkor Audio",
    "https://velkor.example",
    "",
    "mailto:support@velkor.example",
    "1.0.0",
    "Sample-and-synthesis workstation instrument",
    kFeatures,
};

namespace {

uint32_t factoryCount(const clap::PluginFactory*) { return 1; }

const clap::PluginDescriptor* factoryDescriptor(const clap::PluginFactory*, uint32_t index) {
  return index == 0 ? &kClapDescriptor : nullptr;
}

// Main thread. The engine is built later, by the plug-in's init.
const clap::Plugin* factoryCreate(const clap::PluginFactory*, const clap::Host* host,
                                  const char* pluginId) {
  if (host == nullptr || pluginId == nullptr || std::strcmp(pluginId, kClapDescriptor.id) != 0) {
    return nullptr;
  }
  if (!clap::versionIsCompatible(host->clapVersion)) return nullptr;
  QzClap* plugin = new (std::nothrow) QzClap(host);
  return plugin != nullptr ? plugin->record() : nullptr;
}

const clap::PluginFactory kFactory{factoryCount, factoryDescriptor, factoryCreate};

bool entryInit(const char*) { return true; }
void entryDeinit() {}

const void* entryGetFactory(const char* id) {
  return id != nullptr && std::strcmp(id, clap::kPluginFactoryId) == 0 ? &kFactory : nullptr;
}

}  // namespace
}  // namespace velkor

extern "C" __attribute__((visibility("default"))) const velkor::clap::PluginEntry clap_entry{
    velkor::clap::kVersion, velkor::entryInit, velkor::entryDeinit, velkor::entryGetFactory};
