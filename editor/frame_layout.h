// The editor's logical frame and the bands it is cut into, top to bottom: the top bar, the tab
// row, the page area and the keyboard strip. Every page, overlay and window host measures from
// these; the canvas scales logical units to device pixels.
#pragma once

namespace velkor {

inline constexpr int kFrameWidth = 1200;
inline constexpr int kFrameHeight = 790;
inline constexpr float kFrameAspect =
    static_cast<float>(kFrameWidth) / static_cast<float>(kFrameHeight);

inline constexpr float kTopBarHeight = 62.0f;
inline constexpr float kTabRowY = 66.0f;
inline constexpr float kPageTop = 98.0f;
inline constexpr float kPageBottom = 582.0f;
inline constexpr float kStripTop = 586.0f;

// The mod & vector tab's X/Y pad, a square drawn and hit at the same place.
inline constexpr float kVectorPadX = 838.0f;
inline constexpr float kVectorPadY = 148.0f;
inline constexpr float kVectorPadSize = 290.0f;

}  // namespace velkor
