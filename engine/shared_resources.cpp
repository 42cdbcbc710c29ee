// Preparing the engines' shared data once per process.
#include "engine/shared_resources.h"

#include <mutex>

#include "params/param_registry.h"
#include "rom/sound_rom.h"
#include "synthdata/lookup_tables.h"
#include "synthdata/wave_table_set.h"

namespace velkor {

void prepareEngineResources() {
  static std::once_flag once;
  // Concurrent callers block until the first run returns; if the lambda throws, the flag stays
  // unset and the next call runs it again.
  std::call_once(once, [] {
    ParamRegistry::instance();
    buildLookupTables();
    SoundRom& rom = SoundRom::instance();
    if (!rom.isLoaded()) rom.loadBuiltIn();
    // Comes after the ROM step because the wavetables take the ROM's waves.
    WaveTableSet::instance().buildIfNeeded();
  });
}

}  // namespace velkor
