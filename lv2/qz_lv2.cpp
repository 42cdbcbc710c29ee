// The LV2 plug-in object: feature checks, control ports as parameter changes, the atom event
// input as MIDI and tempo, rendering and the state chunk.
#include "lv2/qz_lv2.h"

#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "library/program_library.h"
#include "lv2/atom_property.h"
#include "params/param_display.h"
#include "params/param_registry.h"
#include "plugin/midi_mapping.h"
#include "plugin/silence_block.h"

namespace velkor {

extern const Lv2EditorAccess kLv2EditorAccess;  // editor_access.cpp

namespace {

const void* findFeature(const LV2_Feature* const* features, const char* uri) {
  for (int i = 0; features != nullptr && features[i] != nullptr; ++i) {
    if (features[i]->URI != nullptr && std::strcmp(features[i]->URI, uri) == 0) {
      return features[i]->data;
    }
  }
  return nullptr;
}

// The value of the host's int option key, or 0 when it gives none.
int32_t intOption(const LV2_Options_Option* options, LV2_URID key, LV2_URID intType) {
  for (int i = 0; options != nullptr && options[i].key != 0 && i < 256; ++i) {
    const LV2_Options_Option& option = options[i];
    if (option.key == key && option.type == intType && option.size == sizeof(int32_t) &&
        option.value != nullptr) {
      int32_t value = 0;
      std::memcpy(&value, option.value, sizeof value);
      return value;
    }
  }
  return 0;
}

// The host's event buffer size in bytes (bufsz:sequenceSize among its options), or 0.
uint32_t sequenceCapacity(const LV2_Options_Option* options, LV2_URID key, LV2_URID intType) {
  const int32_t bytes = intOption(options, key, intType);
  return bytes > static_cast<int32_t>(sizeof(LV2_Atom_Sequence)) ? static_cast<uint32_t>(bytes) : 0;
}

// The number of data bytes a channel message carries after its status byte; −1 for others.
int channelMessageDataBytes(uint8_t status) {
  switch (status & 0xF0) {
    case 0x80: case 0x90: case 0xA0: case 0xB0: case 0xE0: return 2;
    case 0xC0: case 0xD0: return 1;
    default: return -1;
  }
}

}  // namespace

QzLv2* QzLv2::create(double rate, const LV2_Feature* const* features) {
  const auto* map = static_cast<const LV2_URID_Map*>(findFeature(features, LV2_URID__map));
  if (map == nullptr || map->map == nullptr) {
    std::fprintf(stderr, "Velkor: the host gives no urid:map; the instrument needs it\n");
    return nullptr;
  }
  if (!(rate > 0.0) || !std::isfinite(rate)) {
    std::fprintf(stderr, "Velkor: refused sample rate %g\n", rate);
    return nullptr;
  }
  auto m = [map](const char* uri) { return map->map(map->handle, uri); };
  const Lv2Urids urids{m(LV2_ATOM__Sequence), m(LV2_ATOM__Object),   m(LV2_ATOM__Blank),
                       m(LV2_ATOM__Float),    m(LV2_ATOM__Double),   m(LV2_ATOM__Int),
                       m(LV2_ATOM__Long),     m(LV2_ATOM__Chunk),    m(LV2_ATOM__String),
                       m(LV2_MIDI__MidiEvent), m(LV2_TIME__Position), m(LV2_TIME__beatsPerMinute),
                       m(kLv2StateChunkUri),  m(kLv2StateProgramUri), m(kLv2MsgSelectProgram),
                       m(kLv2MsgReport),      m(kLv2MsgCurrent),     m(kLv2MsgProgram),
                       m(kLv2MsgValues)};
  auto* plugin = new QzLv2(rate, urids);
  lv2_atom_forge_init(&plugin->forge_, const_cast<LV2_URID_Map*>(map));
  const auto* options =
      static_cast<const LV2_Options_Option*>(findFeature(features, LV2_OPTIONS__options));
  plugin->sequenceCapacity_ = sequenceCapacity(options, m(LV2_BUF_SIZE__sequenceSize), urids.atomInt);
  // The longest block the host announces sizes the engine's buffers here, not in run(); without
  // one the engine keeps its default and renders longer blocks in pieces.
  int32_t maxBlock = intOption(options, m(LV2_BUF_SIZE__maxBlockLength), urids.atomInt);
  if (maxBlock <= 0) maxBlock = intOption(options, m(LV2_BUF_SIZE__nominalBlockLength), urids.atomInt);
  if (maxBlock > 0) plugin->engine().prepareBlockSize(maxBlock);
  return plugin;
}

QzLv2::QzLv2(double rate, const Lv2Urids& urids)
    : head_{&kLv2EditorAccess, this},
      urids_(urids),
      rate_(rate),
      instance_(std::make_unique<PluginInstance>()) {
  const ParamRegistry& registry = ParamRegistry::instance();
  for (int row = 0; row < kParamCount; ++row) {
    applied_[static_cast<size_t>(row)] = registry.info(row).defaultValue;
  }
  engine().updateSampleRate(rate);
  // Called on the audio thread (MIDI program changes, UI selections) or the state thread.
  engine().callbacks.onProgramChanged = [this] { reportDue_.store(true, std::memory_order_release); };
}

QzLv2* QzLv2::fromHandle(LV2_Handle handle) {
  return handle != nullptr ? static_cast<QzLv2*>(static_cast<Lv2InstanceHead*>(handle)->instance)
                           : nullptr;
}

void QzLv2::connectPort(uint32_t port, void* data) {
  if (port == kLv2EventsPort) {
    events_ = static_cast<const LV2_Atom_Sequence*>(data);
  } else if (port == kLv2OutLeftPort) {
    outL_ = static_cast<float*>(data);
  } else if (port == kLv2OutRightPort) {
    outR_ = static_cast<float*>(data);
  } else if (port == kLv2NotifyPort) {
    notify_ = static_cast<LV2_Atom_Sequence*>(data);
  } else if (const int row = lv2PortRow(port); row >= 0) {
    controls_[static_cast<size_t>(row)] = static_cast<const float*>(data);
  }
}

void QzLv2::activate() {
  // As the other formats do on activation: the rate is set again, which cuts every voice.
  engine().updateSampleRate(rate_);
}

float QzLv2::portToNormalized(int row, float value) {
  return snapToStep(row, ParamRegistry::instance().toNormalized(row, value));
}

float QzLv2::normalizedToPort(int row, float normalized) {
  return ParamRegistry::instance().fromNormalized(row, normalized);
}

// A port changes the engine only when its value differs from the last one applied (at first
// the row's default, which the bundle declares as the port's default), so that the values hosts
// keep in their ports do not undo program changes, presets, state restores and editor edits,
// while a value a host sets before the first block (jalv -c) still counts. After a state
// restore the ports' values at the next block are taken as they stand: hosts set ports from
// their saved values around the restore, and the restored chunk holds the program's own.
// NaN and infinities are ignored.
void QzLv2::applyControlPorts() {
  if (resyncPorts_.exchange(false, std::memory_order_acquire)) {
    for (int row = 0; row < kParamCount; ++row) {
      const float* port = controls_[static_cast<size_t>(row)];
      if (port != nullptr && std::isfinite(*port)) applied_[static_cast<size_t>(row)] = *port;
    }
    return;
  }
  QzEngine& engine = this->engine();
  for (int row = 0; row < kParamCount; ++row) {
    const float* port = controls_[static_cast<size_t>(row)];
    if (port == nullptr) continue;
    const float value = *port;
    float& applied = applied_[static_cast<size_t>(row)];
    if (!std::isfinite(value) || value == applied) continue;
    applied = value;
    engine.setParamNormalized(row, portToNormalized(row, value));
  }
}

void QzLv2::readPosition(const LV2_Atom_Object* object) {
  const LV2_Atom* bpm = lv2FindProperty(object, urids_.timeBeatsPerMinute);
  if (bpm == nullptr) return;
  if (bpm->type == urids_.atomFloat && bpm->size >= sizeof(float)) {
    tempo_ = reinterpret_cast<const LV2_Atom_Float*>(bpm)->body;
  } else if (bpm->type == urids_.atomDouble && bpm->size >= sizeof(double)) {
    tempo_ = reinterpret_cast<const LV2_Atom_Double*>(bpm)->body;
  } else {
    return;
  }
  tempoValid_ = true;
}

// Walks the sequence with every event's header and body checked against the sequence's
// size, so that a sequence whose sizes do not add up ends the walk instead of reading past it.
// A sequence that claims more than the buffer size the host announced is cut to that size.
void QzLv2::readEvents(int frames) {
  const LV2_Atom_Sequence* sequence = events_;
  if (sequence == nullptr || sequence->atom.type != urids_.atomSequence) return;
  EventList& events = instance_->events();
  const auto* body = reinterpret_cast<const uint8_t*>(&sequence->body);
  uint32_t size = sequence->atom.size;
  if (sequenceCapacity_ > 0) size = std::min<uint32_t>(size, sequenceCapacity_ - sizeof(LV2_Atom));
  uint32_t offset = sizeof(LV2_Atom_Sequence_Body);
  while (offset + sizeof(LV2_Atom_Event) <= size) {
    const auto* event = reinterpret_cast<const LV2_Atom_Event*>(body + offset);
    const uint32_t eventSize = event->body.size;
    if (eventSize > size - offset - sizeof(LV2_Atom_Event)) break;
    const auto* data = reinterpret_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&event->body));
    const int64_t when = std::clamp<int64_t>(event->time.frames, 0, frames > 0 ? frames - 1 : 0);
    const LV2_URID type = event->body.type;
    if (type == urids_.midiEvent && eventSize >= 1) {
      const int dataBytes = channelMessageDataBytes(data[0]);
      if (dataBytes >= 0 && eventSize >= static_cast<uint32_t>(1 + dataBytes)) {
        const MidiEvent message{static_cast<int32_t>(when), data[0],
                                static_cast<uint8_t>(data[1] & 0x7F),
                                static_cast<uint8_t>(dataBytes == 2 ? data[2] & 0x7F : 0)};
        if (!events.addBounded(message, kLv2MaxEventsPerBlock)) break;
      }
    } else if ((type == urids_.atomObject || type == urids_.atomBlank) &&
               eventSize >= sizeof(LV2_Atom_Object_Body)) {
      const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
      if (object->body.otype == urids_.timePosition) {
        readPosition(object);
      } else {
        readMessage(object);
      }
    }
    offset += static_cast<uint32_t>(sizeof(LV2_Atom_Event)) + lv2_atom_pad_size(eventSize);
  }
}

// The UI's messages (editor model): a library program it selected, or a request for a report.
// The program is taken over from the record the library keeps ready: no parsing, no allocation.
void QzLv2::readMessage(const LV2_Atom_Object* object) {
  if (object->body.otype == urids_.msgReport) {
    reportDue_.store(true, std::memory_order_relaxed);
  } else if (object->body.otype == urids_.msgSelectProgram) {
    const LV2_Atom* program = lv2FindProperty(object, urids_.msgProgram);
    if (program != nullptr && program->type == urids_.atomInt && program->size >= sizeof(int32_t)) {
      engine().selectProgramOnAudioThread(reinterpret_cast<const LV2_Atom_Int*>(program)->body);
    }
  }
}

// The notify port's sequence: empty, or the report of the current program when one is due and
// the host's buffer holds it (else it waits for a block whose buffer does).
void QzLv2::writeNotify() {
  if (notify_ == nullptr) return;
  const uint32_t capacity = notify_->atom.size;
  if (capacity < sizeof(LV2_Atom_Sequence)) return;
  lv2_atom_forge_set_buffer(&forge_, reinterpret_cast<uint8_t*>(notify_), capacity);
  LV2_Atom_Forge_Frame sequence;
  lv2_atom_forge_sequence_head(&forge_, &sequence, 0);
  constexpr uint32_t kReportBytes = sizeof(LV2_Atom_Event) + sizeof(LV2_Atom_Object) +
                                    2 * sizeof(LV2_Atom_Property_Body) + 8 +
                                    sizeof(LV2_Atom_Vector) + kParamCount * sizeof(float) + 8;
  if (reportDue_.load(std::memory_order_acquire) &&
      capacity >= sizeof(LV2_Atom_Sequence) + kReportBytes) {
    reportDue_.store(false, std::memory_order_relaxed);
    for (int row = 0; row < kParamCount; ++row) {
      reportValues_[static_cast<size_t>(row)] = engine().getParamNormalized(row);
    }
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time(&forge_, 0);
    lv2_atom_forge_object(&forge_, &object, 0, urids_.msgCurrent);
    lv2_atom_forge_key(&forge_, urids_.msgProgram);
    lv2_atom_forge_int(&forge_, engine().currentProgram.load());
    lv2_atom_forge_key(&forge_, urids_.msgValues);
    lv2_atom_forge_vector(&forge_, sizeof(float), forge_.Float, kParamCount, reportValues_.data());
    lv2_atom_forge_pop(&forge_, &object);
  }
  lv2_atom_forge_pop(&forge_, &sequence);
}

void QzLv2::run(uint32_t frames) noexcept {
  const int count = static_cast<int>(std::min<uint32_t>(frames, 1u << 30));
  try {
    instance_->events().clear();
    applyControlPorts();
    readEvents(count);
    instance_->events().sortByOffset();
    const double tempo = blockTempo(tempoValid_, tempo_);
    if (outL_ == nullptr || outR_ == nullptr) {
      instance_->render(nullptr, nullptr, 0, tempo);  // the events still reach the engine
    } else {
      instance_->render(outL_, outR_, count, tempo);
    }
  } catch (...) {  // no exception reaches the host: the block is dropped and silent
    instance_->events().clear();
    silenceBlock(outL_, outR_, count);
  }
  writeNotify();
}

LV2_State_Status QzLv2::save(LV2_State_Store_Function store, LV2_State_Handle state) {
  if (store == nullptr) return LV2_STATE_ERR_UNKNOWN;
  const std::string chunk = instance_->saveState();
  return store(state, urids_.stateChunk, chunk.data(), chunk.size(), urids_.atomChunk,
               LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

LV2_State_Status QzLv2::restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle state) {
  if (retrieve == nullptr) return LV2_STATE_ERR_UNKNOWN;
  size_t size = 0;
  uint32_t type = 0, flags = 0;
  if (const void* data = retrieve(state, urids_.stateChunk, &size, &type, &flags)) {
    if (type != urids_.atomChunk && type != urids_.atomString) return LV2_STATE_ERR_BAD_TYPE;
    std::string_view text(static_cast<const char*>(data), size);
    if (type == urids_.atomString && !text.empty() && text.back() == '\0') text.remove_suffix(1);
    if (text.size() > kMaxStateBytes || !engine().loadState(text)) {
      std::fprintf(stderr, "Velkor: refused a state chunk of %zu bytes\n", text.size());
      return LV2_STATE_ERR_UNKNOWN;
    }
    resyncPorts_.store(true, std::memory_order_release);
    return LV2_STATE_SUCCESS;
  }
  if (const void* data = retrieve(state, urids_.stateProgram, &size, &type, &flags)) {
    if (type != urids_.atomInt || size != sizeof(int32_t)) return LV2_STATE_ERR_BAD_TYPE;
    int32_t row = 0;
    std::memcpy(&row, data, sizeof row);
    if (row < 0 || row >= ProgramLibrary::instance().count()) return LV2_STATE_ERR_UNKNOWN;
    engine().selectProgram(row);
    resyncPorts_.store(true, std::memory_order_release);
    return LV2_STATE_SUCCESS;
  }
  return LV2_STATE_ERR_NO_PROPERTY;
}

}  // namespace velkor
