// The LV2 plug-in object: one plug-in instance, the ports the host connects, the URIDs it maps
// at instantiation, the host tempo last seen and the control values last applied. The C
// callbacks of the descriptor (entry.cpp) cast the handle back to this object and forward here.
#pragma once

#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

#include "lv2/editor_access.h"
#include "lv2/lv2_ports.h"
#include "plugin/plugin_instance.h"

namespace velkor {

// At most this many MIDI events reach the engine per block; the rest of a sequence is dropped.
inline constexpr int kLv2MaxEventsPerBlock = 1024;

struct Lv2Urids {
  LV2_URID atomSequence, atomObject, atomBlank, atomFloat, atomDouble, atomInt, atomLong,
      atomChunk, atomString, midiEvent, timePosition, timeBeatsPerMinute, stateChunk,
      stateProgram, msgSelectProgram, msgReport, msgCurrent, msgProgram, msgValues;
};

class QzLv2 {
 public:
  // Host thread: null when the host gives no urid:map or the rate is not a positive finite
  // number (the reason goes to stderr).
  static QzLv2* create(double rate, const LV2_Feature* const* features);
  static QzLv2* fromHandle(LV2_Handle handle);
  LV2_Handle handle() { return &head_; }

  // Audio thread (connect_port may also come from the host thread before activation).
  void connectPort(uint32_t port, void* data);
  void activate();
  // No exception leaves run: a block that fails is written as silence.
  void run(uint32_t frames) noexcept;

  // The state thread (never at the same time as run): the chunk under kLv2StateChunkUri, and its
  // restore; a preset's program index under kLv2StateProgramUri selects that library program.
  LV2_State_Status save(LV2_State_Store_Function store, LV2_State_Handle state);
  LV2_State_Status restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle state);

  QzEngine& engine() { return instance_->engine(); }

  // A control port's value as the row's normalized value: clamped to the row's range and, for
  // integer and list rows, snapped to a step. value must be finite.
  static float portToNormalized(int row, float value);
  // A normalized value as the row's control port value.
  static float normalizedToPort(int row, float normalized);

 private:
  QzLv2(double rate, const Lv2Urids& urids);
  void applyControlPorts();
  void readEvents(int frames);
  void readPosition(const LV2_Atom_Object* object);
  void readMessage(const LV2_Atom_Object* object);
  void writeNotify();

  Lv2InstanceHead head_;
  Lv2Urids urids_;
  double rate_;
  std::unique_ptr<PluginInstance> instance_;
  const LV2_Atom_Sequence* events_ = nullptr;
  float* outL_ = nullptr;
  float* outR_ = nullptr;
  LV2_Atom_Sequence* notify_ = nullptr;
  LV2_Atom_Forge forge_{};
  // Set when the UI asked, the program changed or a state was restored: the next block
  // reports the current program on the notify port.
  std::atomic<bool> reportDue_{true};
  std::array<float, kParamCount> reportValues_{};
  std::array<const float*, kParamCount> controls_{};
  // The control port value last applied to each row; the row's default at first.
  std::array<float, kParamCount> applied_{};
  // Set by a restore: the next block takes the ports' values as applied.
  std::atomic<bool> resyncPorts_{false};
  // The host's bufsz:sequenceSize (0 when it gave none): the most a sequence may hold.
  uint32_t sequenceCapacity_ = 0;
  double tempo_ = 0.0;
  bool tempoValid_ = false;
};

}  // namespace velkor
