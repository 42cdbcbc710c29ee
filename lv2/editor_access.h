// How the UI binary reaches the editor in the DSP binary. The UI gets the DSP instance's
// handle through instance-access; that handle points at an Lv2InstanceHead, whose table opens,
// drives and closes a QzWindow on the instance's engine inside the DSP binary. So the process
// holds one copy of the core (registry, sound ROM, library), and the UI binary links none of it.
// Plain C types only: the two binaries are built apart and bind to nothing of each other.
#pragma once

#include <cstdint>

namespace velkor {

inline constexpr uint32_t kLv2EditorAccessMagic = 0x564C4B45;  // "VLKE"
inline constexpr uint32_t kLv2EditorAccessVersion = 1;

// What the UI gives the editor: its edits as control port values, gesture brackets and size
// requests. Called on the UI thread while the editor handles input or idles.
struct Lv2EditorHost {
  void* context;
  void (*portEdited)(void* context, uint32_t port, float value);
  void (*touch)(void* context, uint32_t port, bool grabbed);
  void (*resize)(void* context, int width, int height);
};

// All calls on the UI thread. open returns null when the window cannot be made; host must stay
// valid until close.
struct Lv2EditorAccess {
  uint32_t magic;
  uint32_t version;
  void* (*open)(void* instance, unsigned long parent, const Lv2EditorHost* host);
  void (*close)(void* editor);
  // Drains X events, polls dialogs and repaints when needed.
  void (*idle)(void* editor);
  void (*size)(void* editor, int* width, int* height);
  void (*hostResized)(void* editor, int width, int height);
  unsigned long (*window)(void* editor);
};

// The first thing an LV2_Handle of ours points at.
struct Lv2InstanceHead {
  const Lv2EditorAccess* editor;
  void* instance;  // the QzLv2 behind the handle
};

}  // namespace velkor
