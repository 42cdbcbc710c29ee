// The editor table the UI binary reaches through instance-access or, without it, through the
// DSP descriptor's extension_data: a QzWindow opened into the host's parent window, either on
// the instance's engine or on an editor model of its own, with the editor's edits handed to
// the UI as control port values and gesture brackets.
#include "lv2/editor_access.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "editor/x11/qz_window.h"
#include "lv2/qz_lv2.h"
#include "params/param_rows.h"
#include "plugin/plugin_instance.h"

namespace velkor {
namespace {

// Only the members the editor sets: onProgramChanged may be read by the audio thread.
void clearEditCallbacks(EngineCallbacks& callbacks) {
  callbacks.onParamEdit = nullptr;
  callbacks.onBeginEdit = nullptr;
  callbacks.onEndEdit = nullptr;
}

// model is null for the editor on a DSP instance's engine. The editor model is an instance
// that never renders: it holds the program the editor shows and edits, and the plug-in follows
// it through the messages the UI sends.
struct Lv2Editor {
  Lv2Editor(QzEngine& e, std::unique_ptr<PluginInstance> m, const Lv2EditorHost& h)
      : model(std::move(m)), engine(e), host(h), window(e) {}
  std::unique_ptr<PluginInstance> model;
  QzEngine& engine;
  Lv2EditorHost host;
  QzWindow window;
  // Set while the model takes over what the plug-in reported, so that it is not sent back.
  bool following = false;
};

Lv2Editor* openOn(QzEngine& engine, std::unique_ptr<PluginInstance> model, unsigned long parent,
                  const Lv2EditorHost& host) {
  auto editor = std::make_unique<Lv2Editor>(engine, std::move(model), host);
  Lv2Editor* e = editor.get();
  e->window.resizeCallback = [e](int width, int height) {
    if (e->host.resize != nullptr) e->host.resize(e->host.context, width, height);
  };
  EngineCallbacks& callbacks = engine.callbacks;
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
  if (e->model != nullptr) {
    // A library program the user selected (not one saved under a new name, which the
    // plug-in's library may not hold yet) goes to the plug-in by its row.
    callbacks.onProgramChanged = [e] {
      if (e->following || e->host.programSelected == nullptr) return;
      if (e->engine.programEdited.load()) return;
      e->host.programSelected(e->host.context, e->engine.currentProgram.load());
    };
  }
  if (!e->window.open(parent)) {
    clearEditCallbacks(callbacks);
    callbacks.onProgramChanged = nullptr;
    return nullptr;
  }
  return editor.release();
}

void* open(void* instance, unsigned long parent, const Lv2EditorHost* host) {
  QzLv2* plugin = QzLv2::fromHandle(instance);
  if (plugin == nullptr || host == nullptr || parent == 0) return nullptr;
  try {
    return openOn(plugin->engine(), nullptr, parent, *host);
  } catch (...) {
    return nullptr;
  }
}

void* openModel(unsigned long parent, const Lv2EditorHost* host) {
  if (host == nullptr || parent == 0) return nullptr;
  try {
    auto model = std::make_unique<PluginInstance>();
    QzEngine& engine = model->engine();
    return openOn(engine, std::move(model), parent, *host);
  } catch (...) {
    return nullptr;
  }
}

void close(void* editor) {
  auto* e = static_cast<Lv2Editor*>(editor);
  if (e == nullptr) return;
  e->window.close();
  clearEditCallbacks(e->engine.callbacks);
  if (e->model != nullptr) e->engine.callbacks.onProgramChanged = nullptr;
  delete e;
}

// The model never renders, so the keyboard strip's notes it queued are passed on from here.
void forwardModelMidi(Lv2Editor& e) {
  MidiEvent messages[64];
  int count = 0;
  while ((count = e.engine.takeUiMidi(messages, 64)) > 0) {
    for (int i = 0; i < count; ++i) {
      if (e.host.midi != nullptr) {
        e.host.midi(e.host.context, messages[i].status, messages[i].data1, messages[i].data2);
      }
    }
  }
}

void idle(void* editor) {
  auto* e = static_cast<Lv2Editor*>(editor);
  if (e == nullptr) return;
  e->window.onTimer();
  if (e->model != nullptr) forwardModelMidi(*e);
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

// The editor on an instance's engine reads the engine itself; only the model follows ports.
void portChanged(void* editor, uint32_t port, float value) {
  auto* e = static_cast<Lv2Editor*>(editor);
  const int row = lv2PortRow(port);
  if (e == nullptr || e->model == nullptr || row < 0 || !std::isfinite(value)) return;
  e->engine.setParamNormalized(row, QzLv2::portToNormalized(row, value));
}

void programReported(void* editor, int32_t row, const float* normalized, uint32_t count) {
  auto* e = static_cast<Lv2Editor*>(editor);
  if (e == nullptr || e->model == nullptr) return;
  e->following = true;
  if (row >= 0 && row != e->engine.currentProgram.load()) e->engine.selectProgram(row);
  if (normalized != nullptr) {
    const int rows = static_cast<int>(std::min<uint32_t>(count, kParamCount));
    for (int r = 0; r < rows; ++r) {
      if (std::isfinite(normalized[r]) && e->engine.getParamNormalized(r) != normalized[r]) {
        e->engine.setParamNormalized(r, normalized[r]);
      }
    }
  }
  e->following = false;
}

}  // namespace

extern const Lv2EditorAccess kLv2EditorAccess;
const Lv2EditorAccess kLv2EditorAccess{kLv2EditorAccessMagic, kLv2EditorAccessVersion, open, close,
                                       idle, size, hostResized, window, openModel, portChanged,
                                       programReported};

}  // namespace velkor
