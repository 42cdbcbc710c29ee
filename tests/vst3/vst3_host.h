// The host side of the VST3 interface for tests: loading a bundle the way hosts do, and the
// objects a host hands to a plug-in (host context, component handler, streams, parameter
// changes, event lists, process buffers). Each object counts its references so that tests can
// check the plug-in gives back every one it took.
#pragma once

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/signal_analysis.h"
#include "vst3/vst3_abi.h"

namespace vst3test {

using namespace vst3;

// A reference-counted host object answering only its own interfaces.
template <typename Interface>
class HostObject : public Interface {
 public:
  // Takes the interface id this object answers besides FUnknown; the count starts at 1 for the
  // test that owns the object.
  HostObject(const Uid& id) : id_(id) {}
  // Answers FUnknown and the one id given at construction; each hit adds a reference, so every
  // successful query must be matched by a release.
  tresult queryInterface(const TUID iid, void** obj) override {
    if (obj == nullptr) return kInvalidArgument;
    if (uidEquals(iid, iid::FUnknown) || uidEquals(iid, id_)) {
      *obj = static_cast<Interface*>(this);
      addRef();
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 addRef() override { return ++refs; }
  // release only counts down and never deletes: the object lives as long as the test's variable,
  // and tests read refs to see how many references the plug-in still holds.
  uint32 release() override { return --refs; }
  std::atomic<uint32> refs{1};  // the test's own reference

 private:
  Uid id_;
};

class HostApplication : public HostObject<IHostApplication> {
 public:
  HostApplication() : HostObject(iid::IHostApplication) {}
  tresult getName(String128 name) override {
    // Copies the ASCII text one code unit at a time, terminator included, so the name ends with 0
    // well inside String128.
    const char* text = "Velkor test host";
    for (int i = 0;; ++i) {
      name[i] = static_cast<char16>(text[i]);
      if (text[i] == 0) break;
    }
    return kResultOk;
  }
  // Refuses every creation request and leaves the out pointer null.
  tresult createInstance(TUID, TUID, void** obj) override {
    *obj = nullptr;
    return kResultFalse;
  }
};

class ComponentHandler : public HostObject<IComponentHandler> {
 public:
  ComponentHandler() : HostObject(iid::IComponentHandler) {}
  tresult beginEdit(ParamID id) override {
    calls.push_back("begin " + std::to_string(id));
    return kResultOk;
  }
  tresult performEdit(ParamID id, ParamValue value) override {
    calls.push_back("perform " + std::to_string(id) + " " + std::to_string(value));
    return kResultOk;
  }
  tresult endEdit(ParamID id) override {
    calls.push_back("end " + std::to_string(id));
    return kResultOk;
  }
  tresult restartComponent(int32 flags) override {
    calls.push_back("restart " + std::to_string(flags));
    return kResultOk;
  }
  // Each callback appends one line, such as "begin 3", "perform 3 0.500000" or "restart 4", so
  // tests compare the exact sequence the plug-in sent.
  std::vector<std::string> calls;
};

// A memory stream. Reads hand out at most readPiece bytes at a time and fail after failAfter
// reads (negative: never); writes may be made to fail or to be short.
class MemoryStream : public HostObject<IBStream> {
 public:
  MemoryStream() : HostObject(iid::IBStream) {}
  explicit MemoryStream(std::string text) : HostObject(iid::IBStream), data(std::move(text)) {}
  tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override {
    // Counted before anything else, so a read refused by failAfter still adds to reads; failAfter
    // 0 refuses the very first read.
    ++reads;
    if (failAfter >= 0 && reads > failAfter) return kResultFalse;
    if (numBytes < 0) return kInvalidArgument;
    // Hands out the smallest of the request, what is left after position, and readPiece. For
    // example, 20 bytes held, position 14, readPiece 7 and 4096 asked gives 6. At the end of data
    // it returns kResultOk with 0 bytes read.
    size_t n = std::min<size_t>({static_cast<size_t>(numBytes), data.size() - position, readPiece});
    std::memcpy(buffer, data.data() + position, n);
    position += n;
    if (numBytesRead != nullptr) *numBytesRead = static_cast<int32>(n);
    return kResultOk;
  }
  tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) override {
    ++writes;
    if (failWrites || numBytes < 0) return kResultFalse;
    // writeLimit makes a short write that still reports success: asking 300 with writeLimit 100
    // writes 100 and reports 100, leaving the caller to notice the shortfall.
    const size_t n = std::min<size_t>(static_cast<size_t>(numBytes), writeLimit);
    // Overwrites the bytes already held from position on and appends whatever runs past the end,
    // so a write in the middle keeps the tail and one at the end grows data.
    data.replace(position, std::min(n, data.size() - position), static_cast<const char*>(buffer), n);
    position += n;
    if (numBytesWritten != nullptr) *numBytesWritten = static_cast<int32>(n);
    return kResultOk;
  }
  tresult seek(int64 pos, int32 mode, int64* result) override {
    // Any mode other than set or current measures from the end of data.
    const int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? static_cast<int64>(position)
                                                                    : static_cast<int64>(data.size());
    // Positions outside 0 to data.size() are refused and leave position unchanged.
    if (base + pos < 0 || base + pos > static_cast<int64>(data.size())) return kInvalidArgument;
    position = static_cast<size_t>(base + pos);
    if (result != nullptr) *result = static_cast<int64>(position);
    return kResultOk;
  }
  tresult tell(int64* pos) override {
    if (pos == nullptr) return kInvalidArgument;
    *pos = static_cast<int64>(position);
    return kResultOk;
  }
  // Tests fill data directly to feed a stream and read it after a write; position must be set back
  // to 0 before the same stream is read again.
  std::string data;
  size_t position = 0;
  // All-ones maxima mean no limit on read pieces or writes until a test lowers them.
  size_t readPiece = ~size_t{0};
  size_t writeLimit = ~size_t{0};
  int failAfter = -1;
  bool failWrites = false;
  int reads = 0;
  int writes = 0;
};

class ParamValueQueue : public HostObject<IParamValueQueue> {
 public:
  ParamValueQueue(ParamID id) : HostObject(iid::IParamValueQueue), id_(id) {}
  ParamID getParameterId() override { return id_; }
  int32 getPointCount() override { return static_cast<int32>(points.size()); }
  tresult getPoint(int32 index, int32& offset, ParamValue& value) override {
    if (index < 0 || index >= getPointCount()) return kResultFalse;
    offset = points[static_cast<size_t>(index)].first;
    value = points[static_cast<size_t>(index)].second;
    return kResultOk;
  }
  // Points are appended in call order with no sorting or merging of equal offsets; index receives
  // the new point's position.
  tresult addPoint(int32 offset, ParamValue value, int32& index) override {
    index = getPointCount();
    points.push_back({offset, value});
    return kResultOk;
  }
  std::vector<std::pair<int32, ParamValue>> points;

 private:
  ParamID id_;
};

// Queues are created as this final type so that deleting them needs no virtual destructor.
class OwnedQueue final : public ParamValueQueue {
 public:
  using ParamValueQueue::ParamValueQueue;
};

class ParameterChanges : public HostObject<IParameterChanges> {
 public:
  ParameterChanges() : HostObject(iid::IParameterChanges) {}
  ~ParameterChanges() {
    // The cast holds because every queue is made by addParameterData as an OwnedQueue; queues must
    // hold nothing else.
    for (ParamValueQueue* queue : queues) delete static_cast<OwnedQueue*>(queue);
  }
  int32 getParameterCount() override { return static_cast<int32>(queues.size()); }
  IParamValueQueue* getParameterData(int32 index) override {
    // Any index out of range, negative included, gives null.
    return index >= 0 && index < getParameterCount() ? queues[static_cast<size_t>(index)] : nullptr;
  }
  IParamValueQueue* addParameterData(const ParamID& id, int32& index) override {
    index = getParameterCount();
    queues.push_back(new OwnedQueue(id));
    return queues.back();
  }
  // Creates a queue for id at the next index and replaces its points wholesale; for example,
  // add(51, {{0, 0.2}, {31, 0.6}}) gives a two-point queue.
  void add(ParamID id, std::vector<std::pair<int32, ParamValue>> points) {
    int32 index = 0;
    static_cast<ParamValueQueue*>(addParameterData(id, index))->points = std::move(points);
  }
  std::vector<ParamValueQueue*> queues;  // owned
};

class EventList : public HostObject<IEventList> {
 public:
  EventList() : HostObject(iid::IEventList) {}
  int32 getEventCount() override { return static_cast<int32>(events.size()); }
  tresult getEvent(int32 index, Event& e) override {
    if (index < 0 || index >= getEventCount()) return kResultFalse;
    e = events[static_cast<size_t>(index)];
    return kResultOk;
  }
  tresult addEvent(Event& e) override {
    events.push_back(e);
    return kResultOk;
  }
  void noteOn(int32 offset, int16 channel, int16 pitch, float velocity) {
    // Value-initialized, so every field not set here reads as zero.
    Event e{};
    e.sampleOffset = offset;
    e.type = Event::kNoteOnEvent;
    e.noteOn.channel = channel;
    e.noteOn.pitch = pitch;
    e.noteOn.velocity = velocity;
    e.noteOn.noteId = -1;
    events.push_back(e);
  }
  void noteOff(int32 offset, int16 channel, int16 pitch) {
    Event e{};
    e.sampleOffset = offset;
    e.type = Event::kNoteOffEvent;
    e.noteOff.channel = channel;
    e.noteOff.pitch = pitch;
    e.noteOff.noteId = -1;
    events.push_back(e);
  }
  std::vector<Event> events;
};

// One stereo block with its bus buffers and process data.
struct ProcessBlock {
  // The channel pointers point into left and right, and data points at bus, changes and events
  // inside this struct. A block must therefore stay where it was built, because a copy would keep
  // pointers into the old object.
  explicit ProcessBlock(int frames) : left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames)) {
    channels[0] = left.data();
    channels[1] = right.data();
    bus.numChannels = 2;
    // Both channel bits are set before processing, so a plug-in that writes audio is expected to
    // clear them, and one that writes nothing leaves 3.
    bus.silenceFlags = 3;
    bus.channelBuffers32 = channels;
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    data.numOutputs = 1;
    data.outputs = &bus;
    data.inputParameterChanges = &changes;
    // processContext stays null; tests that want one point it at context.
    data.inputEvents = &events;
  }
  float peak() const { return static_cast<float>(velkor::test::peak(left, right)); }
  std::vector<float> left, right;
  float* channels[2];
  AudioBusBuffers bus{};
  ParameterChanges changes;
  EventList events;
  ProcessContext context{};
  ProcessData data{};
};

// A bundle loaded as hosts load it: dlopen of Contents/x86_64-linux/<name>.so, ModuleEntry,
// GetPluginFactory; the destructor releases the factory and calls ModuleExit. The module stays
// mapped, as most hosts keep it: the process-wide options and favourites it builds are heap
// objects that an unload would leave behind.
class LoadedModule {
 public:
  explicit LoadedModule(const std::string& bundle) {
    // Derives the library path by dropping the last five characters of the bundle name, the
    // ".vst3" suffix: "/out/Velkor.vst3" gives "/out/Velkor.vst3/Contents/x86_64-linux/Velkor.so".
    const std::string name = bundle.substr(bundle.find_last_of('/') + 1);
    const std::string so = bundle + "/Contents/x86_64-linux/" + name.substr(0, name.size() - 5) + ".so";
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here with dlerror text;
    // RTLD_LOCAL keeps the plug-in's symbols out of later global lookups.
    handle = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      error = dlerror();
      return;
    }
    entry = reinterpret_cast<bool (*)(void*)>(dlsym(handle, "ModuleEntry"));
    exit = reinterpret_cast<bool (*)()>(dlsym(handle, "ModuleExit"));
    getFactory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(handle, "GetPluginFactory"));
    // error stays empty only when the library opened and all three entry points exist; callers
    // check it before using anything else.
    if (entry == nullptr || exit == nullptr || getFactory == nullptr) {
      error = "missing entry point";
      return;
    }
    // ModuleEntry receives the library handle. The factory is fetched even when ModuleEntry
    // returns false, and entered records the result so that ModuleExit runs only after a
    // successful entry.
    entered = entry(handle);
    factory = getFactory();
  }
  ~LoadedModule() {
    // The factory is released before ModuleExit, so the module is still entered when it drops its
    // last reference.
    if (factory != nullptr) factory->release();
    if (entered) exit();
  }
  void* handle = nullptr;
  bool (*entry)(void*) = nullptr;
  bool (*exit)() = nullptr;
  IPluginFactory* (*getFactory)() = nullptr;
  IPluginFactory* factory = nullptr;
  bool entered = false;
  std::string error;
};

}  // namespace vst3test
