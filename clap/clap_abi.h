// The CLAP plug-in interface as hosts see it in memory: the entry record, the plug-in factory,
// the descriptor, plug-in and host records, the process record and its events, and the function
// tables of the extensions this module offers or asks the host for. Written from the format's
// published description (C structs with natural alignment, the C calling convention); the
// static_asserts pin the x86-64 sizes and the offsets hosts rely on. Names follow the format's
// own with the "clap_" prefix dropped, inside namespace velkor::clap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velkor::clap {

// ---- versions, ids, string sizes ----

struct Version {
  uint32_t major;
  uint32_t minor;
  uint32_t revision;
};
// The interface version this module is written against (1.2.x); hosts accept any 1.x.
inline constexpr Version kVersion{1, 2, 2};
// A host is accepted on the major number alone, so {1, 0, 0} and {1, 9, 3} both pass while {0, 19,
// 0} fails, whatever minor and revision this module was written against.
constexpr bool versionIsCompatible(const Version& v) { return v.major >= 1; }

using Id = uint32_t;
// The all-ones id marks "no id"; the editor's timer id starts at this value and returns to it, so
// it can never be a real registered timer.
inline constexpr Id kInvalidId = UINT32_MAX;
// Fixed sizes of the char arrays inside AudioPortInfo, NotePortInfo, ParamInfo and NoteName; the
// layout checks below count them byte for byte, so changing either moves every later field.
inline constexpr size_t kNameSize = 256;
inline constexpr size_t kPathSize = 1024;

// ---- extension and factory ids ----

inline constexpr char kPluginFactoryId[] = "clap.plugin-factory";
// Hosts pass these exact strings to get_extension; the lookup compares text, so one wrong
// character makes the host see the extension as missing.
inline constexpr char kExtAudioPorts[] = "clap.audio-ports";
inline constexpr char kExtNotePorts[] = "clap.note-ports";
inline constexpr char kExtParams[] = "clap.params";
inline constexpr char kExtState[] = "clap.state";
inline constexpr char kExtLatency[] = "clap.latency";
inline constexpr char kExtTail[] = "clap.tail";
inline constexpr char kExtGui[] = "clap.gui";
inline constexpr char kExtTimerSupport[] = "clap.timer-support";
inline constexpr char kExtPosixFdSupport[] = "clap.posix-fd-support";
inline constexpr char kExtNoteName[] = "clap.note-name";
inline constexpr char kExtPresetLoad[] = "clap.preset-load";
// Hosts from before the extension was final ask for it under its draft name.
inline constexpr char kExtPresetLoadCompat[] = "clap.preset-load.draft/2";
inline constexpr char kExtThreadCheck[] = "clap.thread-check";

// Only this window api is accepted by the gui code, and only embedded, never floating.
inline constexpr char kWindowApiX11[] = "x11";
inline constexpr char kPortStereo[] = "stereo";

// ---- host and plug-in records ----

struct Host {
  // Version takes 12 bytes and the pointers after it need 8-byte alignment, so four bytes of
  // padding put hostData at 16, as the checks below require.
  Version clapVersion;
  void* hostData;
  const char* name;
  const char* vendor;
  const char* url;
  const char* version;
  // The host's own extension tables come back through this as untyped pointers; the caller casts
  // them to HostParams, HostGui and the like by the id it asked for, and a null result means the
  // host lacks that extension.
  const void* (*getExtension)(const Host* host, const char* extensionId);
  void (*requestRestart)(const Host* host);
  void (*requestProcess)(const Host* host);
  void (*requestCallback)(const Host* host);
};

// Hosts read this record straight from memory, so field order is fixed: 12 bytes of Version, 4 of
// padding, then nine pointers, 16 + 72 = 88 bytes.
struct PluginDescriptor {
  Version clapVersion;
  const char* id;
  const char* name;
  const char* vendor;
  const char* url;
  const char* manualUrl;
  const char* supportUrl;
  const char* version;
  const char* description;
  // The host walks this list until the first null pointer, so the last entry must be null or the
  // walk runs past the array.
  const char* const* features;  // null-terminated list
};

struct Process;

using ProcessStatus = int32_t;
// These are values the host compares the process result against; they are fixed by the format and
// must not be renumbered.
inline constexpr ProcessStatus kProcessError = 0;
inline constexpr ProcessStatus kProcessContinue = 1;
inline constexpr ProcessStatus kProcessContinueIfNotQuiet = 2;
inline constexpr ProcessStatus kProcessTail = 3;
inline constexpr ProcessStatus kProcessSleep = 4;

// pluginData is where the module keeps its own object; the gui callbacks get back from a const
// Plugin* to the QzClap behind it through that object.
struct Plugin {
  const PluginDescriptor* desc;
  void* pluginData;
  bool (*init)(const Plugin* plugin);
  void (*destroy)(const Plugin* plugin);
  bool (*activate)(const Plugin* plugin, double sampleRate, uint32_t minFrames, uint32_t maxFrames);
  void (*deactivate)(const Plugin* plugin);
  bool (*startProcessing)(const Plugin* plugin);
  void (*stopProcessing)(const Plugin* plugin);
  void (*reset)(const Plugin* plugin);
  ProcessStatus (*process)(const Plugin* plugin, const Process* process);
  // Plug-in side of the extension lookup; it returns the tables declared in clap_extensions.h.
  const void* (*getExtension)(const Plugin* plugin, const char* id);
  void (*onMainThread)(const Plugin* plugin);
};

// The three calls take the factory pointer back so one set of functions could serve several
// factories; each pointer is 8 bytes, 24 in all.
struct PluginFactory {
  uint32_t (*getPluginCount)(const PluginFactory* factory);
  const PluginDescriptor* (*getPluginDescriptor)(const PluginFactory* factory, uint32_t index);
  const Plugin* (*createPlugin)(const PluginFactory* factory, const Host* host, const char* pluginId);
};

// The one symbol a module exports, named clap_entry.
struct PluginEntry {
  // Version is followed by 4 bytes of padding so init lands at 16 and getFactory at 32, giving the
  // 40 bytes checked below.
  Version clapVersion;
  bool (*init)(const char* pluginPath);
  void (*deinit)();
  const void* (*getFactory)(const char* factoryId);
};

// ---- events ----

inline constexpr uint16_t kCoreEventSpaceId = 0;

// Every event starts with this 16-byte header; a reader looks at spaceId and type to pick the
// struct to cast to, and size to know how many bytes that struct takes.
struct EventHeader {
  uint32_t size;  // of the whole event, header included
  uint32_t time;  // sample offset in the block
  uint16_t spaceId;
  uint16_t type;
  uint32_t flags;
};

// The values are the type field of the header within the core space (spaceId 0); they are set by
// the format, so inserting or reordering entries would misread every event.
enum EventType : uint16_t {
  kEventNoteOn = 0,
  kEventNoteOff = 1,
  kEventNoteChoke = 2,
  kEventNoteEnd = 3,
  kEventNoteExpression = 4,
  kEventParamValue = 5,
  kEventParamMod = 6,
  kEventParamGestureBegin = 7,
  kEventParamGestureEnd = 8,
  kEventTransport = 9,
  kEventMidi = 10,
  kEventMidiSysex = 11,
  kEventMidi2 = 12,
};

// Bits of EventHeader::flags, separate from the transport flags further down.
inline constexpr uint32_t kEventIsLive = 1u << 0;
inline constexpr uint32_t kEventDontRecord = 1u << 1;

// Note events; −1 in noteId, portIndex, channel or key is a wildcard.
struct EventNote {
  // Layout: header 0–15, noteId 16, portIndex 20, channel 22, key 24, then padding to 32 for the
  // 8-byte velocity, 40 bytes in all.
  EventHeader header;
  int32_t noteId;
  int16_t portIndex;
  int16_t channel;
  int16_t key;
  double velocity;  // 0…1
};

// These ids go in EventNoteExpression::expressionId, whose field is a plain int32_t; the listed
// ranges say how value is read for each id.
enum NoteExpressionId : int32_t {
  kNoteExpressionVolume = 0,      // 0…4, linear gain (1 = unchanged)
  kNoteExpressionPan = 1,         // 0 left … 0.5 centre … 1 right
  kNoteExpressionTuning = 2,      // −120…120 semitones
  kNoteExpressionVibrato = 3,     // 0…1
  kNoteExpressionExpression = 4,  // 0…1
  kNoteExpressionBrightness = 5,  // 0…1
  kNoteExpressionPressure = 6,    // 0…1
};

struct EventNoteExpression {
  EventHeader header;
  // expressionId sits at 16 ahead of noteId, unlike EventNote, so the two structs cannot be read
  // through each other even though both are 40 bytes.
  int32_t expressionId;
  int32_t noteId;
  int16_t portIndex;
  int16_t channel;
  int16_t key;
  double value;
};

struct EventParamValue {
  EventHeader header;
  Id paramId;
  // The cookie is a pointer, so 4 bytes of padding follow paramId to align it at 24; ParamInfo
  // hands the same cookie to the host.
  void* cookie;
  int32_t noteId;
  int16_t portIndex;
  int16_t channel;
  int16_t key;
  double value;
};

// Same layout as EventParamValue, with amount at 48 in place of value: an offset added to the
// parameter, not a new value.
struct EventParamMod {
  EventHeader header;
  Id paramId;
  void* cookie;
  int32_t noteId;
  int16_t portIndex;
  int16_t channel;
  int16_t key;
  double amount;
};

// Used for both the gesture-begin and gesture-end types; 16 + 4 = 20 bytes with no tail padding,
// since nothing in it needs more than 4-byte alignment.
struct EventParamGesture {
  EventHeader header;
  Id paramId;
};

// Bits of EventTransport::flags; a field is meaningful only when its bit is set, e.g. tempo only
// with kTransportHasTempo.
inline constexpr uint32_t kTransportHasTempo = 1u << 0;
inline constexpr uint32_t kTransportHasBeatsTimeline = 1u << 1;
inline constexpr uint32_t kTransportHasSecondsTimeline = 1u << 2;
inline constexpr uint32_t kTransportHasTimeSignature = 1u << 3;
inline constexpr uint32_t kTransportIsPlaying = 1u << 4;

struct EventTransport {
  EventHeader header;
  uint32_t flags;
  // Example: 1.5 beats is 1.5 × 2^31 = 3221225472; divide by 2^31 to get back a double.
  int64_t songPosBeats;    // fixed point, 2^31 per beat
  int64_t songPosSeconds;  // fixed point, 2^31 per second
  double tempo;            // beats per minute
  double tempoInc;
  int64_t loopStartBeats;
  int64_t loopEndBeats;
  int64_t loopStartSeconds;
  int64_t loopEndSeconds;
  int64_t barStart;
  int32_t barNumber;
  // tsigNum and tsigDenom sit at 100 and 102, which ends the struct exactly at 104, a multiple of
  // 8, so no tail padding is added.
  uint16_t tsigNum;
  uint16_t tsigDenom;
};

struct EventMidi {
  EventHeader header;
  uint16_t portIndex;
  // The three MIDI bytes start at offset 18 and end at 21; padding to 4-byte alignment makes the
  // struct 24.
  uint8_t data[3];
};

struct EventMidiSysex {
  EventHeader header;
  uint16_t portIndex;
  const uint8_t* buffer;
  // buffer points into host memory and is only read here; size is its length in bytes.
  uint32_t size;
};

struct EventMidi2 {
  EventHeader header;
  uint16_t portIndex;
  // portIndex ends at 18, so two padding bytes align the four 32-bit words at 20; 20 + 16 = 36.
  uint32_t data[4];
};

// ctx is the host's own pointer; each call passes the list itself so the host can find it. Valid
// indices run from 0 to size() − 1.
struct InputEvents {
  void* ctx;
  uint32_t (*size)(const InputEvents* list);
  const EventHeader* (*get)(const InputEvents* list, uint32_t index);
};

struct OutputEvents {
  void* ctx;
  // Returns false when the host does not take the event; the event is copied or dropped by the
  // host, not kept by pointer.
  bool (*tryPush)(const OutputEvents* list, const EventHeader* event);
};

// ---- process ----

struct AudioBuffer {
  // The two arrays give one channel pointer per channelCount in either single or double precision.
  float** data32;
  double** data64;
  uint32_t channelCount;
  uint32_t latency;
  uint64_t constantMask;
};

struct Process {
  // Counts samples, so consecutive blocks differ by framesCount when the host supplies it.
  int64_t steadyTime;  // −1 when the host has none
  uint32_t framesCount;
  const EventTransport* transport;  // may be null
  // audioInputs is a const array of audioInputsCount buffers; audioOutputs is writable, since the
  // plug-in fills it.
  const AudioBuffer* audioInputs;
  AudioBuffer* audioOutputs;
  uint32_t audioInputsCount;
  uint32_t audioOutputsCount;
  const InputEvents* inEvents;
  const OutputEvents* outEvents;
};

// ---- audio ports ----

inline constexpr uint32_t kAudioPortIsMain = 1u << 0;

struct AudioPortInfo {
  Id id;
  // The 256-byte name ends at 260, flags and channelCount fill to 268, then padding puts the
  // portType pointer at 272.
  char name[kNameSize];
  uint32_t flags;
  uint32_t channelCount;
  const char* portType;
  // inPlacePair holds the id of the port on the other side that may share its buffer, or
  // kInvalidId for none.
  Id inPlacePair;
};

struct PluginAudioPorts {
  uint32_t (*count)(const Plugin* plugin, bool isInput);
  bool (*get)(const Plugin* plugin, uint32_t index, bool isInput, AudioPortInfo* info);
};

// ---- note ports ----

inline constexpr uint32_t kNoteDialectClap = 1u << 0;
// Dialect bits combine in supportedDialects; preferredDialect holds one of them.
inline constexpr uint32_t kNoteDialectMidi = 1u << 1;
inline constexpr uint32_t kNoteDialectMidiMpe = 1u << 2;
inline constexpr uint32_t kNoteDialectMidi2 = 1u << 3;

struct NotePortInfo {
  Id id;
  uint32_t supportedDialects;
  uint32_t preferredDialect;
  char name[kNameSize];
};

struct PluginNotePorts {
  uint32_t (*count)(const Plugin* plugin, bool isInput);
  bool (*get)(const Plugin* plugin, uint32_t index, bool isInput, NotePortInfo* info);
};

// ---- params ----

inline constexpr uint32_t kParamIsStepped = 1u << 0;
inline constexpr uint32_t kParamIsPeriodic = 1u << 1;
inline constexpr uint32_t kParamIsHidden = 1u << 2;
inline constexpr uint32_t kParamIsReadonly = 1u << 3;
inline constexpr uint32_t kParamIsBypass = 1u << 4;
inline constexpr uint32_t kParamIsAutomatable = 1u << 5;
inline constexpr uint32_t kParamIsModulatable = 1u << 10;
inline constexpr uint32_t kParamRequiresProcess = 1u << 15;
inline constexpr uint32_t kParamIsEnum = 1u << 16;

struct ParamInfo {
  Id id;
  uint32_t flags;
  // Given back to the plug-in in param events, so it must stay valid while the parameter exists.
  void* cookie;
  char name[kNameSize];
  // 4 + 4 + 8 + 256 + 1024 bytes bring minValue to 1296, and three doubles end the struct at 1320.
  char module[kPathSize];
  double minValue;
  double maxValue;
  double defaultValue;
};

struct PluginParams {
  uint32_t (*count)(const Plugin* plugin);
  bool (*getInfo)(const Plugin* plugin, uint32_t paramIndex, ParamInfo* info);
  bool (*getValue)(const Plugin* plugin, Id paramId, double* value);
  // Writes at most capacity bytes into out, including the terminating null.
  bool (*valueToText)(const Plugin* plugin, Id paramId, double value, char* out, uint32_t capacity);
  bool (*textToValue)(const Plugin* plugin, Id paramId, const char* text, double* value);
  // Lets the host deliver parameter events and collect output events while process is not running.
  void (*flush)(const Plugin* plugin, const InputEvents* in, const OutputEvents* out);
};

// Flags passed to HostParams::rescan to say which parameter data the host should read again.
inline constexpr uint32_t kParamRescanValues = 1u << 0;
inline constexpr uint32_t kParamRescanText = 1u << 1;
inline constexpr uint32_t kParamRescanInfo = 1u << 2;
inline constexpr uint32_t kParamRescanAll = 1u << 3;

struct HostParams {
  void (*rescan)(const Host* host, uint32_t flags);
  void (*clear)(const Host* host, Id paramId, uint32_t flags);
  void (*requestFlush)(const Host* host);
};

// ---- state ----

struct IStream {
  void* ctx;
  // A read may return fewer bytes than asked, so filling a buffer takes repeated calls until the
  // count is met or 0 comes back.
  int64_t (*read)(const IStream* stream, void* buffer, uint64_t size);  // bytes, 0 at end, <0 error
};

struct OStream {
  void* ctx;
  // A write may also take fewer bytes than given; the caller keeps writing the rest.
  int64_t (*write)(const OStream* stream, const void* buffer, uint64_t size);  // bytes, <0 error
};

struct PluginState {
  bool (*save)(const Plugin* plugin, const OStream* stream);
  bool (*load)(const Plugin* plugin, const IStream* stream);
};

struct HostState {
  // Tells the host the saved state no longer matches, so it will call save again.
  void (*markDirty)(const Host* host);
};

// ---- latency and tail ----

struct PluginLatency {
  // Asked by the host, which is told of changes through HostLatency::changed.
  uint32_t (*get)(const Plugin* plugin);
};

struct HostLatency {
  void (*changed)(const Host* host);
};

struct PluginTail {
  uint32_t (*get)(const Plugin* plugin);
};

// ---- gui ----

struct Window {
  // Names which union member is valid; for "x11" the x11 member carries the window id, and the gui
  // code reads only that one.
  const char* api;
  // Every member is at most pointer-sized, so the union is 8 bytes at offset 8 and Window is 16
  // bytes.
  union {
    void* cocoa;
    unsigned long x11;
    void* win32;
    void* ptr;
  };
};

struct GuiResizeHints {
  bool canResizeHorizontally;
  bool canResizeVertically;
  bool preserveAspectRatio;
  // The three bools take bytes 0–2, one padding byte aligns aspectRatioWidth at 4, for 12 bytes in
  // all.
  uint32_t aspectRatioWidth;
  uint32_t aspectRatioHeight;
};

// Fifteen function pointers in this exact order; kClapGui fills them by position, so reordering
// either side swaps calls.
struct PluginGui {
  bool (*isApiSupported)(const Plugin* plugin, const char* api, bool isFloating);
  bool (*getPreferredApi)(const Plugin* plugin, const char** api, bool* isFloating);
  bool (*create)(const Plugin* plugin, const char* api, bool isFloating);
  void (*destroy)(const Plugin* plugin);
  bool (*setScale)(const Plugin* plugin, double scale);
  bool (*getSize)(const Plugin* plugin, uint32_t* width, uint32_t* height);
  bool (*canResize)(const Plugin* plugin);
  bool (*getResizeHints)(const Plugin* plugin, GuiResizeHints* hints);
  bool (*adjustSize)(const Plugin* plugin, uint32_t* width, uint32_t* height);
  bool (*setSize)(const Plugin* plugin, uint32_t width, uint32_t height);
  bool (*setParent)(const Plugin* plugin, const Window* window);
  bool (*setTransient)(const Plugin* plugin, const Window* window);
  void (*suggestTitle)(const Plugin* plugin, const char* title);
  bool (*show)(const Plugin* plugin);
  bool (*hide)(const Plugin* plugin);
};

struct HostGui {
  void (*resizeHintsChanged)(const Host* host);
  bool (*requestResize)(const Host* host, uint32_t width, uint32_t height);
  bool (*requestShow)(const Host* host);
  bool (*requestHide)(const Host* host);
  // wasDestroyed tells the host whether the editor was torn down or only hidden.
  void (*closed)(const Host* host, bool wasDestroyed);
};

// ---- run loop: timers and file descriptors ----

struct PluginTimerSupport {
  void (*onTimer)(const Plugin* plugin, Id timerId);
};

struct HostTimerSupport {
  // On success the host writes the new id through timerId; it then calls
  // PluginTimerSupport::onTimer with that id every periodMs or so.
  bool (*registerTimer)(const Host* host, uint32_t periodMs, Id* timerId);
  bool (*unregisterTimer)(const Host* host, Id timerId);
};

inline constexpr uint32_t kPosixFdRead = 1u << 0;
inline constexpr uint32_t kPosixFdWrite = 1u << 1;
inline constexpr uint32_t kPosixFdError = 1u << 2;

struct PluginPosixFdSupport {
  void (*onFd)(const Plugin* plugin, int fd, uint32_t flags);
};

struct HostPosixFdSupport {
  // flags combine kPosixFdRead, kPosixFdWrite and kPosixFdError; the host then calls
  // PluginPosixFdSupport::onFd when the descriptor is ready.
  bool (*registerFd)(const Host* host, int fd, uint32_t flags);
  bool (*modifyFd)(const Host* host, int fd, uint32_t flags);
  bool (*unregisterFd)(const Host* host, int fd);
};

// ---- note names ----

struct NoteName {
  // 256 bytes of name followed by three 2-byte fields give 262 bytes, with no padding because
  // nothing needs more than 2-byte alignment.
  char name[kNameSize];
  int16_t port;  // −1 for every port
  int16_t key;
  int16_t channel;  // −1 for every channel
};

struct PluginNoteName {
  uint32_t (*count)(const Plugin* plugin);
  bool (*get)(const Plugin* plugin, uint32_t index, NoteName* noteName);
};

struct HostNoteName {
  void (*changed)(const Host* host);
};

// ---- preset load ----

inline constexpr uint32_t kPresetLocationFile = 0;
// Values of locationKind passed to fromLocation and echoed to the host's onError and loaded.
inline constexpr uint32_t kPresetLocationPlugin = 1;

struct PluginPresetLoad {
  // loadKey picks an entry inside location when one location holds several presets.
  bool (*fromLocation)(const Plugin* plugin, uint32_t locationKind, const char* location,
                       const char* loadKey);
};

struct HostPresetLoad {
  // osError carries an operating system error code when the failure has one.
  void (*onError)(const Host* host, uint32_t locationKind, const char* location,
                  const char* loadKey, int32_t osError, const char* message);
  void (*loaded)(const Host* host, uint32_t locationKind, const char* location,
                 const char* loadKey);
};

// ---- thread check (asked of the host) ----

struct HostThreadCheck {
  // Asked of the host to check which thread a call arrives on.
  bool (*isMainThread)(const Host* host);
  bool (*isAudioThread)(const Host* host);
};

// ---- layout checks (x86-64) ----

static_assert(sizeof(void*) == 8, "the layouts below are those of x86-64");
static_assert(sizeof(Version) == 12);
// Example for Host: 12 bytes of Version, 4 of padding, then nine 8-byte pointers, 16 + 72 = 88;
// getExtension is the sixth pointer, at 16 + 5 × 8 = 56.
static_assert(sizeof(Host) == 88 && offsetof(Host, hostData) == 16 &&
              offsetof(Host, getExtension) == 56 && offsetof(Host, requestCallback) == 80);
static_assert(sizeof(PluginDescriptor) == 88 && offsetof(PluginDescriptor, id) == 16 &&
              offsetof(PluginDescriptor, features) == 80);
static_assert(sizeof(Plugin) == 96 && offsetof(Plugin, init) == 16 &&
              offsetof(Plugin, process) == 72 && offsetof(Plugin, onMainThread) == 88);
static_assert(sizeof(PluginFactory) == 24);
static_assert(sizeof(PluginEntry) == 40 && offsetof(PluginEntry, init) == 16 &&
              offsetof(PluginEntry, getFactory) == 32);
static_assert(sizeof(EventHeader) == 16 && offsetof(EventHeader, time) == 4 &&
              offsetof(EventHeader, spaceId) == 8 && offsetof(EventHeader, type) == 10 &&
              offsetof(EventHeader, flags) == 12);
static_assert(sizeof(EventNote) == 40 && offsetof(EventNote, noteId) == 16 &&
              offsetof(EventNote, portIndex) == 20 && offsetof(EventNote, channel) == 22 &&
              offsetof(EventNote, key) == 24 && offsetof(EventNote, velocity) == 32);
static_assert(sizeof(EventNoteExpression) == 40 &&
              offsetof(EventNoteExpression, expressionId) == 16 &&
              offsetof(EventNoteExpression, noteId) == 20 &&
              offsetof(EventNoteExpression, key) == 28 && offsetof(EventNoteExpression, value) == 32);
static_assert(sizeof(EventParamValue) == 56 && offsetof(EventParamValue, paramId) == 16 &&
              offsetof(EventParamValue, cookie) == 24 && offsetof(EventParamValue, noteId) == 32 &&
              offsetof(EventParamValue, key) == 40 && offsetof(EventParamValue, value) == 48);
static_assert(sizeof(EventParamMod) == 56 && offsetof(EventParamMod, amount) == 48);
static_assert(sizeof(EventParamGesture) == 20);
// flags ends at 20, padding aligns songPosBeats at 24, and eight 8-byte fields run to 88 for
// barStart; barNumber at 96 and the two 16-bit fields finish at 104.
static_assert(sizeof(EventTransport) == 104 && offsetof(EventTransport, flags) == 16 &&
              offsetof(EventTransport, songPosBeats) == 24 && offsetof(EventTransport, tempo) == 40 &&
              offsetof(EventTransport, barStart) == 88 && offsetof(EventTransport, barNumber) == 96 &&
              offsetof(EventTransport, tsigDenom) == 102);
static_assert(sizeof(EventMidi) == 24 && offsetof(EventMidi, portIndex) == 16 &&
              offsetof(EventMidi, data) == 18);
// portIndex ends at 18, padding aligns buffer at 24, size sits at 32, and 4 bytes of tail padding
// round the struct to 40.
static_assert(sizeof(EventMidiSysex) == 40 && offsetof(EventMidiSysex, buffer) == 24 &&
              offsetof(EventMidiSysex, size) == 32);
static_assert(sizeof(EventMidi2) == 36 && offsetof(EventMidi2, data) == 20);
static_assert(sizeof(InputEvents) == 24 && sizeof(OutputEvents) == 16);
static_assert(sizeof(AudioBuffer) == 32 && offsetof(AudioBuffer, channelCount) == 16 &&
              offsetof(AudioBuffer, constantMask) == 24);
// framesCount ends at 12 and padding aligns transport at 16; the two counts share bytes 40–47 so
// inEvents starts at 48.
static_assert(sizeof(Process) == 64 && offsetof(Process, framesCount) == 8 &&
              offsetof(Process, transport) == 16 && offsetof(Process, audioOutputs) == 32 &&
              offsetof(Process, audioInputsCount) == 40 && offsetof(Process, inEvents) == 48 &&
              offsetof(Process, outEvents) == 56);
static_assert(sizeof(AudioPortInfo) == 288 && offsetof(AudioPortInfo, flags) == 260 &&
              offsetof(AudioPortInfo, portType) == 272 && offsetof(AudioPortInfo, inPlacePair) == 280);
static_assert(sizeof(NotePortInfo) == 268 && offsetof(NotePortInfo, name) == 12);
static_assert(sizeof(ParamInfo) == 1320 && offsetof(ParamInfo, cookie) == 8 &&
              offsetof(ParamInfo, name) == 16 && offsetof(ParamInfo, module) == 272 &&
              offsetof(ParamInfo, minValue) == 1296 && offsetof(ParamInfo, defaultValue) == 1312);
static_assert(sizeof(PluginParams) == 48 && sizeof(HostParams) == 24);
static_assert(sizeof(IStream) == 16 && sizeof(OStream) == 16);
static_assert(sizeof(Window) == 16 && offsetof(Window, x11) == 8);
static_assert(sizeof(GuiResizeHints) == 12 && offsetof(GuiResizeHints, aspectRatioWidth) == 4);
// Each table is only function pointers, so its size is 8 per member: 15 for PluginGui and 5 for
// HostGui, matching the field counts above.
static_assert(sizeof(PluginGui) == 15 * 8 && sizeof(HostGui) == 5 * 8);
static_assert(sizeof(HostTimerSupport) == 16 && sizeof(HostPosixFdSupport) == 24);
static_assert(sizeof(NoteName) == 262 && offsetof(NoteName, port) == 256 &&
              offsetof(NoteName, key) == 258 && offsetof(NoteName, channel) == 260);
static_assert(sizeof(PluginPresetLoad) == 8 && sizeof(HostPresetLoad) == 16);

}  // namespace velkor::clap
