// Colours of the editor's picture: 0xAARRGGBB words, alpha in the top byte. In a drawing colour
// the alpha byte is the opacity; every pixel the canvas writes ends up with alpha 0xFF. Every
// colour the editor draws is named here, once: the shared palette first, then the colours of
// the wells, surfaces, selection, keys and the translucent ones, each with where it is used.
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

// The alpha byte of an opaque colour, or'ed into a colour the canvas writes.
inline constexpr Color kOpaqueAlpha = 0xFF000000u;

// The same colour with its alpha byte replaced.
constexpr Color withAlpha(Color c, uint32_t alpha) { return (c & 0x00FFFFFFu) | (alpha << 24); }

// Plain black and white.
inline constexpr Color kColorBlack = 0xFF000000;  // a fresh canvas; the veils below
inline constexpr Color kColorWhite = 0xFFFFFFFF;  // the warning box's mark

// Wells: the dark insets that fields, pads, wheels and boxes are drawn in, darkest first.
inline constexpr Color kColorWheelWell = 0xFF0B0C0C;    // pitch and mod wheels
inline constexpr Color kColorFieldWell = 0xFF0C0C0D;    // list fields, search box, entry field
inline constexpr Color kColorDarkInk = 0xFF0C0D0D;      // algorithm diagram digits
inline constexpr Color kColorSoundBox = 0xFF0D0D0E;     // the top bar's sound box
inline constexpr Color kColorDeepWell = 0xFF0E0E0F;     // the vector pad; a black key's lower end
inline constexpr Color kColorInset = 0xFF101111;        // value boxes, algorithm diagram
inline constexpr Color kColorStripBottom = 0xFF111112;  // the keyboard strip's lower end
inline constexpr Color kColorNoteBox = 0xFF121213;      // the layers tab's synth note
inline constexpr Color kColorPadDotCore = 0xFF161617;   // the vector pad dot's centre

// Surfaces: the gradients of bars, panels, tabs, toggles and buttons.
inline constexpr Color kColorShadeBottom = 0xFF181919;       // bars' lower end; knob body
inline constexpr Color kColorUnavailableBlack = 0xFF1A1A1B;  // black key above note 127
inline constexpr Color kColorWindow = 0xFF1B1C1D;            // menus, dialogs; panel bottom
inline constexpr Color kColorWheelRidge = 0xFF1D1E1F;        // the wheels' ridges
inline constexpr Color kColorTabBottom = 0xFF1E1F20;         // a plain tab's lower end
inline constexpr Color kColorStripTop = 0xFF202121;          // the keyboard strip's upper end
inline constexpr Color kColorGrid = 0xFF222324;              // meter track, pad grid
inline constexpr Color kColorTopBarTop = 0xFF242426;         // the top bar's upper end
inline constexpr Color kColorButtonBottom = 0xFF252527;      // a button's lower end
inline constexpr Color kColorTrack = 0xFF262728;             // knob arc track, off toggle
inline constexpr Color kColorPanelTop = 0xFF272728;          // a panel's upper end
inline constexpr Color kColorTabTop = 0xFF29292B;            // a plain tab's upper end
inline constexpr Color kColorDrumLabel = 0xFF2A2B2D;         // the drum name label over the keys
inline constexpr Color kColorAboutTop = 0xFF2C2D2E;          // the about box's upper end
inline constexpr Color kColorScrollTrack = 0xFF2E2F31;       // the browser's scroll bar track
inline constexpr Color kColorChainBox = 0xFF2F2F31;          // effects chain block
inline constexpr Color kColorRowHover = 0xFF303133;          // the browser row under the pointer
inline constexpr Color kColorBlackKeyTop = 0xFF323234;       // a black key's upper end
inline constexpr Color kColorToggleOffTop = 0xFF323334;      // an off toggle's upper end
inline constexpr Color kColorButtonTop = 0xFF353637;         // a button's upper end
inline constexpr Color kColorMarkOff = 0xFF353638;           // layer mark, layer off
inline constexpr Color kColorKnobRing = 0xFF393A3B;          // a knob's ring
inline constexpr Color kColorUnavailableWhiteBottom = 0xFF3A3B3E;  // key above note 127, bottom
inline constexpr Color kColorLedOff = 0xFF3F4042;        // a layer LED while the layer is off
inline constexpr Color kColorRaised = 0xFF434446;        // knob cap, hovered button
inline constexpr Color kColorToggleLedOff = 0xFF48494B;  // an off toggle's LED
inline constexpr Color kColorKeyEdgeShade = 0xFF4A3D32;  // the line along the keys' top edge
inline constexpr Color kColorUnavailableWhiteTop = 0xFF4A4B4E;  // key above note 127, top
inline constexpr Color kColorSoundBoxOutline = 0xFF5C5D60;      // the sound box's outline
inline constexpr Color kColorGreyedText = 0xFF5C5E62;           // a greyed menu item
inline constexpr Color kColorKeyLabel = 0xFF65676A;             // the C labels on the white keys

// Selection: selected tabs and rows, pressed buttons and on toggles (dark amber).
inline constexpr Color kColorSelectedBottom = 0xFF45392F;     // a selected tab's lower end
inline constexpr Color kColorSelected = 0xFF615042;           // selected tab, row, menu item
inline constexpr Color kColorToggleOnBottom = 0xFF654215;     // an on toggle's lower end
inline constexpr Color kColorCurrent = 0xFF655445;            // current program's row
inline constexpr Color kColorTextSelection = 0xFF6A4A22;      // selected text in the entry field
inline constexpr Color kColorPressedBottom = 0xFF766250;      // a selected button's lower end
inline constexpr Color kColorBronze = 0xFF7B4F22;             // lit black key bottom, key edge
inline constexpr Color kColorToggleOnTop = 0xFF885A1E;        // an on toggle's upper end
inline constexpr Color kColorPressedTop = 0xFF8B5927;         // a selected button's upper end
inline constexpr Color kColorWheelThumbBottom = 0xFFA57331;   // a wheel thumb's lower end
inline constexpr Color kColorBlackKeyLitTop = 0xFFC27C36;     // a lit black key's upper end
inline constexpr Color kColorWhiteKeyLitBottom = 0xFFE1A85D;  // a lit white key's lower end
inline constexpr Color kColorWhiteKeyLitTop = 0xFFF7D3A3;     // a lit white key's upper end

// Light text and keys.
inline constexpr Color kColorWhiteKeyBottom = 0xFFC3C6CC;      // a white key's lower end
inline constexpr Color kColorEmptyStar = 0xFFC8CACE;           // empty star (3:1 on every row)
inline constexpr Color kColorWhiteKeyTop = 0xFFECECE8;         // a white key's upper end
inline constexpr Color kColorSoundBoxName = 0xFFEEF4FF;        // the current program's name
inline constexpr Color kColorCurrentText = 0xFFFFE2F4;         // current name in the browser
inline constexpr Color kColorPressedText = 0xFFFFECF8;         // a selected button's text
inline constexpr Color kColorEmptyStarOnCurrent = 0xFFFFF4E6;  // empty star, current row

// Translucent: veils over the frame and faded palette colours.
inline constexpr Color kColorKnobShadow = withAlpha(kColorBlack, 0x6E);   // knob shadow
inline constexpr Color kColorVeil = withAlpha(kColorBlack, 0x96);         // behind options, entry
inline constexpr Color kColorAboutVeil = withAlpha(kColorBlack, 0xA0);    // behind the about box
inline constexpr Color kColorAccentTint = withAlpha(kColorAccent, 0x2D);  // the browser's COMBI tag
inline constexpr Color kColorAccentRule = withAlpha(kColorAccent, 0x46);  // strip's top rule
inline constexpr Color kColorAccentDim = withAlpha(kColorAccent, 0x5A);   // top rule, carriers off
inline constexpr Color kColorAccentOff = withAlpha(kColorAccent, 0x6E);   // vector dot, vector off
inline constexpr Color kColorGrip = withAlpha(kColorAccent, 0xAA);        // the resize grip
inline constexpr Color kColorAccentSoft = withAlpha(kColorAccent, 0xC8);  // sound box line 1
inline constexpr Color kColorGreyDim = withAlpha(kColorGrey, 0x6E);    // an inactive knob's caption
inline constexpr Color kColorGreyArc = withAlpha(kColorGrey, 0x78);    // an inactive knob's arc
inline constexpr Color kColorGreyFaint = withAlpha(kColorGrey, 0x96);  // the trademark line
inline constexpr Color kColorHint = withAlpha(kColorGrey, 0xA0);       // hints and placeholders
inline constexpr Color kColorBlueGreyDim = withAlpha(kColorBlueGrey, 0x5A);  // inactive modulators
inline constexpr Color kColorBlueGreyFaint = withAlpha(kColorBlueGrey, 0x78);  // vector LFO circle
inline constexpr Color kColorRule = withAlpha(kColorOutline, 0x78);            // section rules
inline constexpr Color kColorPanelRule = withAlpha(kColorOutline, 0xA0);       // panel title rule
inline constexpr Color kColorPanelOutline = withAlpha(kColorOutline, 0xC8);    // a panel's outline

}  // namespace velkor
