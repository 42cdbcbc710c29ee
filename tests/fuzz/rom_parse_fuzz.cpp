// Fuzzes the sound ROM container parser: any bytes must parse or reject cleanly, with every
// index a voice follows in range afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "rom/sound_rom.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velkor::SoundRom rom;
  if (!rom.parse(data, size, "fuzz")) return 0;
  const size_t headers = rom.sampleHeaders().size();
  for (const velkor::SampleHeader& h : rom.sampleHeaders()) {
    if (h.start >= h.end || h.end > rom.bankSamples(0, h.bank).size()) {
      if (!(h.bank == 0 && h.start == 0 && h.end == 1)) std::abort();
    }
  }
  for (const velkor::Keymap& keymap : rom.keymaps()) {
    if (keymap.zoneCount < 1 || keymap.zoneCount > 5 || keymap.zones.size() != static_cast<size_t>(keymap.zoneCount))
      std::abort();
    for (const auto& zone : keymap.zones)
      for (int16_t entry : zone)
        if (entry < 0 || static_cast<size_t>(entry) >= headers) std::abort();
  }
  for (int b = 0; b < rom.bankCount(); ++b)
    if (rom.bankSamples(1, b).size() != rom.bankSamples(0, b).size() / 2 ||
        rom.bankSamples(2, b).size() != rom.bankSamples(1, b).size() / 2)
      std::abort();
  return 0;
}
