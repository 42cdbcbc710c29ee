// libFuzzer target for the SoundFont reader: any bytes must parse or fail cleanly, and every
// region it returns must point inside the sample data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tools/rombuild/sf2_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    velkor::Sf2File sf2;
    if (!velkor::parseSf2(data, size, sf2)) return 0;
    for (const velkor::Sf2Preset& p : sf2.presets) {
        for (const velkor::Sf2Region& r : p.regions) {
            if (size_t(r.sampleIndex) >= sf2.samples.size() || r.end > sf2.sampleFrames || r.start >= r.end ||
                r.loopStart < r.start || r.loopEnd > r.end || r.loopStart > r.loopEnd || r.keyLo > r.keyHi)
                std::abort();
            (void)sf2.frame(r.start);
        }
    }
    return 0;
}
