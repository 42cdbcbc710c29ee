// Access to the container bytes that builtin_rom.S includes from the build.
#include "rom/builtin_rom.h"

extern "C" {
extern const uint8_t velkorBuiltInRom[] __attribute__((visibility("hidden")));
extern const uint8_t velkorBuiltInRomEnd[] __attribute__((visibility("hidden")));
}

namespace velkor {

std::span<const uint8_t> builtInRomData() {
  return {velkorBuiltInRom, static_cast<size_t>(velkorBuiltInRomEnd - velkorBuiltInRom)};
}

}  // namespace velkor
