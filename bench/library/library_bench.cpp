// Library costs: parsing the factory bank (what the first use of the library pays), a rebuild
// over 100 and over 10,000 user files, the audio thread's record copy, browser filtering and the state chunk.
// HOME points at a temporary folder so that the real user folder is neither read nor written.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/qz_engine.h"
#include "library/browser_rows.h"
#include "library/factory_bank.h"
#include "library/platform/file_io.h"
#include "library/program_library.h"
#include "library/state_chunk.h"

namespace velkor {
namespace {

int removeEntry(const char* path, const struct stat*, int, FTW*) { return std::remove(path); }

// A home with 100 saved user programs, made once for all benchmarks.
const std::string& benchHome() {
  static const std::string home = [] {
    std::string pattern = "/tmp/velkor-bench-home-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    setenv("HOME", pattern.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (pattern + "/.config").c_str(), 1);
    std::atexit([] { nftw(benchHome().c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); });
    ProgramLibrary& library = ProgramLibrary::instance();
    for (int i = 0; i < 100; ++i) {
      ProgramRecord program;
      library.loadProgramRow(i * 7, program);
      program.name = "User " + std::to_string(i);
      library.saveProgram(program);
    }
    return pattern;
  }();
  return home;
}

void BM_ParseFactoryBank(benchmark::State& state) {
  for (auto _ : state) {
    for (int i = 0; i < kFactoryProgramCount; ++i) {
      ProgramRecord record;
      initProgram(record);
      programFromText(record, kFactoryPrograms[i].text, "");
      benchmark::DoNotOptimize(record.values.data());
    }
  }
}
BENCHMARK(BM_ParseFactoryBank)->Unit(benchmark::kMillisecond);

void BM_RebuildWith100UserFiles(benchmark::State& state) {
  benchHome();
  for (auto _ : state) ProgramLibrary::instance().rebuild();
}
BENCHMARK(BM_RebuildWith100UserFiles)->Unit(benchmark::kMillisecond);

// A rebuild over 10,000 user program files (each a saved factory program), the cost an
// instance and --list-programs pay for a large user folder. The files live in a home of their
// own, pointed at only while this benchmark runs.
void BM_RebuildWith10000UserFiles(benchmark::State& state) {
  benchHome();
  static const std::string home = [] {
    std::string pattern = "/tmp/velkor-bench-home10k-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    const std::string programs = pattern + "/Documents/Velkor/Programs";
    ensureFolder(programs);
    for (int i = 0; i < 10000; ++i) {
      ProgramRecord program;
      ProgramLibrary::instance().loadProgramRow(i % kFactoryProgramCount, program);
      program.name = "User " + std::to_string(i);
      writeWholeFile(programs + "/" + program.name + ".qzp", programToText(program, ""));
    }
    std::atexit([] { nftw(home.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); });
    return pattern;
  }();
  const std::string previous = std::getenv("HOME");
  setenv("HOME", home.c_str(), 1);
  for (auto _ : state) ProgramLibrary::instance().rebuild();
  setenv("HOME", previous.c_str(), 1);
  ProgramLibrary::instance().rebuild();
}
BENCHMARK(BM_RebuildWith10000UserFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CopyReadyRecord(benchmark::State& state) {
  benchHome();
  ProgramRecord out;
  out.name.reserve(ProgramLibrary::instance().readyNameCapacity());
  for (std::string& path : out.wavPaths) path.reserve(ProgramLibrary::instance().readyPathCapacity());
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ProgramLibrary::instance().copyReadyRecord(i, out));
    i = (i + 37) % ProgramLibrary::instance().count();
  }
}
BENCHMARK(BM_CopyReadyRecord);

void BM_BrowserRowsSearch(benchmark::State& state) {
  benchHome();
  for (auto _ : state) benchmark::DoNotOptimize(browserRows(kBrowserAll, "pad"));
}
BENCHMARK(BM_BrowserRowsSearch)->Unit(benchmark::kMicrosecond);

void BM_StateSaveAndLoad(benchmark::State& state) {
  benchHome();
  QzEngine engine;
  engine.selectProgram(1);
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string chunk = engine.saveState();
    bytes = chunk.size();
    engine.loadState(chunk);
  }
  state.counters["chunk_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StateSaveAndLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velkor
