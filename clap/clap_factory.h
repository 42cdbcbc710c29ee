// The plug-in factory the module's entry hands out, and the one plug-in it describes.
#pragma once

#include "clap/clap_abi.h"

namespace velkor {

extern const clap::PluginDescriptor kClapDescriptor;
extern const clap::PluginFactory kClapFactory;

}  // namespace velkor
