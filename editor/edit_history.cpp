// The undo history's steps and cursor.
#include "editor/edit_history.h"

namespace velkor {

// Values and the edited mark are left out, so two states that differ only in those compare true.
bool onlyValuesDiffer(const ProgramState& a, const ProgramState& b) {
  return a.index == b.index && a.record.name == b.record.name &&
         a.record.category == b.record.category && a.record.wavPaths == b.record.wavPaths;
}

bool sameProgramState(const ProgramState& a, const ProgramState& b) {
  return onlyValuesDiffer(a, b) && a.edited == b.edited && a.record.values == b.record.values;
}

void EditHistory::push(const ProgramState& before, const ProgramState& after, int32_t mergeKey) {
  // A step extends only while merging is open, nothing has been undone and the last step has the
  // same key. It keeps its first before and takes the newest after, so a drag from 3 through 5
  // back to 3 ends where it began and is removed.
  if (mergeKey != 0 && mergeOpen_ && position_ == steps_.size() && !steps_.empty() &&
      steps_.back().mergeKey == mergeKey) {
    steps_.back().after = after;
    if (sameProgramState(steps_.back().before, after)) {
      steps_.pop_back();
      position_ = steps_.size();
      mergeOpen_ = false;
    }
    return;
  }
  // A no-op returns before the redo tail is cut, so it leaves redo steps and an open merge as they
  // were.
  if (sameProgramState(before, after)) return;
  steps_.resize(position_);
  steps_.push_back(EditStep{before, after, mergeKey});
  // Past 200 steps the oldest goes, and position then equals the new size.
  if (steps_.size() > kMaxSteps) steps_.pop_front();
  position_ = steps_.size();
  mergeOpen_ = mergeKey != 0;
}

const EditStep* EditHistory::undo() {
  mergeOpen_ = false;
  if (!canUndo()) return nullptr;
  return &steps_[--position_];
}

const EditStep* EditHistory::redo() {
  mergeOpen_ = false;
  if (!canRedo()) return nullptr;
  return &steps_[position_++];
}

void EditHistory::clear() {
  steps_.clear();
  position_ = 0;
  mergeOpen_ = false;
}

}  // namespace velkor
