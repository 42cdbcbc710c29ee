// The grouped voice renderers against the per-slot reference: the same programs and notes,
// rendered once through each path, must give the same output sample for sample. The programs
// cover ROM, WAV and synthesis layers, every filter shape, Stereo Double, layer delay, loop
// crossfades, one-shot ends, voice steals and resonance driven into the clamps, at 1x and 2x.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "engine/qz_engine.h"
#include "engine/voice_render_path.h"
#include "library/engine_options.h"
#include "library/program_record.h"
#include "library/session.h"
#include "library/wav_sample.h"
#include "params/param_registry.h"
#include "params/param_rows.h"
#include "rom/decimate_by_two.h"
#include "rom/sound_rom.h"
#include "rom/writer/rom_writer.h"

namespace velkor {
namespace {

std::vector<int16_t> tone(int frames, double period, double amplitude, double squareness) {
  std::vector<int16_t> s(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    const double p = std::sin(2.0 * std::numbers::pi * i / period);
    const double v = (1.0 - squareness) * p + squareness * (p >= 0.0 ? 1.0 : -1.0);
    s[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(amplitude * v));
  }
  return s;
}

// Keymaps of the test ROM: 0 a looped tone split at key 64 between two sounds, 1 a one-shot,
// 2 a full-scale square loop, 3 a sample whose loop is shorter than 32 frames.
void loadTestRom() {
  RomImage image;
  RomBank bank;
  bank.sixteenBit = true;
  bank.sampleRate = 44100.0f;
  std::vector<SampleHeader> headers;
  auto add = [&](const std::vector<int16_t>& s, uint32_t loopFrom, bool loops, int16_t rootCents) {
    SampleHeader h;
    h.loops = loops ? 1 : 0;
    h.rootCents = rootCents;
    h.start = static_cast<uint32_t>(bank.samples.size());
    h.loopStart = h.start + loopFrom;
    h.end = h.start + static_cast<uint32_t>(s.size());
    bank.samples.insert(bank.samples.end(), s.begin(), s.end());
    headers.push_back(h);
  };
  add(tone(12000, 100.0, 14000.0, 0.2), 6000, true, 6900);
  add(tone(9000, 37.0, 9000.0, 0.0), 3000, true, 8400);
  add(tone(5000, 80.0, 16000.0, 0.5), 5000, false, 6000);
  add(tone(4000, 50.0, 32767.0, 1.0), 2000, true, 6500);
  add(tone(3000, 20.0, 12000.0, 0.0), 2980, true, 7500);
  image.banks.push_back(bank);
  image.sampleHeaders = headers;
  auto keymap = [](int16_t low, int16_t high) {
    Keymap k;
    k.name = "Paths";
    std::array<int16_t, 128> zone{};
    for (int key = 0; key < 128; ++key) zone[static_cast<size_t>(key)] = key < 64 ? low : high;
    k.zones.push_back(zone);
    return k;
  };
  image.keymaps = {keymap(0, 1), keymap(2, 2), keymap(3, 3), keymap(4, 4)};
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(writeSoundRom(image, 4, bytes, error)) << error;
  ASSERT_TRUE(SoundRom::instance().parse(bytes.data(), bytes.size(), "paths"));
}

class RenderPaths : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    loadTestRom();
    wav_.sampleRate = 32000.0f;
    wav_.copies[0] = tone(16000, 73.0, 15000.0, 0.3);
    wav_.frameCount = 16000;
    wav_.copies[1] = decimateByTwo(wav_.copies[0]);
    wav_.copies[2] = decimateByTwo(wav_.copies[1]);
  }
  static void TearDownTestSuite() { setVoiceRenderPath(VoiceRenderPath::kReference); }

  using Setup = std::function<void(ProgramRecord&)>;
  // Called before each block: may change parameters and add MIDI events to the block.
  using BlockHook = std::function<void(QzEngine&, int block, std::vector<MidiEvent>&)>;

  struct Rendered {
    std::vector<float> audio;      // both channels of every block
    std::vector<int32_t> state;    // the sounding sample slots after every block
  };

  // Renders the test's notes through one path.
  static Rendered render(VoiceRenderPath path, const Setup& setup, double rate, int oversample,
                         const BlockHook& hook) {
    EXPECT_TRUE(setVoiceRenderPath(path));
    engineOptions().oversample = oversample;
    engineOptions().polyphony = 24;
    QzEngine engine{Session::shared()};
    engine.applyOptions();
    engine.updateSampleRate(rate);
    ProgramRecord program;
    initProgram(program);
    for (int layer = 0; layer < kLayerCount; ++layer) setReal(program, layerRow(layer, kLayerOn), 0.0f);
    setReal(program, kRowRvT, 0.0f);
    setup(program);
    engine.replaceProgram(program);

    constexpr int kBlock = 256;
    std::vector<float> left(kBlock), right(kBlock);
    Rendered out;
    for (int block = 0; block < 70; ++block) {
      std::vector<MidiEvent> events;
      const auto note = [&](int offset, uint8_t status, int key, int velocity) {
        events.push_back({offset, status, static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)});
      };
      if (block % 6 == 0) {
        // A chord over the keyboard, more notes than voices every few chords (steals).
        for (int i = 0; i < 7; ++i) note((i * 37 + block) % kBlock, 0x90, 24 + (block * 5 + i * 13) % 90, 20 + i * 15);
      }
      if (block % 6 == 3) {
        for (int i = 0; i < 7; ++i) note((i * 29) % kBlock, 0x80, 24 + ((block - 3) * 5 + i * 13) % 90, 0);
      }
      if (block == 10) note(17, 0xE0, 0x00, 0x70);  // pitch bend up
      if (block == 20) note(3, 0xB0, 64, 127);     // sustain pedal down
      if (block == 40) note(200, 0xB0, 64, 0);     // and up
      if (block == 30) note(100, 0xB0, 1, 90);     // mod wheel
      if (hook) hook(engine, block, events);
      std::sort(events.begin(), events.end(),
                [](const MidiEvent& a, const MidiEvent& b) { return a.sampleOffset < b.sampleOffset; });
      engine.processBlock(left.data(), right.data(), kBlock, events.data(), static_cast<int>(events.size()), 120.0);
      out.audio.insert(out.audio.end(), left.begin(), left.end());
      out.audio.insert(out.audio.end(), right.begin(), right.end());
      // The sample slots' state too: an envelope or filter that drifts shows here before it
      // is heard.
      for (const Voice& voice : engine.voices) {
        for (const SampleSlot& slot : voice.sampleSlots) {
          if (!slot.active) continue;
          for (int32_t v : {slot.ampEnv.level, slot.ampEnv.stage, slot.filterEnv.level, slot.filterEnv.stage,
                            slot.filterState[0][0].ic1, slot.filterState[0][0].ic2, slot.filterState[0][1].ic1,
                            slot.filterState[0][1].ic2, slot.filterState[1][0].ic1, slot.filterState[1][1].ic2,
                            static_cast<int32_t>(slot.taps[0].position >> 20), static_cast<int32_t>(slot.taps[1].position >> 20)}) {
            out.state.push_back(v);
          }
        }
      }
    }
    return out;
  }

  static void setReal(ProgramRecord& program, int row, float value) {
    program.values[static_cast<size_t>(row)] = ParamRegistry::instance().toNormalized(row, value);
  }

  // Compares every grouped path the processor has with the reference, at 1x and 2x.
  static void expectSameOnEveryPath(const Setup& setup, const BlockHook& hook = {}) {
    for (const auto& [rate, oversample] : {std::pair{44100.0, 1}, std::pair{48000.0, 2}}) {
      const Rendered reference = render(VoiceRenderPath::kReference, setup, rate, oversample, hook);
      double peak = 0.0;
      for (float v : reference.audio) peak = std::max(peak, std::fabs(double{v}));
      EXPECT_GT(peak, 1e-3) << "the program must sound";
      for (VoiceRenderPath path :
           {VoiceRenderPath::kGrouped, VoiceRenderPath::kGroupedAvx2, VoiceRenderPath::kGroupedAvx512}) {
        if (!voiceRenderPathAvailable(path)) continue;
        const Rendered grouped = render(path, setup, rate, oversample, hook);
        ASSERT_EQ(grouped.audio.size(), reference.audio.size());
        size_t first = 0;
        while (first < reference.audio.size() &&
               std::memcmp(&grouped.audio[first], &reference.audio[first], sizeof(float)) == 0) {
          ++first;
        }
        EXPECT_EQ(first, reference.audio.size()) << voiceRenderPathName(path) << " at " << rate << " Hz x"
                                                 << oversample << " differs first at value " << first;
        EXPECT_TRUE(grouped.state == reference.state)
            << voiceRenderPathName(path) << " at " << rate << " Hz x" << oversample << ": slot state differs";
      }
    }
  }

  static WavSample wav_;
};

WavSample RenderPaths::wav_;

// Two ROM layers per filter shape (with resonance, filter envelope and LFO on the cutoff),
// one of them doubled.
TEST_F(RenderPaths, RomLayersThroughEveryFilterShape) {
  for (int type = 0; type <= 5; ++type) {
    SCOPED_TRACE("filter type " + std::to_string(type));
    expectSameOnEveryPath([type](ProgramRecord& p) {
      for (int layer = 0; layer < 2; ++layer) {
        setReal(p, layerRow(layer, kLayerOn), 1.0f);
        setReal(p, layerRow(layer, kLayerSrc), 0.0f);
        setReal(p, layerRow(layer, kLayerKm), static_cast<float>(layer == 0 ? 0 : 1));
        setReal(p, layerRow(layer, kLayerFt), static_cast<float>(type));
        setReal(p, layerRow(layer, kLayerCut), layer == 0 ? 900.0f : 4000.0f);
        setReal(p, layerRow(layer, kLayerRes), layer == 0 ? 0.7f : 0.2f);
        setReal(p, layerRow(layer, kLayerFenv), 24.0f);
        // Layer 0 slow, layer 1 fast enough that every stage ends within the render.
        setReal(p, layerRow(layer, kLayerAa), layer == 0 ? 0.01f : 0.0f);
        setReal(p, layerRow(layer, kLayerFd), layer == 0 ? 0.3f : 0.01f);
        setReal(p, layerRow(layer, kLayerAd), layer == 0 ? 0.4f : 0.02f);
        setReal(p, layerRow(layer, kLayerAs), 0.6f);
        setReal(p, layerRow(layer, kLayerFs), 0.3f);
        setReal(p, layerRow(layer, kLayerAr), layer == 0 ? 0.15f : 0.03f);
        setReal(p, layerRow(layer, kLayerPan), layer == 0 ? -0.4f : 0.5f);
      }
      setReal(p, kRowDouble, 0.4f);
      setReal(p, kRowLfo1Flt, 7.0f);
      setReal(p, kRowLfo1Pit, 30.0f);
      setReal(p, kRowLfo2Pan, 0.8f);
    });
  }
}

// A one-shot and a loop shorter than 32 frames played high (the boundary path and the end of
// the sample), a layer delay, Start Offset and transposition, next to a looped WAV with its
// crossfade and a synthesis layer.
TEST_F(RenderPaths, OneShotsShortLoopsDelaysWavAndSynthLayers) {
  expectSameOnEveryPath([](ProgramRecord& p) {
    setReal(p, layerRow(0, kLayerOn), 1.0f);
    setReal(p, layerRow(0, kLayerKm), 1.0f);
    setReal(p, layerRow(0, kLayerFt), 1.0f);
    setReal(p, layerRow(0, kLayerXp), 12.0f);
    setReal(p, layerRow(0, kLayerSt), 0.5f);
    setReal(p, layerRow(1, kLayerOn), 1.0f);
    setReal(p, layerRow(1, kLayerKm), 3.0f);
    setReal(p, layerRow(1, kLayerFt), 4.0f);
    setReal(p, layerRow(1, kLayerDly), 0.05f);
    setReal(p, layerRow(2, kLayerOn), 1.0f);
    setReal(p, layerRow(2, kLayerSrc), 1.0f);
    setReal(p, layerRow(2, kLayerLoop), 1.0f);
    setReal(p, layerRow(2, kLayerLps), 0.3f);
    setReal(p, layerRow(2, kLayerLpe), 0.6f);
    setReal(p, layerRow(2, kLayerRoot), 60.0f);
    setReal(p, layerRow(2, kLayerFt), 2.0f);
    setReal(p, layerRow(3, kLayerOn), 1.0f);
    setReal(p, layerRow(3, kLayerSrc), 2.0f);
    setReal(p, synthRow(3, kSynthFt), 2.0f);
    setReal(p, synthRow(3, kSynthUni), 3.0f);
    p.wavHandles[2] = &wav_;
  });
}

// A full-scale square through LP 24 and notch at full resonance drives the integrators into
// their clamps and the outputs into saturation; Double puts each slot on two lanes.
TEST_F(RenderPaths, FullScaleAtFullResonanceSaturatesAlike) {
  for (int type : {2, 5}) {
    SCOPED_TRACE("filter type " + std::to_string(type));
    expectSameOnEveryPath([type](ProgramRecord& p) {
      setReal(p, layerRow(0, kLayerOn), 1.0f);
      setReal(p, layerRow(0, kLayerKm), 2.0f);
      setReal(p, layerRow(0, kLayerFt), static_cast<float>(type));
      setReal(p, layerRow(0, kLayerCut), 700.0f);
      setReal(p, layerRow(0, kLayerRes), 1.0f);
      setReal(p, layerRow(0, kLayerLev), 1.0f);
      setReal(p, kRowDouble, 1.0f);
    });
  }
}

// Without LFO depths a voice's modulation sums stay as they were until a shared input
// changes, and the grouped paths then leave its steps and gains alone; the reference path
// recomputes them every tick. Each input the sums read changes here while notes sound:
// layer and program parameters, bend, volume, pan, expression, pressure and glide.
TEST_F(RenderPaths, SteadyVoicesFollowEveryChangeOfTheirInputs) {
  expectSameOnEveryPath(
      [](ProgramRecord& p) {
        for (int layer = 0; layer < 2; ++layer) {
          setReal(p, layerRow(layer, kLayerOn), 1.0f);
          setReal(p, layerRow(layer, kLayerKm), static_cast<float>(layer));
          setReal(p, layerRow(layer, kLayerFt), layer == 0 ? 1.0f : 4.0f);
          setReal(p, layerRow(layer, kLayerCut), 1200.0f);
          setReal(p, layerRow(layer, kLayerFenv), 18.0f);
          setReal(p, layerRow(layer, kLayerFd), 0.4f);
        }
        setReal(p, kRowLfo1Mw, 0.0f);
        setReal(p, kRowMwFlt, 12.0f);
        setReal(p, kRowAtFlt, -10.0f);
        setReal(p, kRowAtAmp, 0.5f);
        setReal(p, kRowGlide, 0.005f);  // short: the voices are steady between notes
      },
      [](QzEngine& engine, int block, std::vector<MidiEvent>& events) {
        const auto set = [&](int row, float value) {
          engine.setParamNormalized(row, ParamRegistry::instance().toNormalized(row, value));
        };
        const auto midi = [&](int offset, uint8_t status, int d1, int d2) {
          events.push_back({offset, status, static_cast<uint8_t>(d1), static_cast<uint8_t>(d2)});
        };
        switch (block) {
          case 2: set(layerRow(0, kLayerLev), 0.5f); break;
          case 4: set(layerRow(1, kLayerPan), -0.7f); break;
          case 5: set(layerRow(0, kLayerFine), 30.0f); break;
          case 7: set(layerRow(1, kLayerCut), 300.0f); break;
          case 8: set(layerRow(0, kLayerRes), 0.8f); break;
          case 9: set(kRowDouble, 0.5f); break;
          case 13: midi(40, 0xB0, 7, 60); break;   // volume
          case 14: midi(90, 0xB0, 10, 20); break;  // pan
          case 16: midi(5, 0xB0, 11, 100); break;  // expression
          case 17: midi(130, 0xD0, 80, 0); break;  // pressure
          case 19: set(layerRow(0, kLayerFt), 5.0f); break;
          case 23: set(kRowDouble, 0.0f); break;
          case 26: midi(0, 0xE0, 0x00, 0x20); break;  // bend down
          case 33: set(kRowVol, 0.6f); break;
          default: break;
        }
      });
}

// Per-note expression between and inside ticks on steady voices: pitch, volume, pressure (with
// a pressure depth on LFO1's pitch, which the shared sums do not have) and timbre, on one key
// and on every key of the channel, including a voice in its release.
TEST_F(RenderPaths, PerNoteExpressionChangesItsVoicesAlike) {
  expectSameOnEveryPath(
      [](ProgramRecord& p) {
        for (int layer = 0; layer < 2; ++layer) {
          setReal(p, layerRow(layer, kLayerOn), 1.0f);
          setReal(p, layerRow(layer, kLayerKm), static_cast<float>(layer));
          setReal(p, layerRow(layer, kLayerFt), layer == 0 ? 1.0f : 3.0f);
          setReal(p, layerRow(layer, kLayerCut), 1500.0f);
        }
        setReal(p, kRowLfo1Mw, 0.0f);  // sample layers only, no LFO depth: steady voices
        setReal(p, kRowAtPit, 40.0f);
        setReal(p, kRowAtFlt, 12.0f);
        setReal(p, kRowAtAmp, 0.4f);
        setReal(p, kRowMwFlt, -20.0f);
      },
      [](QzEngine&, int block, std::vector<MidiEvent>& events) {
        const auto express = [&](int offset, NoteExpression kind, int key, float value) {
          events.push_back(noteExpressionEvent(offset, kind, 0, key, value));
        };
        switch (block) {
          case 13: express(77, NoteExpression::kPitch, 84, 7.25f); break;
          case 14: express(3, NoteExpression::kVolume, 97, 0.3f); break;
          case 15: express(150, NoteExpression::kPressure, 46, 0.8f); break;
          case 16: express(40, NoteExpression::kPitch, 84, -5.0f); break;  // released in block 15
          case 19: express(201, NoteExpression::kTimbre, -1, 0.9f); break;
          case 20: express(9, NoteExpression::kPitch, -1, -30.0f); break;
          case 21: express(60, NoteExpression::kPressure, 24, 0.5f); break;
          case 22: express(61, NoteExpression::kPressure, 24, NAN); break;
          default: break;
        }
      });
}

}  // namespace
}  // namespace velkor
