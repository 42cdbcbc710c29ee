// The editor table the UI binary reaches through instance-access: a QzWindow on the instance's
// engine, opened into the host's parent window, with the editor's edits handed to the UI as
// control port values and gesture brackets.
#include "lv2/editor_access.h"

#include <memory>

#include "editor/x11/qz_window.h"
#include "lv2/qz_lv2.h"

namespace velkor {
namespace {

// Only the members the editor sets: onProgramChanged may be read by the audio thread.
void clearEditCallbacks(EngineCallbacks& callbacks) {
  callbacks.onParamEdit = nullptr;
  callbacks.onBeginEdit = nullptr;
  callbacks.onEndEdit = nullptr;
}

struct Lv2Editor {
  Lv2Editor(QzLv2& p, const Lv2EditorHost& h) : plugin(p), host(h), window(p.engine()) {}
  QzLv2& plugin;
  Lv2EditorHost host;
  QzWindow window;
};

void* open(void* instance, unsigned long parent, const Lv2EditorHost* host) {
  QzLv2* plugin = QzLv2::fromHandle(instance);
  if (plugin == nullptr || host == nullptr || parent == 0) return nullptr;
  try {
    auto editor = std::make_unique<Lv2Editor>(*plugin, *host);
    Lv2Editor* e = editor.get();
    e->window.resizeCallback = [e](int width, int height) {
      if (e->host.resize != nullptr) e->host.resize(e->host.context, width, height);
    };
    EngineCallbacks& callbacks = plugin->engine().callbacks;
    callbacks.onParamEdit = [e](int row, float value) {
      if (e->host.portEdited != nullptr) {
        e->host.portEdited(e->host.context, lv2ParamPort(row), QzLv2::normalizedToPort(row, value));
      }
    };
    callbacks.onBeginEdit = [e](int row) {
      if (e->host.touch != nullptr) e->host.touch(e->host.context, lv2ParamPort(row), true);
    };
    callbacks.onEndEdit = [e](int row) {
      if (e->host.touch != nullptr) e->host.touch(e->host.context, lv2ParamPort(row), false);
    };
    if (!e->window.open(parent)) {
      clearEditCallbacks(callbacks);
      return nullptr;
    }
    return editor.release();
  } catch (...) {
    return nullptr;
  }
}

void close(void* editor) {
  auto* e = static_cast<Lv2Editor*>(editor);
  if (e == nullptr) return;
  e->window.close();
  clearEditCallbacks(e->plugin.engine().callbacks);
  delete e;
}

void idle(void* editor) {
  if (auto* e = static_cast<Lv2Editor*>(editor)) e->window.onTimer();
}

void size(void* editor, int* width, int* height) {
  auto* e = static_cast<Lv2Editor*>(editor);
  if (e == nullptr || width == nullptr || height == nullptr) return;
  *width = e->window.width();
  *height = e->window.height();
}

void hostResized(void* editor, int width, int /*height*/) {
  if (auto* e = static_cast<Lv2Editor*>(editor)) e->window.hostResized(width);
}

unsigned long window(void* editor) {
  auto* e = static_cast<Lv2Editor*>(editor);
  return e != nullptr ? e->window.windowId() : 0;
}

}  // namespace

extern const Lv2EditorAccess kLv2EditorAccess;
const Lv2EditorAccess kLv2EditorAccess{kLv2EditorAccessMagic, kLv2EditorAccessVersion, open, close,
                                       idle, size, hostResized, window};

}  // namespace velkor
