// The options and about overlays. Options edits the plug-in-wide settings (window size,
// oversampling, polyphony), reports the sound ROM, shows the user folder, lists this
// instance's MIDI learn bindings and sets its microtuning and MPE; about shows the product's
// name and version.
#include <cmath>
#include <string>

#include "editor/canvas.h"
#include "editor/editor_ui.h"
#include "editor/frame_layout.h"
#include "editor/overlay_pages.h"
#include "editor/text.h"
#include "engine/qz_engine.h"
#include "library/controller_bindings.h"
#include "library/options.h"
#include "params/param_registry.h"
#include "rom/sound_rom.h"

namespace velkor {

namespace {

// At most 2 × 5 = 10 bindings are listed.
constexpr int kBindingColumns = 2;
constexpr int kBindingRows = 5;

// The learned controllers in controller order, two columns of five; a last line counts the rest.
void paintBindings(EditorUI& ui, Canvas& c, float y) {
  drawText(c, 340, y, "MIDI learn", kFaceBold12, kColorBright, kAlignLeft);
  const ControllerBindings bindings = ui.engine.midiLearn.bindings();
  if (bindings.empty()) {
    drawText(c, 340, y + 24,
             "No controller learned: right-click a knob, Learn MIDI CC, move a controller", kFace11,
             kColorGrey, kAlignLeft);
    return;
  }
  // CLEAR ALL appears only when at least one controller is bound.
  ui.drawButton(c, 770, y - 4, 90, 22, "CLEAR ALL", kActionClearMidiLearn, false, kFaceBold12);
  const ParamRegistry& registry = ParamRegistry::instance();
  int shown = 0, total = 0;
  // Every bound controller is counted, but only the first ten are placed. With 13 bindings, 10
  // lines are shown and "and 3 more" follows.
  for (int cc = 0; cc < kLearnableControllers; ++cc) {
    const int row = bindings.rows[static_cast<size_t>(cc)];
    if (row == kNoBinding) continue;
    ++total;
    if (shown == kBindingColumns * kBindingRows) continue;
    // The column is shown / 5 and the line is shown % 5. The eighth binding (shown 7) lands at x
    // 600, 34 units below the first line.
    const float x = 340 + 260.0f * static_cast<float>(shown / kBindingRows);
    const float lineY = y + 24 + 17.0f * static_cast<float>(shown % kBindingRows);
    drawText(c, x, lineY, "CC " + std::to_string(cc), kFace11, kColorBlueGrey, kAlignLeft);
    // The name is clipped to 200 units, so it ends 10 units before the next column at x + 260.
    c.pushClip(x + 50, lineY, 200, 16);
    drawText(c, x + 50, lineY, registry.info(row).name, kFace11, kColorBright, kAlignLeft);
    c.popClip();
    ++shown;
  }
  // The count goes on a sixth line, 85 units below the first, under the fifth row.
  if (total > shown) {
    drawText(c, 340, y + 24 + 17.0f * kBindingRows,
             "and " + std::to_string(total - shown) + " more", kFace11, kColorGrey, kAlignLeft);
  }
}

}  // namespace

// A veil covers the whole frame before the panel is drawn. Each button's lit state is read from
// the current options or playing settings at paint time.
void paintOptionsOverlay(EditorUI& ui, Canvas& c) {
  const Options& options = Options::instance();
  c.fillRect(0, 0, kFrameWidth, kFrameHeight, kColorVeil);
  ui.drawPanel(c, 320, 120, 560, 640, "OPTIONS");
  ui.drawButton(c, 834, 124, 36, 22, "X", kActionClose, false, kFaceBold12);

  drawText(c, 340, 160, "Window size", kFaceBold12, kColorBright, kAlignLeft);
  // The scale is a fraction, so 1.25 becomes 125. A size counts as chosen within 1 percent, which
  // absorbs float error.
  const float scalePercent = options.scale.load() * 100;
  const int sizes[6] = {75, 100, 125, 150, 175, 200};
  for (int i = 0; i < 6; ++i) {
    ui.drawButton(c, 340 + 86.0f * i, 180, 80, 24, std::to_string(sizes[i]) + "%",
                  windowSizeAction(sizes[i]), std::fabs(scalePercent - sizes[i]) < 1, kFaceBold12);
  }

  drawText(c, 340, 220, "Internal oversampling (anti-aliasing for filters, drive, FM)", kFaceBold12,
           kColorBright, kAlignLeft);
  const int oversample = options.oversample.load();
  ui.drawButton(c, 340, 240, 120, 24, "1x  (light CPU)", oversampleAction(1), oversample == 1,
                kFaceBold12);
  ui.drawButton(c, 466, 240, 120, 24, "2x  (best)", oversampleAction(2), oversample == 2,
                kFaceBold12);

  drawText(c, 340, 280, "Maximum polyphony", kFaceBold12, kColorBright, kAlignLeft);
  // A polyphony that matches none of the four presets lights no button. The same holds for an
  // oversampling other than 1 or 2.
  const int polyphony = options.polyphony.load();
  const int voices[4] = {32, 64, 96, 128};
  for (int j = 0; j < 4; ++j) {
    ui.drawButton(c, 340 + 70.0f * j, 300, 64, 24, std::to_string(voices[j]),
                  polyphonyAction(voices[j]), polyphony == voices[j], kFaceBold12);
  }

  drawText(c, 340, 342, "Sound ROM", kFaceBold12, kColorBright, kAlignLeft);
  const SoundRom& rom = SoundRom::instance();
  if (rom.isLoaded()) {
    drawText(c, 340, 362,
             "Built into the plugin: " + std::to_string(rom.bankCount()) + " sample banks, " +
                 std::to_string(rom.keymaps().size()) + " keymaps, " +
                 std::to_string(rom.waves().size()) + " waves",
             kFace11, kColorGrey, kAlignLeft);
  } else {
    drawText(c, 340, 362, "Sound ROM could not be loaded", kFace11, kColorRed, kAlignLeft);
  }
  ui.drawButton(c, 340, 386, 170, 26, "OPEN USER FOLDER", kActionOpenUserFolder, false,
                kFaceBold12);
  drawText(c, 340, 426, "User programs, combis, favourites and options are stored in:", kFace10,
           kColorGrey, kAlignLeft);
  // The folder path is clipped to a 520 × 18 strip so that a long path stays inside the panel.
  c.pushClip(340, 440, 520, 18);
  drawText(c, 340, 442, ui.host.userFolder(), kFace11, kColorBlueGrey, kAlignLeft);
  c.popClip();
  drawText(c, 340, 466,
           "Knobs: drag, Shift/Ctrl = fine, wheel, double-click = type a value, right-click = menu",
           kFace10, kColorGrey, kAlignLeft);
  // The bindings block runs from 496 to about 605 with its overflow line, above the microtuning
  // heading at 630.
  paintBindings(ui, c, 496);

  // This instance's tuning and MPE, kept with the project.
  const PlayingSettings playing = ui.engine.playingSettings();
  // A non-empty scale text counts as tuned. When it is empty, the 12-TET button is lit and the
  // equal-temperament line is shown.
  const bool tuned = !playing.tuningScl.empty();
  drawText(c, 340, 630, "Microtuning (Scala .scl scale and .kbm keyboard mapping)", kFaceBold12,
           kColorBright, kAlignLeft);
  ui.drawButton(c, 340, 648, 130, 24, "LOAD SCALE...", kActionLoadScale, false, kFaceBold12);
  ui.drawButton(c, 476, 648, 140, 24, "LOAD MAPPING...", kActionLoadMapping, false, kFaceBold12);
  ui.drawButton(c, 622, 648, 80, 24, "12-TET", kActionEqualTemperament, !tuned, kFaceBold12);
  c.pushClip(340, 678, 520, 18);
  // A tuned line reads as the scale's name, then "(with mapping)" when a keyboard mapping is
  // present, then the engine's description.
  const std::string tuning =
      tuned ? playing.tuningName + (playing.tuningKbm.empty() ? "" : "  (with mapping)") + ":  " +
                  ui.engine.tuningDescription()
            : std::string("Equal temperament, A4 = 440 Hz");
  drawText(c, 340, 680, tuning, kFace11, kColorBlueGrey, kAlignLeft);
  c.popClip();

  drawText(c, 340, 712, "MPE (lower zone: master channel 1, one note per channel 2-16)",
           kFaceBold12, kColorBright, kAlignLeft);
  ui.drawButton(c, 340, 730, 70, 24, "MPE", kActionMpe, playing.mpe, kFaceBold12);
  drawText(c, 424, 736, "Note bend", kFace11, kColorGrey, kAlignLeft);
  const int ranges[4] = {12, 24, 48, 96};
  // The bend-range buttons are drawn and lit by the stored range whether MPE is on or off.
  for (int k = 0; k < 4; ++k) {
    ui.drawButton(c, 494 + 58.0f * k, 730, 52, 24, std::to_string(ranges[k]),
                  mpeBendAction(ranges[k]), playing.mpeBendRange == ranges[k], kFaceBold12);
  }
}

// The about overlay offers a single close button over its own veil and card. Its text is fixed
// apart from the logo.
void paintAboutOverlay(EditorUI& ui, Canvas& c) {
  c.fillRect(0, 0, kFrameWidth, kFrameHeight, kColorAboutVeil);
  c.fillRoundRect(300, 110, 600, 440, 10, kColorAboutTop, kColorShadeBottom);
  c.strokeRoundRect(300, 110, 600, 440, 10, 1.5f, kColorAccent);
  ui.drawButton(c, 854, 118, 36, 22, "X", kActionClose, false, kFaceBold12);
  ui.drawLogo(c, 566, 128, 68);
  drawText(c, 600, 202, "VELKOR", kFaceDisplay30, kColorLight, kAlignCenter);
  drawText(c, 600, 242, "Sample + Synthesis Workstation   -   Version 1.0", kFace12, kColorBlueGrey,
           kAlignCenter);
  drawText(
      c, 600, 266,
      "Classic 12-bit sound ROM engine, hybrid VA / Wave / FM layers, combis and vector mixing",
      kFace11, kColorGrey, kAlignCenter);
  drawText(c, 600, 514, "VST is a trademark of Steinberg Media Technologies GmbH", kFace10,
           kColorGreyFaint, kAlignCenter);
}

}  // namespace velkor
