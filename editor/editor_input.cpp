// Pointer and wheel gestures: a press acts on the topmost region under the pointer (from the
// last paint), a drag follows the pointer until the release, the wheel steps one value.
// Positions arrive in logical units. UI thread.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "editor/controls.h"
#include "editor/editor_ui.h"
#include "editor/frame_layout.h"
#include "editor/keyboard_strip.h"
#include "editor/overlay_pages.h"
#include "editor/text_entry.h"
#include "engine/qz_engine.h"
#include "library/favourites.h"
#include "library/options.h"
#include "library/program_library.h"
#include "params/param_display.h"
#include "params/param_registry.h"

namespace velkor {

namespace {

constexpr int kModShift = 1;
constexpr int kModCtrl = 2;
constexpr int kModAlt = 4;
constexpr int kButtonLeft = 1;
constexpr int kButtonRight = 2;

// Normalized units per logical unit of vertical travel: 200 units sweep the whole range.
constexpr float kKnobSensitivity = 0.005f;
constexpr float kKnobFineSensitivity = 0.0006f;
// Wheel steps of continuous rows.
constexpr float kWheelStep = 0.02f;
constexpr float kWheelFineStep = 0.002f;

constexpr int kKnobMenuDefault = 1;
constexpr int kKnobMenuEnter = 2;
constexpr int kKnobMenuLearn = 3;
constexpr int kKnobMenuForget = 4;

// The wheels' travel: the pointer's y from 620 over 122 units.
constexpr float kWheelTravelTop = 620.0f;
constexpr float kWheelTravel = 122.0f;

constexpr float kResizeMin = 0.5f;
constexpr float kResizeMax = 3.0f;

bool fine(int modifiers) { return (modifiers & (kModShift | kModCtrl)) != 0; }

// The topmost region containing the point, copied: acting on it may repaint.
bool regionAt(const EditorUI& ui, float x, float y, HitRegion& found) {
  for (auto it = ui.regions.rbegin(); it != ui.regions.rend(); ++it) {
    if (it->contains(x, y)) {
      found = *it;
      return true;
    }
  }
  return false;
}

void resetToDefault(EditorUI& ui, int row) {
  ui.setParamFromUi(row, ParamRegistry::instance().defaultNormalized(row));
}

void startValueEntry(EditorUI& ui, int row) {
  ui.entryMode = 1;
  ui.entryRow = row;
  ui.entryTitle = ParamRegistry::instance().info(row).name;
  ui.entryText = clipUtf8(displayText(row, ui.normalizedValue(row)), kEntryTextMax);
  ui.entryCursor.selectAll(ui.entryText);  // typing replaces the shown value
  ui.entryError.clear();
  ui.overlay = kOverlayEntry;
  ui.dirty = true;
}

void pressKnob(EditorUI& ui, const HitRegion& region, float x, float y, int button,
               int modifiers, bool doubleClick) {
  const int row = region.id;
  if (button == kButtonRight) {
    MidiLearn& learn = ui.engine.midiLearn;
    const bool listening = learn.learningRow() == row;
    std::vector<MenuItem> menu(5);
    menu[0].text = "Default value";
    menu[0].id = kKnobMenuDefault;
    menu[1].text = "Enter value...";
    menu[1].id = kKnobMenuEnter;
    menu[2].separator = true;
    // Checked while the knob listens; choosing it again stops listening.
    menu[3].text = "Learn MIDI CC";
    menu[3].id = kKnobMenuLearn;
    menu[3].checked = listening;
    menu[4].text = "Forget MIDI CC";
    menu[4].id = kKnobMenuForget;
    menu[4].enabled = learn.controllerOf(row) >= 0;
    const int choice = ui.host.popupMenu(menu, x, y);
    if (choice == kKnobMenuDefault) {
      ui.beginEdit(row);
      resetToDefault(ui, row);
      ui.endEdit(row);
    } else if (choice == kKnobMenuEnter) {
      startValueEntry(ui, row);
    } else if (choice == kKnobMenuLearn) {
      learn.startLearning(listening ? -1 : row);
    } else if (choice == kKnobMenuForget) {
      learn.forget(row);
    }
  } else if (doubleClick) {
    startValueEntry(ui, row);
  } else if ((modifiers & kModAlt) != 0) {
    resetToDefault(ui, row);  // a reset, not an edit gesture: no bracket
  } else {
    ui.dragKind = kRegionKnob;
    ui.dragRow = row;
    ui.dragStartY = y;
    ui.dragStartValue = ui.normalizedValue(row);
    ui.dragging = true;
    ui.beginEdit(row);
  }
}

// The caret stop of the drawn entry text nearest to x.
size_t entryOffsetAt(const EditorUI& ui, float x) {
  size_t best = ui.entryText.size();
  float bestDistance = 1e9f;
  for (const auto& [offset, stopX] : ui.entryCaretStops) {
    const float distance = std::fabs(stopX - x);
    if (distance < bestDistance) best = offset, bestDistance = distance;
  }
  return std::min(best, ui.entryText.size());
}

void pressTextField(EditorUI& ui, float x, int button, int modifiers, bool doubleClick) {
  if (ui.entryConfirm || button != kButtonLeft) return;
  if (doubleClick) {
    ui.entryCursor.selectAll(ui.entryText);
    return;
  }
  ui.entryCursor.caret = entryOffsetAt(ui, x);
  if ((modifiers & kModShift) == 0) ui.entryCursor.anchor = ui.entryCursor.caret;
  ui.dragKind = kRegionTextField;  // dragging selects
  ui.dragging = true;
}

// A right click on a list field or a toggle opens a menu rather than changing anything
// silently: "Default value" first, then the field's own values (its left-click menu) or On/Off.
void openFieldMenu(EditorUI& ui, const HitRegion& region, float x, float y) {
  const int row = region.id;
  const bool toggle = region.kind == kRegionToggle;
  std::vector<MenuItem> menu(1);
  menu[0].text = "Default value";
  menu[0].id = kMenuDefaultValue;
  std::vector<MenuItem> values;
  if (toggle) {
    const bool on = ui.normalizedValue(row) >= 0.5f;
    values.resize(2);
    values[0].text = "On", values[0].id = kMenuToggleOn, values[0].checked = on;
    values[1].text = "Off", values[1].id = kMenuToggleOff, values[1].checked = !on;
  } else {
    values = ui.valueMenu(row);
  }
  if (!values.empty()) {
    menu.emplace_back().separator = true;
    menu.insert(menu.end(), values.begin(), values.end());
  }
  const int choice = ui.host.popupMenu(menu, x, y);
  if (choice == kMenuDefaultValue || choice == kMenuToggleOn || choice == kMenuToggleOff) {
    const float target = choice == kMenuDefaultValue
                             ? ParamRegistry::instance().defaultNormalized(row)
                             : choice == kMenuToggleOn ? 1.0f : 0.0f;
    ui.beginEdit(row);
    ui.setParamFromUi(row, target);
    ui.endEdit(row);
  } else if (!toggle) {
    ui.applyValueMenuChoice(row, choice);
  }
}

void noteOff(EditorUI& ui) {
  if (ui.heldNote < 0) return;
  ui.engine.postUiMidi(0x80, static_cast<uint8_t>(ui.heldNote), 0);
  ui.heldNote = -1;
}

void noteOn(EditorUI& ui, const KeyHit& hit) {
  if (hit.note > 127) return;
  ui.engine.postUiMidi(0x90, static_cast<uint8_t>(hit.note), static_cast<uint8_t>(hit.velocity));
  ui.heldNote = hit.note;
}

// The drag rule for the current dragKind at pointer (x, y).
void dragTo(EditorUI& ui, float x, float y, int modifiers) {
  switch (ui.dragKind) {
    case kRegionKnob: {
      const float k = fine(modifiers) ? kKnobFineSensitivity : kKnobSensitivity;
      ui.setParamFromUi(ui.dragRow, ui.dragStartValue + (ui.dragStartY - y) * k);
      // Fine mode re-bases at every move, so stepped rows swallow small fine movements.
      if (fine(modifiers)) {
        ui.dragStartY = y;
        ui.dragStartValue = ui.normalizedValue(ui.dragRow);
      }
      break;
    }
    case kRegionKeyboard: {
      const KeyHit hit = keyAt(ui.octave, x, y);
      if (hit.note < 0 || hit.note == ui.heldNote) break;
      noteOff(ui);
      noteOn(ui, hit);
      break;
    }
    case kRegionPitchWheel: {
      const float l = std::clamp(1.0f - 2.0f * (y - kWheelTravelTop) / kWheelTravel, -1.0f, 1.0f);
      ui.pitchWheel = l;
      const int value = std::min(static_cast<int>(std::lround((l + 1.0f) * 8191.5f)), 16383);
      ui.engine.postUiMidi(0xE0, static_cast<uint8_t>(value & 0x7F),
                           static_cast<uint8_t>(value >> 7));
      break;
    }
    case kRegionModWheel: {
      const float l = std::clamp(1.0f - (y - kWheelTravelTop) / kWheelTravel, 0.0f, 1.0f);
      ui.modWheel = l;
      ui.engine.postUiMidi(0xB0, 1, static_cast<uint8_t>(std::lround(127.0f * l)));
      break;
    }
    case kRegionTextField:
      ui.entryCursor.caret = entryOffsetAt(ui, x);
      break;
    case kRegionBrowserScrollBar:
      ui.browserScroll = scrollForThumbTop(
          browserGrid(static_cast<int>(ui.browserList.size())), y - ui.scrollBarGrab);
      break;
    case kRegionVectorPad:
      ui.setParamFromUi(kRowVecX, std::clamp((x - kVectorPadX) / kVectorPadSize, 0.0f, 1.0f));
      ui.setParamFromUi(kRowVecY,
                        std::clamp(1.0f - (y - kVectorPadY) / kVectorPadSize, 0.0f, 1.0f));
      break;
    case kRegionResizeGrip: {
      // The new scale is the start scale times the ratio of the grip's distance from the
      // window origin now (device pixels: logical times the current scale) to that at the press.
      const float s = ui.host.scale();
      float o = ui.resizeStartScale * std::max(y * kFrameAspect, x) * s;
      if (ui.resizeStartExtent > 1.0f) o /= ui.resizeStartExtent;
      o = std::clamp(o, kResizeMin, kResizeMax);
      if (std::fabs(o - s) > 0.004f) {
        ui.host.requestResize(static_cast<int>(std::lround(kFrameWidth * o)),
                              static_cast<int>(std::lround(kFrameHeight * o)));
      }
      break;
    }
    default:
      break;
  }
  ui.dirty = true;
}

// A drag that only a left press starts: the host reports the release of the left button alone.
void startDrag(EditorUI& ui, int kind, float y) {
  ui.dragKind = kind;
  ui.dragging = true;
  ui.dragStartY = y;
}

}  // namespace

void EditorUI::onMouseDown(float x, float y, int button, int modifiers, bool doubleClick) {
  // A gesture whose release never came is recorded now, not left open for ever.
  if (!dragging && stepDepth > 0) {
    stepDepth = 1;
    closeStep();
  }
  history.breakMerge();
  const EditStepScope step(*this);
  dirty = true;
  searchActive = false;
  browserFocus = false;
  mouseX = x;
  mouseY = y;
  HitRegion region;
  if (!regionAt(*this, x, y, region)) {
    // An open options or about panel replaces every region: a click beside its buttons closes it.
    if (overlay == kOverlayOptions || overlay == kOverlayAbout) overlay = kOverlayNone;
    return;
  }
  // Drags end at the left button's release; a right press must not start one.
  const bool left = button == kButtonLeft;
  switch (region.kind) {
    case kRegionKnob:
      if (left || button == kButtonRight) {
        pressKnob(*this, region, x, y, button, modifiers, doubleClick && left);
      }
      break;
    case kRegionListField:
    case kRegionToggle:
      if (button == kButtonRight) {
        openFieldMenu(*this, region, x, y);
      } else if (!left) {
        break;
      } else if ((modifiers & kModAlt) != 0) {
        resetToDefault(*this, region.id);  // a reset, not an edit gesture: no bracket
      } else if (region.kind == kRegionListField) {
        openValueMenu(region.id, region.x, region.y + region.h);
      } else {
        beginEdit(region.id);
        setParamFromUi(region.id, normalizedValue(region.id) >= 0.5f ? 0.0f : 1.0f);
        endEdit(region.id);
      }
      break;
    case kRegionButton:
      runAction(region.id);
      break;
    case kRegionTextField:
      pressTextField(*this, x, button, modifiers, doubleClick);
      break;
    case kRegionKeyboard: {
      if (!left) break;
      const KeyHit hit = keyAt(octave, x, y);
      if (hit.note < 0) break;
      noteOff(*this);  // never leave a note hanging if a release was missed
      noteOn(*this, hit);
      dragKind = kRegionKeyboard;
      dragging = true;
      break;
    }
    case kRegionPitchWheel:
    case kRegionModWheel:
      if (!left) break;
      startDrag(*this, region.kind, y);
      dragTo(*this, x, y, modifiers);
      break;
    case kRegionVectorPad:
      if (!left) break;
      startDrag(*this, kRegionVectorPad, y);
      beginEdit(kRowVecX);
      beginEdit(kRowVecY);
      dragTo(*this, x, y, modifiers);
      break;
    case kRegionBrowserEntry:
      leaveTo(region.id);
      browserFocus = !doubleClick;
      if (doubleClick) overlay = kOverlayNone;
      break;
    case kRegionBrowserFilter:
      browserFilter = region.id;
      browserScroll = 0;
      browserFocus = true;
      break;
    case kRegionBrowserScrollBar: {
      if (!left) break;
      browserFocus = true;
      // A press on the thumb takes it where it was grabbed; elsewhere on the track the
      // thumb's middle jumps to the pointer. Either way a drag follows.
      const BrowserGrid grid = browserGrid(static_cast<int>(browserList.size()));
      const float top = scrollThumbTop(grid, browserScroll);
      const bool onThumb = y >= top && y < top + grid.scrollBarLength;
      scrollBarGrab = onThumb ? y - top : grid.scrollBarLength / 2;
      startDrag(*this, kRegionBrowserScrollBar, y);
      dragTo(*this, x, y, modifiers);
      break;
    }
    case kRegionFavouriteStar: {
      browserFocus = true;
      const ProgramLibrary& library = ProgramLibrary::instance();
      if (region.id >= 0 && region.id < library.count()) {
        Favourites::instance().toggleFavouriteEntry(library.entry(region.id));
      }
      break;
    }
    case kRegionTab:
      tab = region.id;
      overlay = kOverlayNone;
      break;
    case kRegionResizeGrip:
      if (!left) break;
      startDrag(*this, kRegionResizeGrip, y);
      resizeStartScale = host.scale();
      resizeStartExtent = resizeStartScale * std::max(y * kFrameAspect, x);
      break;
    default:
      break;
  }
}

void EditorUI::onMouseMove(float x, float y, int modifiers) {
  const float previousY = mouseY;
  mouseX = x;
  mouseY = y;

  int hover = -1;
  for (const HitRegion& r : regions) {
    if ((r.kind == kRegionKnob || r.kind == kRegionListField) && r.contains(x, y)) hover = r.id;
  }
  if (hover != hoverRow) {
    hoverRow = hover;
    history.breakMerge();  // a run of wheel steps ends when the pointer leaves its control
    dirty = true;
  }
  // The key under the pointer: a drum kit names it on the strip.
  const int note = keyAt(octave, x, y).note;
  if (note != hoverNote) {
    hoverNote = note;
    dirty = true;
  }
  if (overlay == kOverlayBrowser) {
    dirty = true;  // the row highlight follows the pointer
  } else if (y != previousY && y < 60) {
    dirty = true;
  }

  if (dragging) {
    dragTo(*this, x, y, modifiers);
    return;
  }
  for (const HitRegion& r : regions) {
    if (r.kind != kRegionButton) continue;
    const HitRegion grown{r.x - 4, r.y - 4, r.w + 8, r.h + 8, r.kind, r.id};
    if (grown.contains(x, y)) {
      dirty = true;  // button hover highlight
      break;
    }
  }
}

void EditorUI::onMouseUp() {
  const EditStepScope step(*this);
  if (dragging) {
    switch (dragKind) {
      case kRegionKnob:
        endEdit(dragRow);
        break;
      case kRegionVectorPad:
        endEdit(kRowVecX);
        endEdit(kRowVecY);
        break;
      case kRegionKeyboard:
        noteOff(*this);
        break;
      case kRegionPitchWheel:
        pitchWheel = 0;  // springs back to the centre; the mod wheel stays where it was left
        engine.postUiMidi(0xE0, 0x00, 0x40);
        break;
      case kRegionResizeGrip:
        Options::instance().scale.store(host.scale());
        saveOptions();
        break;
      default:
        break;
    }
  }
  dragging = false;
  dragKind = -1;
  dirty = true;
}

void EditorUI::onWheel(float x, float y, float steps, int modifiers) {
  const EditStepScope step(*this);
  dirty = true;
  if (!(steps != 0.0f) || std::isnan(steps)) return;
  const bool up = steps > 0.0f;
  if (overlay == kOverlayBrowser && y > 98 && x > 220) {
    browserScroll += up ? -1 : 1;  // the browser clamps it when it draws
    return;
  }
  HitRegion region;
  if (!regionAt(*this, x, y, region)) return;
  if (region.kind != kRegionKnob && region.kind != kRegionListField) return;
  const int row = region.id;
  const int n = ParamRegistry::instance().stepCount(row);
  const float delta = n >= 1 ? 1.0f / static_cast<float>(n)
                            : fine(modifiers) ? kWheelFineStep : kWheelStep;
  // Wheel steps on one control in a row are one undo step.
  stepMergeKey = row + 1;
  beginEdit(row);
  setParamFromUi(row, normalizedValue(row) + (up ? delta : -delta));
  endEdit(row);
}

}  // namespace velkor
