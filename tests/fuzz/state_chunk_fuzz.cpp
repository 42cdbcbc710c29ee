// Feeds arbitrary bytes (behind either header, or as they come) to the state chunk reader:
// the program stays valid, and writing the state and reading it back gives the same state.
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

    const std::string written =
        stateChunkText(state.currentProgram.value_or(0), state.storedCombiIndex.value_or(0), state.program,
                       state.playing);
    PluginState reread;
    check(parseStateChunk(written, reread));
    check(reread.currentProgram == state.currentProgram.value_or(0));
    check(reread.storedCombiIndex == state.storedCombiIndex.value_or(0));
    check(reread.program.category == state.program.category);
    check(reread.playing == state.playing);
    check(stateChunkText(*reread.currentProgram, *reread.storedCombiIndex, reread.program, reread.playing) == written);
  }
  return 0;
}
