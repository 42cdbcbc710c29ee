// How the UI binary reaches the editor in the DSP binary. With instance-access the UI gets the
// DSP instance's handle, which points at an Lv2InstanceHead, whose table opens, drives and
// closes a QzWindow on the instance's engine inside the DSP binary. Without it (a host that
// runs the UI in another process, or offers no instance-access) the UI loads the DSP binary
// from the bundle, asks its descriptor's extension_data for the same table and opens the editor
// on an engine of its own that never renders: the editor model, kept in step with the plug-in
// through port writes and atom messages. Either way the UI binary links none of the core.
// Plain C types only: the two binaries are built apart and bind to nothing of each other.
#pragma once

#include <cstdint>

namespace velkor {

inline constexpr uint32_t kLv2EditorAccessMagic = 0x564C4B45;  // "VLKE"
inline constexpr uint32_t kLv2EditorAccessVersion = 2;
// The DSP descriptor's extension_data answers this URI with the Lv2EditorAccess table.
inline constexpr const char* kLv2EditorAccessUri = "urn:velkor:ext:editor-access";

// What the UI gives the editor: its edits as control port values, gesture brackets, size
// requests, and (editor model only) the library program the user selected and the editor's
// keyboard MIDI, which the UI passes on to the plug-in as atom messages. Called on the UI
// thread while the editor handles input or idles.
struct Lv2EditorHost {
  void* context;
  void (*portEdited)(void* context, uint32_t port, float value);
  void (*touch)(void* context, uint32_t port, bool grabbed);
  void (*resize)(void* context, int width, int height);
  void (*programSelected)(void* context, int32_t row);
  void (*midi)(void* context, uint8_t status, uint8_t data1, uint8_t data2);
};

// All calls on the UI thread. open and openModel return null when the window cannot be made;
// host must stay valid until close.
struct Lv2EditorAccess {
  uint32_t magic;
  uint32_t version;
  // The editor on the engine of the DSP instance (instance-access).
  void* (*open)(void* instance, unsigned long parent, const Lv2EditorHost* host);
  void (*close)(void* editor);
  // Drains X events, polls dialogs and repaints when needed.
  void (*idle)(void* editor);
  void (*size)(void* editor, int* width, int* height);
  void (*hostResized)(void* editor, int width, int height);
  unsigned long (*window)(void* editor);
  // The editor on an editor model of its own (no instance-access).
  void* (*openModel)(unsigned long parent, const Lv2EditorHost* host);
  // Editor model: the host's value of a control port (port_event); other ports are ignored.
  void (*portChanged)(void* editor, uint32_t port, float value);
  // Editor model: the plug-in's current program as it reported it: library row (−1 when none)
  // and the normalized values of all parameter rows (count values, row order).
  void (*programReported)(void* editor, int32_t row, const float* normalized, uint32_t count);
};

// The first thing an LV2_Handle of ours points at.
struct Lv2InstanceHead {
  const Lv2EditorAccess* editor;
  void* instance;  // the QzLv2 behind the handle
};

}  // namespace velkor
