// The UI binary's one export, lv2ui_descriptor: an X11 UI embedded in the host's parent window
// (ui:parent), driven by the host's idle calls (ui:idleInterface), resizing through ui:resize
// both ways. It links nothing of the core. With instance-access it opens the editor that lives
// in the DSP binary on the instance's engine. Without it (the host runs UIs in another process
// or does not offer it) it loads the DSP binary from the bundle and opens the editor on an
// editor model: parameter edits go out as control port writes, port_event brings the host's
// values in, a selected library program and the keyboard strip's notes go to the events port
// as atom messages (urid:map), and the plug-in's reports on the notify port bring programs
// changed elsewhere (state restores, presets, MIDI program changes) in.
#include <dlfcn.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/midi/midi.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "lv2/atom_property.h"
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
  bool model = false;
  // Only with urid:map: the atom messages of an editor model.
  bool messages = false;
  LV2_Atom_Forge forge{};
  LV2_URID eventTransfer = 0, atomFloat = 0, atomInt = 0, midiEvent = 0, msgSelectProgram = 0,
           msgReport = 0, msgCurrent = 0, msgProgram = 0, msgValues = 0;
};

const void* feature(const LV2_Feature* const* features, const char* uri) {
  for (int i = 0; features != nullptr && features[i] != nullptr; ++i) {
    if (features[i]->URI != nullptr && std::strcmp(features[i]->URI, uri) == 0) {
      return features[i]->data;
    }
  }
  return nullptr;
}

bool usable(const Lv2EditorAccess* access) {
  return access != nullptr && access->magic == kLv2EditorAccessMagic &&
         access->version == kLv2EditorAccessVersion;
}

// The editor table of the DSP binary in the bundle, loaded for an editor model. The library
// stays loaded for the process's life, as hosts keep plug-in binaries: its core is shared by
// every UI instance, and nothing of it is torn down under a host still running.
const Lv2EditorAccess* loadEditorAccess(const char* bundlePath) {
  if (bundlePath == nullptr) return nullptr;
  std::string path = bundlePath;
  if (!path.empty() && path.back() != '/') path += '/';
  path += "Velkor.so";
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "Velkor UI: cannot load %s: %s\n", path.c_str(), dlerror());
    return nullptr;
  }
  auto entry = reinterpret_cast<LV2_Descriptor_Function>(dlsym(library, "lv2_descriptor"));
  const LV2_Descriptor* descriptor = entry != nullptr ? entry(0) : nullptr;
  if (descriptor == nullptr || descriptor->extension_data == nullptr) return nullptr;
  return static_cast<const Lv2EditorAccess*>(descriptor->extension_data(kLv2EditorAccessUri));
}

// Writes one atom (built by build into the forge) to the events port as atom:eventTransfer.
template <typename Build>
void sendMessage(Lv2Ui& ui, Build build) {
  if (!ui.messages) return;
  alignas(8) uint8_t buffer[128];
  lv2_atom_forge_set_buffer(&ui.forge, buffer, sizeof buffer);
  const LV2_Atom_Forge_Ref ref = build(ui.forge);
  if (ref == 0) return;
  const auto* atom = reinterpret_cast<const LV2_Atom*>(buffer);
  ui.write(ui.controller, kLv2EventsPort, static_cast<uint32_t>(lv2_atom_total_size(atom)),
           ui.eventTransfer, atom);
}

void sendObject(Lv2Ui& ui, LV2_URID otype, int32_t program, bool withProgram) {
  sendMessage(ui, [&](LV2_Atom_Forge& forge) {
    LV2_Atom_Forge_Frame frame;
    const LV2_Atom_Forge_Ref ref = lv2_atom_forge_object(&forge, &frame, 0, otype);
    if (withProgram) {
      lv2_atom_forge_key(&forge, ui.msgProgram);
      lv2_atom_forge_int(&forge, program);
    }
    lv2_atom_forge_pop(&forge, &frame);
    return ref;
  });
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

void programSelected(void* context, int32_t row) {
  auto* ui = static_cast<Lv2Ui*>(context);
  sendObject(*ui, ui->msgSelectProgram, row, true);
}

void midi(void* context, uint8_t status, uint8_t data1, uint8_t data2) {
  auto* ui = static_cast<Lv2Ui*>(context);
  const uint8_t bytes[3] = {status, data1, data2};
  const uint32_t size = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
  sendMessage(*ui, [&](LV2_Atom_Forge& forge) {
    return lv2_atom_forge_atom(&forge, size, ui->midiEvent) != 0 ? lv2_atom_forge_write(&forge, bytes, size) : 0;
  });
}

void mapUrids(Lv2Ui& ui, const LV2_URID_Map* map) {
  if (map == nullptr || map->map == nullptr) return;
  auto m = [map](const char* uri) { return map->map(map->handle, uri); };
  lv2_atom_forge_init(&ui.forge, const_cast<LV2_URID_Map*>(map));
  ui.eventTransfer = m(LV2_ATOM__eventTransfer);
  ui.atomFloat = m(LV2_ATOM__Float);
  ui.atomInt = m(LV2_ATOM__Int);
  ui.midiEvent = m(LV2_MIDI__MidiEvent);
  ui.msgSelectProgram = m(kLv2MsgSelectProgram);
  ui.msgReport = m(kLv2MsgReport);
  ui.msgCurrent = m(kLv2MsgCurrent);
  ui.msgProgram = m(kLv2MsgProgram);
  ui.msgValues = m(kLv2MsgValues);
  ui.messages = true;
}

LV2UI_Handle instantiate(const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath,
                         LV2UI_Write_Function write, LV2UI_Controller controller,
                         LV2UI_Widget* widget, const LV2_Feature* const* features) {
  if (pluginUri == nullptr || std::strcmp(pluginUri, kLv2PluginUri) != 0 || write == nullptr ||
      widget == nullptr) {
    return nullptr;
  }
  void* parent = const_cast<void*>(feature(features, LV2_UI__parent));
  if (parent == nullptr) {
    std::fprintf(stderr, "Velkor UI: the host gives no parent window\n");
    return nullptr;
  }
  auto* head = static_cast<const Lv2InstanceHead*>(feature(features, LV2_INSTANCE_ACCESS_URI));
  const bool shared = head != nullptr && usable(head->editor);
  const Lv2EditorAccess* access = shared ? head->editor : loadEditorAccess(bundlePath);
  if (!usable(access)) {
    std::fprintf(stderr, "Velkor UI: the editor in the bundle's Velkor.so cannot be reached\n");
    return nullptr;
  }
  auto* ui = new (std::nothrow) Lv2Ui;
  if (ui == nullptr) return nullptr;
  ui->write = write;
  ui->controller = controller;
  ui->hostResize = static_cast<const LV2UI_Resize*>(feature(features, LV2_UI__resize));
  ui->touch = static_cast<const LV2UI_Touch*>(feature(features, LV2_UI__touch));
  ui->access = access;
  ui->model = !shared;
  ui->host = {ui, portEdited, touched, resized, programSelected, midi};
  const auto parentId = static_cast<unsigned long>(reinterpret_cast<uintptr_t>(parent));
  if (shared) {
    ui->editor = access->open(const_cast<Lv2InstanceHead*>(head), parentId, &ui->host);
  } else {
    mapUrids(*ui, static_cast<const LV2_URID_Map*>(feature(features, LV2_URID__map)));
    ui->editor = access->openModel(parentId, &ui->host);
  }
  if (ui->editor == nullptr) {
    delete ui;
    return nullptr;
  }
  *widget = reinterpret_cast<LV2UI_Widget>(static_cast<uintptr_t>(ui->access->window(ui->editor)));
  int width = 0, height = 0;
  ui->access->size(ui->editor, &width, &height);
  resized(ui, width, height);
  // The model starts on the library's first program; the plug-in's report brings its own.
  if (ui->model) sendObject(*ui, ui->msgReport, 0, false);
  return ui;
}

void cleanup(LV2UI_Handle handle) {
  auto* ui = static_cast<Lv2Ui*>(handle);
  if (ui == nullptr) return;
  ui->access->close(ui->editor);
  delete ui;
}

// A report on the notify port: the program row and a vector of every row's normalized value.
void readReport(Lv2Ui& ui, const LV2_Atom* atom, uint32_t size) {
  if (size < sizeof(LV2_Atom_Object) || atom->size + sizeof(LV2_Atom) > size ||
      atom->size < sizeof(LV2_Atom_Object_Body) || atom->type != ui.forge.Object) {
    return;
  }
  const auto* object = reinterpret_cast<const LV2_Atom_Object*>(atom);
  if (object->body.otype != ui.msgCurrent) return;
  const LV2_Atom* program = lv2FindProperty(object, ui.msgProgram);
  const LV2_Atom* values = lv2FindProperty(object, ui.msgValues);
  if (program == nullptr || program->type != ui.atomInt || program->size < sizeof(int32_t)) return;
  const int32_t row = reinterpret_cast<const LV2_Atom_Int*>(program)->body;
  const float* normalized = nullptr;
  uint32_t count = 0;
  if (values != nullptr && values->type == ui.forge.Vector && values->size >= sizeof(LV2_Atom_Vector_Body)) {
    const auto* vector = reinterpret_cast<const LV2_Atom_Vector*>(values);
    if (vector->body.child_type == ui.atomFloat && vector->body.child_size == sizeof(float)) {
      normalized = reinterpret_cast<const float*>(&vector->body + 1);
      count = (values->size - static_cast<uint32_t>(sizeof(LV2_Atom_Vector_Body))) / sizeof(float);
    }
  }
  ui.access->programReported(ui.editor, row, normalized, count);
}

// Control values from the host reach an editor model; the editor on an instance's engine
// reads the engine itself. Reports come as atom:eventTransfer on the notify port.
void portEvent(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer) {
  auto* ui = static_cast<Lv2Ui*>(handle);
  if (ui == nullptr || !ui->model || buffer == nullptr) return;
  if (protocol == 0 && size == sizeof(float)) {
    float value = 0.0f;
    std::memcpy(&value, buffer, sizeof value);
    ui->access->portChanged(ui->editor, port, value);
  } else if (ui->messages && protocol == ui->eventTransfer && port == kLv2NotifyPort) {
    readReport(*ui, static_cast<const LV2_Atom*>(buffer), size);
  }
}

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
