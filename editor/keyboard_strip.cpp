// The keyboard strip: painter and the note mapping of a point on it.
#include "editor/keyboard_strip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "editor/editor_ui.h"
#include "editor/frame_layout.h"
#include "engine/qz_engine.h"
#include "library/drum_key_names.h"

namespace velkor {

namespace {

// The wheel wells start 6 units below the keys' top edge (600) and stand 150 tall, so they end at
// 756; the wheel's caption sits below them at 762.
constexpr float kWheelTop = 606.0f;
constexpr float kWheelWidth = 34.0f;
constexpr float kWheelHeight = 150.0f;
constexpr float kPitchWheelX = 16.0f;
constexpr float kModWheelX = 58.0f;

// Thumb travel: its top runs from 614 to 736 over the wheel's range.
constexpr float kThumbTop = 614.0f;
// The thumb's top is 614 + f × 122 for a fraction f from 0 to 1. At f = 1 the 12-unit thumb spans
// 736 to 748, inside the well's 756 bottom.
constexpr float kThumbTravel = 122.0f;

// Keys above MIDI note 127 (the top keys at the highest octaves) play nothing: drawn dark.
constexpr int kTopNote = 127;

// The drum name label sits in the gap between the strip's accent rule and the keys.
constexpr float kDrumLabelY = 587.0f;
// At y 587 with a height of 13, the label fills 587 to 600. That is the gap between the accent
// rule at 586 and the keys at 600.
constexpr float kDrumLabelHeight = 13.0f;
// This table is indexed by note % 12. The octave number printed beside it is note / 12 − 2, so
// note 60 reads C3 and note 0 reads C-2.
constexpr const char* kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// There are nine ridges, 16.25 apart from y 616, so the last one is at 746. The 28-wide thumb is
// inset 3 on each side of the 34-wide well, and the caption is centred at x + 17.
void drawWheel(Canvas& c, float x, float thumbY, const char* label) {
  c.fillRoundRectSolid(x, kWheelTop, kWheelWidth, kWheelHeight, 8, kColorWheelWell);
  c.strokeRoundRect(x, kWheelTop, kWheelWidth, kWheelHeight, 8, 1, kColorOutline);
  for (int ridge = 0; ridge < 9; ++ridge) {
    c.fillRect(x + 5, 616 + 16.25f * static_cast<float>(ridge), 24, 1, kColorWheelRidge);
  }
  c.fillRoundRect(x + 3, thumbY, 28, 12, 3, kColorLight, kColorWheelThumbBottom);
  drawText(c, x + 17, 762, label, kFace10, kColorGrey, kAlignCenter);
}

// A key lights when it is the note the editor itself holds, or when the engine marks it down. Only
// 0–127 index keyDown, and the heldNote test comes first, so it needs no range check.
bool noteLit(const EditorUI& ui, int note) {
  if (note == ui.heldNote) return true;
  return note >= 0 && note <= 127 &&
         ui.engine.keyDown[static_cast<size_t>(note)].load(std::memory_order_relaxed);
}

// Left edge of the black key centred at e white-key units from the strip's left end.
float blackKeyLeft(float e) { return kKeysX + kWhiteKeyWidth * e - kBlackKeyHalf; }

// With the pointer over a key a drum kit covers, the drum's name in a label on the strip's
// top edge, beside the pointer.
void paintDrumName(EditorUI& ui, Canvas& c) {
  // Any hover note outside 0–127 shows no label. This includes the top keys above 127 at high
  // octaves.
  const int note = ui.hoverNote;
  if (note < 0 || note > 127) return;
  const std::string name = drumNameOf(ui, note);
  if (name.empty()) return;
  char text[64];
  // Note 38 gives "D1" followed by the drum's name. snprintf cuts anything past 63 characters to
  // fit the buffer.
  std::snprintf(text, sizeof text, "%s%d  %s", kNoteNames[note % 12], note / 12 - 2, name.c_str());
  // The 12 adds 6 units of padding on each side, matching the text drawn at x + 6.
  const float w = measureText(c, text, kFace10) + 12;
  // The label is centred on the pointer but pushed back so that it stays within the keys' span.
  const float x = std::clamp(ui.mouseX - w / 2, kKeysX, kKeysX + kKeysWidth - w);
  c.fillRoundRectSolid(x, kDrumLabelY, w, kDrumLabelHeight, 3, kColorDrumLabel);
  c.strokeRoundRect(x, kDrumLabelY, w, kDrumLabelHeight, 3, 1, kColorAccent);
  drawText(c, x + 6, kDrumLabelY + 1, text, kFace10, kColorLight, kAlignLeft);
}

}  // namespace

// This scans the key names of a copy of the current program and returns the first name whose key
// equals note. It returns an empty string when no entry matches.
std::string drumNameOf(const EditorUI& ui, int note) {
  for (const KeyName& key : drumKeyNames(ui.engine.copyProgram())) {
    if (key.key == note) return key.name;
  }
  return {};
}

KeyHit keyAt(int octave, float x, float y) {
  KeyHit hit;
  // A point outside the white keys' rectangle returns the default KeyHit: note −1, velocity 0.
  if (!(x >= kKeysX && x < kKeysX + kKeysWidth && y >= kKeysY && y < kKeysY + kWhiteKeyHeight)) {
    return hit;
  }
  // Velocity comes from the depth d below the keys' top, whichever key is hit. In the top 103.2
  // units, t = d / 103.2 gives 30 at the edge and 127 at the band's foot. Below that, t = d / 172,
  // so d = 150 gives t ≈ 0.872 and a velocity of round(114.6) = 115.
  const float d = y - kKeysY;
  if (d < kBlackKeyHeight) {
    const float t = d / kBlackKeyHeight;
    hit.velocity = static_cast<int>(std::lround(t * 97.0f + 30.0f));
  } else {
    const float t = d / kWhiteKeyHeight;
    hit.velocity = t >= 1.0f ? 127 : static_cast<int>(std::lround(t * 97.0f + 30.0f));
  }
  // These bounds keep the result at 1–127 whatever the rounding gives.
  if (hit.velocity < 1) hit.velocity = 1;
  if (hit.velocity > 127) hit.velocity = 127;

  const int base = keyboardBaseNote(octave);
  // Black keys are tested first because they cover the upper part of the white keys. Centres
  // beyond 35.5 white-key units are skipped. Block 5's first centre is 35.92, past the lone top C
  // at index 35, so only five blocks ever match.
  if (y < kKeysY + kBlackKeyHeight) {
    for (int block = 0; block < 6; ++block) {
      for (size_t j = 0; j < kBlackKeyPositions.size(); ++j) {
        const float e = kBlackKeyPositions[j] + 7.0f * static_cast<float>(block);
        if (e > 35.5f) continue;
        const float left = blackKeyLeft(e);
        // At octave 3 (base 48), the first black key's centre is 150 + 28.83 × 0.92 ≈ 176.5. It
        // therefore spans about 167.6 to 185.4 and plays note 49.
        if (x >= left && x < left + kBlackKeyWidth) {
          hit.note = base + 12 * block + kBlackKeySemitones[j];
          return hit;
        }
      }
    }
  }
  // The white key is the integer part of the offset in key widths. At x = 300 the offset is 150 /
  // 28.83 ≈ 5.2, giving key 5 (A), so octave 3 plays 48 + 9 = 57.
  int w = static_cast<int>((x - kKeysX) / kWhiteKeyWidth);
  if (w > kWhiteKeyCount - 1) w = kWhiteKeyCount - 1;  // float rounding at the right edge
  hit.note = base + 12 * (w / 7) + kWhiteKeySemitones[static_cast<size_t>(w % 7)];
  return hit;
}

// Wheels, buttons and keys push their regions in paint order; none of these regions overlap. The
// drum label is painted last so that it sits above the keys.
void paintKeyboardStrip(EditorUI& ui, Canvas& c) {
  c.fillRectGradientV(0, kStripTop, kFrameWidth, kFrameHeight - kStripTop, kColorStripTop,
                      kColorStripBottom);
  c.fillRect(0, kStripTop, kFrameWidth, 1, kColorAccentRule);

  // The pitch wheel's −1…1 maps to f = 1…0, so centre (0) puts the thumb at 675. Mod 0…1 maps to f
  // = 1…0, so a mod of 0 rests the thumb at the bottom.
  drawWheel(c, kPitchWheelX, kThumbTop + (0.5f - 0.5f * ui.pitchWheel) * kThumbTravel, "PITCH");
  drawWheel(c, kModWheelX, kThumbTop + (1.0f - ui.modWheel) * kThumbTravel, "MOD");
  ui.pushRegion(kPitchWheelX, kWheelTop, kWheelWidth, kWheelHeight, kRegionPitchWheel, 0);
  ui.pushRegion(kModWheelX, kWheelTop, kWheelWidth, kWheelHeight, kRegionModWheel, 0);

  ui.drawButton(c, 102, 606, 40, 24, "OCT-", kActionOctaveDown, false, kFace10);
  ui.drawButton(c, 102, 634, 40, 24, "OCT+", kActionOctaveUp, false, kFace10);
  char text[16];
  // octave − 1 equals (12 × octave + 12) / 12 − 2, so this caption names the strip's lowest C the
  // same way as the key labels. Octave 3 reads "C2".
  std::snprintf(text, sizeof text, "C%d", ui.octave - 1);
  drawText(c, 122, 666, text, kFaceBold12, kColorAccent, kAlignCenter);

  const int base = keyboardBaseNote(ui.octave);
  for (int e = 0; e < kWhiteKeyCount; ++e) {
    const int note = base + 12 * (e / 7) + kWhiteKeySemitones[static_cast<size_t>(e % 7)];
    const float x = kKeysX + kWhiteKeyWidth * static_cast<float>(e);
    // At octave 6 the base is 84, so white keys from G# upward in the top octave, including the
    // top C at 144, exceed 127 and are drawn in the unavailable colours.
    if (note > kTopNote) {
      c.fillRoundRect(x + 1, kKeysY, kWhiteKeyWidth - 2, kWhiteKeyHeight, 3,
                      kColorUnavailableWhiteTop, kColorUnavailableWhiteBottom);
    } else if (noteLit(ui, note)) {
      c.fillRoundRect(x + 1, kKeysY, kWhiteKeyWidth - 2, kWhiteKeyHeight, 3, kColorWhiteKeyLitTop,
                      kColorWhiteKeyLitBottom);
    } else {
      c.fillRoundRect(x + 1, kKeysY, kWhiteKeyWidth - 2, kWhiteKeyHeight, 3, kColorWhiteKeyTop,
                      kColorWhiteKeyBottom);
    }
    // Every seventh white key is a C, and each gets its octave label near the key's foot.
    if (e % 7 == 0) {
      std::snprintf(text, sizeof text, "C%d", note / 12 - 2);
      drawText(c, x + kWhiteKeyWidth / 2, 754, text, kFace10, kColorKeyLabel, kAlignCenter);
    }
  }
  // Black keys are drawn after all the white keys so they paint over them. The same 35.5 cut-off
  // as in keyAt keeps the drawing and the hit test in step.
  for (int block = 0; block < 6; ++block) {
    for (size_t j = 0; j < kBlackKeyPositions.size(); ++j) {
      const float e = kBlackKeyPositions[j] + 7.0f * static_cast<float>(block);
      if (e > 35.5f) continue;
      const int note = base + 12 * block + kBlackKeySemitones[j];
      if (note > kTopNote) {
        c.fillRoundRectSolid(blackKeyLeft(e), kKeysY, kBlackKeyWidth, kBlackKeyHeight, 2,
                             kColorUnavailableBlack);
      } else if (noteLit(ui, note)) {
        c.fillRoundRect(blackKeyLeft(e), kKeysY, kBlackKeyWidth, kBlackKeyHeight, 2,
                        kColorBlackKeyLitTop, kColorBronze);
      } else {
        c.fillRoundRect(blackKeyLeft(e), kKeysY, kBlackKeyWidth, kBlackKeyHeight, 2,
                        kColorBlackKeyTop, kColorDeepWell);
      }
    }
  }
  // A 3-unit bronze band is laid along the key tops, then a 1-unit shade line goes over its top
  // row.
  c.fillRect(kKeysX, kKeysY, kKeysWidth, 3, kColorBronze);
  c.fillRect(kKeysX, kKeysY, kKeysWidth, 1, kColorKeyEdgeShade);
  ui.pushRegion(kKeysX, kKeysY, kKeysWidth, kWhiteKeyHeight, kRegionKeyboard, 0);
  paintDrumName(ui, c);
}

}  // namespace velkor
