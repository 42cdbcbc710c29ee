// The VST3 module's costs as a host meets them: an instance made ready (created, initialized,
// set up and activated) first in a fresh process and later beside a live one, one 512-frame
// block at 48 kHz with 16 voices sounding, the state saved and restored through streams, and
// the resident memory of one and of sixteen instances in one process.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <memory>

#include "bench/support/voice_blocks.h"
#include "tests/vst3/vst3_host.h"
#include "vst3/class_info.h"
#include "vst3/qz_vst3.h"

namespace vst3test {
namespace {

using Clock = std::chrono::steady_clock;

const char* ptr(const Uid& uid) { return reinterpret_cast<const char*>(uid.bytes); }

void useTemporaryHome() { velkor::bench::useTemporaryHome("vst3"); }

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Creates, initializes, sets up and activates one instance; returns its component.
IComponent* readyInstance(IPluginFactory* factory, FUnknown* host) {
  void* obj = nullptr;
  if (factory->createInstance(ptr(velkor::kQzVst3ClassId), ptr(iid::IComponent), &obj) != kResultOk) {
    std::abort();
  }
  auto* component = static_cast<IComponent*>(obj);
  component->initialize(host);
  component->queryInterface(ptr(iid::IAudioProcessor), &obj);
  auto* processor = static_cast<IAudioProcessor*>(obj);
  ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
  processor->setupProcessing(setup);
  component->setActive(1);
  processor->setProcessing(1);
  processor->release();
  return component;
}

void dispose(IComponent* component) {
  component->setActive(0);
  component->terminate();
  component->release();
}

// Each iteration is a fresh process: load the bundle, then time the first instance's way to
// ready, which builds the shared core (tables, sound ROM, wavetables, library, options).
void BM_FirstInstanceReady(benchmark::State& state) {
  useTemporaryHome();
  double loadSeconds = 0.0;
  double cpuSeconds = 0.0;
  for (auto _ : state) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) std::abort();
    const pid_t child = fork();
    if (child == 0) {
      const auto t0 = Clock::now();
      LoadedModule module(VELKOR_VST3_BUNDLE_PATH);
      const auto t1 = Clock::now();
      const double cpu1 = processCpuSeconds();
      HostApplication host;
      IComponent* component = readyInstance(module.factory, &host);
      const auto t2 = Clock::now();
      const double times[3] = {std::chrono::duration<double>(t1 - t0).count(),
                               std::chrono::duration<double>(t2 - t1).count(),
                               processCpuSeconds() - cpu1};
      if (write(pipeFds[1], times, sizeof times) != sizeof times) _exit(1);
      dispose(component);
      _exit(0);
    }
    double times[3] = {0, 0, 0};
    if (read(pipeFds[0], times, sizeof times) != sizeof times) std::abort();
    close(pipeFds[0]);
    close(pipeFds[1]);
    waitpid(child, nullptr, 0);
    state.SetIterationTime(times[1]);
    loadSeconds += times[0];
    cpuSeconds += times[2];
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["dlopen_ms"] = 1000.0 * loadSeconds / n;
  state.counters["ready_cpu_ms"] = 1000.0 * cpuSeconds / n;
}
BENCHMARK(BM_FirstInstanceReady)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

void BM_LaterInstanceReady(benchmark::State& state) {
  useTemporaryHome();
  LoadedModule module(VELKOR_VST3_BUNDLE_PATH);
  HostApplication host;
  IComponent* first = readyInstance(module.factory, &host);
  for (auto _ : state) {
    IComponent* later = readyInstance(module.factory, &host);
    state.PauseTiming();
    dispose(later);
    state.ResumeTiming();
  }
  dispose(first);
}
BENCHMARK(BM_LaterInstanceReady)->Unit(benchmark::kMillisecond);

// Resident memory, as the kernel counts it, of this process in MiB.
double residentMib() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  long pages = 0;
  long resident = 0;
  if (f == nullptr || std::fscanf(f, "%ld %ld", &pages, &resident) != 2) std::abort();
  std::fclose(f);
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Plays a chord of eight notes for 40 blocks of 512 frames and releases it: what an instance
// touches once it has sounded.
void playChord(IComponent* component) {
  void* obj = nullptr;
  component->queryInterface(ptr(iid::IAudioProcessor), &obj);
  auto* processor = static_cast<IAudioProcessor*>(obj);
  ProcessBlock block(512);
  for (int b = 0; b < 48; ++b) {
    block.events.events.clear();
    for (int k = 0; k < 8; ++k) {
      if (b == 0) block.events.noteOn(k, 0, static_cast<int16>(48 + 3 * k), 0.8f);
      if (b == 40) block.events.noteOff(k, 0, static_cast<int16>(48 + 3 * k));
    }
    processor->process(block.data);
  }
  processor->release();
}

// In a fresh process: resident memory after loading the module, with one instance ready and
// played, and with 16; later_each_mib is what each instance after the first adds.
void BM_ResidentMemory16Instances(benchmark::State& state) {
  useTemporaryHome();
  for (auto _ : state) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) std::abort();
    const pid_t child = fork();
    if (child == 0) {
      LoadedModule module(VELKOR_VST3_BUNDLE_PATH);
      HostApplication host;
      double figures[3] = {residentMib(), 0.0, 0.0};
      IComponent* components[16];
      for (int i = 0; i < 16; ++i) {
        components[i] = readyInstance(module.factory, &host);
        playChord(components[i]);
        if (i == 0) figures[1] = residentMib();
      }
      figures[2] = residentMib();
      if (write(pipeFds[1], figures, sizeof figures) != sizeof figures) _exit(1);
      for (IComponent* component : components) dispose(component);
      _exit(0);
    }
    double figures[3] = {0, 0, 0};
    if (read(pipeFds[0], figures, sizeof figures) != sizeof figures) std::abort();
    close(pipeFds[0]);
    close(pipeFds[1]);
    waitpid(child, nullptr, 0);
    state.counters["loaded_mib"] = figures[0];
    state.counters["one_instance_mib"] = figures[1];
    state.counters["sixteen_instances_mib"] = figures[2];
    state.counters["later_each_mib"] = (figures[2] - figures[1]) / 15.0;
  }
}
BENCHMARK(BM_ResidentMemory16Instances)->Iterations(1)->Unit(benchmark::kMillisecond);

// One instance in-process, with the engine visible for the voice count.
struct Instance : velkor::bench::Vst3Instance {
  Instance() : Vst3Instance("vst3") {}
};

void BM_Block512With16Voices(benchmark::State& state) {
  Instance instance;
  velkor::bench::renderVst3Blocks(state, instance);
  state.counters["oversampling"] = instance.engine().osFactor;
}
BENCHMARK(BM_Block512With16Voices)->Unit(benchmark::kMicrosecond);

void BM_StateSave(benchmark::State& state) {
  Instance instance;
  size_t bytes = 0;
  for (auto _ : state) {
    MemoryStream stream;
    static_cast<IComponent*>(instance.plugin)->getState(&stream);
    bytes = stream.data.size();
    benchmark::DoNotOptimize(stream.data.data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StateSave)->Unit(benchmark::kMicrosecond);

void BM_StateRestore(benchmark::State& state) {
  Instance instance;
  MemoryStream saved;
  static_cast<IComponent*>(instance.plugin)->getState(&saved);
  for (auto _ : state) {
    saved.position = 0;
    static_cast<IComponent*>(instance.plugin)->setState(&saved);
  }
  state.counters["bytes"] = static_cast<double>(saved.data.size());
}
BENCHMARK(BM_StateRestore)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vst3test
