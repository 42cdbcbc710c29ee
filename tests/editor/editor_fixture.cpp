/*
 * Builds a whole editor for tests: the engine's edit callbacks append EditCall records, and an
 * event probe copies the engine's MIDI into whatever vector eventProbeContext points at. drainMidi
 * aims that pointer at a local vector for one rendered block, then clears it. paint draws into a
 * canvas that is resized only when needed.
 */
#include "library/session.h"
#include "tests/editor/editor_fixture.h"

#include "editor/frame_layout.h"

namespace velkor::test {

EditorFixture::EditorFixture() {
  engine = std::make_unique<QzEngine>(Session::shared());
  engine->callbacks.onBeginEdit = [this](int row) { edits.push_back({'B', row, 0}); };
  engine->callbacks.onEndEdit = [this](int row) { edits.push_back({'E', row, 0}); };
  engine->callbacks.onParamEdit = [this](int row, float v) { edits.push_back({'P', row, v}); };
  // While the context is null, events are dropped.
  engine->eventProbe = [](void* context, const MidiEvent& event, int) {
    if (context == nullptr) return;
    static_cast<std::vector<MidiEvent>*>(context)->push_back(event);
  };
  ui = std::make_unique<EditorUI>(*engine, host);
}

std::vector<MidiEvent> EditorFixture::drainMidi() {
  std::vector<MidiEvent> received;
  engine->eventProbeContext = &received;
  float left[16], right[16];
  engine->processBlock(left, right, 16, nullptr, 0, 120.0);
  // Cleared before returning, because received is local and would otherwise dangle.
  engine->eventProbeContext = nullptr;
  return received;
}

void EditorFixture::paint(float scale) {
  // A fresh canvas has a different baseWidth, so the first paint resizes it; later paints reuse it
  // until the scale changes.
  if (canvas.scale != scale || canvas.baseWidth != kFrameWidth) {
    canvas.resize(kFrameWidth, kFrameHeight, scale);
  }
  ui->paint(canvas);
}

std::vector<EditCall> EditorFixture::brackets() const {
  std::vector<EditCall> out;
  for (const EditCall& e : edits) {
    if (e.what != 'P') out.push_back(e);
  }
  return out;
}

Color EditorFixture::pixel(int x, int y) const {
  // Row-major in device pixels: y · pixelWidth + x.
  return canvas.pixels[static_cast<size_t>(y) * static_cast<size_t>(canvas.pixelWidth) +
                       static_cast<size_t>(x)];
}

}  // namespace velkor::test
