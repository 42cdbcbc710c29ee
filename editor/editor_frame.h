// The parts of the editor's picture that are always there, around the page area: the top bar
// (current sound, navigation, voices and output meters), the tab header and the resize grip.
// EditorUI::paint composes them with the keyboard strip and the pages in paint order.
#pragma once

#include "editor/color.h"

namespace velkor {

struct Canvas;
struct EditorUI;

// Layout of the 1200 × 790 logical frame.
inline constexpr float kTopBarHeight = 62.0f;
inline constexpr float kTabRowY = 66.0f;
inline constexpr float kPageTop = 98.0f;
inline constexpr float kPageBottom = 582.0f;
inline constexpr float kStripTop = 586.0f;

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
