// The ids of the editor's actions: a Button region carries one and EditorUI::runAction performs
// it. A single button has an id of its own; a family of buttons (one per layer, per window size…)
// shares a base and adds its index, through the helpers below. Unknown ids do nothing.
#pragma once

#include <cstdint>

namespace velkor {

enum ActionId : int32_t {
  kActionPrevious = 3,
  kActionNext = 4,
  kActionBrowse = 5,
  kActionSave = 6,
  kActionOptions = 7,
  kActionAbout = 8,
  kActionClose = 9,
  kActionOctaveDown = 10,
  kActionOctaveUp = 11,
  kActionOpenUserFolder = 13,
  kActionFavourite = 18,
  kActionEntryOk = 21,
  kActionEntryCancel = 22,
  kActionOverwrite = 23,   // the save dialog's confirm: overwrite the user file
  kActionBackToName = 24,  // the save dialog's confirm: back to the name
  kActionUndo = 25,
  kActionRedo = 26,
  kActionCompare = 27,
  kActionCategoryMenu = 9001,
  kActionClearSearch = 9500,
  kActionStartSearch = 9501,
  kActionClearFilter = 9502,     // the browser's active-filter mark: back to "All"
  kActionClearMidiLearn = 9600,  // the options overlay's CLEAR ALL under the bindings
  kActionLoadScale = 19001,
  kActionLoadMapping = 19002,
  kActionEqualTemperament = 19003,
  kActionMpe = 19004,
};

// Bases of the button families; the id is base + index.
enum ActionBase : int32_t {
  kActionLayerGroup = 9100,   // + group 0…1 (layers 1–4, 5–8)
  kActionEditSynth = 9200,    // + layer 0…7
  kActionAttachSynth = 9300,  // + layer 0…7
  kActionRemoveSynth = 9400,  // + layer 0…7
  kActionWindowSize = 15000,  // + percent 50…300
  kActionOversample = 16000,  // + factor 1…2
  kActionPolyphony = 17000,   // + voices
  kActionMpeBend = 19100,     // + semitones
};

constexpr int32_t familyAction(ActionBase base, int32_t index) { return base + index; }
constexpr int32_t layerGroupAction(int32_t group) { return familyAction(kActionLayerGroup, group); }
constexpr int32_t editSynthAction(int32_t layer) { return familyAction(kActionEditSynth, layer); }
constexpr int32_t attachSynthAction(int32_t layer) {
  return familyAction(kActionAttachSynth, layer);
}
constexpr int32_t removeSynthAction(int32_t layer) {
  return familyAction(kActionRemoveSynth, layer);
}
constexpr int32_t windowSizeAction(int32_t percent) {
  return familyAction(kActionWindowSize, percent);
}
constexpr int32_t oversampleAction(int32_t factor) {
  return familyAction(kActionOversample, factor);
}
constexpr int32_t polyphonyAction(int32_t voices) { return familyAction(kActionPolyphony, voices); }
constexpr int32_t mpeBendAction(int32_t semitones) {
  return familyAction(kActionMpeBend, semitones);
}

}  // namespace velkor
