// The block load the format benchmarks share: 512 frames at 48 kHz with 16 voices sounding,
// struck as 16 note-ons (note k at frame 8k, key 48 + 2k) and struck again once a voice has
// ended, so that every timed block renders 16 voices. Also the VST3 instance that each
// format's block is measured against, and the temporary home every benchmark runs in.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "engine/qz_engine.h"
#include "tests/vst3/vst3_host.h"
#include "vst3/qz_vst3.h"

namespace velkor::bench {

constexpr int kBlockFrames = 512;
constexpr double kBlockRate = 48000.0;
constexpr int kBlockVoices = 16;

// The k-th note of the pattern: its frame in the block and its key.
constexpr int noteFrame(int k) { return k * 8; }
constexpr int noteKey(int k) { return 48 + 2 * k; }

// Points HOME and XDG_CONFIG_HOME at one temporary folder per process (/tmp/velkor-<name>-bench-*),
// so that a benchmark never reads or writes the user's options and library.
void useTemporaryHome(const char* name);

// Times render(strike) once per iteration; strike is true when the block must carry the
// pattern's note-ons, after all voices were cut outside the timed region. Counts the mean
// voices sounding and the frames processed.
template <class Render>
void renderBlocksWith16Voices(benchmark::State& state, QzEngine& engine, Render render) {
  double voiceSum = 0.0;
  for (auto _ : state) {
    // Once a voice has ended, all are cut and struck again: blocks render 16 voices.
    const bool strike = engine.activeVoices.load() < kBlockVoices;
    if (strike) {
      state.PauseTiming();
      engine.allNotesOff(true);
      state.ResumeTiming();
    }
    render(strike);
    voiceSum += engine.activeVoices.load();
  }
  state.counters["voices"] = voiceSum / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * kBlockFrames);
}

// One VST3 plug-in object in-process, initialized, set up for the block and processing.
struct Vst3Instance {
  explicit Vst3Instance(const char* homeName);
  ~Vst3Instance();
  Vst3Instance(const Vst3Instance&) = delete;
  Vst3Instance& operator=(const Vst3Instance&) = delete;
  QzEngine& engine() { return plugin->instance().engine(); }
  vst3test::HostApplication host;
  QzVst3* plugin = nullptr;
};

// The block load through QzVst3::process, the notes arriving as VST3 events.
void renderVst3Blocks(benchmark::State& state, Vst3Instance& instance);

// Times ready() (load a module or format shell and make its first instance ready) in a fresh
// child process per iteration, as a host starting meets it: the iteration time is wall
// time (use UseManualTime), ready_cpu_ms the CPU time of all the child's threads.
template <class Ready>
void timeFirstInstance(benchmark::State& state, Ready ready) {
  double cpuSeconds = 0.0;
  for (auto _ : state) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) std::abort();
    const pid_t child = fork();
    if (child == 0) {
      timespec cpu0{};
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu0);
      const auto t0 = std::chrono::steady_clock::now();
      ready();
      const auto t1 = std::chrono::steady_clock::now();
      timespec cpu1{};
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu1);
      const double times[2] = {std::chrono::duration<double>(t1 - t0).count(),
                               static_cast<double>(cpu1.tv_sec - cpu0.tv_sec) +
                                   1e-9 * static_cast<double>(cpu1.tv_nsec - cpu0.tv_nsec)};
      if (write(pipeFds[1], times, sizeof times) != sizeof times) _exit(1);
      _exit(0);
    }
    double times[2] = {0, 0};
    if (read(pipeFds[0], times, sizeof times) != sizeof times) std::abort();
    close(pipeFds[0]);
    close(pipeFds[1]);
    waitpid(child, nullptr, 0);
    state.SetIterationTime(times[0]);
    cpuSeconds += times[1];
  }
  state.counters["ready_cpu_ms"] = 1000.0 * cpuSeconds / static_cast<double>(state.iterations());
}

}  // namespace velkor::bench
