// libFuzzer target for the Standard MIDI File reader: any bytes must parse or be refused with
// a reason, never crash; a parsed file's times must be ordered, finite and within the limit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cli/midi_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  velkor::MidiFile file;
  std::string error;
  if (!velkor::parseMidiFile(data, size, file, error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  double last = 0.0;
  for (const velkor::TimedMidiMessage& m : file.messages) {
    if (!(m.seconds >= last) || !std::isfinite(m.seconds) || m.status < 0x80 || m.status > 0xEF ||
        m.data1 > 127 || m.data2 > 127) {
      std::abort();
    }
    last = m.seconds;
  }
  if (!(file.lengthSeconds >= last) || file.lengthSeconds > velkor::kMaxMidiFileSeconds) std::abort();
  if (file.warnings.size() > 8) std::abort();  // one line per kind of damage
  for (const velkor::TempoPoint& t : file.tempoMap) {
    if (!(t.bpm > 0.0) || !std::isfinite(t.bpm)) std::abort();
  }
  return 0;
}
