// libFuzzer target for the engine's MIDI handling: any stream of MIDI bytes, in any voice mode
// and polyphony and with any layer sources, must render without a crash, with finite output
// and never more voices sounding than the polyphony allows.
//
// Input: 4 set-up bytes (voice mode, polyphony, glide/arpeggiator/Double/MPE flags, the sources
// of layers 1–4), then events of 4 bytes (offset, status, data1, data2), 8 to a 64-frame block.
// A status below 0x10 makes a per-note expression instead: kind 1 + status % 4, channel
// data1 % 16, key data2 (128 and above: every key), value from data1's high bits, NaN at 15.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/qz_engine.h"
#include "library/session.h"
#include "params/param_registry.h"
#include "params/param_rows.h"

namespace {

void setReal(velkor::QzEngine& engine, int row, float value) {
  engine.setParamNormalized(row, velkor::ParamRegistry::instance().toNormalized(row, value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace velkor;
  if (size < 4) return 0;
  static QzEngine* engine = new QzEngine(Session::shared());  // built once; every input starts from silence
  engine->allNotesOff(true);
  engine->play = PlayState{};
  engine->rng = kRngSeed;
  setReal(*engine, kRowPoly, static_cast<float>(data[0] % 3));
  engine->polyphony = 8 + data[1] % 121;
  setReal(*engine, kRowGlide, (data[2] & 1) ? 0.3f : 0.001f);
  setReal(*engine, kRowArpOn, (data[2] & 2) ? 1.0f : 0.0f);
  setReal(*engine, kRowDouble, (data[2] & 4) ? 0.5f : 0.0f);
  engine->setMpe((data[2] & 8) != 0, 15, 48);
  for (int layer = 0; layer < kLayerCount; ++layer) {
    const int source = layer < 4 ? (data[3] >> (2 * layer)) & 3 : 3;
    setReal(*engine, layerRow(layer, kLayerOn), source == 3 ? 0.0f : 1.0f);
    setReal(*engine, layerRow(layer, kLayerSrc), static_cast<float>(std::min(source, 2)));
    setReal(*engine, layerRow(layer, kLayerAr), 0.01f);
    setReal(*engine, synthRow(layer, kSynthAr), 0.01f);
  }

  constexpr int kFrames = 64;
  constexpr size_t kEventsPerBlock = 8;
  float left[kFrames], right[kFrames];
  std::vector<MidiEvent> events;
  size_t pos = 4;
  while (pos < size) {
    events.clear();
    while (pos + 4 <= size && events.size() < kEventsPerBlock) {
      if (data[pos + 1] < 0x10) {
        const int high = data[pos + 2] >> 4;
        const float value = high == 15 ? NAN : static_cast<float>(high - 7) * 25.0f;
        events.push_back(noteExpressionEvent(data[pos] % kFrames, static_cast<NoteExpression>(1 + data[pos + 1] % 4),
                                             data[pos + 2] % 16, data[pos + 3] < 128 ? data[pos + 3] : -1, value));
      } else {
        events.push_back({data[pos] % kFrames, data[pos + 1], data[pos + 2], data[pos + 3]});
      }
      pos += 4;
    }
    if (pos + 4 > size) pos = size;
    std::stable_sort(events.begin(), events.end(),
                     [](const MidiEvent& a, const MidiEvent& b) { return a.sampleOffset < b.sampleOffset; });
    engine->processBlock(left, right, kFrames, events.data(), static_cast<int>(events.size()), 120.0);
    if (engine->activeVoices.load() > engine->polyphony) std::abort();
    for (int i = 0; i < kFrames; ++i) {
      if (!std::isfinite(left[i]) || !std::isfinite(right[i])) std::abort();
    }
  }
  return 0;
}
