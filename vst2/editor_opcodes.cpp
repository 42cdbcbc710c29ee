// The editor's opcodes in one place: the editor window (QzWindow) opened into the host's
// window, sized at the current scale, resized through audioMasterSizeWindow, and driven by
// effEditIdle, which Linux hosts send about 30 times a second: the window drains its X events
// and repaints there; the rows learned MIDI controllers moved reach the host there too. Keys
// reach the editor only while it takes text.
#include <cstdint>

#include "editor/x11/qz_window.h"
#include "vst2/qz_vst2.h"

namespace velkor {

void EditorWindowDeleter::operator()(QzWindow* w) const {
  if (w == nullptr) return;
  w->close();
  delete w;
}

intptr_t QzVst2::editGetRect(void* ptr) {
  if (ptr == nullptr) return 0;
  int width = 0, height = 0;
  if (window) {
    width = window->width();
    height = window->height();
  } else {
    const QzWindow measure(engine());
    width = measure.width();
    height = measure.height();
  }
  editorRect = {0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
  *static_cast<vst2::ERect**>(ptr) = &editorRect;
  return 1;
}

intptr_t QzVst2::editOpen(void* parent) {
  editClose();
  if (parent == nullptr) return 0;
  std::unique_ptr<QzWindow, EditorWindowDeleter> w(new QzWindow(engine()));
  w->resizeCallback = [this](int width, int height) {
    callHost(vst2::audioMasterSizeWindow, width, height, nullptr, 0.0f);
  };
  if (!w->open(static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parent)))) return 0;
  window = std::move(w);
  return 1;
}

void QzVst2::editClose() { window.reset(); }

intptr_t QzVst2::editIdle() {
  reportLearnedRows();
  deliverDisplayUpdate();
  if (window) window->onTimer();
  return 0;
}

intptr_t QzVst2::editKeyDown(int32_t character, intptr_t virtualKey, int modifiers) {
  return window && window->hostKey(character, static_cast<int>(virtualKey), modifiers) ? 1 : 0;
}

intptr_t QzVst2::editKeyUp(int32_t /*character*/, intptr_t /*virtualKey*/) {
  return window && window->holdsKeyboard() ? 1 : 0;
}

}  // namespace velkor
