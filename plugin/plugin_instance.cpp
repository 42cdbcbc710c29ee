// One plug-in instance: engine, block events and host state.
#include "plugin/plugin_instance.h"

#include <cstdlib>

#include "library/program_record.h"

namespace velkor {
namespace {

constexpr std::string_view kStateHeader = "VELKORSTATE=1";
constexpr std::string_view kSiblingStateHeader = "MORVATHSTATE=1";

}  // namespace

PluginInstance::PluginInstance() = default;

void PluginInstance::render(float* outL, float* outR, int frames, double tempo) {
  if (frames <= 0) {
    if (!events_.empty()) {
      events_.clampOffsets(1);
      engine_.processBlock(nullptr, nullptr, 0, events_.data(), events_.size(), tempo);
    }
  } else {
    events_.clampOffsets(frames);
    engine_.processBlock(outL, outR, frames, events_.data(), events_.size(), tempo);
  }
  events_.clear();
}

std::string PluginInstance::saveState() const {
  const ProgramRecord program = engine_.copyProgram();
  std::string text;
  text.reserve(24 * 1024);
  text += kStateHeader;
  text += "\nmode=0\nprog=" + std::to_string(engine_.currentProgram.load());
  text += "\ncombi=" + std::to_string(engine_.storedCombiIndex);
  text += "\nedit=0\npname=" + program.name;
  text += "\npcat=" + std::to_string(program.category) + "\n";
  text += programToText(program, "p.");
  return text;
}

void PluginInstance::loadState(std::string_view text) {
  if (text.empty() || text.size() > kMaxStateBytes) return;
  if (!text.starts_with(kStateHeader) && !text.starts_with(kSiblingStateHeader)) return;
  engine_.allNotesOff(true);
  ProgramRecord program;
  initProgram(program);
  for (const auto& [key, value] : splitKeyValues(text, '\n')) {
    if (key == "prog") {
      engine_.currentProgram.store(std::atoi(value.c_str()));
    } else if (key == "combi") {
      engine_.storedCombiIndex = std::atoi(value.c_str());
    } else if (key == "pname") {
      program.name = value;
    } else if (key == "pcat") {
      program.category = std::atoi(value.c_str());
    }
  }
  programFromText(program, text, "p.");
  engine_.replaceProgram(program);
  if (engine_.callbacks.onProgramChanged) engine_.callbacks.onProgramChanged();
}

}  // namespace velkor
