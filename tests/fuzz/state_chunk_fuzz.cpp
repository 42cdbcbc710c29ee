// Feeds arbitrary bytes (behind either header, or as they come) to the state chunk reader:
// the program and the MIDI learn bindings stay valid, and writing the state and reading it back
// gives the same state.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "library/state_chunk.h"
#include "tests/fuzz/fuzz_check.h"

using namespace velkor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  const bool sibling = size > 0 && (data[0] & 1) != 0;
  const std::string withHeader =
      std::string(sibling ? kSiblingStateHeader : kStateHeader) + "\n" + std::string(raw);
  for (const std::string_view text : {raw, std::string_view(withHeader)}) {
    PluginState state;
    const bool accepted = parseStateChunk(text, state);
    check(accepted == isAcceptedStateChunk(text));
    if (!accepted) continue;
    for (const float v : state.program.values) check(v >= 0.0f && v <= 1.0f);
    for (int cc = 0; cc < kLearnableControllers; ++cc) {
      const int row = state.bindings.rows[static_cast<size_t>(cc)];
      if (row == kNoBinding) continue;
      check(isLearnableController(cc) && row >= 0 && row < kParamCount);
      for (int other = cc + 1; other < kLearnableControllers; ++other) {
        check(state.bindings.rows[static_cast<size_t>(other)] != row);  // one controller a row
      }
    }

    const std::string written = stateChunkText(state.currentProgram.value_or(0),
                                               state.storedCombiIndex.value_or(0), state.program,
                                               state.bindings);
    PluginState reread;
    check(parseStateChunk(written, reread));
    check(reread.currentProgram == state.currentProgram.value_or(0));
    check(reread.storedCombiIndex == state.storedCombiIndex.value_or(0));
    check(reread.program.category == state.program.category);
    check(reread.bindings == state.bindings);
    check(stateChunkText(*reread.currentProgram, *reread.storedCombiIndex, reread.program,
                         reread.bindings) == written);
  }
  return 0;
}
