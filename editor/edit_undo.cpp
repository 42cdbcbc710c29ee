// Undo, redo and compare in the editor. A step records the program before and after one input
// gesture; undoing a step that only moved values sends each value to the host as an edit with
// its begin/perform/end bracket (automation recording sees it), any other step (a program load,
// a WAV, a category) puts the whole program back as a program change. UI thread.
#include <cstddef>

#include "editor/editor_ui.h"
#include "engine/qz_engine.h"
#include "params/param_registry.h"

namespace velkor {

namespace {

constexpr int kModShift = 1;
constexpr int kModCtrl = 2;

// Makes target the current program. When only values differ, the rows that differ between
// from and target (the step's own rows: changes the host made since to other rows stay) go
// as host edits; otherwise the whole record goes back as a program change.
void applyProgramState(EditorUI& ui, const ProgramState& target, const ProgramState& from) {
  QzEngine& engine = ui.engine;
  const ProgramState now = ui.programState();
  if (onlyValuesDiffer(now, target) && onlyValuesDiffer(from, target)) {
    for (int row = 0; row < kParamCount; ++row) {
      const float value = target.record.values[static_cast<size_t>(row)];
      if (value == from.record.values[static_cast<size_t>(row)]) continue;
      if (value == now.record.values[static_cast<size_t>(row)]) continue;
      if (engine.callbacks.onBeginEdit) engine.callbacks.onBeginEdit(row);
      engine.setParamFromEditor(row, value);
      if (engine.callbacks.onEndEdit) engine.callbacks.onEndEdit(row);
    }
  } else {
    engine.replaceProgram(target.record);
    engine.currentProgram.store(target.index);
    if (engine.callbacks.onProgramChanged) engine.callbacks.onProgramChanged();
  }
  engine.programEdited.store(target.edited);
  engine.markDirty();
  ui.dirty = true;
}

}  // namespace

ProgramState EditorUI::programState() const {
  ProgramState state;
  state.record = engine.copyProgram();
  state.index = engine.currentProgram.load();
  state.edited = engine.programEdited.load();
  return state;
}

void EditorUI::openStep() {
  if (stepDepth++ == 0) stepBefore = programState();
}

void EditorUI::closeStep() {
  if (stepDepth <= 0) return;
  if (--stepDepth > 0) return;
  history.push(stepBefore, programState(), stepMergeKey);
  stepMergeKey = 0;
}

void EditorUI::undo() {
  if (const EditStep* step = history.undo()) applyProgramState(*this, step->before, step->after);
  // An open step (the key or button that asked) must not record the undo as a new edit.
  if (stepDepth > 0) stepBefore = programState();
  dirty = true;
}

void EditorUI::redo() {
  if (const EditStep* step = history.redo()) applyProgramState(*this, step->after, step->before);
  if (stepDepth > 0) stepBefore = programState();
  dirty = true;
}

bool EditorUI::onShortcut(int character, int modifiers) {
  if ((modifiers & kModCtrl) == 0) return false;
  const bool shift = (modifiers & kModShift) != 0;
  // Some hosts hand over the control character itself (^Z 26, ^Y 25).
  if (character == 'z' || character == 'Z' || character == 26) {
    shift ? redo() : undo();
    return true;
  }
  if (character == 'y' || character == 'Y' || character == 25) {
    redo();
    return true;
  }
  return false;
}

void EditorUI::keepEditBeforeLeaving() {
  if (!engine.programEdited.load()) return;
  compareEdit = programState();
  hasCompareEdit = true;
}

void EditorUI::leaveTo(int programIndex) {
  keepEditBeforeLeaving();
  engine.selectProgram(programIndex);
}

bool EditorUI::comparing() const {
  return hasCompareEdit && !engine.programEdited.load() &&
         compareEdit.index == engine.currentProgram.load();
}

bool EditorUI::canCompare() const { return engine.programEdited.load() || comparing(); }

void EditorUI::toggleCompare() {
  dirty = true;
  if (engine.programEdited.load()) {
    // Edited → stored: the edit waits in compareEdit; the stored version loads as a program
    // change (not an undo step: COMPARE again brings the edit back).
    compareEdit = programState();
    hasCompareEdit = true;
    engine.selectProgram(compareEdit.index);
  } else if (comparing()) {
    applyProgramState(*this, compareEdit, programState());
    hasCompareEdit = false;
  }
  if (stepDepth > 0) stepBefore = programState();
}

}  // namespace velkor
