// Library costs: parsing the factory bank (what the first use of the library pays), a rebuild
// over none, 100 and 10,000 user files (with and without the folder's index), parsing 10,000
// records, the audio thread's record copy, browser filtering and the state chunk.
// HOME points at a temporary folder so that the real user folder is neither read nor written.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/qz_engine.h"
#include "library/browser_rows.h"
#include "library/factory_bank.h"
#include "library/platform/file_io.h"
#include "library/program_library.h"
#include "library/session.h"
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

// A home with 10,000 user program files (each a saved factory program), made once.
const std::string& home10000() {
  static const std::string home = [] {
    std::string pattern = "/tmp/velkor-bench-home10k-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    const std::string programs = pattern + "/Documents/Velkor/Programs";
    ensureFolder(programs);
    for (int i = 0; i < 10000; ++i) {
      ProgramRecord program;
      ProgramLibrary::instance().loadProgramRow(i % kFactoryProgramCount, program);
      program.name = "User " + std::to_string(i);
      const std::string path = programs + "/" + program.name + ".qzp";
      writeWholeFile(path, programToText(program, ""));
      // Saved an hour ago, as a real folder's files were: settled, so the index keeps them.
      const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
      utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    return pattern;
  }();
  static const bool cleanup = [] {
    std::atexit([] { nftw(home.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); });
    return true;
  }();
  (void)cleanup;
  return home;
}

// Runs body with HOME pointing at home, then goes back to the 100-file home.
template <typename Body>
void withHome(const std::string& home, Body body) {
  const std::string previous = std::getenv("HOME");
  setenv("HOME", home.c_str(), 1);
  body();
  setenv("HOME", previous.c_str(), 1);
  ProgramLibrary::instance().rebuild();
}

// The list an instance and --list-programs build: names, categories and layers of every user
// file. Its cost with 10,000 files against none is what a large user folder adds to creating
// the first instance (records are parsed afterwards, off that path).
void BM_RebuildWithNoUserFiles(benchmark::State& state) {
  benchHome();
  static const std::string empty = [] {
    std::string pattern = "/tmp/velkor-bench-home0-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  withHome(empty, [&] {
    for (auto _ : state) ProgramLibrary::instance().rebuild();
  });
  rmdir(empty.c_str());
}
BENCHMARK(BM_RebuildWithNoUserFiles)->Unit(benchmark::kMillisecond);

// With the folder's index up to date (every rebuild but the first after a change): the files
// are only stat'ed.
void BM_RebuildWith10000UserFiles(benchmark::State& state) {
  benchHome();
  const std::string& home = home10000();
  withHome(home, [&] {
    ProgramLibrary::instance().rebuild();  // writes the index
    for (auto _ : state) ProgramLibrary::instance().rebuild();
  });
}
BENCHMARK(BM_RebuildWith10000UserFiles)->Unit(benchmark::kMillisecond)->Iterations(10);

// Without an index (the first rebuild ever, or after it was damaged): every file is read and
// summarised, and the index written.
void BM_RebuildWith10000UserFilesWithoutIndex(benchmark::State& state) {
  benchHome();
  const std::string& home = home10000();
  const std::string index = home + "/Documents/Velkor/Programs/.index";
  withHome(home, [&] {
    for (auto _ : state) {
      state.PauseTiming();
      std::remove(index.c_str());
      state.ResumeTiming();
      ProgramLibrary::instance().rebuild();
    }
  });
}
BENCHMARK(BM_RebuildWith10000UserFilesWithoutIndex)->Unit(benchmark::kMillisecond)->Iterations(5);

// Parsing all 10,000 full records, the work the background worker does after such a rebuild
// (and what every rebuild did before records were parsed apart from the list).
void BM_PrepareRecordsOf10000UserFiles(benchmark::State& state) {
  benchHome();
  const std::string& home = home10000();
  withHome(home, [&] {
    for (auto _ : state) {
      state.PauseTiming();
      ProgramLibrary::instance().rebuild();
      state.ResumeTiming();
      ProgramLibrary::instance().prepareRecords();
    }
  });
}
BENCHMARK(BM_PrepareRecordsOf10000UserFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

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
  QzEngine engine{Session::shared()};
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
