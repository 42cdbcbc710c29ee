// libFuzzer target for the factory instrument table reader: any text must parse or fail with a
// reason, and every row it accepts must be within the ranges the builder relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/rombuild/factory_sources.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velkor::FactorySources out;
    std::string error;
    if (!velkor::parseFactorySources(std::string(reinterpret_cast<const char*>(data), size), out, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    for (const velkor::MelodicSource& m : out.melodic)
        if (m.name.empty() || m.name.size() > 15 || m.zones < 1 || m.zones > 5 || m.program > 127) std::abort();
    for (const velkor::WaveSource& w : out.waves)
        if (w.keys.empty()) std::abort();
    return 0;
}
