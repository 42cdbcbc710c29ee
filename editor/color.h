// Colours of the editor's picture: 0xAARRGGBB words, alpha in the top byte. In a drawing colour
// the alpha byte is the opacity; every pixel the canvas writes ends up with alpha 0xFF.
#pragma once

#include <cstdint>

namespace velkor {

using Color = uint32_t;

// The palette the controls and pages share.
inline constexpr Color kColorFrame = 0xFF111111;      // frame background
inline constexpr Color kColorAccent = 0xFFE9A54C;     // titles, active values, selection outlines
inline constexpr Color kColorLight = 0xFFF7D5A7;      // highlighted text, LEDs, knob pointers
inline constexpr Color kColorBright = 0xFFE6E7E9;     // bright text
inline constexpr Color kColorGrey = 0xFF8C8E92;       // normal text
inline constexpr Color kColorBlueGrey = 0xFF96A4B4;   // blue-grey text
inline constexpr Color kColorRed = 0xFFE65060;        // warnings, clipping
inline constexpr Color kColorGreen = 0xFF70C076;      // meter
inline constexpr Color kColorOutline = 0xFF454749;    // neutral outline

// The same colour with its alpha byte replaced.
constexpr Color withAlpha(Color c, uint32_t alpha) { return (c & 0x00FFFFFFu) | (alpha << 24); }

}  // namespace velkor
