// The parts of the editor's picture that are always there, around the page area: the top bar
// (current sound, navigation, voices and output meters), the tab header and the resize grip.
// EditorUI::paint composes them with the keyboard strip and the pages in paint order.
#pragma once

#include "editor/color.h"
#include "editor/frame_layout.h"

namespace velkor {

struct Canvas;
struct EditorUI;

// One output meter's bar for a peak: the fraction of the bar (0 when nothing shows, 1 when
// full) and its colour. The meter spans −48 dB … 0 dB.
struct MeterBar {
  float fraction = 0;
  Color color = kColorGreen;
};
MeterBar meterBar(float peak);

// UI thread: each draws its part and pushes its regions.
void paintTopBar(EditorUI& ui, Canvas& canvas);
void paintTabHeader(EditorUI& ui, Canvas& canvas);
void paintResizeGrip(EditorUI& ui, Canvas& canvas);

}  // namespace velkor
