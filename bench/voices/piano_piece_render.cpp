// piano-piece-render: renders a benchmark piece through the engine and prints the CPU time of
// the first engine's start-up and of the render, or writes the piece as a MIDI file for
// another player. The piano piece plays the built-in grand piano keymap (effects off); the
// orchestral piece layers strings, brass and choir (chorus and reverb on).
// Usage: piano-piece-render [--piece piano|orchestra] [--oversample 1|2]
//            [--path reference|grouped|grouped-avx2|grouped-avx512] [--rate HZ]
//        piano-piece-render [--piece piano|orchestra] --write-midi FILE.mid
//        piano-piece-render --startup-only 1   (start the first engine, report, exit)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/voices/orchestra_piece.h"
#include "bench/voices/piano_piece.h"
#include "engine/qz_engine.h"
#include "engine/voice_render_path.h"
#include "library/engine_options.h"
#include "library/program_record.h"
#include "library/session.h"
#include "params/param_registry.h"
#include "params/param_rows.h"
#include "rom/platform/large_page_memory.h"

namespace velkor {
namespace {

// Process CPU time so far, user plus system. The microsecond parts are summed before scaling, so a
// total above one million still converts correctly.
double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Seconds on the steady clock from an unspecified epoch. Only the difference between two calls
// means anything.
double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Stores a value given in the row's real units as the registry's normalized value for that row.
void setReal(ProgramRecord& program, int row, float value) {
  program.values[static_cast<size_t>(row)] = ParamRegistry::instance().toNormalized(row, value);
}

// One ROM layer on keymap 0 (the grand piano) with a piano's envelope and a gentle,
// velocity-opened low-pass; the effects off.
ProgramRecord pianoProgram() {
  ProgramRecord p;
  initProgram(p);
  // Every layer but layer 0 is switched off, so each note plays one layer.
  for (int layer = 0; layer < kLayerCount; ++layer) setReal(p, layerRow(layer, kLayerOn), layer == 0 ? 1.0f : 0.0f);
  setReal(p, layerRow(0, kLayerSrc), 0.0f);
  setReal(p, layerRow(0, kLayerKm), 0.0f);
  setReal(p, layerRow(0, kLayerAa), 0.001f);
  setReal(p, layerRow(0, kLayerAd), 12.0f);
  setReal(p, layerRow(0, kLayerAs), 0.0f);
  setReal(p, layerRow(0, kLayerAr), 0.8f);
  setReal(p, layerRow(0, kLayerFt), 1.0f);
  setReal(p, layerRow(0, kLayerCut), 6000.0f);
  setReal(p, layerRow(0, kLayerRes), 0.0f);
  setReal(p, layerRow(0, kLayerFvel), 24.0f);
  setReal(p, kRowFx1T, 0.0f);
  setReal(p, kRowFx2T, 0.0f);
  setReal(p, kRowRvT, 0.0f);
  return p;
}

// Strings (violin), brass section and choir on three layers, each a slow-bowed pad's envelope
// and an open low-pass, panned apart; the default chorus off, an ensemble chorus and the hall
// reverb on.
ProgramRecord orchestraProgram() {
  ProgramRecord p;
  initProgram(p);
  constexpr int kKeymaps[3] = {37, 58, 49};
  constexpr float kPans[3] = {-0.5f, 0.5f, 0.0f};
  // Layers 0 to 2 are on and every other layer is off; the loop below sets only those three.
  for (int layer = 0; layer < kLayerCount; ++layer) setReal(p, layerRow(layer, kLayerOn), layer < 3 ? 1.0f : 0.0f);
  for (int layer = 0; layer < 3; ++layer) {
    setReal(p, layerRow(layer, kLayerSrc), 0.0f);
    setReal(p, layerRow(layer, kLayerKm), static_cast<float>(kKeymaps[layer]));
    setReal(p, layerRow(layer, kLayerLev), 0.5f);
    setReal(p, layerRow(layer, kLayerPan), kPans[layer]);
    setReal(p, layerRow(layer, kLayerAa), 0.08f);
    setReal(p, layerRow(layer, kLayerAd), 2.0f);
    setReal(p, layerRow(layer, kLayerAs), 0.8f);
    setReal(p, layerRow(layer, kLayerAr), 1.2f);
    setReal(p, layerRow(layer, kLayerFt), 1.0f);
    setReal(p, layerRow(layer, kLayerCut), 9000.0f);
    setReal(p, layerRow(layer, kLayerFvel), 12.0f);
  }
  setReal(p, kRowFx1T, 2.0f);
  setReal(p, kRowFx2T, 0.0f);
  setReal(p, kRowRvT, 2.0f);
  return p;
}

int run(int argc, char** argv) {
  useLargePagesForSamples();  // as the plug-in shells do
  int oversample = 2;
  double rate = 48000.0;
  std::string path;
  bool startupOnly = false;
  bool orchestra = false;
  std::string midiPath;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Every option takes a value, so a trailing option without one ends the run with status 2.
    if (i + 1 >= argc) {
      std::fprintf(stderr, "%s needs a value\n", arg.c_str());
      return 2;
    }
    const std::string value = argv[++i];
    if (arg == "--write-midi") {
      midiPath = value;
    } else if (arg == "--piece" && (value == "piano" || value == "orchestra")) {
      orchestra = value == "orchestra";
    } else if (arg == "--oversample") {
      // Any value other than 1 gives 2×.
      oversample = value == "1" ? 1 : 2;
    } else if (arg == "--rate") {
      rate = std::atof(value.c_str());
    } else if (arg == "--startup-only") {
      startupOnly = value == "1";
    } else if (arg == "--path") {
      path = value;
    } else {
      std::fprintf(stderr, "unknown option %s\n", arg.c_str());
      return 2;
    }
  }
  // Writing a MIDI file ends the run before any engine is built. The orchestral piece is first
  // expanded to three General MIDI channels.
  if (!midiPath.empty()) {
    if (!writeMidiFile(orchestra ? orchestraPieceForGeneralMidi(orchestraPiece()) : pianoPiece(), midiPath)) {
      std::fprintf(stderr, "cannot write %s\n", midiPath.c_str());
      return 2;
    }
    return 0;
  }
  // An empty or unknown --path matches no name and keeps the path chosen at start-up. A known path
  // this processor cannot run ends the run with status 2.
  for (VoiceRenderPath p : {VoiceRenderPath::kReference, VoiceRenderPath::kGrouped, VoiceRenderPath::kGroupedAvx2,
                           VoiceRenderPath::kGroupedAvx512}) {
    if (path == voiceRenderPathName(p) && !setVoiceRenderPath(p)) {
      std::fprintf(stderr, "this processor lacks the %s path\n", path.c_str());
      return 2;
    }
  }

  // The options are set inside the start-up window, just before construction, so the measured span
  // is the first engine's construction.
  const double startCpu = cpuSeconds();
  const double startWall = wallSeconds();
  engineOptions().oversample = oversample;
  engineOptions().polyphony = 128;
  QzEngine engine{Session::shared()};
  const double readyCpu = cpuSeconds();
  const double readyWall = wallSeconds();
  if (startupOnly) {
    std::printf("start-up: %.1f ms CPU, %.1f ms wall (first engine: ROM, wavetables, library)\n",
                (readyCpu - startCpu) * 1e3, (readyWall - startWall) * 1e3);
    return 0;
  }
  engine.applyOptions();
  engine.updateSampleRate(rate);
  engine.replaceProgram(orchestra ? orchestraProgram() : pianoProgram());

  const std::vector<ScoreEvent> score = orchestra ? orchestraPiece() : pianoPiece();
  constexpr int kBlock = 256;
  // Rendering runs two seconds past the last event, so the releases and the reverb tail count
  // toward the load. For the piano piece the last event is the pedal at 59.98 s, which gives 61.98
  // s, or 2,975,040 frames at 48 kHz.
  const double seconds = score.back().seconds + 2.0;
  const auto total = static_cast<int64_t>(seconds * rate);
  std::vector<float> left(kBlock), right(kBlock);
  std::vector<MidiEvent> events;
  size_t next = 0;
  int maxVoices = 0;
  double sumVoices = 0.0;
  double peak = 0.0;
  int blocks = 0;
  const double renderCpu = cpuSeconds();
  // The block count rounds up, so the last block is rendered whole. In the example above that is
  // 11,622 blocks of 256 frames.
  for (int64_t at = 0; at < total; at += kBlock) {
    events.clear();
    // Takes every event whose frame falls before this block's end, with its offset counted from
    // the block's start. For example, an event at 1.0 s at 48 kHz lands on frame 48000, which
    // falls in the block starting at 47872, at offset 128.
    while (next < score.size() && static_cast<int64_t>(score[next].seconds * rate) < at + kBlock) {
      const auto offset = static_cast<int>(std::max<int64_t>(0, static_cast<int64_t>(score[next].seconds * rate) - at));
      events.push_back({offset, score[next].status, score[next].data1, score[next].data2});
      ++next;
    }
    engine.processBlock(left.data(), right.data(), kBlock, events.data(), static_cast<int>(events.size()), 120.0);
    // Voices are sampled once per block, after it is processed, so the average and the maximum are
    // per-block figures.
    const int voices = engine.activeVoices.load();
    maxVoices = std::max(maxVoices, voices);
    sumVoices += voices;
    ++blocks;
    // The peak is taken from the left channel only.
    for (int i = 0; i < kBlock; ++i) peak = std::max(peak, static_cast<double>(std::fabs(left[i])));
  }
  // Render CPU time excludes start-up and program setup. The real-time factor divides the audio
  // length by it, so 62 s rendered in 2 s of CPU reads 31×.
  const double renderSeconds = cpuSeconds() - renderCpu;
  std::printf("path %s, %g Hz x%d\n", voiceRenderPathName(voiceRenderPath()), rate, oversample);
  std::printf("start-up: %.1f ms CPU, %.1f ms wall (first engine: ROM, wavetables, library)\n",
              (readyCpu - startCpu) * 1e3, (readyWall - startWall) * 1e3);
  std::printf("render: %.3f s CPU for %.1f s of audio (%.1fx real time)\n", renderSeconds, seconds,
              seconds / renderSeconds);
  std::printf("voices: %.1f on average, %d at most; peak %.2f\n", sumVoices / blocks, maxVoices, peak);
  return 0;
}

}  // namespace
}  // namespace velkor

// The path choice is reported on stderr before run can switch the path with --path.
int main(int argc, char** argv) {
  velkor::reportVoiceRenderPathChoice("piano-piece-render");
  return velkor::run(argc, argv);
}
