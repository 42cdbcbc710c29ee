// Host note events, mapped controllers and tempo as engine input.
#include "plugin/midi_mapping.h"

#include <cmath>

namespace velkor {
namespace {

// Values above 1 become 1 and values below 0 become 0, so 1.7 → 1.0 and −0.2 → 0.0. A NaN fails
// the first comparison and so reads as 0.
double unitClamp(double v) { return v >= 0.0 ? (v <= 1.0 ? v : 1.0) : 0.0; }  // NaN → 0

MidiEvent message(int32_t offset, int status, int data1, int data2) {
  MidiEvent event;
  event.sampleOffset = offset;
  event.status = static_cast<uint8_t>(status);
  event.data1 = static_cast<uint8_t>(data1);
  event.data2 = static_cast<uint8_t>(data2);
  return event;
}

}  // namespace

std::optional<MidiEvent> noteOnEvent(int32_t offset, int channel, int key, float velocity) {
  if (key < 0 || key > 127) return std::nullopt;
  // Rounds by adding 0.5 before truncating: 0.5 gives 64, while 0.003 gives 0 and is then raised
  // to 1.
  const int v = static_cast<int>(unitClamp(velocity) * 127.0 + 0.5);
  return message(offset, 0x90 | (channel & 15), key, v < 1 ? 1 : v);
}

std::optional<MidiEvent> noteOffEvent(int32_t offset, int channel, int key) {
  if (key < 0 || key > 127) return std::nullopt;
  return message(offset, 0x80 | (channel & 15), key, 0);
}

std::optional<MidiEvent> mappedControllerEvent(int32_t offset, int n, double value) {
  const double v = unitClamp(value);
  if (n == kPitchBendMapping) {
    const int d = static_cast<int>(v * 16383.0 + 0.5);
    // Low 7 bits first, then the high bits. For example, 1.0 gives d = 16383, so both bytes are
    // 0x7F, and 0.0 gives two zero bytes.
    return message(offset, 0xE0, d & 0x7F, d >> 7);
  }
  if (n == kPressureMapping) return message(offset, 0xD0, static_cast<int>(v * 127.0 + 0.5), 0);
  // Only n from 0 to 127 remains as a control change here. A negative n or an n above 129 gives no
  // event.
  if (n < 0 || n > 127) return std::nullopt;
  return message(offset, 0xB0, n, static_cast<int>(v * 127.0 + 0.5));
}

double blockTempo(bool hostTempoValid, double hostTempo) {
  // isfinite rejects infinities and NaN, and a tempo of zero or below also falls back to 120.
  return hostTempoValid && std::isfinite(hostTempo) && hostTempo > 0.0 ? hostTempo
                                                                       : kDefaultTempo;
}

}  // namespace velkor
