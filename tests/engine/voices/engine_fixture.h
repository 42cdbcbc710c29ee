// A QzEngine driven the way a host drives it, for the voice tests: parameters set as real
// values, MIDI sent in zero-length blocks (so voices are started and released but not
// rendered), and rendered blocks of a given length.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/qz_engine.h"
#include "library/session.h"
#include "params/param_registry.h"
#include "params/param_rows.h"

namespace velkor {

class EngineFixture : public testing::Test {
 protected:
  void SetUp() override {
    engine = std::make_unique<QzEngine>(Session::shared());
    // Every layer off: the note and voice logic is tested without any slot sounding.
    for (int layer = 0; layer < kLayerCount; ++layer) set(layerRow(layer, kLayerOn), 0.0f);
  }

  void set(int row, float value) {
    engine->setParamNormalized(row, ParamRegistry::instance().toNormalized(row, value));
  }

  // Handles the messages at once (a block of no frames applies the parameters first).
  void send(std::vector<MidiEvent> events) {
    float out[1];
    engine->processBlock(out, out, 0, events.data(), static_cast<int>(events.size()), 120.0);
  }
  void noteOn(int key, int velocity = 100, int channel = 0) {
    send({{0, static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)}});
  }
  void noteOff(int key, int channel = 0) {
    send({{0, static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key), 0}});
  }
  void cc(int controller, int value) {
    send({{0, 0xB0, static_cast<uint8_t>(controller), static_cast<uint8_t>(value)}});
  }

  void render(int frames, std::vector<MidiEvent> events = {}) {
    left.assign(static_cast<size_t>(frames), 0.0f);
    right.assign(static_cast<size_t>(frames), 0.0f);
    engine->processBlock(left.data(), right.data(), frames, events.data(), static_cast<int>(events.size()), 120.0);
  }

  // Index of the active voice with gate set playing note, or −1.
  int heldVoice(int note) const {
    for (int v = 0; v < kVoiceCount; ++v) {
      const Voice& voice = engine->voices[v];
      if (voice.active && voice.gate && voice.note == note) return v;
    }
    return -1;
  }

  int activeCount() const {
    int n = 0;
    for (const Voice& voice : engine->voices) n += voice.active ? 1 : 0;
    return n;
  }

  // Makes layer 0's sample slot of voice v look like a sounding slot at a given level.
  void fakeSlot(int v, q30 level, int32_t stage = kStageSustain) {
    SampleSlot& slot = engine->voices[v].sampleSlots[0];
    slot.active = true;
    engine->voices[v].activeLayers |= 1;  // as startVoice's update would find it
    engine->voices[v].modGeneration = 0;  // and that update is a full one
    slot.ampEnv = {level, stage};
    slot.filterEnv = {level, stage};
  }

  std::unique_ptr<QzEngine> engine;
  std::vector<float> left, right;
};

}  // namespace velkor
