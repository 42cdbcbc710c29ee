// The editor state's construction and the helpers through which every control reads and
// changes a parameter: normalized values through the engine, stepped rows snapped, gestures
// bracketed for the host's automation.
#include "editor/editor_ui.h"

#include "editor/controls.h"
#include "engine/qz_engine.h"
#include "params/param_display.h"
#include "params/param_registry.h"

namespace velkor {

// The tab the engine remembers is clamped to the four tab pages, so a stored value outside 0…3
// still opens a page that exists. Each wheel starts at the engine's last heard controller value,
// and the matching lastHeard copy starts equal to it, so the first redraw check sees no change to
// follow.
EditorUI::EditorUI(QzEngine& engineRef, EditorHost& hostRef) : engine(engineRef), host(hostRef) {
  tab = std::clamp(engine.editorTab.load(), static_cast<int32_t>(kTabLayers),
                   static_cast<int32_t>(kTabEffects));
  lastHeardBend = pitchWheel = engine.heardBend.load(std::memory_order_relaxed);
  lastHeardModWheel = modWheel = engine.heardModWheel.load(std::memory_order_relaxed);
}

// Stores the tab back for the constructor of the next editor to read.
EditorUI::~EditorUI() { engine.editorTab.store(tab); }

float EditorUI::normalizedValue(int row) const { return engine.getParamNormalized(row); }

float EditorUI::plainValue(int row) const {
  return ParamRegistry::instance().fromNormalized(row, engine.getParamNormalized(row));
}

// The value is snapped to the row's step before the engine sees it, and dirty asks for a repaint.
void EditorUI::setParamFromUi(int row, float value) {
  engine.setParamFromEditor(row, snapToStep(row, value));
  dirty = true;
}

// The step opens before the host hears the gesture begin, and endEdit closes it only after the
// host hears the end, so the step encloses the whole gesture.
void EditorUI::beginEdit(int row) {
  openStep();
  if (engine.callbacks.onBeginEdit) engine.callbacks.onBeginEdit(row);
}

void EditorUI::endEdit(int row) {
  if (engine.callbacks.onEndEdit) engine.callbacks.onEndEdit(row);
  closeStep();
}

// A layer outside 0…kLayerCount−1 is ignored. Both rows are bracketed even when the on row is not
// written, and the nested steps fall within one outermost step.
void EditorUI::setLayerSource(int layer, int source) {
  if (layer < 0 || layer >= kLayerCount) return;
  const int sourceRow = layerSourceRow(layer);
  const int onRow = layerOnRow(layer);
  if (source != kSourceWav && static_cast<int>(plainValue(sourceRow)) == kSourceWav) {
    engine.clearLayerWav(layer);
  }
  const ParamRegistry& registry = ParamRegistry::instance();
  beginEdit(sourceRow);
  beginEdit(onRow);
  setParamFromUi(sourceRow, registry.toNormalized(sourceRow, static_cast<float>(source)));
  // Attaching the synth also switches the layer on.
  if (source == kSourceSynth) setParamFromUi(onRow, 1.0f);
  endEdit(sourceRow);
  endEdit(onRow);
}

// A layer counts as on when its on row reads 0.5 or more.
int EditorUI::activeLayerCount() const {
  int count = 0;
  for (int layer = 0; layer < kLayerCount; ++layer) {
    if (plainValue(layerOnRow(layer)) >= 0.5f) ++count;
  }
  return count;
}

// The layer in synthTarget wins while it is in range and still plays the synth; otherwise the
// lowest synth layer is chosen. For example, with synthTarget 5, layer 5 set to ROM, and layers 2
// and 6 on the synth, the result is 2. With no synth layer the result is −1.
int EditorUI::synthLayer() const {
  const auto isSynth = [&](int layer) {
    return static_cast<int>(plainValue(layerSourceRow(layer))) == kSourceSynth;
  };
  if (synthTarget >= 0 && synthTarget < kLayerCount && isSynth(synthTarget)) return synthTarget;
  for (int layer = 0; layer < kLayerCount; ++layer) {
    if (isSynth(layer)) return layer;
  }
  return -1;
}

}  // namespace velkor
