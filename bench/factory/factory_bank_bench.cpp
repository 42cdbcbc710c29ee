// Loading a factory program: reset to "Init" and apply its text, as the library does on a
// program change from the UI thread.
#include <benchmark/benchmark.h>

#include "library/factory_bank.h"
#include "library/program_record.h"

namespace velkor {
namespace {

// Walks the whole table so short kit texts and long stacks are both in the mean.
void BM_LoadFactoryProgram(benchmark::State& state) {
  ProgramRecord record;
  int index = 0;
  for (auto _ : state) {
    const FactoryProgram& f = kFactoryPrograms[index];
    initProgram(record);
    programFromText(record, f.text, "");
    record.name = f.name;
    record.category = f.category;
    benchmark::DoNotOptimize(record.values.data());
    index = (index + 1) % kFactoryProgramCount;
  }
}
BENCHMARK(BM_LoadFactoryProgram);

// The longest text of the table.
void BM_LoadLongestFactoryProgram(benchmark::State& state) {
  int longest = 0;
  for (int i = 1; i < kFactoryProgramCount; ++i) {
    if (std::char_traits<char>::length(kFactoryPrograms[i].text) >
        std::char_traits<char>::length(kFactoryPrograms[longest].text)) {
      longest = i;
    }
  }
  ProgramRecord record;
  for (auto _ : state) {
    initProgram(record);
    programFromText(record, kFactoryPrograms[longest].text, "");
    benchmark::DoNotOptimize(record.values.data());
  }
}
BENCHMARK(BM_LoadLongestFactoryProgram);

}  // namespace
}  // namespace velkor
