// The sound ROM container linked into the module (see builtin_rom.S and rom/CMakeLists.txt).
#pragma once

#include <cstdint>
#include <span>

namespace velkor {

// The built-in container's bytes; constant data for the life of the module.
std::span<const uint8_t> builtInRomData();

}  // namespace velkor
