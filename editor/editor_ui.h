// The whole state of one open editor and the operations on it. The editor keeps no widget
// objects: every paint draws the controls straight into the canvas and appends a HitRegion for
// each clickable thing; input handling then acts on the regions of the last paint.
// Everything here runs on the UI thread.
//
// Where the bodies live: controls.cpp (control drawing), editor_ui.cpp (construction and the
// parameter helpers), value_menu.cpp (list-field menus); the frame (paint) and the input
// entry points in their own files (editor_frame.cpp, editor_input.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/action_ids.h"
#include "editor/canvas.h"
#include "editor/edit_history.h"
#include "editor/editor_host.h"
#include "editor/hit_region.h"
#include "editor/menu_item.h"
#include "editor/text.h"
#include "editor/text_entry.h"

namespace velkor {

class QzEngine;

// Pages named by EditorUI::tab and EditorUI::overlay.
enum EditorTab : int32_t { kTabLayers = 0, kTabSynthLayer = 1, kTabModVector = 2, kTabEffects = 3 };
enum EditorOverlay : int32_t {
  kOverlayNone = 0,
  kOverlayBrowser = 1,
  kOverlayOptions = 2,
  kOverlayAbout = 3,
  kOverlayEntry = 4
};
// Layer sources, the plain values of a layer's source row.
enum LayerSource : int32_t { kSourceRom = 0, kSourceWav = 1, kSourceSynth = 2 };

struct EditorUI {
  EditorUI(QzEngine& engine, EditorHost& host);
  ~EditorUI();  // remembers the tab in the engine for the next editor of this instance
  EditorUI(const EditorUI&) = delete;
  EditorUI& operator=(const EditorUI&) = delete;

  std::vector<HitRegion> regions;  // rebuilt during every paint
  QzEngine& engine;
  EditorHost& host;
  int32_t tab = kTabLayers;
  int32_t overlay = kOverlayNone;
  int32_t layerGroup = 0;          // 0: layers 1–4, 1: layers 5–8 on the layers tab
  int32_t dragKind = -1;           // region kind being dragged, −1 none
  int32_t dragRow = 0;             // row (or id) of the dragged region
  float dragStartY = 0;            // pointer y at the start of the drag (or last re-base)
  float dragStartValue = 0;        // normalized value at the start of the drag (or last re-base)
  bool dragging = false;
  float mouseX = 0, mouseY = 0;    // last pointer position, logical
  int32_t hoverRow = -1;           // row of the knob or list field under the pointer
  float resizeStartScale = 1;
  float resizeStartExtent = 1;
  int32_t octave = 3;              // keyboard strip octave, 0…6
  int32_t heldNote = -1;           // note held with the mouse on the keyboard strip
  int32_t hoverNote = -1;          // note under the pointer on the keyboard strip, −1 none
  float pitchWheel = 0;            // −1…1
  float modWheel = 0;              // 0…1
  // The engine's controller values at the last redraw check: a change moves the wheels
  // (unless the pointer holds that wheel), so they follow the host's CC 1 and pitch bend.
  float lastHeardBend = 0;
  float lastHeardModWheel = 0;
  int32_t browserFilter = -1;
  int32_t browserScroll = 0;       // in rows of the grid
  // The browser's list holds the keyboard (a click in it gave it the focus): arrows, Page
  // Up/Down, Home, End and Enter move through it, typed characters search.
  bool browserFocus = false;
  float scrollBarGrab = 0;         // pointer y minus the thumb's top while the bar is dragged
  std::vector<int32_t> browserList;  // library indices the browser lists
  std::string searchText;          // at most 32 bytes
  bool searchActive = false;
  int32_t tickCount = 0;           // redraw checks; drives the caret blink
  int32_t textFieldMode = 0;       // native field shown: 0 none, 1 search box, 2 entry dialog
  float textFieldRect[4] = {0, 0, 0, 0};  // logical x, y, w, h of the native field
  int32_t synthTarget = -1;        // layer whose synth the synth layer tab shows, −1 none
  std::string entryText;           // at most 24 bytes
  TextCursor entryCursor;          // caret and selection in entryText
  std::string entryError;          // red caption: the typed value was not read (kept as it was)
  bool entryConfirm = false;       // save dialog: asking before overwriting a user file
  // Caret stops of the drawn entry text from the last paint: byte offset and logical x.
  std::vector<std::pair<size_t, float>> entryCaretStops;
  std::string entryTitle;
  int32_t entryMode = 0;           // 0 none, 1 typed parameter value, 2 save name
  int32_t entryRow = -1;           // parameter row for entryMode 1
  bool dirty = true;               // the picture must be repainted
  EditHistory history;             // undo and redo of the edits made here
  int32_t stepDepth = 0;           // open edit steps (nested); the outermost records
  ProgramState stepBefore;         // the program as the outermost open step found it
  int32_t stepMergeKey = 0;        // set while a wheel step is open: 1 + its row
  // The edited version of a program the editor left (or of the current one while its stored
  // version is compared): COMPARE switches to it while that program is current.
  ProgramState compareEdit;
  bool hasCompareEdit = false;
  float lastMeterSum = 0;
  int32_t lastVoiceCount = -1;

  // ---- Controls (controls.cpp). Coordinates are logical; "active" controls are drawn
  // bright, inactive ones dimmed but still clickable. label/caption may be empty. ----
  void drawPanel(Canvas& c, float x, float y, float w, float h, std::string_view title);
  void drawListField(Canvas& c, float x, float y, float w, int row, std::string_view caption,
                     bool active);
  void drawToggle(Canvas& c, float x, float y, float w, int row, std::string_view label);
  // A 46 × 54 cell; an empty label shows the row's short label.
  void drawKnob(Canvas& c, float x, float y, int row, bool active, std::string_view label);
  void drawButton(Canvas& c, float x, float y, float w, float h, std::string_view text,
                  int actionId, bool selected, Face face);
  void drawTag(Canvas& c, float x, float y, std::string_view text, Color color);
  // attack, decay, release in seconds; sustain 0…1.
  void drawEnvelope(Canvas& c, float x, float y, float w, float h, float attack, float decay,
                    float sustain, float release, bool active);
  void drawLogo(Canvas& c, float x, float y, float size);
  // The text a list field shows for a row.
  std::string listFieldText(int row) const;
  // Short text naming what layer L plays ("(off)", "Synth", "WAV", a keymap name or "-").
  std::string layerSummary(int layer) const;

  // ---- Parameter helpers (editor_ui.cpp) ----
  // Clamps to [0, 1], snaps stepped rows, writes through the engine and marks dirty.
  void setParamFromUi(int row, float value);
  void beginEdit(int row);
  void endEdit(int row);
  // source: kSourceRom, kSourceWav or kSourceSynth, bracketed on the source and on rows.
  void setLayerSource(int layer, int source);
  int activeLayerCount() const;
  int synthLayer() const;
  // Plain (real) value of a row in the engine's current program.
  float plainValue(int row) const;
  float normalizedValue(int row) const;

  // ---- Undo, redo and compare (edit_undo.cpp) ----
  ProgramState programState() const;
  // Every input entry point is one step: the outermost open/close pair records the change
  // between them in the history (a drag stays open from press to release).
  void openStep();
  void closeStep();
  void undo();
  void redo();
  // Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo (modifiers: 1 Shift, 2 Ctrl); false for other
  // keys. The host's key path calls this when no text entry holds the keys.
  bool onShortcut(int character, int modifiers);
  // The current program was edited and is left from the editor: its edit is kept for COMPARE.
  void keepEditBeforeLeaving();
  // Loads another program from the editor, keeping the current edit for A/B and undo.
  void leaveTo(int programIndex);
  // Whether COMPARE can switch (an edited program to its stored version, or back).
  bool canCompare() const;
  // Showing the stored version while the edit waits in compareEdit.
  bool comparing() const;
  void toggleCompare();

  // ---- Value menus (value_menu.cpp) ----
  // The menu a left click on the list field of row opens; empty when the row has none.
  std::vector<MenuItem> valueMenu(int row) const;
  // Shows the row's menu at (x, y) and applies the choice.
  void openValueMenu(int row, float x, float y);
  // Applies a menu result K (0: dismissed, nothing happens).
  void applyValueMenuChoice(int row, int choice);

  // ---- Tuning and MPE (tuning_actions.cpp) ----
  // Asks the host for a Scala scale (or keyboard mapping) and puts it in force; a file that
  // does not load is named in a warning and the tuning stays as it was.
  void loadTuningFile(bool mapping);
  void resetTuning();
  // MPE on or off; bendRange > 0 also sets the per-note bend range.
  void setMpe(bool on, int bendRange);

  // ---- Frame and input (defined with the frame and the input handling) ----
  void paint(Canvas& canvas);
  void onMouseDown(float x, float y, int button, int modifiers, bool doubleClick);
  void onMouseMove(float x, float y, int modifiers);
  void onMouseUp();
  void onWheel(float x, float y, float steps, int modifiers);
  // code: an EditorKey or a character's code; modifiers as for the mouse (1 Shift, 2 Ctrl).
  void onKey(int code, int modifiers = 0);
  void onChar(int code);
  void onTextFieldChanged(const std::string& text);
  bool needsRepaint();
  // Whether the editor takes the keyboard: the entry dialog, the browser's search or its
  // focused list.
  bool textEntryActive() const;
  void runAction(int id);
  void commitEntry();

  // Appends a region (regions pushed later lie on top).
  void pushRegion(float x, float y, float w, float h, int32_t kind, int32_t id) {
    regions.push_back(HitRegion{x, y, w, h, kind, id});
  }
};

// Keeps one edit step open for its lifetime (see EditorUI::openStep).
class EditStepScope {
 public:
  explicit EditStepScope(EditorUI& ui) : ui_(ui) { ui_.openStep(); }
  ~EditStepScope() { ui_.closeStep(); }
  EditStepScope(const EditStepScope&) = delete;
  EditStepScope& operator=(const EditStepScope&) = delete;

 private:
  EditorUI& ui_;
};

}  // namespace velkor
