// The table of the editor's pages. A page joins the editor by naming its painter here.
#include "editor/editor_pages.h"

#include "editor/overlay_pages.h"
#include "editor/tab_pages.h"

namespace velkor {

const EditorPages& editorPages() {
  static const EditorPages pages = [] {
    EditorPages p;
    p.tabs = {paintLayersPage, paintSynthLayerPage, paintModVectorPage, paintEffectsPage};
    p.browser = paintBrowserPage;
    p.options = paintOptionsOverlay;
    p.about = paintAboutOverlay;
    p.entry = paintEntryDialog;
    return p;
  }();
  return pages;
}

}  // namespace velkor
