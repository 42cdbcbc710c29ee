// The engine's persistence: the plug-in state chunk a host stores with a project, and saving
// the current program under a new name through the session.
#include <memory>

#include "engine/qz_engine.h"
#include "engine/engine_session.h"
#include "library/state_chunk.h"

namespace velkor {

std::string QzEngine::saveState() const {
  return stateChunkText(currentProgram.load(), storedCombiIndex, copyProgram(), midiLearn.bindings(),
                        playingSettings());
}

bool QzEngine::loadState(std::string_view text) {
  PluginState state;
  if (!parseStateChunk(text, state)) return false;
  std::unique_ptr<ProgramSlot> slot(newSlot());
  slot->record = std::move(state.program);
  reserveReadyCapacity(slot->record);
  {
    // Notes are cut and the program replaced between two blocks.
    const ConfigSection section(gate_);
    allNotesOff(true);
    waitingProgram_.store(-1);
    programs_.publish(slot.release());
    if (state.currentProgram) currentProgram.store(*state.currentProgram);
    if (state.storedCombiIndex) storedCombiIndex = *state.storedCombiIndex;
    midiLearn.replaceBindings(state.bindings);
    programEdited.store(false);
  }
  collectRetiredPrograms();
  // The project's tuning and MPE; a tuning text that no longer parses leaves the tuning as it was.
  const PlayingSettings& playing = state.playing;
  if (playing.tuningScl.empty()) resetTuning();
  else setTuning(playing.tuningScl, playing.tuningKbm, playing.tuningName);
  setMpe(playing.mpe, playing.mpeMembers, playing.mpeBendRange);
  markDirty();
  if (callbacks.onProgramChanged) callbacks.onProgramChanged();
  return true;
}

bool QzEngine::saveProgramAs(const std::string& typed) {
  const std::string typedName = cappedProgramName(typed);
  ProgramRecord program = copyProgram();
  program.name = typedName;
  replaceProgram(program);
  bool saved = false;
  const int row = session_.saveProgram(program, saved);
  if (row >= 0) currentProgram.store(row);
  if (saved) programEdited.store(false);
  markDirty();
  if (callbacks.onProgramChanged) callbacks.onProgramChanged();
  return saved;
}

}  // namespace velkor
