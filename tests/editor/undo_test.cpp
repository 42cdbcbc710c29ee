// Undo, redo and compare: the history's steps and cursor on their own, then through the editor
// (drags, wheel runs, menus, toggles, typed values and program loads each one step; undone
// values reach the host as bracketed edits; an edit left behind stays reachable).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/controls.h"
#include "editor/edit_history.h"
#include "engine/qz_engine.h"
#include "params/param_display.h"
#include "params/param_registry.h"
#include "tests/editor/editor_fixture.h"

namespace velkor::test {
namespace {

ProgramState stateWith(float volume, int index = 0, bool edited = true) {
  ProgramState state;
  state.record.values[kRowVol] = volume;
  state.index = index;
  state.edited = edited;
  return state;
}

float volumeOf(const EditStep* step, bool after) {
  return (after ? step->after : step->before).record.values[kRowVol];
}

TEST(EditHistoryTest, UndoRedoAndANewEditDropsTheRedoSteps) {
  EditHistory history;
  EXPECT_EQ(history.undo(), nullptr);
  history.push(stateWith(0.1f), stateWith(0.1f));  // nothing changed: no step
  EXPECT_FALSE(history.canUndo());
  history.push(stateWith(0.1f), stateWith(0.2f));
  history.push(stateWith(0.2f), stateWith(0.3f));
  const EditStep* step = history.undo();
  ASSERT_NE(step, nullptr);
  EXPECT_FLOAT_EQ(volumeOf(step, false), 0.2f);
  EXPECT_TRUE(history.canRedo());
  step = history.redo();
  ASSERT_NE(step, nullptr);
  EXPECT_FLOAT_EQ(volumeOf(step, true), 0.3f);
  EXPECT_EQ(history.redo(), nullptr);
  history.undo();
  history.push(stateWith(0.2f), stateWith(0.9f));  // the undone step is gone
  EXPECT_FALSE(history.canRedo());
  EXPECT_EQ(history.size(), 2u);
  EXPECT_FLOAT_EQ(volumeOf(history.undo(), true), 0.9f);
  EXPECT_FLOAT_EQ(volumeOf(history.undo(), true), 0.2f);
  EXPECT_EQ(history.undo(), nullptr);
}

TEST(EditHistoryTest, KeepsTheNewestStepsUpToTheLimit) {
  EditHistory history;
  const int pushed = static_cast<int>(EditHistory::kMaxSteps) + 50;
  for (int i = 0; i < pushed; ++i) history.push(stateWith(i * 0.001f), stateWith((i + 1) * 0.001f));
  EXPECT_EQ(history.size(), EditHistory::kMaxSteps);
  const EditStep* oldest = nullptr;
  for (size_t i = 0; i < EditHistory::kMaxSteps; ++i) oldest = history.undo();
  ASSERT_NE(oldest, nullptr);
  EXPECT_FLOAT_EQ(volumeOf(oldest, false), 50 * 0.001f);
  EXPECT_EQ(history.undo(), nullptr);
}

TEST(EditHistoryTest, StepsOfOneKeyMergeUntilBroken) {
  EditHistory history;
  history.push(stateWith(0.1f), stateWith(0.2f), 7);
  history.push(stateWith(0.2f), stateWith(0.3f), 7);
  history.push(stateWith(0.3f), stateWith(0.4f), 7);
  EXPECT_EQ(history.size(), 1u);
  history.push(stateWith(0.4f), stateWith(0.5f), 8);  // another control
  EXPECT_EQ(history.size(), 2u);
  history.breakMerge();
  history.push(stateWith(0.5f), stateWith(0.6f), 8);
  EXPECT_EQ(history.size(), 3u);
  // A run that ends where it began leaves no step.
  history.push(stateWith(0.6f), stateWith(0.6f, 0, true), 0);
  history.push(stateWith(0.6f), stateWith(0.7f), 9);
  history.push(stateWith(0.7f), stateWith(0.6f), 9);
  EXPECT_EQ(history.size(), 3u);
  const EditStep* step = history.undo();
  EXPECT_FLOAT_EQ(volumeOf(step, false), 0.5f);
  EXPECT_FLOAT_EQ(volumeOf(step, true), 0.6f);
}

class UndoTest : public EditorFixture {
 protected:
  float value(int row) const { return engine->getParamNormalized(row); }
  int current() const { return engine->currentProgram.load(); }
  void dragKnob(int row, float dy) {
    ui->regions.clear();
    ui->pushRegion(400, 200, 46, 54, kRegionKnob, row);
    ui->onMouseDown(420, 220, 1, 0, false);
    ui->onMouseMove(420, 220 - dy / 2, 0);
    ui->onMouseMove(420, 220 - dy, 0);
    ui->onMouseUp();
  }
  // The parameter edits (value, with their brackets) the host saw for row since mark.
  std::vector<char> callsFor(int row, size_t mark) const {
    std::vector<char> calls;
    for (size_t i = mark; i < edits.size(); ++i) {
      if (edits[i].row == row) calls.push_back(edits[i].what);
    }
    return calls;
  }
};

TEST_F(UndoTest, ADragIsOneStepAndUndoneValuesReachTheHostBracketed) {
  engine->selectProgram(3);
  const float start = value(kRowVol);
  dragKnob(kRowVol, -60);
  const float dragged = value(kRowVol);
  ASSERT_NE(dragged, start);
  EXPECT_TRUE(engine->programEdited.load());

  // The host moves another row meanwhile (automation): undo leaves that row alone.
  const int hostRow = kRowLfo1Dly;
  engine->setParamNormalized(hostRow, value(hostRow) > 0.5f ? 0.1f : 0.9f);
  const float hostValue = value(hostRow);

  size_t mark = edits.size();
  EXPECT_TRUE(ui->onShortcut('z', 2));  // Ctrl+Z
  EXPECT_FLOAT_EQ(value(kRowVol), start);
  EXPECT_EQ(callsFor(kRowVol, mark), (std::vector<char>{'B', 'P', 'E'}));
  EXPECT_FLOAT_EQ(edits[mark + 1].value, start);
  EXPECT_EQ(edits.size(), mark + 3);  // nothing else went to the host
  EXPECT_FLOAT_EQ(value(hostRow), hostValue);
  EXPECT_FALSE(engine->programEdited.load());  // back to the program as loaded

  mark = edits.size();
  EXPECT_TRUE(ui->onShortcut('Z', 3));  // Ctrl+Shift+Z
  EXPECT_FLOAT_EQ(value(kRowVol), dragged);
  EXPECT_EQ(callsFor(kRowVol, mark), (std::vector<char>{'B', 'P', 'E'}));
  EXPECT_TRUE(engine->programEdited.load());
  ui->runAction(kActionUndo);
  EXPECT_FLOAT_EQ(value(kRowVol), start);
  EXPECT_TRUE(ui->onShortcut('y', 2));  // Ctrl+Y
  EXPECT_FLOAT_EQ(value(kRowVol), dragged);
  // The undo and redo themselves are not steps: one more undo reaches the start again.
  ui->runAction(kActionUndo);
  EXPECT_FLOAT_EQ(value(kRowVol), start);
  EXPECT_FALSE(ui->history.canUndo());
  EXPECT_FALSE(ui->onShortcut('z', 0));  // no Ctrl: not a shortcut
  EXPECT_FALSE(ui->onShortcut('x', 2));
}

TEST_F(UndoTest, AWheelRunOnOneControlIsOneStep) {
  engine->selectProgram(3);
  const float start = value(kRowVol);
  ui->regions.clear();
  ui->pushRegion(400, 200, 46, 54, kRegionKnob, kRowVol);
  ui->onMouseMove(410, 210, 0);
  for (int i = 0; i < 5; ++i) ui->onWheel(410, 210, -1, 0);
  const float wheeled = value(kRowVol);
  ui->onMouseMove(10, 500, 0);  // leaves the knob: the run ends
  ui->onMouseMove(410, 210, 0);
  ui->onWheel(410, 210, -1, 0);
  ui->undo();
  EXPECT_FLOAT_EQ(value(kRowVol), wheeled);
  ui->undo();
  EXPECT_FLOAT_EQ(value(kRowVol), start);
  EXPECT_FALSE(ui->history.canUndo());
}

TEST_F(UndoTest, MenusTogglesAndTypedValuesAreStepsEach) {
  engine->selectProgram(3);
  const int toggleRow = layerOnRow(0);
  const int listRow = kRowPoly;
  const float toggleStart = value(toggleRow), listStart = value(listRow), volStart = value(kRowVol);
  ui->regions.clear();
  ui->pushRegion(100, 100, 60, 20, kRegionToggle, toggleRow);
  ui->pushRegion(100, 140, 60, 20, kRegionListField, listRow);
  ui->onMouseDown(110, 110, 1, 0, false);  // toggle
  ui->onMouseUp();
  const int otherItem = ParamRegistry::instance().fromNormalized(listRow, listStart) < 0.5f ? 2 : 1;
  host.menuAnswers.push_back(otherItem);
  ui->onMouseDown(110, 150, 1, 0, false);  // list field menu
  ui->onMouseUp();
  ui->entryMode = 1;  // typed value
  ui->entryRow = kRowVol;
  ui->entryText = displayText(kRowVol, volStart > 0.5f ? 0.2f : 0.8f);
  ui->runAction(kActionEntryOk);
  ASSERT_NE(value(toggleRow), toggleStart);
  ASSERT_NE(value(listRow), listStart);
  ASSERT_NE(value(kRowVol), volStart);

  ui->undo();
  EXPECT_FLOAT_EQ(value(kRowVol), volStart);
  EXPECT_NE(value(listRow), listStart);
  ui->undo();
  EXPECT_FLOAT_EQ(value(listRow), listStart);
  EXPECT_NE(value(toggleRow), toggleStart);
  ui->undo();
  EXPECT_FLOAT_EQ(value(toggleRow), toggleStart);
  EXPECT_FALSE(ui->history.canUndo());
}

TEST_F(UndoTest, AnEditLeftByAProgramStepIsReachedByUndoAndCompare) {
  engine->selectProgram(3);
  const float stored = value(kRowVol);
  dragKnob(kRowVol, -60);
  const float edited = value(kRowVol);
  ui->runAction(kActionNext);  // leaves the edited program
  EXPECT_EQ(current(), 4);
  EXPECT_FALSE(engine->programEdited.load());
  ui->runAction(kActionPrevious);  // back: the stored version loads, the edit waits for A/B
  EXPECT_EQ(current(), 3);
  EXPECT_FLOAT_EQ(value(kRowVol), stored);
  ASSERT_TRUE(ui->canCompare());
  EXPECT_TRUE(ui->comparing());
  ui->runAction(kActionCompare);
  EXPECT_FLOAT_EQ(value(kRowVol), edited);
  EXPECT_TRUE(engine->programEdited.load());
  ui->runAction(kActionCompare);  // and back to the stored version
  EXPECT_FLOAT_EQ(value(kRowVol), stored);
  EXPECT_FALSE(engine->programEdited.load());
  ui->runAction(kActionCompare);
  EXPECT_FLOAT_EQ(value(kRowVol), edited);

  // Undo walks back through the loads to the edited program as it was left.
  ui->engine.selectProgram(9);  // a host program change is never blocked
  EXPECT_EQ(current(), 9);
  ui->undo();  // ◀
  ui->undo();  // ▶
  EXPECT_EQ(current(), 3);
  EXPECT_FLOAT_EQ(value(kRowVol), edited);
  EXPECT_TRUE(engine->programEdited.load());
  ui->undo();  // the drag
  EXPECT_FLOAT_EQ(value(kRowVol), stored);
  ui->redo();
  ui->redo();
  EXPECT_EQ(current(), 4);
}

// UNDO and REDO are always in the top bar; A/B only while there is an edit to compare, lit
// while the stored version plays.
TEST_F(UndoTest, TopBarButtons) {
  const auto button = [&](int id) -> const HitRegion* {
    for (const HitRegion& r : ui->regions) {
      if (r.kind == kRegionButton && r.id == id) return &r;
    }
    return nullptr;
  };
  engine->selectProgram(3);
  paint();
  ASSERT_NE(button(kActionUndo), nullptr);
  ASSERT_NE(button(kActionRedo), nullptr);
  EXPECT_EQ(button(kActionCompare), nullptr);
  dragKnob(kRowVol, -60);
  paint();
  const HitRegion* compare = button(kActionCompare);
  ASSERT_NE(compare, nullptr);
  // Inside the sound box (x 284…844, y 9…53), clear of the star's region above it.
  EXPECT_GE(compare->x, 800.0f);
  EXPECT_LE(compare->x + compare->w, 844.0f);
  EXPECT_GE(compare->y, 32.0f);
  EXPECT_LE(compare->y + compare->h, 53.0f);
  const float edited = value(kRowVol);
  const auto click = [&](const HitRegion* r) {
    ASSERT_NE(r, nullptr);
    ui->onMouseDown(r->x + 4, r->y + 4, 1, 0, false);
    ui->onMouseUp();
    paint();
  };
  click(compare);
  EXPECT_TRUE(ui->comparing());
  EXPECT_NE(value(kRowVol), edited);
  click(button(kActionCompare));
  EXPECT_FLOAT_EQ(value(kRowVol), edited);
  click(button(kActionUndo));
  EXPECT_NE(value(kRowVol), edited);
  EXPECT_FALSE(engine->programEdited.load());
  click(button(kActionRedo));
  EXPECT_FLOAT_EQ(value(kRowVol), edited);
}

}  // namespace
}  // namespace velkor::test
