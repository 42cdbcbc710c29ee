// The top bar: logo and title, the sound box with the current program, the layer tag, the
// favourite star, the navigation buttons, the voice count and the two output meters.
#include <cmath>
#include <cstdio>
#include <string>

#include "editor/editor_frame.h"
#include "editor/editor_ui.h"
#include "engine/qz_engine.h"
#include "library/favourites.h"
#include "library/program_library.h"
#include "library/program_record.h"

namespace velkor {

namespace {

// The edited dot beside the name must end before the SINGLE/COMBI tag at x 694.
constexpr float kEditedDotLimit = 688;

void drawMeter(Canvas& c, float y, float peak) {
  c.fillRect(1094, y, 94, 4, kColorGrid);
  const MeterBar bar = meterBar(peak);
  if (bar.fraction > 0) c.fillRect(1094, y, 94 * bar.fraction, 4, bar.color);
}

}  // namespace

MeterBar meterBar(float peak) {
  MeterBar bar;
  if (!(peak > 0.00001f)) return bar;
  const float db = 20.0f * std::log10(peak);
  const float t = (db + 48.0f) / 48.0f;
  if (t >= 1.0f) {
    bar.fraction = 1.0f;
    bar.color = kColorRed;
  } else if (t > 0.0f) {
    bar.fraction = t;
    bar.color = db > -1.0f ? kColorRed : db > -9.0f ? kColorAccent : kColorGreen;
  }
  return bar;
}

void paintTopBar(EditorUI& ui, Canvas& c) {
  c.fillRectGradientV(0, 0, kFrameWidth, kTopBarHeight, kColorTopBarTop, kColorShadeBottom);
  c.fillRect(0, kTopBarHeight - 1, kFrameWidth, 1, kColorAccentDim);

  ui.drawLogo(c, 12, 9, 44);
  drawText(c, 64, 10, "VELKOR", kFaceDisplay30, kColorBright, kAlignLeft);

  // The sound box: number, category and name of the current program.
  c.fillRoundRectSolid(284, 9, 560, 44, 6, kColorSoundBox);
  c.strokeRoundRect(284, 9, 560, 44, 6, 1, kColorSoundBoxOutline);
  const int current = ui.engine.currentProgram.load();
  char number[24];
  std::snprintf(number, sizeof number, "P%03d", current + 1);
  std::string line1 = number;
  line1 += "   ";
  const ProgramLibrary& library = ProgramLibrary::instance();
  const bool listed = current >= 0 && current < library.count();
  ProgramEntry entry;
  if (listed) {
    entry = library.entry(current);
    int category = entry.category;
    if (category < 0) category = 0;
    if (category > kCategoryCount - 1) category = kCategoryCount - 1;
    line1 += kCategoryNames[static_cast<size_t>(category)];
    if (entry.isUser) line1 += "  (User)";
  }
  const float line1Width = drawText(c, 296, 13, line1, kFace10, kColorAccentSoft, kAlignLeft);
  const float nameWidth =
      drawText(c, 296, 26, ui.engine.currentName(), kFaceBold20, kColorSoundBoxName, kAlignLeft);
  // An edited program is marked until it is saved or another program is loaded: "EDITED" on
  // the first line, and a dot beside the name where the name leaves room before the tag.
  if (ui.engine.programEdited.load()) {
    drawText(c, 296 + line1Width + 14, 13, "\u2022 EDITED", kFace10, kColorAccent, kAlignLeft);
    if (296 + nameWidth + 24 < kEditedDotLimit) {
      drawText(c, 296 + nameWidth + 8, 26, "\u2022", kFaceBold20, kColorAccent, kAlignLeft);
    }
  }

  const int layers = ui.activeLayerCount();
  if (layers < 2) {
    ui.drawTag(c, 694, 32, "SINGLE", kColorBlueGrey);
  } else {
    char tag[32];
    std::snprintf(tag, sizeof tag, "COMBI  %d LAYERS", layers);
    ui.drawTag(c, 694, 32, tag, kColorAccent);
  }

  const bool favourite = listed && Favourites::instance().isFavouriteEntry(entry);
  drawText(c, 832, 13, favourite ? "\u2605" : "\u2606", kFace14,
           favourite ? kColorLight : kColorGrey, kAlignRight);
  ui.pushRegion(814, 10, 26, 22, kRegionButton, kActionFavourite);

  ui.drawButton(c, 852, 9, 26, 21, "\u25C0", kActionPrevious, false, kFace10);
  ui.drawButton(c, 852, 32, 26, 21, "\u25B6", kActionNext, false, kFace10);
  ui.drawButton(c, 884, 9, 78, 21, "BROWSE", kActionBrowse, ui.overlay == kOverlayBrowser,
                kFaceBold12);
  ui.drawButton(c, 884, 32, 78, 21, "SAVE", kActionSave, false, kFaceBold12);
  // Undo and redo for hosts that keep the keys; A/B switches between the stored program and
  // its edit while there is one (at the sound box's right end, below the star).
  ui.drawButton(c, 968, 9, 54, 21, "UNDO", kActionUndo, false, kFace10);
  ui.drawButton(c, 968, 32, 54, 21, "REDO", kActionRedo, false, kFace10);
  if (ui.canCompare())
    ui.drawButton(c, 806, 34, 34, 16, "A/B", kActionCompare, ui.comparing(), kFace10);
  ui.drawButton(c, 1028, 9, 80, 24, "OPTIONS", kActionOptions, ui.overlay == kOverlayOptions,
                kFaceBold12);
  ui.drawButton(c, 1112, 9, 76, 24, "ABOUT", kActionAbout, ui.overlay == kOverlayAbout,
                kFaceBold12);

  char voices[32];
  std::snprintf(voices, sizeof voices, "VOICES %d", ui.engine.activeVoices.load());
  drawText(c, 1028, 40, voices, kFace10, kColorGrey, kAlignLeft);
  // What shapes the playing beside the program: MPE and the tuning's name.
  const PlayingSettings playing = ui.engine.playingSettings();
  std::string playingText = playing.mpe ? "MPE" : "";
  if (!playing.tuningScl.empty()) playingText += (playingText.empty() ? "" : "  ") + playing.tuningName;
  if (!playingText.empty()) {
    // At the right end of the sound box's first line, before the favourite star.
    c.pushClip(560, 8, 256, 16);
    drawText(c, 814, 13, playingText, kFace10, kColorAccent, kAlignRight);
    c.popClip();
  }

  drawMeter(c, 41, ui.engine.peakL.load());
  drawMeter(c, 48, ui.engine.peakR.load());
}

}  // namespace velkor
