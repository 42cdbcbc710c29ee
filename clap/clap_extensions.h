// The extension tables this module hands to hosts from get_extension, each defined beside the
// plug-in object's members it forwards to.
#pragma once

#include "clap/clap_abi.h"

namespace velkor {

extern const clap::PluginAudioPorts kClapAudioPorts;
extern const clap::PluginNotePorts kClapNotePorts;
extern const clap::PluginParams kClapParams;
extern const clap::PluginState kClapState;
extern const clap::PluginLatency kClapLatency;
extern const clap::PluginTail kClapTail;
extern const clap::PluginGui kClapGui;
extern const clap::PluginTimerSupport kClapTimerSupport;
extern const clap::PluginPosixFdSupport kClapPosixFdSupport;
extern const clap::PluginNoteName kClapNoteName;
extern const clap::PluginPresetLoad kClapPresetLoad;

// The extension table for id, or null for one this module does not offer.
const void* clapExtension(const char* id);

}  // namespace velkor
