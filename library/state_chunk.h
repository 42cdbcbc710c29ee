// The plug-in state a host stores in a project: plain "\n"-separated text, a header line, the
// library position the editor shows, the whole current program as "p." key=value lines and,
// after them, the instance's MIDI learn bindings as "learn." lines. Readers skip keys they do
// not know, so a chunk with bindings still loads its program in a reader without them.
// Both plug-in shells hand these bytes to the host unchanged, so a project moves between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "library/controller_bindings.h"
#include "library/program_record.h"

namespace velkor {

inline constexpr std::string_view kStateHeader = "VELKORSTATE=1";
inline constexpr std::string_view kSiblingStateHeader = "MORVATHSTATE=1";  // same layout
// A real chunk is about 20 KB; anything past 4 MiB is refused whole.
inline constexpr size_t kStateChunkLimit = size_t{4} << 20;

struct PluginState {
  std::optional<int32_t> currentProgram;    // "prog=", when present
  std::optional<int32_t> storedCombiIndex;  // "combi=", when present
  ProgramRecord program;                    // "Init", then pname, pcat and the "p." lines
  ControllerBindings bindings;              // the "learn." lines; none when absent
};

// Any thread but audio: the chunk for the engine's position, program and bindings. Line breaks
// in the program's name and WAV paths become spaces.
std::string stateChunkText(int32_t currentProgram, int32_t storedCombiIndex,
                           const ProgramRecord& program,
                           const ControllerBindings& bindings = ControllerBindings());

// True for text that is not empty, not above kStateChunkLimit and starts with either header.
bool isAcceptedStateChunk(std::string_view text);

// Any thread but audio: reads an accepted chunk into state (WAV lines load through the WAV
// cache). False, state untouched, when the chunk is not accepted.
bool parseStateChunk(std::string_view text, PluginState& state);

}  // namespace velkor
