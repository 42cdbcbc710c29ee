// The UI binary's one export, lv2ui_descriptor: an X11 UI embedded in the host's parent window
// (ui:parent), driven by the host's idle calls (ui:idleInterface), resizing through ui:resize
// both ways. It links nothing of the core: through instance-access it reaches the DSP
// instance's editor table (editor_access.h) and opens the editor that lives in the DSP binary.
// Editor edits go to the host as control port writes, gestures through ui:touch when offered.
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "lv2/editor_access.h"
#include "lv2/lv2_ports.h"

namespace velkor {
namespace {

struct Lv2Ui {
  LV2UI_Write_Function write = nullptr;
  LV2UI_Controller controller = nullptr;
  const LV2UI_Resize* hostResize = nullptr;
  const LV2UI_Touch* touch = nullptr;
  const Lv2EditorAccess* access = nullptr;
  Lv2EditorHost host{};
  void* editor = nullptr;
};

const void* feature(const LV2_Feature* const* features, const char* uri) {
  for (int i = 0; features != nullptr && features[i] != nullptr; ++i) {
    if (features[i]->URI != nullptr && std::strcmp(features[i]->URI, uri) == 0) {
      return features[i]->data;
    }
  }
  return nullptr;
}

void portEdited(void* context, uint32_t port, float value) {
  auto* ui = static_cast<Lv2Ui*>(context);
  ui->write(ui->controller, port, sizeof value, 0, &value);
}

void touched(void* context, uint32_t port, bool grabbed) {
  auto* ui = static_cast<Lv2Ui*>(context);
  if (ui->touch != nullptr && ui->touch->touch != nullptr) ui->touch->touch(ui->touch->handle, port, grabbed);
}

void resized(void* context, int width, int height) {
  auto* ui = static_cast<Lv2Ui*>(context);
  if (ui->hostResize != nullptr && ui->hostResize->ui_resize != nullptr) {
    ui->hostResize->ui_resize(ui->hostResize->handle, width, height);
  }
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char*,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
  if (pluginUri == nullptr || std::strcmp(pluginUri, kLv2PluginUri) != 0 || write == nullptr ||
      widget == nullptr) {
    return nullptr;
  }
  void* parent = const_cast<void*>(feature(features, LV2_UI__parent));
  auto* head = static_cast<const Lv2InstanceHead*>(feature(features, LV2_INSTANCE_ACCESS_URI));
  if (parent == nullptr || head == nullptr || head->editor == nullptr ||
      head->editor->magic != kLv2EditorAccessMagic ||
      head->editor->version != kLv2EditorAccessVersion) {
    std::fprintf(stderr, "Velkor UI: the host gives no parent window or no instance-access\n");
    return nullptr;
  }
  auto* ui = new (std::nothrow) Lv2Ui;
  if (ui == nullptr) return nullptr;
  ui->write = write;
  ui->controller = controller;
  ui->hostResize = static_cast<const LV2UI_Resize*>(feature(features, LV2_UI__resize));
  ui->touch = static_cast<const LV2UI_Touch*>(feature(features, LV2_UI__touch));
  ui->access = head->editor;
  ui->host = {ui, portEdited, touched, resized};
  ui->editor = ui->access->open(const_cast<Lv2InstanceHead*>(head),
                                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parent)),
                                &ui->host);
  if (ui->editor == nullptr) {
    delete ui;
    return nullptr;
  }
  *widget = reinterpret_cast<LV2UI_Widget>(static_cast<uintptr_t>(ui->access->window(ui->editor)));
  int width = 0, height = 0;
  ui->access->size(ui->editor, &width, &height);
  resized(ui, width, height);
  return ui;
}

void cleanup(LV2UI_Handle handle) {
  auto* ui = static_cast<Lv2Ui*>(handle);
  if (ui == nullptr) return;
  ui->access->close(ui->editor);
  delete ui;
}

// The editor reads the engine itself, so port values the host sends need no handling here.
void portEvent(LV2UI_Handle, uint32_t, uint32_t, uint32_t, const void*) {}

int idle(LV2UI_Handle handle) {
  auto* ui = static_cast<Lv2Ui*>(handle);
  if (ui == nullptr) return 1;
  ui->access->idle(ui->editor);
  return 0;
}

int hostResize(LV2UI_Feature_Handle handle, int width, int height) {
  auto* ui = static_cast<Lv2Ui*>(handle);
  if (ui == nullptr || width <= 0 || height <= 0) return 1;
  ui->access->hostResized(ui->editor, width, height);
  return 0;
}

const LV2UI_Idle_Interface kIdle{idle};
const LV2UI_Resize kResize{nullptr, hostResize};

const void* extensionData(const char* uri) {
  if (uri == nullptr) return nullptr;
  if (std::strcmp(uri, LV2_UI__idleInterface) == 0) return &kIdle;
  if (std::strcmp(uri, LV2_UI__resize) == 0) return &kResize;
  return nullptr;
}

const LV2UI_Descriptor kDescriptor{kLv2UiUri, instantiate, cleanup, portEvent, extensionData};

}  // namespace
}  // namespace velkor

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  return index == 0 ? &velkor::kDescriptor : nullptr;
}
