// The engine's persistence: the plug-in state chunk a host stores with a project, and saving
// the current program under a new name into the user's library.
#include <memory>

#include "engine/qz_engine.h"
#include "library/program_library.h"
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
    const ConfigSection section(*this);
    allNotesOff(true);
    waitingProgram_.store(-1);
    publishProgram(slot.release());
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
  ProgramLibrary& library = ProgramLibrary::instance();
  const bool saved = library.saveProgram(program);
  // The user entry of the written file, even when a factory program has the same name: the
  // copy keeps its own number, header, step position and favourite.
  int row = saved ? library.findUserProgramFile(typedName) : -1;
  if (row < 0) row = library.findProgramByName(typedName);
  if (row >= 0) currentProgram.store(row);
  if (saved) programEdited.store(false);
  markDirty();
  if (callbacks.onProgramChanged) callbacks.onProgramChanged();
  return saved;
}

}  // namespace velkor
