// libFuzzer target: arbitrary sequences of host calls on one CLAP plug-in — blocks of any size
// with arbitrary events (every type, wrong sizes and spaces, wildcard notes, out-of-range
// keys, channels, ports and parameter ids), state streams with short and failing reads,
// parameter texts both ways, flush, preset keys, activation at odd rates and reset.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "clap/clap_factory.h"
#include "clap/qz_clap.h"
#include "tests/clap/clap_host.h"

namespace {

using namespace claptest;

// Reads the fuzz input as a stream of bytes. Past the end every read yields 0, so decoding never
// fails and short inputs simply trail off in zeros.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  bool more() const { return pos < size; }
  uint8_t byte() { return pos < size ? data[pos++] : 0; }
  // u16 combines two bytes, and u32 combines two u16 values.
  uint16_t u16() { return static_cast<uint16_t>(byte() | byte() << 8); }
  uint32_t u32() { return static_cast<uint32_t>(u16()) | static_cast<uint32_t>(u16()) << 16; }
  // Most bytes map to b/50 - 1, running from -1.0 at 0 up to 4.04 at 252, which reaches outside
  // the usual 0 to 1 range. Bytes 253 to 255 give -1e9, infinity and NaN.
  double value() {
    switch (const uint8_t b = byte()) {
      case 255: return std::numeric_limits<double>::quiet_NaN();
      case 254: return std::numeric_limits<double>::infinity();
      case 253: return -1e9;
      default: return b / 50.0 - 1.0;
    }
  }
  // Half the time the id is below 660 and the rest of the time it is a full 32-bit value, so small
  // ids are hit often.
  Id id() { return byte() % 2 == 0 ? u16() % 660 : u32(); }
};

// Built once and never destroyed, so a single plug-in instance carries its state from one input to
// the next. HOME and the config folder are pointed under /tmp before the plug-in is created.
struct Fixture {
  Fixture() {
    setenv("HOME", "/tmp", 1);
    setenv("XDG_CONFIG_HOME", "/tmp/velkor-fuzz-config", 1);
    plugin = velkor::kClapFactory.createPlugin(&velkor::kClapFactory, &host.host, velkor::kClapDescriptor.id);
    plugin->init(plugin);
    // Activated at 48 kHz for blocks of 1 to 4096 frames, which bounds the block lengths process()
    // builds.
    plugin->activate(plugin, 48000.0, 1, 4096);
    self = velkor::QzClap::fromPlugin(plugin);
  }
  TestHost host;
  const Plugin* plugin = nullptr;
  velkor::QzClap* self = nullptr;
};

Fixture& fixture() {
  static Fixture* f = new Fixture();
  return *f;
}

// Each event sits in its own zeroed 64-byte slot (room for the largest event), with any header.
void process(Reader& in) {
  // The block length is 0 to 4096 frames, within the activation's maximum.
  Block block(in.u16() % 4097);
  const int events = in.byte() % 16;
  for (int i = 0; i < events; ++i) {
    unsigned char slot[64] = {};
    EventHeader header{};
    // The header size runs 0 to 64 and is chosen independently of the type, so it can disagree
    // with the event's real size. The 64-byte slot still holds any size claimed.
    header.size = in.byte() % 65;
    // One time in eight is a full 32-bit value; otherwise the time is up to 4199, which can lie
    // past the end of the block.
    header.time = in.byte() % 8 == 0 ? in.u32() : in.u16() % 4200;
    // One event in eight is placed in a space other than the core one.
    header.spaceId = in.byte() % 8 == 0 ? 1 : kCoreEventSpaceId;
    header.type = in.byte() % 14;
    std::memcpy(slot, &header, sizeof header);
    const int body = in.byte() % 48;
    // Body bytes start at offset 16 and number at most 47, so they end by byte 63 of the slot.
    for (int b = 0; b < body; ++b) slot[16 + b] = in.byte();
    block.in.offsets.push_back(block.in.bytes.size());
    block.in.bytes.insert(block.in.bytes.end(), slot, slot + sizeof slot);
  }
  if (in.byte() % 8 == 0) block.process.audioOutputsCount = 0;
  if (in.byte() % 8 == 0) block.buffer.channelCount = 1;
  fixture().plugin->process(fixture().plugin, &block.process);
}

void loadState(Reader& in) {
  // Takes no more than the bytes left in the input, so the stream never reaches beyond the fuzz
  // data, and the bytes it takes are consumed.
  const size_t n = std::min<size_t>(in.u16(), in.size - in.pos);
  Stream stream;
  stream.data.assign(reinterpret_cast<const char*>(in.data + in.pos), n);
  in.pos += n;
  // A piece size of 1 to 64 and a failAfter of -1 to 6 vary how the stream hands out its data.
  stream.piece = in.byte() % 64 + 1;
  stream.failAfter = in.byte() % 8 - 1;
  const auto* state = static_cast<const PluginState*>(fixture().plugin->getExtension(fixture().plugin, kExtState));
  state->load(fixture().plugin, &stream.in);
}

std::string text(Reader& in) {
  std::string t;
  const int n = in.byte() % 40;
  for (int i = 0; i < n; ++i) t += static_cast<char>(in.byte());
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  Fixture& f = fixture();
  // Drops host calls recorded by earlier inputs, so the record does not grow across runs.
  f.host.calls.clear();
  const auto* params = static_cast<const PluginParams*>(f.plugin->getExtension(f.plugin, kExtParams));
  const auto* presets = static_cast<const PluginPresetLoad*>(f.plugin->getExtension(f.plugin, kExtPresetLoad));
  while (in.more()) {
    // Each op byte picks one of eight calls. Because bytes past the end read as 0, the loop ends
    // once in.more() turns false.
    switch (in.byte() % 8) {
      case 0: process(in); break;
      case 1: loadState(in); break;
      case 2: {
        double value = 0.0;
        params->textToValue(f.plugin, in.id(), text(in).c_str(), &value);
        break;
      }
      case 3: {
        char out[80];
        // The output capacity is 0 to 80, never more than the 80-byte buffer.
        params->valueToText(f.plugin, in.id(), in.value(), out, in.byte() % 81);
        break;
      }
      case 4: {
        InputList list;
        const int n = in.byte() % 8;
        for (int i = 0; i < n; ++i) list.param(in.u16(), in.id(), in.value());
        OutputList out;
        params->flush(f.plugin, &list.list, &out.list);
        break;
      }
      case 5: {
        // The rates include zero, negative and very low values. If activation refuses one, the
        // plug-in is activated again at 48 kHz so that later blocks still run.
        static const double rates[] = {22050, 44100, 48000, 96000, 192000, 0, -1, 8000};
        f.plugin->deactivate(f.plugin);
        if (!f.plugin->activate(f.plugin, rates[in.byte() % 8], 1, 4096)) {
          f.plugin->activate(f.plugin, 48000.0, 1, 4096);
        }
        break;
      }
      case 6: {
        const std::string key = text(in);
        presets->fromLocation(f.plugin, kPresetLocationPlugin, nullptr, key.c_str());
        // The main-thread callback follows each preset request.
        f.plugin->onMainThread(f.plugin);
        break;
      }
      default: f.plugin->reset(f.plugin); break;
    }
  }
  return 0;
}
