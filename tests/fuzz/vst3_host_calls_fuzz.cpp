// libFuzzer target: arbitrary sequences of host calls on one VST3 plug-in object — blocks of
// any size with arbitrary note events and parameter queues, state streams with short and
// failing reads, typed and displayed parameter values, typed and displayed note expression
// values, the program parameter and program names, rate changes and activation.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "tests/vst3/vst3_host.h"
#include "vst3/qz_vst3.h"

namespace {

using namespace vst3test;

// Each read takes the next input byte; past the end every byte reads as 0, so no decoder can fail
// and the run stops only when more() turns false. i16 and u16 build one value from two bytes.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  bool more() const { return pos < size; }
  uint8_t byte() { return pos < size ? data[pos++] : 0; }
  int16_t i16() { return static_cast<int16_t>(byte() | byte() << 8); }
  uint16_t u16() { return static_cast<uint16_t>(byte() | byte() << 8); }
  // Three byte values give NaN, infinity and -1.5. Every other byte maps to b/200, so 200 gives
  // 1.0 and 252 gives 1.26: values above 1 are produced too.
  double value() {
    const uint8_t b = byte();
    if (b == 255) return std::numeric_limits<double>::quiet_NaN();
    if (b == 254) return std::numeric_limits<double>::infinity();
    if (b == 253) return -1.5;
    return b / 200.0;
  }
  // Picks one of four id kinds from byte % 4: 0…657, 100000…100129, any 32-bit id built from two
  // u16 reads, or, in the default, kProgramParamId when b % 5 == 4 and 657…660 otherwise.
  ParamID id() {
    switch (byte() % 4) {
      case 0: return u16() % 658;
      case 1: return 100000 + byte() % 130;
      case 2: return static_cast<ParamID>(u16()) << 16 | u16();
      default: {
        const uint8_t b = byte();
        return b % 5 == 4 ? velkor::QzVst3::kProgramParamId : 657 + b % 4;
      }
    }
  }
};

// Built once for the whole process, so every input keeps the previous inputs' plug-in state. The
// environment is set before construction, and the static host lives as long as the plug-in. Once
// set up for 48000 Hz with blocks of up to 4096, the plug-in is already active when the first
// command runs.
velkor::QzVst3& plugin() {
  static velkor::QzVst3* instance = [] {
    setenv("HOME", "/tmp", 1);
    setenv("XDG_CONFIG_HOME", "/tmp/velkor-fuzz-config", 1);
    auto* p = new velkor::QzVst3();
    static HostApplication host;
    static_cast<IComponent*>(p)->initialize(&host);
    ProcessSetup setup{kRealtime, kSample32, 4096, 48000.0};
    p->setupProcessing(setup);
    p->setActive(1);
    return p;
  }();
  return *instance;
}

void process(Reader& in) {
  // Frame count 0…4096, so empty blocks and blocks at the set-up maximum both occur.
  ProcessBlock block(in.u16() % 4097);
  // Up to 15 events. Offset, channel and pitch are any int16, negatives included, and velocity may
  // be NaN, infinite or negative.
  const int events = in.byte() % 16;
  for (int i = 0; i < events; ++i) {
    Event e{};
    e.type = static_cast<uint16_t>(in.byte() % 5);
    e.sampleOffset = in.i16();
    e.noteOn.channel = in.i16();
    e.noteOn.pitch = in.i16();
    e.noteOn.velocity = static_cast<float>(in.value());
    block.events.events.push_back(e);
  }
  const int queues = in.byte() % 8;
  for (int q = 0; q < queues; ++q) {
    const ParamID id = in.id();
    // Each queue gets 0…3 points, each with any int16 offset.
    std::vector<std::pair<int32, ParamValue>> points(in.byte() % 4);
    for (auto& point : points) point = {in.i16(), in.value()};
    block.changes.add(id, points);
  }
  // Three cases: no context at all, a context flagged tempo-valid with tempo u16 / 16 (0 up to
  // about 4096), or a context with its state left as it is.
  switch (in.byte() % 3) {
    case 0: block.data.processContext = nullptr; break;
    case 1:
      block.context.state = ProcessContext::kTempoValid;
      block.context.tempo = in.u16() / 16.0;
      block.data.processContext = &block.context;
      break;
    default: block.data.processContext = &block.context; break;
  }
  plugin().process(block.data);
}

void setState(Reader& in) {
  // The length is capped at the bytes left, so the copy never reads past the input. Advancing pos
  // keeps those bytes from also being read as commands.
  const size_t n = std::min<size_t>(in.u16(), in.size - in.pos);
  MemoryStream stream(std::string(reinterpret_cast<const char*>(in.data + in.pos), n));
  in.pos += n;
  stream.readPiece = in.byte() % 64 + 1;
  // byte % 8 is promoted to int before the subtraction, so failAfter ranges over -1…6.
  stream.failAfter = in.byte() % 8 - 1;
  static_cast<IComponent&>(plugin()).setState(&stream);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  velkor::QzVst3& p = plugin();
  // Command 6 is the only one that reaches the default case.
  while (in.more()) {
    switch (in.byte() % 8) {
      case 0: process(in); break;
      case 1: setState(in); break;
      case 2: {
        // At most 32 code units are written, so text[32] stays zero and the string is always
        // terminated.
        char16 text[33] = {};
        const int n = in.byte() % 33;
        for (int i = 0; i < n && i < 32; ++i) text[i] = static_cast<char16>(in.u16());
        ParamValue value = 0.0;
        p.getParamValueByString(in.id(), text, value);
        break;
      }
      case 3: {
        String128 text;
        const ParamID id = in.id();
        p.getParamStringByValue(id, in.value(), text);
        // Scaling by any int16 produces plain values far outside every range, including NaN and
        // infinite products.
        p.plainParamToNormalized(id, in.value() * in.i16());
        p.getProgramName(velkor::QzVst3::kProgramListId, in.i16(), text);
        break;
      }
      case 4: p.setParamNormalized(in.id(), in.value()); break;
      case 7: {
        // Note expression kinds 0…7 (pan and the others are not listed) and one far off.
        const uint8_t kind = in.byte();
        // Kinds below 200 give ids 0…7; kinds 200…255 give 100200…100255.
        const NoteExpressionTypeID id = kind < 200 ? kind % 8 : 100000u + kind;
        const int32 bus = in.byte() % 4 == 0 ? 1 : 0;
        char16 text[33] = {};
        const int n = in.byte() % 33;
        for (int i = 0; i < n && i < 32; ++i) text[i] = static_cast<char16>(in.u16());
        NoteExpressionValue value = 0.0;
        p.getNoteExpressionValueByString(bus, in.i16(), id, text, value);
        String128 shown;
        p.getNoteExpressionStringByValue(bus, in.i16(), id, in.value(), shown);
        NoteExpressionTypeInfo info;
        p.getNoteExpressionInfo(bus, in.i16(), in.i16(), info);
        break;
      }
      case 5: {
        static const double rates[] = {22050, 44100, 48000, 96000, 192000, 0, -1, 8000};
        ProcessSetup setup{kRealtime, in.byte() % 2, 4096, rates[in.byte() % 8]};
        // The plug-in is deactivated around setupProcessing. Among the rates, 0 and -1 are chosen
        // as often as the others.
        p.setActive(0);
        p.setupProcessing(setup);
        p.setActive(1);
        break;
      }
      default: {
        // The written state is thrown away; only the writing itself is exercised.
        MemoryStream out;
        static_cast<IComponent&>(p).getState(&out);
        break;
      }
    }
  }
  return 0;
}
