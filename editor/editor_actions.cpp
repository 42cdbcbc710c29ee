// The actions behind the editor's buttons (ids pushed with Button regions) and the entry
// dialog's commit. Unknown ids do nothing; every action marks the editor dirty. UI thread.
#include <cmath>
#include <string>
#include <vector>

#include "editor/action_ids.h"
#include "editor/controls.h"
#include "editor/editor_ui.h"
#include "editor/frame_layout.h"
#include "editor/keyboard_strip.h"
#include "editor/overlay_pages.h"
#include "editor/text_entry.h"
#include "engine/qz_engine.h"
#include "library/browser_rows.h"
#include "library/favourites.h"
#include "library/options.h"
#include "library/program_library.h"
#include "library/program_record.h"
#include "params/param_display.h"
#include "params/param_registry.h"

namespace velkor {

namespace {

// C++ `%` keeps the sign of the dividend, so adding size and taking `%` again maps it into
// 0…size−1. For example, value −1 with size 5 gives −1, then 4, then 4, so "previous" from the
// first entry wraps to the last. Size must be positive.
int positiveModulo(int value, int size) { return ((value % size) + size) % size; }

// Previous (−1) or next (+1): through the browser's list while it is open and lists
// something, else through the whole library with wrap-around.
void stepProgram(EditorUI& ui, int delta) {
  const int current = ui.engine.currentProgram.load();
  if (ui.overlay == kOverlayBrowser && !ui.browserList.empty()) {
    const int size = static_cast<int>(ui.browserList.size());
    // When the current program is not in the listed entries (for example, a filter hides it),
    // either direction lands on the list's first entry.
    int target = ui.browserList.front();
    for (int p = 0; p < size; ++p) {
      if (ui.browserList[static_cast<size_t>(p)] == current) {
        // Example: list {3, 7, 9}, current 3, delta −1. The match is found at p = 0,
        // positiveModulo(−1, 3) = 2, so the target is 9.
        target = ui.browserList[static_cast<size_t>(positiveModulo(p + delta, size))];
        break;
      }
    }
    // leaveTo keeps an edited program as the compare state before the other program is selected.
    ui.leaveTo(target);
    return;
  }
  const int count = ProgramLibrary::instance().count();
  // With an empty library there is nothing to step to, and the modulo would divide by zero.
  if (count <= 0) return;
  ui.leaveTo(positiveModulo(current + delta, count));
}

void toggleCurrentFavourite(EditorUI& ui) {
  const int current = ui.engine.currentProgram.load();
  const ProgramLibrary& library = ProgramLibrary::instance();
  // Guards against an index of −1 or beyond the library before library.entry is read.
  if (current < 0 || current >= library.count()) return;
  Favourites::instance().toggleFavouriteEntry(library.entry(current));
}

void chooseCategory(EditorUI& ui) {
  ProgramRecord program = ui.engine.copyProgram();
  std::vector<MenuItem> menu(kCategoryNames.size());
  for (size_t k = 0; k < kCategoryNames.size(); ++k) {
    menu[k].text = kCategoryNames[k];
    // Ids are index + 1 because popupMenu returns 0 when the menu is dismissed; the checked item
    // marks the program's current category.
    menu[k].id = static_cast<int32_t>(k) + 1;
    menu[k].checked = program.category == static_cast<int32_t>(k);
  }
  const int choice = ui.host.popupMenu(menu, ui.mouseX, ui.mouseY);
  // Rejects 0 (dismissed) and any id outside the category range.
  if (choice < 1 || choice > kCategoryCount) return;
  program.category = choice - 1;
  // The category lives in the program record, so the whole record is replaced rather than a single
  // parameter row being set.
  ui.engine.replaceProgram(program);
}

void removeSynth(EditorUI& ui, int layer) {
  // Source goes back to ROM first, then the layer's on-row is set to 0 inside a begin/end bracket
  // so the host sees that change as an edit; synthTarget −1 leaves no layer selected for synth
  // editing.
  ui.setLayerSource(layer, kSourceRom);
  const int onRow = layerOnRow(layer);
  ui.beginEdit(onRow);
  ui.setParamFromUi(onRow, 0.0f);
  ui.endEdit(onRow);
  ui.synthTarget = -1;
}

void setWindowSize(EditorUI& ui, int percent) {
  // Example: percent 150 gives scale 1.5, stored and saved before the host is asked for 1.5 × the
  // frame size.
  const float scale = static_cast<float>(percent) / 100.0f;
  Options::instance().scale.store(scale);
  saveOptions();
  ui.host.requestResize(static_cast<int>(scale * kFrameWidth),
                        static_cast<int>(scale * kFrameHeight));
}

void setEngineOption(EditorUI& ui, std::atomic<int>& option, int value) {
  // The value is stored, then persisted, and only then does the engine re-read the options.
  option.store(value);
  saveOptions();
  ui.engine.applyOptions();
}

bool inRange(int id, int base, int first, int last) {
  // Both ends are inclusive: with first 50 and last 300, ids base+50 through base+300 match.
  return id >= base + first && id <= base + last;
}

}  // namespace

void EditorUI::runAction(int id) {
  // The scope is held for the whole action, so everything one button does lands in one undo step;
  // undo, redo and compare reset stepBefore themselves so their own change is not recorded again.
  const EditStepScope step(*this);
  dirty = true;
  switch (id) {
    case kActionUndo:
      undo();
      return;
    case kActionRedo:
      redo();
      return;
    case kActionCompare:
      toggleCompare();
      return;
    case kActionPrevious:
      stepProgram(*this, -1);
      return;
    case kActionNext:
      stepProgram(*this, 1);
      return;
    case kActionBrowse:
      searchActive = false;
      overlay = overlay == kOverlayBrowser ? kOverlayNone : kOverlayBrowser;
      // Each opening starts with an empty search, so new typing is never appended to an old
      // search that would hide every entry.
      if (overlay == kOverlayBrowser) {
        searchText.clear();
        // Mode 0 makes the next syncTextField show the native field again, now holding the cleared
        // search text.
        textFieldMode = 0;
      }
      return;
    case kActionSave:
      entryTitle = "SAVE PROGRAM AS";
      entryText = clipUtf8(engine.currentName(), kEntryTextMax);
      // The dialog opens with the current name selected, so typing replaces it. Mode 2 is
      // commitEntry's save-as, and entryRow −1 means no parameter row.
      entryCursor.selectAll(entryText);
      entryError.clear();
      entryConfirm = false;
      entryMode = 2;
      entryRow = -1;
      overlay = kOverlayEntry;
      return;
    case kActionOptions:
      overlay = overlay == kOverlayOptions ? kOverlayNone : kOverlayOptions;
      return;
    case kActionAbout:
      overlay = overlay == kOverlayAbout ? kOverlayNone : kOverlayAbout;
      return;
    case kActionClose:
      overlay = kOverlayNone;
      return;
    case kActionOctaveDown:
      // The octave shift stays within kOctaveMin…kOctaveMax; a press at the limit does nothing.
      if (octave > kOctaveMin) --octave;
      return;
    case kActionOctaveUp:
      if (octave < kOctaveMax) ++octave;
      return;
    case kActionOpenUserFolder:
      // Without a file manager starter (xdg-open) the user still learns where the folder is.
      if (!host.openUserFolder())
        host.showWarning("Velkor", "The user folder could not be opened (is xdg-open installed?). It is " + host.userFolder());
      return;
    case kActionFavourite:
      toggleCurrentFavourite(*this);
      return;
    case kActionEntryOk:
      commitEntry();
      return;
    case kActionEntryCancel:
      overlay = kOverlayNone;
      entryMode = 0;
      entryConfirm = false;
      return;
    case kActionOverwrite:
      // OVERWRITE only commits while the confirmation question is showing.
      if (entryConfirm) commitEntry();
      return;
    case kActionBackToName:
      // Returns to editing the name; the dialog and typed text stay.
      entryConfirm = false;
      return;
    case kActionCategoryMenu:
      chooseCategory(*this);
      return;
    case kActionClearSearch:
      searchText.clear();
      browserScroll = 0;
      searchActive = true;
      // The search field stays active, and mode 0 forces it to be shown again with the empty text.
      textFieldMode = 0;
      return;
    case kActionStartSearch:
      searchActive = true;
      return;
    case kActionClearFilter:
      browserFilter = kBrowserAll;
      browserScroll = 0;
      return;
    case kActionClearMidiLearn:
      engine.midiLearn.clearAll();
      return;
    case kActionLoadScale:
      loadTuningFile(false);
      return;
    case kActionLoadMapping:
      loadTuningFile(true);
      return;
    case kActionEqualTemperament:
      resetTuning();
      return;
    case kActionMpe:
      setMpe(!engine.mpeEnabled.load(), 0);
      return;
    default:
      break;
  }
  // Only ids not matched by the switch reach these ranged groups; each group's offset from its
  // base is the layer, percent or option value.
  if (inRange(id, kActionLayerGroup, 0, 1)) {
    layerGroup = id - kActionLayerGroup;
  } else if (inRange(id, kActionEditSynth, 0, kLayerCount - 1)) {
    synthTarget = id - kActionEditSynth;
    tab = kTabSynthLayer;
  } else if (inRange(id, kActionAttachSynth, 0, kLayerCount - 1)) {
    const int layer = id - kActionAttachSynth;
    // The source is switched only when it is not already synth, so attaching an attached layer
    // just selects it.
    if (static_cast<int>(plainValue(layerSourceRow(layer))) != kSourceSynth) {
      setLayerSource(layer, kSourceSynth);
    }
    synthTarget = layer;
  } else if (inRange(id, kActionRemoveSynth, 0, kLayerCount - 1)) {
    removeSynth(*this, id - kActionRemoveSynth);
  } else if (inRange(id, kActionWindowSize, 50, 300)) {
    setWindowSize(*this, id - kActionWindowSize);
  } else if (inRange(id, kActionOversample, 1, 2)) {
    // The offset (1 or 2) is stored as the oversampling option.
    setEngineOption(*this, Options::instance().oversample, id - kActionOversample);
  } else if (inRange(id, kActionPolyphony, kPolyphonyOptionMin, kPolyphonyOptionMax)) {
    setEngineOption(*this, Options::instance().polyphony, id - kActionPolyphony);
  } else if (inRange(id, kActionMpeBend, 1, kMpeBendRangeMax)) {
    setMpe(engine.mpeEnabled.load(), id - kActionMpeBend);
  }
}

void EditorUI::commitEntry() {
  const EditStepScope step(*this);
  // Mode 1 commits a typed value for entryRow, and mode 2 commits a save-as; any other mode, or an
  // empty save name, just closes the dialog.
  if (entryMode == 1 && entryRow >= 0) {
    // Text that does not read as a value keeps the dialog open and the value as it was.
    float value = 0;
    if (!readTypedValue(entryRow, entryText, value)) {
      entryError = "Not understood: \"" + entryText + "\" (value unchanged)";
      dirty = true;
      return;
    }
    beginEdit(entryRow);
    // readTypedValue yields a plain value, which is turned into the normalized value that
    // setParamFromUi takes.
    setParamFromUi(entryRow, ParamRegistry::instance().toNormalized(entryRow, value));
    endEdit(entryRow);
  } else if (entryMode == 2 && !entryText.empty()) {
    // A user file of that name is replaced only after the dialog asked (Enter or OVERWRITE).
    if (!entryConfirm && ProgramLibrary::instance().userFileExists(entryText)) {
      // The first commit with an existing user file name only raises the question; a second commit
      // arrives with entryConfirm set and saves.
      entryConfirm = true;
      dirty = true;
      return;
    }
    // Save as: the program takes the typed name, is saved, and becomes the entry of that name
    // (a failed save finds nothing and leaves the current index).
    if (!engine.saveProgramAs(entryText)) {
      // A failed save shows where it tried to write, and the dialog still closes below.
      host.showWarning("Velkor", "\"" + entryText + "\" could not be saved in " +
                                     host.userFolder() + "/Programs");
    }
  }
  // Every path that reaches here closes the dialog and clears the confirmation state.
  entryConfirm = false;
  overlay = kOverlayNone;
  entryMode = 0;
  dirty = true;
}

}  // namespace velkor
