// Synth layers through the whole engine: note in, float audio out at the host rate.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/qz_engine.h"
#include "library/engine_options.h"
#include "library/session.h"
#include "params/param_registry.h"
#include "params/param_rows.h"
#include "synth_harness.h"
#include "tests/support/listen.h"

namespace velkor {
namespace {

// An engine playing layer 1 as a synth layer; the other layers off, effects at their defaults.
struct SynthEngine {
  explicit SynthEngine(int oversample, double rate) : rate(rate) {
    engineOptions().oversample = oversample;
    engine.updateSampleRate(rate);
    engineOptions().oversample = 2;
    ProgramRecord init;  // from "Init", not from library program 0
    initProgram(init);
    engine.replaceProgram(init);
    set(layerRow(0, kLayerSrc), 2);
    set(kRowDrift, 0);  // no random detune: the pitch is measured
  }
  void set(int row, float value) {
    engine.setParamNormalized(row, ParamRegistry::instance().toNormalized(row, value));
  }
  std::vector<int32_t> play(int key, double seconds) {
    std::vector<int32_t> out;
    std::vector<float> l(512), r(512);
    MidiEvent on{0, 0x90, static_cast<uint8_t>(key), 100};
    const int blocks = static_cast<int>(seconds * rate / 512);
    for (int b = 0; b < blocks; ++b) {
      engine.processBlock(l.data(), r.data(), 512, b == 0 ? &on : nullptr, b == 0 ? 1 : 0, 120.0);
      for (float v : l) out.push_back(static_cast<int32_t>(std::lround(v * 8388608.0)));
    }
    return out;
  }
  double rate;
  QzEngine engine{Session::shared()};
};

TEST(SynthEngine, SynthPresetsSoundAtTheirPitch) {
  for (int type : {kSynthAnalog, kSynthWave, kSynthFm}) {
    SynthEngine e(2, 48000);
    e.set(synthRow(0, kSynthType), static_cast<float>(type));
    e.set(synthRow(0, kSynthO1w), 4);  // Analog: sine
    e.set(synthRow(0, kSynthOmix), 0);
    e.set(synthRow(0, kSynthWa), 3);   // Wave: sine to sine
    e.set(synthRow(0, kSynthWb), 3);
    e.set(synthRow(0, kSynthM2), 0);   // FM: operator 1 alone
    e.set(synthRow(0, kSynthFt), 0);
    const auto x = e.play(69, 1.0);
    test::keepForListening(x, 48000.0, "type" + std::to_string(type), 1 << 23);
    int32_t peak = 0;
    for (int32_t v : x) peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 8388608 / 20) << "type " << type;
    EXPECT_NEAR(testing::centsBetween(testing::zeroCrossingFrequency(x, 48000, 4800), 440.0), 0.0, 0.1)
        << "type " << type;
  }
}

}  // namespace
}  // namespace velkor
