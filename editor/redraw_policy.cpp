// When the editor must be repainted: its own dirty flag, the engine's (consumed only when
// the editor is not already dirty), a moving meter, a moved controller wheel, a changed voice count, and the caret
// blink while text entry is active. Asked every 33 ms timer tick and after every pointer move.
#include <cmath>

#include "editor/editor_ui.h"
#include "engine/qz_engine.h"

namespace velkor {

namespace {

constexpr float kMeterChange = 0.002f;
constexpr int kCaretTicks = 15;  // about half a second on, half off at 33 ms

}  // namespace

bool EditorUI::needsRepaint() {
  bool repaint = dirty;
  if (!dirty) repaint = engine.takeDirty();
  const float meterSum = engine.peakL.load() + engine.peakR.load();
  if (std::fabs(meterSum - lastMeterSum) > kMeterChange) {
    lastMeterSum = meterSum;
    repaint = true;
  }
  const float bend = engine.heardBend.load(std::memory_order_relaxed);
  if (bend != lastHeardBend) {
    lastHeardBend = bend;
    if (!(dragging && dragKind == kRegionPitchWheel)) pitchWheel = bend, repaint = true;
  }
  const float wheel = engine.heardModWheel.load(std::memory_order_relaxed);
  if (wheel != lastHeardModWheel) {
    lastHeardModWheel = wheel;
    if (!(dragging && dragKind == kRegionModWheel)) modWheel = wheel, repaint = true;
  }
  const int voices = engine.activeVoices.load();
  if (voices != lastVoiceCount) {
    lastVoiceCount = voices;
    ++tickCount;
    dirty = true;
    return true;
  }
  ++tickCount;
  if (textEntryActive() && tickCount % kCaretTicks == 0) repaint = true;
  if (repaint) dirty = true;
  return repaint;
}

}  // namespace velkor
