// The host side of LV2 for tests, over lilv as real hosts use it: a URID map, the bundle loaded
// into a lilv world, instances with every port connected (controls at their defaults), event
// sequences written with the atom forge, and the state interface called directly.
#pragma once

#include <dlfcn.h>
#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lv2/lv2_ports.h"

namespace lv2test {

class UridMap {
 public:
  UridMap() {
    features_[0] = &mapFeature_;
    features_[1] = &unmapFeature_;
    features_[2] = nullptr;
  }
  LV2_URID map(const char* uri) {
    auto [it, added] = ids_.emplace(uri, static_cast<LV2_URID>(uris_.size() + 1));
    if (added) uris_.push_back(uri);
    return it->second;
  }
  const char* unmap(LV2_URID id) const {
    return id >= 1 && id <= uris_.size() ? uris_[id - 1].c_str() : nullptr;
  }
  LV2_URID_Map* mapInterface() { return &map_; }
  LV2_URID_Unmap* unmapInterface() { return &unmap_; }
  const LV2_Feature* const* features() const { return features_; }

 private:
  static LV2_URID mapEntry(LV2_URID_Map_Handle h, const char* uri) {
    return static_cast<UridMap*>(h)->map(uri);
  }
  static const char* unmapEntry(LV2_URID_Unmap_Handle h, LV2_URID id) {
    return static_cast<UridMap*>(h)->unmap(id);
  }
  std::map<std::string, LV2_URID> ids_;
  std::vector<std::string> uris_;
  LV2_URID_Map map_{this, mapEntry};
  LV2_URID_Unmap unmap_{this, unmapEntry};
  LV2_Feature mapFeature_{LV2_URID__map, &map_};
  LV2_Feature unmapFeature_{LV2_URID__unmap, &unmap_};
  const LV2_Feature* features_[3];
};

// The lilv world holding only our bundle.
class World {
 public:
  explicit World(const std::string& bundle) : world(lilv_world_new()) {
    LilvNode* uri = lilv_new_file_uri(world, nullptr, (bundle + "/").c_str());
    lilv_world_load_bundle(world, uri);
    lilv_node_free(uri);
    LilvNode* pluginUri = lilv_new_uri(world, velkor::kLv2PluginUri);
    plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), pluginUri);
    lilv_node_free(pluginUri);
    // lilv unloads the binary with its last instance; the module stays mapped here, as most
    // hosts keep it: the process-wide options and favourites it builds are heap objects that
    // an unload would leave behind.
    if (plugin != nullptr) {
      char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_library_uri(plugin)), nullptr);
      dlopen(path, RTLD_NOW | RTLD_LOCAL);
      lilv_free(path);
    }
  }
  ~World() { lilv_world_free(world); }
  World(const World&) = delete;
  World& operator=(const World&) = delete;
  LilvNode* uri(const char* text) { return lilv_new_uri(world, text); }
  LilvWorld* world;
  const LilvPlugin* plugin = nullptr;
};

// An event sequence buffer; begin() starts a block's sequence, the add calls append events.
class Sequence {
 public:
  explicit Sequence(UridMap& map) : storage_(kBytes / 8) {
    lv2_atom_forge_init(&forge_, map.mapInterface());
    map_ = map.mapInterface();
    midiEvent_ = map.map(LV2_MIDI__MidiEvent);
    timePosition_ = map.map(LV2_TIME__Position);
    beatsPerMinute_ = map.map(LV2_TIME__beatsPerMinute);
    begin();
  }
  void begin() {
    lv2_atom_forge_set_buffer(&forge_, reinterpret_cast<uint8_t*>(storage_.data()), kBytes);
    lv2_atom_forge_sequence_head(&forge_, &frame_, 0);
  }
  void midi(int64_t time, std::vector<uint8_t> bytes) {
    lv2_atom_forge_frame_time(&forge_, time);
    lv2_atom_forge_atom(&forge_, static_cast<uint32_t>(bytes.size()), midiEvent_);
    lv2_atom_forge_write(&forge_, bytes.data(), static_cast<uint32_t>(bytes.size()));  // pads
  }
  // A time:Position object carrying only the tempo.
  void tempo(int64_t time, float beatsPerMinute) {
    lv2_atom_forge_frame_time(&forge_, time);
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object(&forge_, &object, 0, timePosition_);
    lv2_atom_forge_key(&forge_, beatsPerMinute_);
    lv2_atom_forge_float(&forge_, beatsPerMinute);
    lv2_atom_forge_pop(&forge_, &object);
  }
  // A UI message object (editor model): otype, with a program property when program is set.
  void message(const char* otype, std::optional<int32_t> program = std::nullopt) {
    LV2_URID_Map* map = map_;
    lv2_atom_forge_frame_time(&forge_, 0);
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_object(&forge_, &object, 0, map->map(map->handle, otype));
    if (program) {
      lv2_atom_forge_key(&forge_, map->map(map->handle, velkor::kLv2MsgProgram));
      lv2_atom_forge_int(&forge_, *program);
    }
    lv2_atom_forge_pop(&forge_, &object);
  }
  LV2_Atom_Sequence* data() { return reinterpret_cast<LV2_Atom_Sequence*>(storage_.data()); }
  LV2_Atom_Forge& forge() { return forge_; }
  static constexpr uint32_t kBytes = 1 << 16;

 private:
  std::vector<uint64_t> storage_;
  LV2_Atom_Forge forge_{};
  LV2_Atom_Forge_Frame frame_{};
  LV2_URID_Map* map_ = nullptr;
  LV2_URID midiEvent_ = 0, timePosition_ = 0, beatsPerMinute_ = 0;
};

// One instance with its ports: the control values (defaults from the bundle), the event
// sequence and the two output buffers of up to kMaxFrames.
class Instance {
 public:
  static constexpr int kMaxFrames = 8192;
  Instance(World& world, UridMap& map, double rate = 48000.0)
      : map_(map), events(map), controls(velkor::kLv2PortCount), left(kMaxFrames), right(kMaxFrames) {
    instance = lilv_plugin_instantiate(world.plugin, rate, map.features());
    if (instance == nullptr) return;
    std::vector<float> defaults(velkor::kLv2PortCount);
    lilv_plugin_get_port_ranges_float(world.plugin, nullptr, nullptr, defaults.data());
    for (uint32_t p = velkor::kLv2FirstParamPort; p < velkor::kLv2NotifyPort; ++p) {
      controls[p] = defaults[p];
      lilv_instance_connect_port(instance, p, &controls[p]);
    }
    lilv_instance_connect_port(instance, velkor::kLv2EventsPort, events.data());
    lilv_instance_connect_port(instance, velkor::kLv2OutLeftPort, left.data());
    lilv_instance_connect_port(instance, velkor::kLv2OutRightPort, right.data());
    lilv_instance_connect_port(instance, velkor::kLv2NotifyPort, notify.data());
    lilv_instance_activate(instance);
  }
  ~Instance() {
    if (instance == nullptr) return;
    lilv_instance_deactivate(instance);
    lilv_instance_free(instance);
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  // Runs one block with the events added since the last run, then starts a fresh sequence.
  void run(int frames) {
    // As hosts do: the output sequence's size announces the buffer's capacity.
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(notify.data());
    sequence->atom.size = notifyCapacity;
    sequence->atom.type = 0;
    lilv_instance_run(instance, static_cast<uint32_t>(frames));
    events.begin();
  }
  float& param(int row) { return controls[velkor::lv2ParamPort(row)]; }

  // The report the last block wrote on the notify port, if any.
  struct Report {
    int32_t program = -1;
    std::vector<float> values;
  };
  std::optional<Report> report() {
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*>(notify.data());
    if (sequence->atom.type != map_.map(LV2_ATOM__Sequence)) return std::nullopt;
    std::optional<Report> found;
    LV2_ATOM_SEQUENCE_FOREACH(sequence, event) {
      const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
      if (event->body.type != map_.map(LV2_ATOM__Object) ||
          object->body.otype != map_.map(velkor::kLv2MsgCurrent)) {
        continue;
      }
      const LV2_Atom* program = nullptr;
      const LV2_Atom* values = nullptr;
      lv2_atom_object_get(object, map_.map(velkor::kLv2MsgProgram), &program,
                          map_.map(velkor::kLv2MsgValues), &values, 0);
      if (program == nullptr || values == nullptr) continue;
      Report r;
      r.program = reinterpret_cast<const LV2_Atom_Int*>(program)->body;
      const auto* vector = reinterpret_cast<const LV2_Atom_Vector*>(values);
      const auto* first = reinterpret_cast<const float*>(&vector->body + 1);
      r.values.assign(first, first + (values->size - sizeof(LV2_Atom_Vector_Body)) / sizeof(float));
      found = r;
    }
    return found;
  }

  const LV2_State_Interface* stateInterface() const {
    return static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance, LV2_STATE__interface));
  }
  // The bytes saved under the chunk property (empty when save stored none).
  std::string saveChunk() {
    struct Saved { UridMap* map; std::string chunk; } saved{&map_, {}};
    auto store = [](LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t,
                    uint32_t) -> LV2_State_Status {
      auto* s = static_cast<Saved*>(h);
      if (std::strcmp(s->map->unmap(key), velkor::kLv2StateChunkUri) == 0) {
        s->chunk.assign(static_cast<const char*>(value), size);
      }
      return LV2_STATE_SUCCESS;
    };
    stateInterface()->save(lilv_instance_get_handle(instance), store, &saved, 0, nullptr);
    return saved.chunk;
  }
  // Restores one property key of the given type and bytes.
  LV2_State_Status restoreProperty(const char* key, const char* type, const std::string& bytes) {
    struct Offer { LV2_URID key, type; const std::string* bytes; } offer{
        map_.map(key), map_.map(type), &bytes};
    auto retrieve = [](LV2_State_Handle h, uint32_t asked, size_t* size, uint32_t* valueType,
                       uint32_t* flags) -> const void* {
      auto* o = static_cast<Offer*>(h);
      if (asked != o->key) return nullptr;
      *size = o->bytes->size();
      *valueType = o->type;
      *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
      return o->bytes->data();
    };
    return stateInterface()->restore(lilv_instance_get_handle(instance), retrieve, &offer, 0,
                                     nullptr);
  }

  UridMap& map_;
  LilvInstance* instance = nullptr;
  Sequence events;
  std::vector<float> controls;  // by port index; only the control ports are used
  std::vector<float> left, right;
  std::vector<uint64_t> notify = std::vector<uint64_t>(velkor::kLv2NotifyMinimumSize / 8);
  uint32_t notifyCapacity = velkor::kLv2NotifyMinimumSize - sizeof(LV2_Atom);
};

}  // namespace lv2test
