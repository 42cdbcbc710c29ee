// The browser's keyboard: the selection is the current program, so stepping through the list
// loads each entry reached (the sound can be heard at once) and scrolls it into view.
// UI thread.
#include <algorithm>

#include "editor/editor_ui.h"
#include "editor/overlay_pages.h"
#include "editor/text_entry.h"
#include "engine/qz_engine.h"

namespace velkor {

bool browserNavigationKey(EditorUI& ui, int key) {
  constexpr int kPage = kBrowserColumns * kBrowserVisibleRows;
  int delta = 0;
  switch (key) {
    case kKeyLeft: delta = -1; break;
    case kKeyRight: delta = 1; break;
    case kKeyUp: delta = -kBrowserColumns; break;
    case kKeyDown: delta = kBrowserColumns; break;
    case kKeyPageUp: delta = -kPage; break;
    case kKeyPageDown: delta = kPage; break;
    case kKeyHome:
    case kKeyEnd: break;
    default: return false;
  }
  ui.dirty = true;
  const int n = static_cast<int>(ui.browserList.size());
  if (n == 0) return true;
  const auto found = std::find(ui.browserList.begin(), ui.browserList.end(),
                               ui.engine.currentProgram.load());
  int target = 0;
  if (key == kKeyEnd) {
    target = n - 1;
  } else if (key != kKeyHome && found != ui.browserList.end()) {
    target = std::clamp(static_cast<int>(found - ui.browserList.begin()) + delta, 0, n - 1);
  }
  // With the current program not listed, the first key lands on the first entry.
  const int index = ui.browserList[static_cast<size_t>(target)];
  if (index != ui.engine.currentProgram.load()) ui.leaveTo(index);
  const int row = target / kBrowserColumns;
  if (row < ui.browserScroll) ui.browserScroll = row;
  if (row >= ui.browserScroll + kBrowserVisibleRows) ui.browserScroll = row - kBrowserVisibleRows + 1;
  return true;
}

}  // namespace velkor
