// The plug-in state chunk: writing and reading.
#include "library/state_chunk.h"

#include <string>

#include "library/program_library.h"
#include "params/number_text.h"

namespace velkor {

std::string stateChunkText(int32_t currentProgram, int32_t storedCombiIndex,
                           const ProgramRecord& program, const ControllerBindings& bindings) {
  const ProgramRecord safe = withSingleLineStrings(program);
  std::string text;
  text.reserve(24 * 1024);
  text += kStateHeader;
  text += "\nmode=0\nprog=";
  text += std::to_string(currentProgram);
  text += "\ncombi=";
  text += std::to_string(storedCombiIndex);
  text += "\nedit=0\npname=";
  text += safe.name;
  text += "\npcat=";
  text += std::to_string(safe.category);
  text += '\n';
  text += programToText(safe, "p.");
  text += controllerBindingLines(bindings);
  return text;
}

bool isAcceptedStateChunk(std::string_view text) {
  if (text.empty() || text.size() > kStateChunkLimit) return false;
  return text.starts_with(kStateHeader) || text.starts_with(kSiblingStateHeader);
}

bool parseStateChunk(std::string_view text, PluginState& state) {
  if (!isAcceptedStateChunk(text)) return false;
  PluginState read;
  initProgram(read.program);
  for (const auto& [key, value] : splitKeyValues(text, '\n')) {
    if (key == "prog") {
      read.currentProgram = readInt(value);
    } else if (key == "combi") {
      read.storedCombiIndex = readInt(value);
    } else if (key == "pname") {
      read.program.name = value;
    } else if (key == "pcat") {
      read.program.category = readInt(value);  // kept as stored; displays clamp it
    } else {
      readControllerBindingLine(key, value, read.bindings);  // other keys are skipped
    }
  }
  programFromText(read.program, text, "p.");
  state = std::move(read);
  return true;
}

}  // namespace velkor
