// Shared pieces of the reusable controls that live outside EditorUI: the operator ratio table
// the ratio fields and menus show, the layer rows they read, and the keymap menu's fixed ids.
// The controls themselves are EditorUI members (editor_ui.h), since they read its hover and
// drag state and push its regions.
#pragma once

#include "params/param_rows.h"

namespace velkor {

inline constexpr int kOperatorRatioCount = 32;
// The FM operator ratios, indexed by the plain value of an operator ratio row.
inline constexpr float kOperatorRatios[kOperatorRatioCount] = {
    0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 4.5f, 5, 5.5f, 6, 7, 8, 9, 10,
    11, 12, 13, 14, 15, 16, 1.414f, 2.828f, 3.14f, 4.24f, 5.19f, 6.28f, 7.07f, 8.5f, 9.42f, 11.4f};

// Rows of layer L (0…7); layerRow and synthRow (params/param_rows.h) give the others.
constexpr int layerOnRow(int layer) { return layerRow(layer, kLayerOn); }
constexpr int layerKeymapRow(int layer) { return layerRow(layer, kLayerKm); }
constexpr int layerSourceRow(int layer) { return layerRow(layer, kLayerSrc); }

// Menu ids of the keymap menu's fixed items.
inline constexpr int kMenuLoadWav = 50001;
inline constexpr int kMenuBackToRom = 50002;
inline constexpr int kMenuSynthLayer = 50003;
// Menu ids of the right-click menus of list fields and toggles (beyond every value's id).
inline constexpr int kMenuDefaultValue = 50004;
inline constexpr int kMenuToggleOn = 50005;
inline constexpr int kMenuToggleOff = 50006;

}  // namespace velkor
