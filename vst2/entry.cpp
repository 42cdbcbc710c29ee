// The module's entry point: Linux VST 2.4 hosts look up VSTPluginMain, older ones main. Both
// names resolve to one function; nothing else is exported (see velkor_vst2.map).
#include <new>

#include "vst2/qz_vst2.h"

using velkor::QzVst2;
using velkor::vst2::AEffect;
using velkor::vst2::HostCallback;

// The thread on which the host creates the instance (usually its UI thread): asks the host's
// VST version (0 means no host to talk to: no instance), builds the engine and returns the
// effect record, or null when the instance cannot be built.
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(HostCallback audioMaster) {
  if (audioMaster != nullptr &&
      audioMaster(nullptr, velkor::vst2::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0) {
    return nullptr;
  }
  try {
    auto* plugin = new QzVst2(audioMaster);
    return &plugin->effect;
  } catch (...) {
    return nullptr;
  }
}

// "main" cannot be declared as a C++ function of this type; it is an alias symbol instead.
extern "C" __attribute__((visibility("default"), alias("VSTPluginMain"))) AEffect* velkorVst2Main(
    HostCallback audioMaster) __asm__("main");
