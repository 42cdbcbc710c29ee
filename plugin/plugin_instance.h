// One plug-in instance as every shell holds it: the engine it owns for its whole life, the
// block's collected MIDI events, and the state text hosts store with their projects. The
// first instance of a process builds the shared core (registry, tables, sound ROM, wavetables,
// library, options); later instances reuse it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/qz_engine.h"
#include "library/session.h"
#include "library/state_chunk.h"
#include "plugin/event_list.h"

namespace velkor {

// Chunks above this size are refused on load (a real chunk is about 20 KB); shells reading a
// host stream stop after kMaxStateBytes + 1 bytes.
constexpr size_t kMaxStateBytes = kStateChunkLimit;

class PluginInstance {
 public:
  // Host thread that creates the instance: constructs the engine.
  PluginInstance();
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  QzEngine& engine() { return engine_; }
  const QzEngine& engine() const { return engine_; }

  // Audio thread: the block's events, filled by the shell before render.
  EventList& events() { return events_; }

  // Audio thread. Clamps the collected offsets into the block (the shell sorts first when its
  // host does not deliver in order), renders frames samples into outL/outR at tempo and
  // empties the list. With frames ≤ 0 nothing is written, but the events still reach the
  // engine, so that a note-off in an empty block is never lost. No exception leaves it: a block
  // that fails (an allocation, a callback that throws) is written as silence.
  void render(float* outL, float* outR, int frames, double tempo) noexcept;

  // Host state, on the thread the host saves and restores on (not the audio thread): the
  // state text, and loading one (texts over kMaxStateBytes and texts without an accepted header
  // change nothing). Loading cuts all notes and makes the chunk's program current from the
  // next block.
  std::string saveState() const;
  void loadState(std::string_view text);

 private:
  // Made before the engine: the shared sample arrays the first engine builds go in huge pages.
  struct SampleMemorySetup {
    SampleMemorySetup();
  };
  [[no_unique_address]] SampleMemorySetup sampleMemorySetup_;
  QzEngine engine_{Session::shared()};
  EventList events_;
};

}  // namespace velkor
