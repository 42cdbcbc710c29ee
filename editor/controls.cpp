// The reusable controls: each draws itself from the engine's current values and pushes the
// region through which input reaches it. Pages only place them.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/controls.h"
#include "editor/editor_ui.h"
#include "editor/logo.h"
#include "engine/qz_engine.h"
#include "engine/synth_slot.h"
#include "library/program_record.h"
#include "library/wav_import.h"
#include "library/wav_sample.h"
#include "params/param_display.h"
#include "params/param_registry.h"
#include "rom/sound_rom.h"
#include "synthdata/wave_table_set.h"

namespace velkor {

namespace {

constexpr float kArcStart = -2.356f;  // 7:30, the knob's minimum
// Start plus sweep comes to about +2.356, so a full knob points to 4:30, the minimum's mirror
// about 12 o'clock.
constexpr float kArcSweep = 4.712f;   // 270°

// The layer (0…7) whose keymap row this is, or −1.
int keymapLayerOf(int row) {
  // Only a layer-block row whose key is two characters followed by exactly "km" counts, and the
  // size check keeps compare from starting past the end. The layer is the row's distance from the
  // block base in whole blocks.
  if (row < kLayerBlockBase || row >= kSynthBlockBase) return -1;
  const std::string& key = ParamRegistry::instance().info(row).key;
  if (key.size() < 2 || key.compare(2, std::string::npos, "km") != 0) return -1;
  return (row - kLayerBlockBase) / kLayerBlockSize;
}

// Offset j (0…41) of a synth row within its block, or −1.
int synthOffsetOf(int row) {
  if (row < kSynthBlockBase || row >= kFxBlockBase) return -1;
  // Rows in the synth blocks repeat every kSynthBlockSize, so the fourth row of the second block
  // gives offset 3, the same as in the first.
  return (row - kSynthBlockBase) % kSynthBlockSize;
}

const char* synthTypeName(int type) {
  if (type == kSynthAnalog) return "Analog";
  if (type == kSynthWave) return "Wave";
  return "FM";
}

std::string keymapName(int index) {
  const SoundRom& rom = SoundRom::instance();
  if (index >= 0 && index < static_cast<int>(rom.keymaps().size())) {
    return rom.keymaps()[static_cast<size_t>(index)].name;
  }
  // An index outside the ROM's keymaps gives an empty name, which layerSummary shows as "-".
  return {};
}

}  // namespace

std::string EditorUI::listFieldText(int row) const {
  const int layer = keymapLayerOf(row);
  if (layer >= 0) {
    // A keymap row's text depends on the layer's source: the synth type, the WAV state, or the ROM
    // keymap that the row's value picks.
    const int source = static_cast<int>(plainValue(layerSourceRow(layer)));
    if (source == kSourceSynth) {
      const int type = static_cast<int>(plainValue(synthRow(layer, kSynthType)));
      return std::string("SYNTH LAYER: ") + synthTypeName(type) + "  (edit on SYNTH tab)";
    }
    if (source == kSourceWav) {
      const ProgramRecord program = engine.copyProgram();
      const WavSample* sample = program.wavHandles[static_cast<size_t>(layer)];
      const std::string& path = program.wavPaths[static_cast<size_t>(layer)];
      // A loaded sample is named from its own path. A stored path with no sample is shown as
      // missing.
      if (sample != nullptr) return "WAV: " + wavDisplayName(sample->path);
      if (!path.empty()) return "WAV missing: " + wavDisplayName(path);
      return "WAV: (click to load a file)";
    }
    const SoundRom& rom = SoundRom::instance();
    if (!rom.isLoaded()) return "(no ROM data)";
    const int index = static_cast<int>(plainValue(row));
    if (index >= 0 && index < static_cast<int>(rom.keymaps().size())) {
      return rom.keymaps()[static_cast<size_t>(index)].name;
    }
    // A value past the ROM's keymaps shows its 1-based number, so 4 gives "Keymap 5".
    return "Keymap " + std::to_string(index + 1);
  }
  const int j = synthOffsetOf(row);
  if (j == kSynthWa || j == kSynthWb) {
    const WaveTableSet& waves = WaveTableSet::instance();
    const int index = static_cast<int>(plainValue(row));
    // Wave rows show the wave table's name, or "?" for a value outside the table.
    return index >= 0 && index < waves.waveCount() ? waves.name(index) : std::string("?");
  }
  if (j >= kSynthR1 && j <= kSynthR4) {
    // The value is clamped onto the ratio table, and %.3g keeps three significant digits: 1.414
    // shows "x 1.41" and 0.5 shows "x 0.5".
    const int index = std::clamp(static_cast<int>(plainValue(row)), 0, kOperatorRatioCount - 1);
    char text[32];
    std::snprintf(text, sizeof text, "x %.3g", static_cast<double>(kOperatorRatios[index]));
    return text;
  }
  return displayText(row, normalizedValue(row));
}

std::string EditorUI::layerSummary(int layer) const {
  if (layer < 0 || layer >= kLayerCount) return "-";
  // The on row is read first, so an off layer says "(off)" whatever its source.
  if (plainValue(layerOnRow(layer)) < 0.5f) return "(off)";
  const int source = static_cast<int>(plainValue(layerSourceRow(layer)));
  if (source == kSourceSynth) return "Synth";
  if (source == kSourceWav) return "WAV";
  std::string name = keymapName(static_cast<int>(plainValue(layerKeymapRow(layer))));
  return name.empty() ? std::string("-") : name;
}

void EditorUI::drawPanel(Canvas& c, float x, float y, float w, float h, std::string_view title) {
  c.fillRoundRect(x, y, w, h, 7, kColorPanelTop, kColorWindow);
  c.strokeRoundRect(x, y, w, h, 7, 1, kColorPanelOutline);
  if (!title.empty()) {
    c.fillRect(x + 10, y + 21, w - 20, 1, kColorPanelRule);
    drawText(c, x + 10, y + 5, title, kFaceBold12, kColorAccent, kAlignLeft);
  }
}

void EditorUI::drawListField(Canvas& c, float x, float y, float w, int row,
                             std::string_view caption, bool active) {
  if (!caption.empty()) drawText(c, x + 2, y - 14, caption, kFace10, kColorGrey, kAlignLeft);
  c.fillRoundRectSolid(x, y, w, 20, 4, kColorFieldWell);
  c.strokeRoundRect(x, y, w, 20, 4, 1, row == hoverRow ? kColorAccent : kColorOutline);
  // Text is clipped to end at x + w − 14 so a long name stops at the arrow. The clip must be
  // popped so later drawing is not cut to it.
  c.pushClip(x + 4, y, w - 18, 20);
  drawText(c, x + 6, y + 3, listFieldText(row), kFace11, active ? kColorBright : kColorGrey,
           kAlignLeft);
  c.popClip();
  const float g = x + w - 11;
  // A downward triangle 8 units wide, centred 11 units in from the right edge, spanning y + 8 to y
  // + 13.
  const float arrow[6] = {g - 4, y + 8, g + 4, y + 8, g, y + 13};
  c.fillPolygon(arrow, 3, kColorAccent);
  pushRegion(x, y, w, 20, kRegionListField, row);
}

void EditorUI::drawToggle(Canvas& c, float x, float y, float w, int row, std::string_view label) {
  const bool on = plainValue(row) >= 0.5f;
  if (on) {
    c.fillRoundRect(x, y, w, 18, 4, kColorToggleOnTop, kColorToggleOnBottom);
  } else {
    c.fillRoundRect(x, y, w, 18, 4, kColorToggleOffTop, kColorTrack);
  }
  c.strokeRoundRect(x, y, w, 18, 4, 1, on ? kColorAccent : kColorOutline);
  c.fillCircle(x + 9, y + 9, 3.2f, on ? kColorLight : kColorToggleLedOff);
  // The label is centred in the space to the right of the LED: with w = 60 the centre is x + 38.
  drawText(c, x + 16 + (w - 16) / 2, y + 2, label, kFace10, on ? kColorLight : kColorGrey,
           kAlignCenter);
  pushRegion(x, y, w, 18, kRegionToggle, row);
}

void EditorUI::drawKnob(Canvas& c, float x, float y, int row, bool active, std::string_view label) {
  const float cx = x + 23, cy = y + 20;
  // Circles go from the bottom up: a shadow 1.5 units low, the body, the ring and a cap raised 1
  // unit, then the full track from 7:30 to 4:30.
  c.fillCircle(cx, cy + 1.5f, 17, kColorKnobShadow);
  c.fillCircle(cx, cy, 16, kColorShadeBottom);
  c.fillCircle(cx, cy, 12, kColorKnobRing);
  c.fillCircle(cx, cy - 1, 10, kColorRaised);
  c.strokeArc(cx, cy, 15.5f, 2.6f, kArcStart, -kArcStart, kColorTrack);

  const ParamInfo& info = ParamRegistry::instance().info(row);
  const float v = normalizedValue(row);
  // The pointer angle: v = 0 gives −2.356 (7:30), 0.5 gives 0 (12 o'clock) and 1 gives +2.356.
  const float g = v * kArcSweep + kArcStart;
  const Color arc = active ? kColorAccent : kColorGreyArc;
  // A negative minimum marks a bipolar row. A unipolar arc is drawn only for v above 0.002.
  if (info.min < 0) {
    // Bipolar rows grow from 12 o'clock. At the centre the range is empty: drawing it would
    // still ink a column of pixels whose centres lie exactly at 12 o'clock.
    if (g != 0.0f) c.strokeArc(cx, cy, 15.5f, 2.6f, std::min(0.0f, g), std::max(0.0f, g), arc);
  } else if (v > 0.002f) {
    c.strokeArc(cx, cy, 15.5f, 2.6f, kArcStart, g, arc);
  }
  // Angles run clockwise from 12 o'clock with y growing downward, so g = 0 gives (0, −1), straight
  // up. The pointer runs from radius 4 to radius 11.
  const float sx = std::sin(g), sy = -std::cos(g);
  c.drawLine(cx + 4 * sx, cy + 4 * sy, cx + 11 * sx, cy + 11 * sy, 2.2f,
             active ? kColorLight : kColorGrey);

  // MIDI learn: a ring while the knob listens for a controller, a dot once one is bound.
  const bool listening = engine.midiLearn.learningRow() == row;
  if (listening) {
    // 6.2832 is a full turn: a closed ring just outside the knob body.
    c.strokeArc(cx, cy, 19.5f, 1.4f, 0.0f, 6.2832f, kColorBlueGrey);
  } else if (engine.midiLearn.controllerOf(row) >= 0) {
    c.fillCircle(x + 41, y + 3, 2.6f, kColorBlueGrey);
  }

  // The value replaces the caption while the knob is hovered or being dragged, and it then also
  // hides the LEARN label.
  const bool showValue = row == hoverRow || (dragging && dragKind == kRegionKnob && dragRow == row);
  if (listening && !showValue) {
    drawText(c, x + 23, y + 41, "LEARN", kFace10, kColorBlueGrey, kAlignCenter);
  } else if (showValue) {
    drawText(c, x + 23, y + 41, displayText(row, v), kFace10, kColorLight, kAlignCenter);
  } else {
    // An empty label falls back to the registry's label for the row.
    const std::string_view caption = label.empty() ? std::string_view(info.label) : label;
    drawText(c, x + 23, y + 41, caption, kFace10, active ? kColorGrey : kColorGreyDim,
             kAlignCenter);
  }
  pushRegion(x, y, 46, 54, kRegionKnob, row);
}

void EditorUI::drawButton(Canvas& c, float x, float y, float w, float h, std::string_view text,
                          int actionId, bool selected, Face face) {
  // Hover is tested from the mouse position against this button's own rectangle rather than
  // through hoverRow.
  const bool hovered = HitRegion{x, y, w, h, 0, 0}.contains(mouseX, mouseY);
  // Selection wins over hover, and hover changes only the top of the gradient.
  const Color top = selected ? kColorPressedTop : hovered ? kColorRaised : kColorButtonTop;
  const Color bottom = selected ? kColorPressedBottom : kColorButtonBottom;
  c.fillRoundRect(x, y, w, h, 5, top, bottom);
  c.strokeRoundRect(x, y, w, h, 5, 1, selected ? kColorLight : hovered ? kColorAccent : kColorOutline);
  // Text is centred vertically and nudged 1 unit down: h = 24 with a 14-unit line puts it at y +
  // 6.
  drawText(c, x + w / 2, y + (h - lineHeight(c, face)) / 2 + 1, text, face,
           selected ? kColorPressedText : kColorBright, kAlignCenter);
  pushRegion(x, y, w, h, kRegionButton, actionId);
}

void EditorUI::drawTag(Canvas& c, float x, float y, std::string_view text, Color color) {
  // Seven units of padding on each side. The fill and outline are the tag colour at alpha 0x28 and
  // 0xC8.
  const float w = measureText(c, text, kFace10) + 14;
  c.fillRoundRectSolid(x, y, w, 15, 4, withAlpha(color, 0x28));
  c.strokeRoundRect(x, y, w, 15, 4, 1, withAlpha(color, 0xC8));
  drawText(c, x + w / 2, y + 1, text, kFace10, color, kAlignCenter);
}

void EditorUI::drawEnvelope(Canvas& c, float x, float y, float w, float h, float attack, float decay,
                            float sustain, float release, bool active) {
  c.fillRoundRectSolid(x, y, w, h, 4, kColorInset);
  // Negative times count as zero, and sustain is held to 0…1.
  attack = std::max(attack, 0.0f);
  decay = std::max(decay, 0.0f);
  release = std::max(release, 0.0f);
  sustain = std::clamp(sustain, 0.0f, 1.0f);
  const float left = x + 4, width = w - 8, top = y + 5, bottom = y + h - 4;
  // The sustain stage is shown as a fixed 0.6 s; square-rooted time keeps short stages visible.
  const float total = attack + decay + 0.6f + release;
  const float sustainY = bottom - (bottom - top) * sustain;
  // With the fixed 0.6 included, total is never zero. Attack 0.1, decay 0.3 and release 1.0 give a
  // total of 2.0 and corners at √0.05 ≈ 0.22, √0.2 ≈ 0.45 and √0.5 ≈ 0.71 of the width.
  const float px[5] = {left, left + width * std::sqrt(attack / total),
                       left + width * std::sqrt((attack + decay) / total),
                       left + width * std::sqrt((attack + decay + 0.6f) / total), left + width};
  const float py[5] = {bottom, top, sustainY, sustainY, bottom};
  const Color color = active ? kColorAccent : kColorGrey;
  // Four segments: the rise to the top, the fall to sustain, the hold, and the release to the
  // bottom.
  for (int k = 0; k < 4; ++k) c.drawLine(px[k], py[k], px[k + 1], py[k + 1], 1.6f, color);
}

void EditorUI::drawLogo(Canvas& c, float x, float y, float size) {
  // The bitmap is chosen by device size: a 40-unit logo at scale 2 is 80 pixels and uses the
  // 96-pixel image.
  const float d = size * c.scale;
  if (d <= 60) {
    c.drawImage(x, y, size, size, kLogo48, 48, 48, 1);
  } else if (d <= 120) {
    c.drawImage(x, y, size, size, kLogo96, 96, 96, 1);
  } else {
    c.drawImage(x, y, size, size, kLogo192, 192, 192, 1);
  }
}

}  // namespace velkor
