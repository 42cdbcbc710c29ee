// Feeds arbitrary bytes to the program text reader (plain and with the state prefix): the
// record must stay valid, writing it and reading the text back must give the same program, and
// the list's quick summary must read what the full key=value split reads.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "library/program_record.h"
#include "params/number_text.h"
#include "params/param_registry.h"
#include "tests/fuzz/fuzz_check.h"

using namespace velkor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ParamRegistry& registry = ParamRegistry::instance();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const std::string_view prefix : {std::string_view(""), std::string_view("p.")}) {
    ProgramRecord program;
    initProgram(program);
    programFromText(program, text, prefix);
    for (const float v : program.values) check(v >= 0.0f && v <= 1.0f);
    check(program.category >= 0 && program.category < kCategoryCount);

    ProgramRecord reread;
    initProgram(reread);
    programFromText(reread, programToText(program, prefix), prefix);
    for (int r = 0; r < kParamCount; ++r) {
      if (registry.stepCount(r) > 0) {
        check(registry.fromNormalized(r, reread.values[r]) ==
              registry.fromNormalized(r, program.values[r]));
      } else {
        check(std::fabs(reread.values[r] - program.values[r]) <= 1e-4f);
      }
    }
    check(reread.wavPaths == program.wavPaths);
    if (prefix.empty()) {
      check(reread.name == program.name);
      check(reread.category == program.category);
    }
  }
  check(countActiveLayers(text) >= 0);

  // The list's quick summary reads what the full key=value split gives.
  const ProgramSummary summary = summarizeProgramText(text);
  ProgramSummary reference;
  for (const auto& [key, value] : splitKeyValues(text, text.find('\n') != std::string_view::npos ? '\n' : ';')) {
    const bool layerKey = key.size() >= 2 && key[0] == 'l' && key[1] >= '1' && key[1] <= '8';
    if (key == "name") {
      reference.hasName = true;
      reference.name = cappedProgramName(value);
    } else if (key == "cat") {
      reference.hasCategory = true;
      reference.category = readInt(value);
    } else if ((key == "son" || (layerKey && key.substr(2) == "on")) && readFloat(value) >= 0.5f) {
      ++reference.activeLayers;
    } else if (layerKey && key.substr(2) == "wav") {
      reference.longestWavPath = std::max(reference.longestWavPath, value.size());
    }
  }
  check(summary.hasName == reference.hasName && summary.name == reference.name);
  check(summary.hasCategory == reference.hasCategory && summary.category == reference.category);
  check(summary.activeLayers == reference.activeLayers);
  check(summary.longestWavPath == reference.longestWavPath);
  return 0;
}
