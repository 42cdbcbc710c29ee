// Feeds arbitrary bytes to the program text reader (plain and with the state prefix): the
// record must stay valid, and writing it and reading the text back must give the same program.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "library/program_record.h"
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
  return 0;
}
