// Pointer and wheel gestures driven through the editor as the window host would: knob drags
// (plain and fine), resets, toggles, wheel steps, the keyboard strip, the wheels, the vector
// pad, the resize grip and the browser's regions. Pages are not needed: the tests push the
// regions a page would push after painting the frame.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "editor/controls.h"
#include "editor/frame_layout.h"
#include "editor/keyboard_strip.h"
#include "editor/overlay_pages.h"
#include "engine/midi_event.h"
#include "library/favourites.h"
#include "library/options.h"
#include "library/platform/user_folder.h"
#include "library/program_library.h"
#include "params/param_display.h"
#include "params/param_registry.h"
#include "tests/editor/editor_fixture.h"

namespace velkor::test {
namespace {

constexpr int kShift = 1, kCtrl = 2, kAlt = 4;
constexpr int kLeft = 1, kRight = 2;

const int kVolumeRow = kRowVol;                       // continuous 0…1
const int kVoiceModeRow = kRowPoly;                   // list of 3 items: 2 steps
const int kTransposeRow = layerRow(0, kLayerXp);      // integer −36…36: 72 steps

// A knob cell and a list field where a page would put them.
constexpr float kKnobX = 400, kKnobY = 200;
constexpr float kFieldX = 500, kFieldY = 300;

struct Midi {
  int status, data1, data2;
  bool operator==(const Midi&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Midi& m) {
  return os << std::hex << m.status << " " << std::dec << m.data1 << " " << m.data2;
}

class InputTest : public EditorFixture {
 protected:
  InputTest() { paint(); }
  void pushKnob(int row) { pushRegion(kKnobX, kKnobY, 46, 54, kRegionKnob, row); }
  void pushListField(int row) { pushRegion(kFieldX, kFieldY, 120, 20, kRegionListField, row); }
  float value(int row) const { return engine->getParamNormalized(row); }
  std::vector<Midi> midi() {
    std::vector<Midi> out;
    for (const MidiEvent& e : drainMidi()) out.push_back({e.status, e.data1, e.data2});
    return out;
  }
  int paramEdits() const {
    int n = 0;
    for (const EditCall& e : edits) n += e.what == 'P';
    return n;
  }
};

TEST_F(InputTest, KnobDragSweepsTheRangeOver200Units) {
  struct Case {
    float start;
    float travel;  // upwards, in logical units
    int modifiers;
    int moves;     // the travel split into this many equal moves
    float expected;
  };
  const Case cases[] = {
      {0.0f, 200, 0, 1, 1.0f},      // the whole range
      {0.0f, 100, 0, 4, 0.5f},
      {0.5f, 100, 0, 1, 1.0f},
      {0.5f, -300, 0, 3, 0.0f},     // clamped at the bottom
      {0.5f, 100, kShift, 1, 0.56f},   // fine: 0.0006 per unit
      {0.5f, 100, kCtrl, 10, 0.56f},   // re-based after every move, same total
      {0.5f, -50, kShift, 5, 0.47f},
  };
  for (const Case& k : cases) {
    engine->setParamNormalized(kVolumeRow, k.start);
    paint();
    pushKnob(kVolumeRow);
    ui->onMouseDown(kKnobX + 20, kKnobY + 20, kLeft, 0, false);
    for (int m = 1; m <= k.moves; ++m) {
      ui->onMouseMove(kKnobX + 20, kKnobY + 20 - k.travel * m / k.moves, k.modifiers);
    }
    EXPECT_NEAR(value(kVolumeRow), k.expected, 1e-4) << k.start << " by " << k.travel;
    ui->onMouseUp();
  }
}

TEST_F(InputTest, KnobDragIsOneBracketedGesture) {
  pushKnob(kVolumeRow);
  ui->onMouseDown(kKnobX + 20, kKnobY + 20, kLeft, 0, false);
  EXPECT_TRUE(ui->dragging);
  ui->onMouseMove(kKnobX + 20, kKnobY + 10, 0);
  ui->onMouseMove(kKnobX + 20, kKnobY, 0);
  ui->onMouseUp();
  EXPECT_EQ(brackets(), (std::vector<EditCall>{{'B', kVolumeRow}, {'E', kVolumeRow}}));
  EXPECT_EQ(paramEdits(), 2);
  EXPECT_FALSE(ui->dragging);
  EXPECT_EQ(ui->dragKind, -1);
}

TEST_F(InputTest, FineDragOnAFewStepRowIsSwallowedByItsSteps) {
  engine->setParamNormalized(kVoiceModeRow, 0.5f);
  pushKnob(kVoiceModeRow);
  ui->onMouseDown(kKnobX + 20, kKnobY + 20, kLeft, 0, false);
  for (int m = 1; m <= 20; ++m) ui->onMouseMove(kKnobX + 20, kKnobY + 20 - 5.0f * m, kShift);
  EXPECT_EQ(value(kVoiceModeRow), 0.5f) << "each 5-unit move is 0.003: rounds back to the step";
  // Fine mode re-based the drag at each move: plain travel continues from the last point.
  ui->onMouseMove(kKnobX + 20, kKnobY + 20 - 200, 0);
  EXPECT_EQ(value(kVoiceModeRow), 1.0f);
  ui->onMouseUp();
}

TEST_F(InputTest, ResetsAndTheKnobMenu) {
  const float volumeDefault = ParamRegistry::instance().defaultNormalized(kVolumeRow);
  const float modeDefault = ParamRegistry::instance().defaultNormalized(kVoiceModeRow);

  // Alt-click on a knob, a list field or a toggle resets without an edit bracket or a menu.
  engine->setParamNormalized(kVolumeRow, 0.1f);
  pushKnob(kVolumeRow);
  ui->onMouseDown(kKnobX + 5, kKnobY + 5, kLeft, kAlt, false);
  EXPECT_FLOAT_EQ(value(kVolumeRow), volumeDefault);
  EXPECT_FALSE(ui->dragging);
  engine->setParamNormalized(kVoiceModeRow, 1.0f);
  pushListField(kVoiceModeRow);
  ui->onMouseDown(kFieldX + 5, kFieldY + 5, kLeft, kAlt, false);
  EXPECT_FLOAT_EQ(value(kVoiceModeRow), modeDefault);
  engine->setParamNormalized(kRowArpOn, 1.0f);
  pushRegion(600, 120, 46, 18, kRegionToggle, kRowArpOn);
  ui->onMouseDown(610, 125, kLeft, kAlt, false);
  EXPECT_EQ(value(kRowArpOn), 0.0f);
  EXPECT_TRUE(brackets().empty());
  EXPECT_TRUE(host.popups.empty());

  // Right-click on a knob: the menu; "Default value" is a bracketed edit.
  engine->setParamNormalized(kVolumeRow, 0.1f);
  paint();
  pushKnob(kVolumeRow);
  host.menuAnswers = {1};
  ui->onMouseDown(kKnobX + 5, kKnobY + 5, kRight, 0, false);
  ASSERT_EQ(host.popups.size(), 1u);
  ASSERT_EQ(host.popups[0].menu.size(), 5u);
  EXPECT_EQ(host.popups[0].menu[0].text, "Default value");
  EXPECT_EQ(host.popups[0].menu[1].text, "Enter value...");
  EXPECT_EQ(host.popups[0].menu[1].id, 2);
  EXPECT_EQ(host.popups[0].x, kKnobX + 5);
  EXPECT_FLOAT_EQ(value(kVolumeRow), volumeDefault);
  EXPECT_EQ(brackets(), (std::vector<EditCall>{{'B', kVolumeRow}, {'E', kVolumeRow}}));
  EXPECT_FALSE(ui->dragging) << "a right press starts no drag";

  // A dismissed menu changes nothing.
  engine->setParamNormalized(kVolumeRow, 0.1f);
  ui->onMouseDown(kKnobX + 5, kKnobY + 5, kRight, 0, false);
  EXPECT_FLOAT_EQ(value(kVolumeRow), 0.1f);
}

// The knob menu's MIDI learn items: "Learn MIDI CC" makes the knob listen (checked, and a second
// choice stops it), the next controller binds it, "Forget MIDI CC" is offered only when bound.
// Bound and listening knobs are marked; the options overlay lists the bindings and clears them.
TEST_F(InputTest, KnobMenuLearnsAndForgetsAController) {
  MidiLearn& learn = engine->midiLearn;
  const auto openMenu = [&](int answer) {
    paint();
    pushKnob(kVolumeRow);
    host.popups.clear();
    host.menuAnswers = {answer};
    ui->onMouseDown(kKnobX + 5, kKnobY + 5, kRight, 0, false);
    EXPECT_EQ(host.popups.size(), 1u);
    return host.popups.empty() ? std::vector<MenuItem>() : host.popups[0].menu;
  };
  const auto item = [](const std::vector<MenuItem>& menu, const std::string& text) {
    for (const MenuItem& m : menu) {
      if (m.text == text) return m;
    }
    ADD_FAILURE() << text;
    return MenuItem{};
  };
  const auto knobPixels = [&] {
    ui->overlay = kOverlayNone;
    canvas.resize(kFrameWidth, kFrameHeight, 1.0f);
    canvas.clear(0xFF000000);
    ui->drawKnob(canvas, kKnobX, kKnobY, kVolumeRow, true, "");
    std::vector<Color> pixels;
    for (int y = static_cast<int>(kKnobY) - 4; y < kKnobY + 54; ++y) {
      for (int x = static_cast<int>(kKnobX) - 4; x < kKnobX + 50; ++x) pixels.push_back(pixel(x, y));
    }
    return pixels;
  };
  const float start = value(kVolumeRow);
  const std::vector<Color> plainKnob = knobPixels();

  std::vector<MenuItem> menu = openMenu(3);
  EXPECT_TRUE(menu[2].separator);
  EXPECT_FALSE(item(menu, "Learn MIDI CC").checked);
  EXPECT_FALSE(item(menu, "Forget MIDI CC").enabled);
  EXPECT_EQ(learn.learningRow(), kVolumeRow);
  const std::vector<Color> listeningKnob = knobPixels();
  EXPECT_NE(listeningKnob, plainKnob);
  EXPECT_TRUE(item(openMenu(3), "Learn MIDI CC").checked);
  EXPECT_EQ(learn.learningRow(), -1) << "chosen again: stops listening";

  openMenu(3);
  std::vector<float> l(32), r(32);
  const MidiEvent move{0, 0xB0, 21, 127};
  engine->processBlock(l.data(), r.data(), 32, &move, 1, 120.0);
  EXPECT_EQ(learn.controllerOf(kVolumeRow), 21);
  EXPECT_FLOAT_EQ(value(kVolumeRow), 1.0f);
  const std::vector<Color> boundKnob = knobPixels();
  EXPECT_NE(boundKnob, plainKnob);
  EXPECT_NE(boundKnob, listeningKnob);

  // Options lists it (and offers CLEAR ALL, which is gone again with the bindings).
  const auto clearAllShown = [&] {
    ui->overlay = kOverlayOptions;
    paint();
    for (const HitRegion& region : ui->regions) {
      if (region.kind == kRegionButton && region.id == kActionClearMidiLearn) return true;
    }
    return false;
  };
  EXPECT_TRUE(clearAllShown());
  ui->overlay = kOverlayNone;

  EXPECT_TRUE(item(openMenu(4), "Forget MIDI CC").enabled);
  EXPECT_EQ(learn.controllerOf(kVolumeRow), -1);
  engine->setParamNormalized(kVolumeRow, start);
  EXPECT_EQ(knobPixels(), plainKnob);
  EXPECT_FALSE(clearAllShown());

  learn.startLearning(kVolumeRow);
  engine->processBlock(l.data(), r.data(), 32, &move, 1, 120.0);
  learn.startLearning(kTransposeRow);
  ui->runAction(kActionClearMidiLearn);
  EXPECT_TRUE(learn.bindings().empty());
  EXPECT_EQ(learn.learningRow(), -1);
}

TEST_F(InputTest, ValueEntryOpensFromTheMenuOrADoubleClick) {
  for (bool viaMenu : {true, false}) {
    ui->overlay = kOverlayNone;
    paint();
    pushKnob(kTransposeRow);
    engine->setParamNormalized(kTransposeRow, ParamRegistry::instance().toNormalized(kTransposeRow, 7));
    if (viaMenu) {
      host.menuAnswers = {2};
      ui->onMouseDown(kKnobX + 5, kKnobY + 5, kRight, 0, false);
    } else {
      ui->onMouseDown(kKnobX + 5, kKnobY + 5, kLeft, 0, true);
    }
    EXPECT_EQ(ui->overlay, kOverlayEntry);
    EXPECT_EQ(ui->entryMode, 1);
    EXPECT_EQ(ui->entryRow, kTransposeRow);
    EXPECT_EQ(ui->entryTitle, "Layer 1 Transpose");
    EXPECT_EQ(ui->entryText, displayText(kTransposeRow, value(kTransposeRow)));
    EXPECT_FALSE(ui->dragging);
  }
}

TEST_F(InputTest, ListFieldOpensItsMenuBelowTheField) {
  pushListField(kVoiceModeRow);
  host.menuAnswers = {3};
  ui->onMouseDown(kFieldX + 5, kFieldY + 5, kLeft, 0, false);
  ASSERT_EQ(host.popups.size(), 1u);
  EXPECT_EQ(host.popups[0].x, kFieldX);
  EXPECT_EQ(host.popups[0].y, kFieldY + 20);
  EXPECT_EQ(host.popups[0].menu.size(), 3u);
  EXPECT_EQ(value(kVoiceModeRow), 1.0f) << "item 3, Legato";
}

TEST_F(InputTest, ToggleFlipsAsABracketedEdit) {
  const int arpRow = kRowArpOn;
  engine->setParamNormalized(arpRow, 0.0f);
  pushRegion(600, 120, 46, 18, kRegionToggle, arpRow);
  ui->onMouseDown(610, 125, kLeft, 0, false);
  EXPECT_EQ(value(arpRow), 1.0f);
  ui->onMouseDown(610, 125, kLeft, 0, false);
  EXPECT_EQ(value(arpRow), 0.0f);
  EXPECT_EQ(brackets(), (std::vector<EditCall>{{'B', arpRow}, {'E', arpRow}, {'B', arpRow},
                                                {'E', arpRow}}));
}

// The reported trap: a right click on the keymap field reset "Trumpet" to the default keymap,
// one on a toggle switched it. Now each opens a menu at the pointer, "Default value" first,
// then the field's values; only a choice changes the value, as a bracketed edit.
TEST_F(InputTest, RightClickOnListFieldsAndTogglesOpensAMenu) {
  const ParamRegistry& registry = ParamRegistry::instance();
  const int keymapRow = layerRow(0, kLayerKm), arpRow = kRowArpOn;
  struct Case {
    int row, kind;
    float start;
    int answer;  // 0 dismisses
    float expected;
    std::vector<std::string> firstItems;  // after "Default value" and the separator
  };
  const float trumpet = registry.toNormalized(keymapRow, 40);
  const Case cases[] = {
      {keymapRow, kRegionListField, trumpet, 0, trumpet, {"Synth Layer", "Load WAV file..."}},
      {keymapRow, kRegionListField, trumpet, kMenuDefaultValue,
       registry.defaultNormalized(keymapRow), {"Synth Layer"}},
      {kVoiceModeRow, kRegionListField, 0.0f, 0, 0.0f, {"Poly", "Mono", "Legato"}},
      {kVoiceModeRow, kRegionListField, 0.0f, 3, 1.0f, {"Poly"}},
      {kVoiceModeRow, kRegionListField, 1.0f, kMenuDefaultValue, 0.0f, {"Poly"}},
      {arpRow, kRegionToggle, 1.0f, 0, 1.0f, {"On", "Off"}},
      {arpRow, kRegionToggle, 1.0f, kMenuDefaultValue, 0.0f, {"On"}},
      {arpRow, kRegionToggle, 0.0f, kMenuToggleOn, 1.0f, {"On"}},
  };
  for (const Case& k : cases) {
    paint();
    engine->setParamNormalized(k.row, k.start);
    pushRegion(kFieldX, kFieldY, 120, 20, k.kind, k.row);
    host.popups.clear();
    host.menuAnswers = {k.answer};
    edits.clear();
    ui->onMouseDown(kFieldX + 7, kFieldY + 9, kRight, 0, false);
    ASSERT_EQ(host.popups.size(), 1u) << k.row;
    const auto& menu = host.popups[0].menu;
    EXPECT_EQ(host.popups[0].x, kFieldX + 7);
    EXPECT_EQ(host.popups[0].y, kFieldY + 9);
    ASSERT_GE(menu.size(), 2 + k.firstItems.size());
    EXPECT_EQ(menu[0].text, "Default value");
    EXPECT_TRUE(menu[1].separator);
    for (size_t i = 0; i < k.firstItems.size(); ++i) EXPECT_EQ(menu[2 + i].text, k.firstItems[i]);
    EXPECT_FLOAT_EQ(value(k.row), k.expected) << k.row << " " << k.answer;
    if (k.answer == 0) {
      EXPECT_TRUE(edits.empty());
    } else {
      EXPECT_EQ(brackets(), (std::vector<EditCall>{{'B', k.row}, {'E', k.row}})) << k.row;
    }
    EXPECT_FALSE(ui->dragging);
  }
}

TEST_F(InputTest, WheelStepsOnSteppedAndContinuousRows) {
  struct Case {
    int row;
    float start;
    float steps;
    int modifiers;
    bool knob;
    float expected;
  };
  const Case cases[] = {
      {kVolumeRow, 0.5f, 1, 0, true, 0.52f},
      {kVolumeRow, 0.5f, -3, 0, true, 0.48f},  // only the sign counts: one step per event
      {kVolumeRow, 0.5f, 0.25f, kShift, true, 0.502f},
      {kVolumeRow, 0.5f, -1, kCtrl, true, 0.498f},
      {kVolumeRow, 0.99f, 1, 0, true, 1.0f},
      {kVoiceModeRow, 0.5f, 1, 0, false, 1.0f},  // 1/stepCount
      {kVoiceModeRow, 0.5f, -1, kShift, false, 0.0f},  // fine does not apply to stepped rows
      {kVoiceModeRow, 0.0f, -1, 0, false, 0.0f},
      {kTransposeRow, 0.5f, 1, 0, true, 0.5f + 1.0f / 72},
  };
  for (const Case& k : cases) {
    engine->setParamNormalized(k.row, k.start);
    paint();
    edits.clear();
    if (k.knob) {
      pushKnob(k.row);
      ui->onWheel(kKnobX + 10, kKnobY + 10, k.steps, k.modifiers);
    } else {
      pushListField(k.row);
      ui->onWheel(kFieldX + 10, kFieldY + 10, k.steps, k.modifiers);
    }
    EXPECT_NEAR(value(k.row), k.expected, 1e-5) << k.row << " " << k.steps;
    EXPECT_EQ(brackets(), (std::vector<EditCall>{{'B', k.row}, {'E', k.row}}));
  }
  // Other regions ignore the wheel.
  edits.clear();
  ui->onWheel(600, 700, 1, 0);
  EXPECT_TRUE(edits.empty());
}

TEST_F(InputTest, WheelScrollsTheOpenBrowser) {
  ui->overlay = kOverlayBrowser;
  ui->browserScroll = 2;
  ui->onWheel(600, 300, 1, 0);
  EXPECT_EQ(ui->browserScroll, 1);
  ui->onWheel(600, 300, -2, 0);
  EXPECT_EQ(ui->browserScroll, 2);
  ui->onWheel(100, 300, 1, 0);  // the filter column does not scroll
  EXPECT_EQ(ui->browserScroll, 2);
}

TEST(KeyAt, WhiteAndBlackKeysWithVelocityByHeight) {
  const float w = kWhiteKeyWidth;
  struct Case {
    int octave;
    float x, y;
    int note, velocity;
  };
  const Case cases[] = {
      {3, 155, 630, 48, 58},              // C2, 30 units below the top: round(30/103.2·97 + 30)
      {3, 155, 600, 48, 30},              // the top edge: softest
      {3, 155, 703.1f, 48, 127},          // the black-key zone's bottom
      {3, 155, 703.2f, 48, 88},           // the white zone restarts at 0.6 of the key
      {3, 155, 771.99f, 48, 127},         // the bottom edge
      {3, 176, 650, 49, 77},              // C#: 50/103.2·97 + 30 = 76.99
      {3, 150 + 2.08f * w, 640, 51, 68},  // D#
      {3, 150 + 3.88f * w, 640, 54, 68},  // F#
      {3, 150 + 5.0f * w, 640, 56, 68},   // G#
      {3, 150 + 6.12f * w, 640, 58, 68},  // A#
      {3, 150 + 6.12f * w, 710, 59, 92},  // below A#: B, 110/172·97 + 30
      {3, 150 + 7.5f * w, 760, 60, 120},  // C3
      {3, 150 + 35.5f * w, 700, 108, 124},  // the top C
      {0, 151, 700, 12, 124},             // octave 0: the leftmost key is note 12
      {6, 151, 700, 84, 124},             // octave 6: note 84
      {6, 150 + 21.5f * w, 700, 120, 124},  // octave 6: the last C below 128
      {6, 1187, 700, 144, 124},           // and the top C lies beyond MIDI
      {3, 149.9f, 700, -1, 0},            // left of the strip
      {3, 1188, 700, -1, 0},              // right of it
      {3, 600, 599.9f, -1, 0},            // above
      {3, 600, 772, -1, 0},               // below
  };
  for (const Case& k : cases) {
    const KeyHit hit = keyAt(k.octave, k.x, k.y);
    EXPECT_EQ(hit.note, k.note) << k.octave << " " << k.x << "," << k.y;
    if (k.note >= 0) {
      EXPECT_EQ(hit.velocity, k.velocity) << k.octave << " " << k.x << "," << k.y;
    }
  }
  // No gap: every column of the strip is some key at every height.
  for (float x = 150; x < 1188; x += 0.25f) {
    for (float y : {600.0f, 650.0f, 703.0f, 771.0f}) ASSERT_GE(keyAt(3, x, y).note, 48) << x;
  }
}

TEST_F(InputTest, KeyboardStripPlaysLegatoGlissandi) {
  const float w = kWhiteKeyWidth;
  ui->onMouseDown(155, 630, kLeft, 0, false);  // C2 at velocity 58
  EXPECT_EQ(ui->heldNote, 48);
  ui->onMouseMove(160, 700, 0);                // same key: nothing new
  ui->onMouseMove(150 + 1.5f * w, 720, 0);     // to D
  ui->onMouseMove(100, 720, 0);                // off the keys: nothing
  ui->onMouseUp();
  EXPECT_EQ(ui->heldNote, -1);
  EXPECT_EQ(midi(), (std::vector<Midi>{{0x90, 48, 58}, {0x80, 48, 0}, {0x90, 50, 98},
                                       {0x80, 50, 0}}));
}

TEST_F(InputTest, KeysAboveMidiAndRightPressesPlayNothing) {
  ui->octave = 6;
  paint();
  ui->onMouseDown(1187, 700, kLeft, 0, false);  // note 144
  EXPECT_EQ(ui->heldNote, -1);
  ui->onMouseMove(151, 700, 0);                  // drag down to note 84
  ui->onMouseUp();
  // A right press is not followed by a release report: it must not hold a note.
  ui->onMouseDown(151, 700, kRight, 0, false);
  EXPECT_FALSE(ui->dragging);
  EXPECT_EQ(midi(), (std::vector<Midi>{{0x90, 84, 124}, {0x80, 84, 0}}));
}

TEST_F(InputTest, PitchWheelSpringsBackModWheelStays) {
  ui->onMouseDown(30, 620, kLeft, 0, false);  // the top: +1
  EXPECT_EQ(ui->pitchWheel, 1.0f);
  ui->onMouseMove(30, 681, 0);                 // the centre: 8192
  ui->onMouseMove(30, 760, 0);                 // past the bottom: −1
  EXPECT_EQ(ui->pitchWheel, -1.0f);
  ui->onMouseUp();
  EXPECT_EQ(ui->pitchWheel, 0.0f);

  ui->onMouseDown(70, 650, kLeft, 0, false);   // mod 1 − 30/122
  ui->onMouseMove(70, 600, 0);                 // above the top: 1
  ui->onMouseUp();
  EXPECT_EQ(ui->modWheel, 1.0f);
  EXPECT_EQ(midi(), (std::vector<Midi>{{0xE0, 0x7F, 0x7F}, {0xE0, 0x00, 0x40}, {0xE0, 0, 0},
                                       {0xE0, 0x00, 0x40}, {0xB0, 1, 96}, {0xB0, 1, 127}}));
}

// The wheels follow the host's CC 1 and pitch bend, except the one the pointer holds.
TEST_F(InputTest, WheelsFollowTheHostsControllers) {
  auto hostSends = [&](std::vector<MidiEvent> events) {
    float left[16], right[16];
    engine->processBlock(left, right, 16, events.data(), static_cast<int>(events.size()), 120.0);
    ui->needsRepaint();
  };
  MidiEvent mod;
  mod.status = 0xB0, mod.data1 = 1, mod.data2 = 127;
  MidiEvent bend;
  bend.status = 0xE0, bend.data1 = 0, bend.data2 = 0;  // fully down
  ui->dirty = false;
  hostSends({mod, bend});
  EXPECT_EQ(ui->modWheel, 1.0f);
  EXPECT_EQ(ui->pitchWheel, -1.0f);
  EXPECT_TRUE(ui->dirty) << "a moved wheel is repainted";
  EXPECT_EQ(EditorUI(*engine, host).modWheel, 1.0f) << "a reopened editor shows the wheel";

  ui->onMouseDown(70, 681, kLeft, 0, false);  // the pointer takes the mod wheel
  const float held = ui->modWheel;
  mod.data2 = 0;
  bend.data2 = 0x40;  // centre
  hostSends({mod, bend});
  EXPECT_EQ(ui->modWheel, held);
  EXPECT_EQ(ui->pitchWheel, 0.0f);
  ui->onMouseUp();
}

TEST_F(InputTest, VectorPadDragSetsBothAxesInOneGesturePerAxis) {
  pushRegion(838, 148, 290, 290, kRegionVectorPad, 0);
  ui->onMouseDown(838 + 145, 148 + 72.5f, kLeft, 0, false);
  EXPECT_FLOAT_EQ(value(kRowVecX), 0.5f);
  EXPECT_FLOAT_EQ(value(kRowVecY), 0.75f);
  ui->onMouseMove(800, 500, 0);                // beyond the pad: clamped
  EXPECT_EQ(value(kRowVecX), 0.0f);
  EXPECT_EQ(value(kRowVecY), 0.0f);
  ui->onMouseUp();
  EXPECT_EQ(brackets(), (std::vector<EditCall>{{'B', kRowVecX}, {'B', kRowVecY},
                                                {'E', kRowVecX}, {'E', kRowVecY}}));
}

TEST_F(InputTest, ResizeGripScalesWithTheDistanceFromTheOrigin) {
  // Pressed at (1195, 785) at scale 1: the extent is 1195 (x exceeds 785 · 1200/790).
  ui->onMouseDown(1195, 785, kLeft, 0, false);
  EXPECT_EQ(ui->resizeStartScale, 1.0f);
  EXPECT_FLOAT_EQ(ui->resizeStartExtent, 1195.0f);
  ui->onMouseMove(1196, 786, 0);  // |o − s| = 0.0008: too small to ask
  EXPECT_TRUE(host.resizes.empty());
  ui->onMouseMove(1195 * 1.5f, 790, 0);
  ASSERT_EQ(host.resizes.size(), 1u);
  EXPECT_EQ(host.resizes[0].width, 1800);
  EXPECT_EQ(host.resizes[0].height, 1185);
  EXPECT_EQ(host.scale(), 1.5f);
  // The host now divides positions by 1.5: the same device point asks for nothing more.
  ui->onMouseMove(1195, 790 / 1.5f, 0);
  EXPECT_EQ(host.resizes.size(), 1u);
  ui->onMouseMove(5000, 5000, 0);  // clamped to 3
  EXPECT_EQ(host.resizes.back().width, 3600);
  ui->onMouseMove(1, 1, 0);        // and to 0.5
  EXPECT_EQ(host.resizes.back().width, 600);
  ui->onMouseMove(1195 * 2 / 0.5f, 1, 0);  // back to 2, measured along x
  EXPECT_EQ(host.resizes.back().width, 2400);
  ui->onMouseUp();
  EXPECT_EQ(Options::instance().scale.load(), 2.0f);
  std::ifstream file(userFolder() + "/options.ini");
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str().substr(0, 11), "scale=2.00\n");
  Options::instance().scale.store(1.0f);
}

TEST_F(InputTest, OpenOptionsOrAboutCloseOnAnyClickOutsideTheirRegions) {
  for (int overlay : {kOverlayOptions, kOverlayAbout}) {
    ui->overlay = overlay;
    paint();
    pushRegion(834, 124, 36, 22, kRegionButton, 9);  // the panel's own close button
    pushRegion(340, 180, 80, 24, kRegionButton, 12345);  // a button without an action
    ui->onMouseDown(350, 190, kLeft, 0, false);
    EXPECT_EQ(ui->overlay, overlay) << "a click on a button leaves it open";
    ui->onMouseDown(900, 15, kLeft, 0, false);  // where BROWSE is when nothing covers it
    EXPECT_EQ(ui->overlay, kOverlayNone) << "closed, and the browser did not open";
  }
  // Without an overlay an empty spot does nothing.
  paint();
  ui->onMouseDown(600, 584, kLeft, 0, false);
  EXPECT_EQ(ui->overlay, kOverlayNone);
}

TEST_F(InputTest, TabsAndTopBarButtons) {
  ui->overlay = kOverlayBrowser;
  paint();
  const float x = 12 + measureText(canvas, "LAYERS", kFaceBold12) + 36 + 6 + 5;  // inside tab 1
  ui->onMouseDown(x, 80, kLeft, 0, false);
  EXPECT_EQ(ui->tab, kTabSynthLayer);
  EXPECT_EQ(ui->overlay, kOverlayNone);
  paint();
  ui->onMouseDown(900, 15, kLeft, 0, false);   // BROWSE
  EXPECT_EQ(ui->overlay, kOverlayBrowser);
  ui->onMouseDown(120, 640, kRight, 0, false);  // OCT+ with either button
  EXPECT_EQ(ui->octave, 4);
}

TEST_F(InputTest, BrowserRegions) {
  const int count = ProgramLibrary::instance().count();
  ASSERT_GE(count, 3);
  ui->overlay = kOverlayBrowser;
  ui->searchActive = true;
  paint();
  pushRegion(242, 138, 290, 20, kRegionBrowserEntry, 2);
  pushRegion(222, 138, 20, 20, kRegionFavouriteStar, 2);
  pushRegion(20, 138, 190, 17, kRegionBrowserFilter, -2);
  ui->browserScroll = 3;
  ui->onMouseDown(300, 140, kLeft, 0, false);
  EXPECT_EQ(engine->currentProgram.load(), 2);
  EXPECT_EQ(ui->overlay, kOverlayBrowser);
  EXPECT_FALSE(ui->searchActive) << "a press takes the keyboard from the search box";
  ui->onMouseDown(300, 140, kLeft, 0, true);
  EXPECT_EQ(ui->overlay, kOverlayNone) << "a double-click loads and closes";

  ui->overlay = kOverlayBrowser;
  const std::string key = favouriteKey(ProgramLibrary::instance().name(2));
  ui->onMouseDown(225, 140, kLeft, 0, false);
  EXPECT_TRUE(Favourites::instance().isFavourite(key));
  ui->onMouseDown(225, 140, kLeft, 0, false);
  EXPECT_FALSE(Favourites::instance().isFavourite(key));

  ui->onMouseDown(50, 140, kLeft, 0, false);
  EXPECT_EQ(ui->browserFilter, -2);
  EXPECT_EQ(ui->browserScroll, 0);
}

TEST_F(InputTest, HoverFollowsKnobsAndListFields) {
  pushKnob(kVolumeRow);
  pushListField(kVoiceModeRow);
  ui->dirty = false;
  ui->onMouseMove(kKnobX + 5, kKnobY + 5, 0);
  EXPECT_EQ(ui->hoverRow, kVolumeRow);
  EXPECT_TRUE(ui->dirty);
  ui->onMouseMove(kFieldX + 5, kFieldY + 5, 0);
  EXPECT_EQ(ui->hoverRow, kVoiceModeRow);
  ui->dirty = false;
  ui->onMouseMove(kFieldX + 6, kFieldY + 5, 0);
  EXPECT_FALSE(ui->dirty) << "same row, same y below the top bar: no repaint";
  ui->onMouseMove(700, 584, 0);  // between the page area and the keyboard strip
  EXPECT_EQ(ui->hoverRow, -1);
  ui->dirty = false;
  ui->onMouseMove(855, 8, 0);  // near the ◀ button (grown by 4)
  EXPECT_TRUE(ui->dirty);
}

}  // namespace
}  // namespace velkor::test
