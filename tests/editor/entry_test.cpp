// The entry dialog as a musician uses it: it opens with the value selected so typing replaces
// it, the caret and selection keys and the mouse edit the text, key rows take note names, and
// text that does not read keeps the value and says so in the dialog.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "editor/text_entry.h"
#include "library/platform/user_folder.h"
#include "library/program_library.h"
#include "params/param_display.h"
#include "params/param_registry.h"
#include "tests/editor/editor_fixture.h"

namespace velkor::test {
namespace {

constexpr int kShift = 1;
constexpr int kLeft = 1, kRight = 2;
constexpr float kKnobX = 400, kKnobY = 200;

std::string readFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class EntryTest : public EditorFixture {
 protected:
  float plain(int row) const {
    return ParamRegistry::instance().fromNormalized(row, engine->getParamNormalized(row));
  }
  void setPlain(int row, float value) {
    engine->setParamNormalized(row, ParamRegistry::instance().toNormalized(row, value));
  }
  // Opens "Enter value..." on row by double-clicking its knob, then paints the dialog.
  void openEntry(int row) {
    paint();
    pushRegion(kKnobX, kKnobY, 46, 54, kRegionKnob, row);
    ui->onMouseDown(kKnobX + 5, kKnobY + 5, kLeft, 0, true);
    ui->onMouseUp();
    ASSERT_EQ(ui->overlay, kOverlayEntry);
    paint();
  }
  void type(const std::string& text) {
    for (char c : text) ui->onChar(static_cast<unsigned char>(c));
  }
  std::string selected() const {
    const size_t from = std::min(ui->entryCursor.caret, ui->entryCursor.anchor);
    const size_t to = std::max(ui->entryCursor.caret, ui->entryCursor.anchor);
    return ui->entryText.substr(from, to - from);
  }
};

// The reported faults: OK on the untouched pre-filled "G8" set C-2, "C5" set C-2, typing
// "2.5k" was appended to "20.0 kHz" and "abc" gave 20 Hz.
TEST_F(EntryTest, TypingReplacesTheShownValueAndNoteNamesRead) {
  const int keyHigh = layerRow(0, kLayerKhi), cutoff = layerRow(0, kLayerCut);
  setPlain(keyHigh, 127);
  openEntry(keyHigh);
  EXPECT_EQ(ui->entryText, "G8");
  EXPECT_EQ(selected(), "G8");
  ui->onKey(kKeyEnter);  // OK untouched keeps the key
  EXPECT_EQ(plain(keyHigh), 127.0f);
  EXPECT_EQ(ui->overlay, kOverlayNone);

  struct Case {
    int row;
    const char* typed;
    float expected;
  };
  const Case cases[] = {
      {keyHigh, "C5", 84}, {keyHigh, "F#3", 66}, {keyHigh, "Eb-1", 15}, {keyHigh, "100", 100},
      {cutoff, "2.5k", 2500}, {cutoff, "2.5 kHz", 2500}, {layerRow(0, kLayerPan), "L50", -0.5f},
      {layerRow(0, kLayerPan), "R20", 0.2f}, {kRowEqL, "-6 dB", -6},
  };
  for (const Case& k : cases) {
    openEntry(k.row);
    type(k.typed);
    EXPECT_EQ(ui->entryText, k.typed);
    edits.clear();
    ui->onKey(kKeyEnter);
    EXPECT_NEAR(plain(k.row), k.expected, 1e-3f) << k.typed;
    EXPECT_EQ(brackets(), (std::vector<EditCall>{{'B', k.row}, {'E', k.row}})) << k.typed;
    EXPECT_EQ(ui->overlay, kOverlayNone) << k.typed;
  }
}

TEST_F(EntryTest, UnreadableTextKeepsTheValueAndSaysSoInRed) {
  const int cutoff = layerRow(0, kLayerCut);
  setPlain(cutoff, 5000);
  const float before = engine->getParamNormalized(cutoff);
  for (const char* typed : {"abc", "", "20.0 kHz2.5k", "5 ms"}) {
    openEntry(cutoff);
    type(typed);
    if (std::string(typed).empty()) ui->onKey(kKeyBackspace);  // the selection erased
    edits.clear();
    ui->onKey(kKeyEnter);
    EXPECT_EQ(engine->getParamNormalized(cutoff), before) << typed;
    EXPECT_TRUE(edits.empty()) << typed;
    EXPECT_EQ(ui->overlay, kOverlayEntry) << "the dialog stays open: " << typed;
    EXPECT_NE(ui->entryError.find("unchanged"), std::string::npos) << typed;
    // The caption is drawn in red under the field, and the next key clears it.
    paint();
    bool red = false;
    for (int x = 400; x < 700 && !red; ++x)
      for (int y = 304; y < 318 && !red; ++y) red = pixel(x, y) == kColorRed;
    EXPECT_TRUE(red) << typed;
    ui->onKey(kKeyEscape);
    EXPECT_EQ(ui->overlay, kOverlayNone);
    EXPECT_EQ(engine->getParamNormalized(cutoff), before);
  }
  openEntry(cutoff);
  type("x");
  ui->onKey(kKeyEnter);
  ASSERT_FALSE(ui->entryError.empty());
  ui->onKey(kKeyBackspace);
  EXPECT_TRUE(ui->entryError.empty());
}

TEST_F(EntryTest, CaretAndSelectionKeys) {
  openEntry(layerRow(0, kLayerXp));
  ui->onKey(kKeySelectAll);
  type("abcdef");
  struct Step {
    int key, modifiers;
    const char* typed;  // typed after the key ("" none)
    const char* text;
    const char* selection;
  };
  const Step steps[] = {
      {kKeyHome, 0, "X", "Xabcdef", ""},
      {kKeyEnd, 0, "Y", "XabcdefY", ""},
      {kKeyLeft, kShift, "", "XabcdefY", "Y"},
      {kKeyLeft, kShift, "", "XabcdefY", "fY"},
      {kKeyRight, 0, "", "XabcdefY", ""},  // collapses to the selection's end
      {kKeyLeft, 0, "", "XabcdefY", ""},
      {kKeyHome, kShift, "", "XabcdefY", "Xabcdef"},
      {kKeyRight, kShift, "", "XabcdefY", "abcdef"},
      {kKeyDelete, 0, "", "XY", ""},
      {kKeyDelete, 0, "", "X", ""},
      {kKeyDelete, 0, "", "X", ""},  // at the end: nothing
      {kKeySelectAll, 0, "-7", "-7", ""},
      {kKeyLeft, 0, "1", "-17", ""},
      {kKeyBackspace, 0, "", "-7", ""},
  };
  for (const Step& s : steps) {
    ui->onKey(s.key, s.modifiers);
    type(s.typed);
    EXPECT_EQ(ui->entryText, s.text) << s.key << " " << s.typed;
    EXPECT_EQ(selected(), s.selection) << s.key << " " << s.typed;
  }
  ui->onKey(kKeyEnter);
  EXPECT_EQ(plain(layerRow(0, kLayerXp)), -7.0f);
}

TEST_F(EntryTest, ClickPlacesTheCaretAndDragSelects) {
  openEntry(layerRow(0, kLayerCut));
  ui->onKey(kKeySelectAll);
  type("12345");
  paint();
  ASSERT_EQ(ui->entryCaretStops.size(), 6u);
  const float x2 = ui->entryCaretStops[2].second, x4 = ui->entryCaretStops[4].second;
  ui->onMouseDown(x2 + 1, 278, kLeft, 0, false);  // between "2" and "3"
  ui->onMouseUp();
  EXPECT_EQ(ui->entryCursor.caret, 2u);
  EXPECT_EQ(selected(), "");
  ui->onMouseDown(x4, 278, kLeft, kShift, false);
  ui->onMouseUp();
  EXPECT_EQ(selected(), "34");
  ui->onMouseDown(x2, 278, kLeft, 0, false);
  ui->onMouseMove(ui->entryCaretStops[5].second + 30, 278, 0);
  ui->onMouseUp();
  EXPECT_EQ(selected(), "345");
  type("0");
  EXPECT_EQ(ui->entryText, "120");
  ui->onMouseDown(x2, 278, kLeft, 0, true);  // double click selects everything
  EXPECT_EQ(selected(), "120");
  EXPECT_TRUE(host.popups.empty());
}

// The save dialog: a left click in the name places the caret (it opened the category menu),
// the category has its own button, and a name whose user file exists is asked about first:
// Escape goes back to the name, Enter (or OVERWRITE) replaces the file.
TEST_F(EntryTest, SaveDialogNameFieldCategoryAndOverwriteConfirm) {
  const std::string path = programsFolder() + "/Over Me.qzp";
  const int cutoff = layerRow(0, kLayerCut);
  const auto saveAs = [&](const std::string& name) {
    ui->runAction(kActionSave);
    paint();
    ui->onKey(kKeySelectAll);
    type(name);
    ui->onKey(kKeyEnter);
  };
  setPlain(cutoff, 1000);
  saveAs("Over Me");
  ASSERT_EQ(ui->overlay, kOverlayNone) << "a new name saves at once";
  const std::string first = readFile(path);
  ASSERT_FALSE(first.empty());

  setPlain(cutoff, 3000);
  saveAs("Over Me");
  EXPECT_EQ(ui->overlay, kOverlayEntry);
  EXPECT_TRUE(ui->entryConfirm);
  EXPECT_EQ(readFile(path), first) << "nothing is written before the answer";
  paint();
  const auto hasButton = [&](int id) {
    for (const HitRegion& r : ui->regions)
      if (r.kind == kRegionButton && r.id == id) return true;
    return false;
  };
  EXPECT_TRUE(hasButton(23));  // OVERWRITE
  EXPECT_TRUE(hasButton(24));  // BACK
  EXPECT_FALSE(hasButton(21));
  type("x");  // the name is not edited while asking
  EXPECT_EQ(ui->entryText, "Over Me");
  ui->onKey(kKeyEscape);  // back to the name, still open
  EXPECT_EQ(ui->overlay, kOverlayEntry);
  EXPECT_FALSE(ui->entryConfirm);
  EXPECT_EQ(readFile(path), first);
  ui->onKey(kKeyEnter);
  ASSERT_TRUE(ui->entryConfirm);
  ui->onKey(kKeyEnter);  // overwrite
  EXPECT_EQ(ui->overlay, kOverlayNone);
  EXPECT_NE(readFile(path), first);
  EXPECT_EQ(ProgramLibrary::instance().findProgramByName("Over Me"),
            engine->currentProgram.load());

  // The name field: a click places the caret, no menu; the category is its own button.
  ui->runAction(kActionSave);
  paint();
  ASSERT_EQ(ui->entryText, "Over Me");
  ui->onMouseDown(ui->entryCaretStops[4].second, 278, kLeft, 0, false);
  ui->onMouseUp();
  EXPECT_TRUE(host.popups.empty());
  EXPECT_EQ(ui->entryCursor.caret, 4u);
  type("X");
  EXPECT_EQ(ui->entryText, "OverX Me");
  paint();
  HitRegion category{};
  for (const HitRegion& r : ui->regions)
    if (r.kind == kRegionButton && r.id == 9001) category = r;
  ASSERT_GT(category.w, 0.0f);
  EXPECT_GE(category.y, 300.0f) << "below the name field";
  host.menuAnswers = {13};
  ui->onMouseDown(category.x + 5, category.y + 5, kLeft, 0, false);
  ASSERT_EQ(host.popups.size(), 1u);
  EXPECT_EQ(engine->copyProgram().category, 12);
  EXPECT_EQ(ui->overlay, kOverlayEntry);
  ui->runAction(kActionEntryCancel);
  EXPECT_EQ(ui->overlay, kOverlayNone);
}

}  // namespace
}  // namespace velkor::test
