// The plug-in factory and the descriptor of the one plug-in, "Velkor".
#include "clap/clap_factory.h"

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

}  // namespace

const clap::PluginFactory kClapFactory{factoryCount, factoryDescriptor, factoryCreate};

}  // namespace velkor
