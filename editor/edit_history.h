// The editor's undo history. Each step holds the program as it was before and after one edit
// made in the editor (a knob drag, a run of wheel steps on one control, a menu choice, a toggle,
// a typed value, a program load), with its library index and edited mark, so undoing a load
// brings back the edited program that was left. Platform-free; UI thread only, never audio.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "library/program_record.h"

namespace velkor {

// The current program as the editor sees it.
struct ProgramState {
  ProgramRecord record;
  int32_t index = -1;   // library index (currentProgram)
  bool edited = false;  // programEdited
};

// Same record (values, name, category, WAV paths), index and edited mark.
bool sameProgramState(const ProgramState& a, const ProgramState& b);
// Whether a and b are the same program with only parameter values apart: such a change is
// undone row by row as host edits, any other by replacing the whole program.
bool onlyValuesDiffer(const ProgramState& a, const ProgramState& b);

struct EditStep {
  ProgramState before;
  ProgramState after;
  int32_t mergeKey = 0;  // non-zero: later steps of the same key extend this one
};

class EditHistory {
 public:
  static constexpr size_t kMaxSteps = 200;

  // Adds a step after the current one, dropping the steps that were undone; the oldest step
  // goes past kMaxSteps. A step whose non-zero mergeKey equals that of the step added just
  // before (nothing undone or broken since) extends it instead; an extension that ends where
  // the step began removes it. A step that changes nothing is not added.
  void push(const ProgramState& before, const ProgramState& after, int32_t mergeKey = 0);
  // The next step starts a new one whatever its key (a wheel run ends).
  void breakMerge() { mergeOpen_ = false; }
  // The step to revert (to its before), moving back; null when there is none.
  const EditStep* undo();
  // The step to apply again (to its after), moving forward; null when there is none.
  const EditStep* redo();
  bool canUndo() const { return position_ > 0; }
  bool canRedo() const { return position_ < steps_.size(); }
  size_t size() const { return steps_.size(); }
  void clear();

 private:
  std::deque<EditStep> steps_;
  size_t position_ = 0;  // steps_[0, position_) are done
  bool mergeOpen_ = false;
};

}  // namespace velkor
