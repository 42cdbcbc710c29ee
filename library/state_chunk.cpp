// The plug-in state chunk: writing and reading.
#include "library/state_chunk.h"

#include <algorithm>
#include <string>

#include "params/number_text.h"

namespace velkor {

namespace {

// A multi-line text as one value: backslash, line feed and carriage return escaped.
std::string escapedLine(const std::string& text) {
  // Doubling each backslash keeps a literal backslash followed by n apart from an escaped line
  // feed, because unescapedLine turns the doubled pair back into one backslash.
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  // A final space would be taken for line-end padding: written as "\\s".
  if (!out.empty() && out.back() == ' ') {
    // For example, "a b " is written as "a b\s", and unescapedLine reads that back as "a b ".
    out.pop_back();
    out += "\\s";
  }
  return out;
}

// Reverses escapedLine. A backslash followed by n, r or s gives a line feed, carriage return or
// space. A backslash followed by any other character gives that character, and a backslash that
// ends the text is kept as it is.
std::string unescapedLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char next = text[++i];
    out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 's' ? ' ' : next;
  }
  return out;
}

}  // namespace

std::string stateChunkText(int32_t currentProgram, int32_t storedCombiIndex,
                           const ProgramRecord& program, const ControllerBindings& bindings,
                           const PlayingSettings& playing) {
  // pname and the "p." lines are written without escaping, so they are taken from this copy, in
  // which line breaks have become spaces.
  const ProgramRecord safe = withSingleLineStrings(program);
  std::string text;
  text.reserve(24 * 1024);
  text += kStateHeader;
  // mode and edit are always written as 0, and parseStateChunk never reads either key.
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
  // Older readers skip these keys and still load the program.
  if (!playing.tuningScl.empty()) {
    text += "tname=" + escapedLine(playing.tuningName) + "\ntscl=" + escapedLine(playing.tuningScl) + '\n';
    if (!playing.tuningKbm.empty()) text += "tkbm=" + escapedLine(playing.tuningKbm) + '\n';
  }
  if (playing.mpe) text += "mpe=1\n";
  // Each MPE key is written only when its value differs from the default, so a chunk with default
  // MPE settings carries no MPE keys.
  if (playing.mpeMembers != PlayingSettings{}.mpeMembers) text += "mpezone=" + std::to_string(playing.mpeMembers) + '\n';
  if (playing.mpeBendRange != kMpeBendRangeDefault) text += "mpebend=" + std::to_string(playing.mpeBendRange) + '\n';
  return text;
}

bool isAcceptedStateChunk(std::string_view text) {
  if (text.empty() || text.size() > kStateChunkLimit) return false;
  return text.starts_with(kStateHeader) || text.starts_with(kSiblingStateHeader);
}

bool parseStateChunk(std::string_view text, PluginState& state) {
  // A rejected chunk returns before anything is written, so state keeps its old content.
  if (!isAcceptedStateChunk(text)) return false;
  PluginState read;
  initProgram(read.program);
  for (const auto& [key, value] : splitKeyValues(text, '\n')) {
    if (key == "prog") {
      read.currentProgram = readInt(value);
    } else if (key == "combi") {
      read.storedCombiIndex = readInt(value);
    } else if (key == "pname") {
      read.program.name = cappedProgramName(value);
    } else if (key == "pcat") {
      read.program.category = readInt(value);  // kept as stored; displays clamp it
    } else if (key == "tname") {
      read.playing.tuningName = unescapedLine(value);
    } else if (key == "tscl") {
      read.playing.tuningScl = unescapedLine(value);
    } else if (key == "tkbm") {
      read.playing.tuningKbm = unescapedLine(value);
    } else if (key == "mpe") {
      // Only the exact value 1 turns MPE on; any other number leaves it off.
      read.playing.mpe = readInt(value) == 1;
    } else if (key == "mpezone") {
      // Out-of-range numbers are clamped rather than refused: mpezone=0 reads as 1, and mpezone=20
      // reads as 15.
      read.playing.mpeMembers = std::clamp(readInt(value), 1, 15);
    } else if (key == "mpebend") {
      read.playing.mpeBendRange = std::clamp(readInt(value), 1, kMpeBendRangeMax);
    } else {
      readControllerBindingLine(key, value, read.bindings);  // other keys are skipped
    }
  }
  // A second pass over the whole text reads the "p." lines. By then the program already holds the
  // Init values plus pname and pcat from the loop.
  programFromText(read.program, text, "p.");
  // Without a scale there is no tuning: a name or mapping alone is dropped.
  if (read.playing.tuningScl.empty()) {
    read.playing.tuningName.clear();
    read.playing.tuningKbm.clear();
  }
  state = std::move(read);
  return true;
}

}  // namespace velkor
