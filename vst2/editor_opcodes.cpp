// The editor's opcodes in one place. Until the window host is attached to this shell the
// plug-in reports the editor's size at scale 1 and opens no window; effEditIdle, which Linux
// hosts send to drive an editor, is kept for the editor's timer.
#include "vst2/qz_vst2.h"

namespace velkor {
namespace {

constexpr int16_t kEditorWidth = 1200;
constexpr int16_t kEditorHeight = 790;

}  // namespace

intptr_t QzVst2::editGetRect(void* ptr) {
  if (ptr == nullptr) return 0;
  editorRect = {0, 0, kEditorHeight, kEditorWidth};
  *static_cast<vst2::ERect**>(ptr) = &editorRect;
  return 1;
}

intptr_t QzVst2::editOpen(void* /*parent*/) {
  editClose();
  return 0;
}

void QzVst2::editClose() {}

intptr_t QzVst2::editIdle() { return 0; }

intptr_t QzVst2::editKeyDown(int32_t /*character*/, intptr_t /*virtualKey*/) { return 0; }

intptr_t QzVst2::editKeyUp(int32_t /*character*/, intptr_t /*virtualKey*/) { return 0; }

}  // namespace velkor
