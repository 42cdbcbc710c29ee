// The keyboard strip: painter and the note mapping of a point on it.
#include "editor/keyboard_strip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "editor/editor_ui.h"
#include "engine/qz_engine.h"
#include "library/drum_key_names.h"

namespace velkor {

namespace {

constexpr float kWheelTop = 606.0f;
constexpr float kWheelWidth = 34.0f;
constexpr float kWheelHeight = 150.0f;
constexpr float kPitchWheelX = 16.0f;
constexpr float kModWheelX = 58.0f;

// Thumb travel: its top runs from 614 to 736 over the wheel's range.
constexpr float kThumbTop = 614.0f;
constexpr float kThumbTravel = 122.0f;

// Keys above MIDI note 127 (the top keys at the highest octaves) play nothing: drawn dark.
constexpr int kTopNote = 127;
constexpr Color kUnavailableWhiteTop = 0xFF4A4B4E;
constexpr Color kUnavailableWhiteBottom = 0xFF3A3B3E;
constexpr Color kUnavailableBlack = 0xFF1A1A1B;

// The drum name label sits in the gap between the strip's accent rule and the keys.
constexpr float kDrumLabelY = 587.0f;
constexpr float kDrumLabelHeight = 13.0f;
constexpr const char* kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

void drawWheel(Canvas& c, float x, float thumbY, const char* label) {
  c.fillRoundRectSolid(x, kWheelTop, kWheelWidth, kWheelHeight, 8, 0xFF0B0C0C);
  c.strokeRoundRect(x, kWheelTop, kWheelWidth, kWheelHeight, 8, 1, kColorOutline);
  for (int ridge = 0; ridge < 9; ++ridge) {
    c.fillRect(x + 5, 616 + 16.25f * static_cast<float>(ridge), 24, 1, 0xFF1D1E1F);
  }
  c.fillRoundRect(x + 3, thumbY, 28, 12, 3, kColorLight, 0xFFA57331);
  drawText(c, x + 17, 762, label, kFace10, kColorGrey, kAlignCenter);
}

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
  const int note = ui.hoverNote;
  if (note < 0 || note > 127) return;
  const std::string name = drumNameOf(ui, note);
  if (name.empty()) return;
  char text[64];
  std::snprintf(text, sizeof text, "%s%d  %s", kNoteNames[note % 12], note / 12 - 2, name.c_str());
  const float w = measureText(c, text, kFace10) + 12;
  const float x = std::clamp(ui.mouseX - w / 2, kKeysX, kKeysX + kKeysWidth - w);
  c.fillRoundRectSolid(x, kDrumLabelY, w, kDrumLabelHeight, 3, 0xFF2A2B2D);
  c.strokeRoundRect(x, kDrumLabelY, w, kDrumLabelHeight, 3, 1, kColorAccent);
  drawText(c, x + 6, kDrumLabelY + 1, text, kFace10, kColorLight, kAlignLeft);
}

}  // namespace

std::string drumNameOf(const EditorUI& ui, int note) {
  for (const KeyName& key : drumKeyNames(ui.engine.copyProgram())) {
    if (key.key == note) return key.name;
  }
  return {};
}

KeyHit keyAt(int octave, float x, float y) {
  KeyHit hit;
  if (!(x >= kKeysX && x < kKeysX + kKeysWidth && y >= kKeysY && y < kKeysY + kWhiteKeyHeight)) {
    return hit;
  }
  const float d = y - kKeysY;
  if (d < kBlackKeyHeight) {
    const float t = d / kBlackKeyHeight;
    hit.velocity = static_cast<int>(std::lround(t * 97.0f + 30.0f));
  } else {
    const float t = d / kWhiteKeyHeight;
    hit.velocity = t >= 1.0f ? 127 : static_cast<int>(std::lround(t * 97.0f + 30.0f));
  }
  if (hit.velocity < 1) hit.velocity = 1;
  if (hit.velocity > 127) hit.velocity = 127;

  const int base = keyboardBaseNote(octave);
  if (y < kKeysY + kBlackKeyHeight) {
    for (int block = 0; block < 6; ++block) {
      for (size_t j = 0; j < kBlackKeyPositions.size(); ++j) {
        const float e = kBlackKeyPositions[j] + 7.0f * static_cast<float>(block);
        if (e > 35.5f) continue;
        const float left = blackKeyLeft(e);
        if (x >= left && x < left + kBlackKeyWidth) {
          hit.note = base + 12 * block + kBlackKeySemitones[j];
          return hit;
        }
      }
    }
  }
  int w = static_cast<int>((x - kKeysX) / kWhiteKeyWidth);
  if (w > kWhiteKeyCount - 1) w = kWhiteKeyCount - 1;  // float rounding at the right edge
  hit.note = base + 12 * (w / 7) + kWhiteKeySemitones[static_cast<size_t>(w % 7)];
  return hit;
}

void paintKeyboardStrip(EditorUI& ui, Canvas& c) {
  c.fillRectGradientV(0, 586, 1200, 204, 0xFF202121, 0xFF111112);
  c.fillRect(0, 586, 1200, 1, 0x46E9A54C);

  drawWheel(c, kPitchWheelX, kThumbTop + (0.5f - 0.5f * ui.pitchWheel) * kThumbTravel, "PITCH");
  drawWheel(c, kModWheelX, kThumbTop + (1.0f - ui.modWheel) * kThumbTravel, "MOD");
  ui.pushRegion(kPitchWheelX, kWheelTop, kWheelWidth, kWheelHeight, kRegionPitchWheel, 0);
  ui.pushRegion(kModWheelX, kWheelTop, kWheelWidth, kWheelHeight, kRegionModWheel, 0);

  ui.drawButton(c, 102, 606, 40, 24, "OCT-", kActionOctaveDown, false, kFace10);
  ui.drawButton(c, 102, 634, 40, 24, "OCT+", kActionOctaveUp, false, kFace10);
  char text[16];
  std::snprintf(text, sizeof text, "C%d", ui.octave - 1);
  drawText(c, 122, 666, text, kFaceBold12, kColorAccent, kAlignCenter);

  const int base = keyboardBaseNote(ui.octave);
  for (int e = 0; e < kWhiteKeyCount; ++e) {
    const int note = base + 12 * (e / 7) + kWhiteKeySemitones[static_cast<size_t>(e % 7)];
    const float x = kKeysX + kWhiteKeyWidth * static_cast<float>(e);
    if (note > kTopNote) {
      c.fillRoundRect(x + 1, kKeysY, kWhiteKeyWidth - 2, kWhiteKeyHeight, 3, kUnavailableWhiteTop,
                      kUnavailableWhiteBottom);
    } else if (noteLit(ui, note)) {
      c.fillRoundRect(x + 1, kKeysY, kWhiteKeyWidth - 2, kWhiteKeyHeight, 3, 0xFFF7D3A3,
                      0xFFE1A85D);
    } else {
      c.fillRoundRect(x + 1, kKeysY, kWhiteKeyWidth - 2, kWhiteKeyHeight, 3, 0xFFECECE8,
                      0xFFC3C6CC);
    }
    if (e % 7 == 0) {
      std::snprintf(text, sizeof text, "C%d", note / 12 - 2);
      drawText(c, x + kWhiteKeyWidth / 2, 754, text, kFace10, 0xFF65676A, kAlignCenter);
    }
  }
  for (int block = 0; block < 6; ++block) {
    for (size_t j = 0; j < kBlackKeyPositions.size(); ++j) {
      const float e = kBlackKeyPositions[j] + 7.0f * static_cast<float>(block);
      if (e > 35.5f) continue;
      const int note = base + 12 * block + kBlackKeySemitones[j];
      if (note > kTopNote) {
        c.fillRoundRectSolid(blackKeyLeft(e), kKeysY, kBlackKeyWidth, kBlackKeyHeight, 2,
                             kUnavailableBlack);
      } else if (noteLit(ui, note)) {
        c.fillRoundRect(blackKeyLeft(e), kKeysY, kBlackKeyWidth, kBlackKeyHeight, 2, 0xFFC27C36,
                        0xFF7B4F22);
      } else {
        c.fillRoundRect(blackKeyLeft(e), kKeysY, kBlackKeyWidth, kBlackKeyHeight, 2, 0xFF323234,
                        0xFF0E0E0F);
      }
    }
  }
  c.fillRect(kKeysX, kKeysY, kKeysWidth, 3, 0xFF7B4F22);
  c.fillRect(kKeysX, kKeysY, kKeysWidth, 1, 0xFF4A3D32);
  ui.pushRegion(kKeysX, kKeysY, kKeysWidth, kWhiteKeyHeight, kRegionKeyboard, 0);
  paintDrumName(ui, c);
}

}  // namespace velkor
