// The four tab pages that edit the sound: layers, synth layer, mod & vector, and effects.
// Each only places controls; what a click or wheel does comes from the input handling.
// UI thread only.
#pragma once

namespace velkor {

struct Canvas;
struct EditorUI;

void paintLayersPage(EditorUI& ui, Canvas& canvas);
void paintSynthLayerPage(EditorUI& ui, Canvas& canvas);
void paintModVectorPage(EditorUI& ui, Canvas& canvas);
void paintEffectsPage(EditorUI& ui, Canvas& canvas);

// Operator positions of the FM algorithm diagram: (column, row) of operators 1–4 for
// algorithms 1–8. Carriers sit on the top row, their modulators below them.
struct OperatorCell {
  float column;
  int row;
};
extern const OperatorCell kAlgorithmLayout[8][4];

// True when operator op (0…3) of algorithm (1…8) is drawn in the carrier colour.
bool algorithmOperatorIsCarrier(int algorithm, int op);

}  // namespace velkor
