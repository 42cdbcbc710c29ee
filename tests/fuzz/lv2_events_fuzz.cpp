// libFuzzer target: the LV2 plug-in object fed arbitrary event sequences (any event sizes,
// types and times inside a sequence whose size matches its buffer), arbitrary control port
// values (NaN, infinities, out of range) and arbitrary state properties.
#include <lv2/atom/atom.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "lv2/qz_lv2.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

// URIDs are the order of first mapping, so small numbers the fuzzer finds hit the real types.
LV2_URID mapUri(LV2_URID_Map_Handle, const char* uri) {
  static std::vector<std::string> uris;
  for (size_t i = 0; i < uris.size(); ++i) {
    if (uris[i] == uri) return static_cast<LV2_URID>(i + 1);
  }
  uris.emplace_back(uri);
  return static_cast<LV2_URID>(uris.size());
}

constexpr uint32_t kFrames = 256;

struct Host {
  Host() {
    const LV2_Feature* features[] = {&mapFeature, nullptr};
    plugin = velkor::QzLv2::create(48000.0, features);
    check(plugin != nullptr);
    for (uint32_t p = velkor::kLv2FirstParamPort; p < velkor::kLv2NotifyPort; ++p) {
      plugin->connectPort(p, &controls[p]);
    }
    plugin->connectPort(velkor::kLv2OutLeftPort, left);
    plugin->connectPort(velkor::kLv2OutRightPort, right);
    plugin->activate();
  }
  LV2_URID_Map map{nullptr, mapUri};
  LV2_Feature mapFeature{LV2_URID__map, &map};
  velkor::QzLv2* plugin = nullptr;
  float controls[velkor::kLv2PortCount] = {};
  float left[kFrames] = {};
  float right[kFrames] = {};
};

Host& host() {
  static Host h;
  return h;
}

struct Offer {
  uint32_t key, type;
  const uint8_t* data;
  size_t size;
};

const void* retrieve(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                     uint32_t* flags) {
  const auto* offer = static_cast<const Offer*>(handle);
  if (key != offer->key) return nullptr;
  *size = offer->size;
  *type = offer->type;
  *flags = 0;
  return offer->data;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  Host& h = host();
  const uint8_t mode = data[0];
  const uint32_t frames = data[1] % (kFrames + 1);
  data += 2;
  size -= 2;
  if (mode % 4 == 0) {  // control port values
    for (size_t i = 0; i + 6 <= size; i += 6) {
      const uint32_t port = velkor::kLv2FirstParamPort + (data[i] | data[i + 1] << 8) % velkor::kParamCount;
      float value;
      std::memcpy(&value, data + i + 2, sizeof value);
      h.controls[port] = value;
    }
  } else if (mode % 4 == 1) {  // state properties
    Offer offer{data[0] % 20u, data[1] % 20u, data + 2, size - 2};
    h.plugin->restore(retrieve, &offer);
  } else {  // an event sequence holding the bytes
    std::vector<uint64_t> buffer((sizeof(LV2_Atom_Sequence) + size + 7) / 8 + 1);
    auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(buffer.data());
    sequence->atom.type = mapUri(nullptr, LV2_ATOM__Sequence);
    sequence->atom.size = static_cast<uint32_t>(sizeof(LV2_Atom_Sequence_Body) + size);
    std::memcpy(sequence + 1, data, size);
    h.plugin->connectPort(velkor::kLv2EventsPort, sequence);
    h.plugin->run(frames);
    h.plugin->connectPort(velkor::kLv2EventsPort, nullptr);
    for (uint32_t i = 0; i < frames; ++i) check(std::isfinite(h.left[i]) && std::isfinite(h.right[i]));
    return 0;
  }
  h.plugin->run(frames);
  return 0;
}
