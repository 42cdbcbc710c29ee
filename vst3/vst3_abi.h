// The VST3 binary interface as a Linux x86-64 host sees it: fundamental types, result codes,
// interface ids, the structures passed across the boundary and the interfaces (abstract classes
// whose virtual tables hosts call in declaration order). Written from the published ABI; the
// sizes and offsets hosts rely on are checked below each structure.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vst3 {

// ---- fundamental types ----
using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using String128 = TChar[128];  // UTF-16, NUL-terminated
using tresult = int32;
using TBool = uint8;
using FIDString = const char8*;
using CString = const char8*;
using TUID = char8[16];

using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using ProgramListID = int32;
using CtrlNumber = int16;
using ParamID = uint32;
using ParamValue = double;
using SampleRate = double;
using Sample32 = float;
using Sample64 = double;
using SpeakerArrangement = uint64;
using TQuarterNotes = double;
using TSamples = int64;
using FileDescriptor = int;
using TimerInterval = uint64;
using NoteExpressionTypeID = uint32;
using NoteExpressionValue = double;

// ---- result codes (the non-COM values used on Linux) ----
constexpr tresult kNoInterface = -1;
// kResultOk and kResultTrue are both 0, so success and yes are the same code. kResultFalse (1) is
// a plain no rather than an error: initialize answers it when already initialized, and
// getControllerClassId answers it because there is no separate controller. queryInterface uses its
// own negative code, kNoInterface.
constexpr tresult kResultOk = 0;
constexpr tresult kResultTrue = kResultOk;
constexpr tresult kResultFalse = 1;
// Answered for a null or out-of-range argument, for example a null obj to queryInterface or a note
// expression index past the list.
constexpr tresult kInvalidArgument = 2;
constexpr tresult kNotImplemented = 3;
constexpr tresult kInternalError = 4;
constexpr tresult kNotInitialized = 5;
constexpr tresult kOutOfMemory = 6;

// ---- interface and class ids ----
// An id is four 32-bit words stored as 16 bytes, each word most significant byte first (the
// non-COM byte order that Linux hosts and modules use).
struct Uid {
  // Sixteen raw bytes, the same size as TUID, so uidEquals compares a host's id with one memcmp
  // over sizeof bytes and returns false for a null iid.
  uint8 bytes[16];
};
// Each word is stored high byte first. For word 0x12345678, b = 0 shifts by 24 and keeps 0x12, b =
// 1 shifts by 16 and the uint8 cast keeps 0x34, then 0x56 and 0x78 follow. Together they fill
// bytes w·4 to w·4+3. Because the function is constexpr, every id below is built at compile time.
constexpr Uid makeUid(uint32 l1, uint32 l2, uint32 l3, uint32 l4) {
  const uint32 words[4] = {l1, l2, l3, l4};
  // Brace-initialized so all 16 bytes start at zero inside the constexpr evaluation; the two loops
  // then overwrite every one of them.
  Uid uid{};
  for (int w = 0; w < 4; ++w) {
    for (int b = 0; b < 4; ++b) {
      uid.bytes[w * 4 + b] = static_cast<uint8>(words[w] >> (24 - 8 * b));
    }
  }
  return uid;
}
// Compares an id as a host passes it (16 bytes at iid) with uid; false for a null iid.
bool uidEquals(const void* iid, const Uid& uid);

namespace iid {
// Each constant is compared byte for byte with the 16 bytes a host passes, through uidEquals. One
// wrong word makes the matching interface unreachable, because queryInterface would answer
// kNoInterface for it.
constexpr Uid FUnknown = makeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
constexpr Uid IPluginBase = makeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
constexpr Uid IPluginFactory = makeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
constexpr Uid IPluginFactory2 = makeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
constexpr Uid IPluginFactory3 = makeUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
constexpr Uid IBStream = makeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
constexpr Uid IComponent = makeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
constexpr Uid IAudioProcessor = makeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
constexpr Uid IEditController = makeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
constexpr Uid IMidiMapping = makeUid(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
constexpr Uid INoteExpressionController = makeUid(0xB7F8F859, 0x41234872, 0x91169581, 0x4F3721A3);
constexpr Uid IUnitInfo = makeUid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
// QzVst3 does not implement this interface. Instead, tellHostAboutChanges reports a rebuilt
// library through it, using notifyProgramListChange.
constexpr Uid IUnitHandler = makeUid(0x4B5147F8, 0x4654486B, 0x8DAB30BA, 0x163A3C56);
constexpr Uid IConnectionPoint = makeUid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
constexpr Uid IComponentHandler = makeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
constexpr Uid IHostApplication = makeUid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
constexpr Uid IParameterChanges = makeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
constexpr Uid IParamValueQueue = makeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
constexpr Uid IEventList = makeUid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
constexpr Uid IPlugView = makeUid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
constexpr Uid IPlugFrame = makeUid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
// The editor view asks the plug frame for this interface, or the host context when the frame does
// not offer it, to get the run loop.
constexpr Uid IRunLoop = makeUid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
constexpr Uid IEventHandler = makeUid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
constexpr Uid ITimerHandler = makeUid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
}  // namespace iid

// ---- constants ----
enum MediaTypes : int32 { kAudio = 0, kEvent = 1 };
// Used together with MediaType in the bus queries. setBusArrangements accepts no audio inputs and
// exactly one stereo output.
enum BusDirections : int32 { kInput = 0, kOutput = 1 };
enum BusTypes : int32 { kMain = 0, kAux = 1 };
// canProcessSampleSize accepts only kSample32, and setupProcessing refuses kSample64.
enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };
// setup_ starts as kRealtime with 32-bit samples, 1024 samples per block at 44100 Hz, until
// setupProcessing replaces it.
enum ProcessModes : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };
// Speaker bits: stereo is 1 | 2 = 3, the only output arrangement setBusArrangements accepts.
constexpr SpeakerArrangement kSpeakerL = 1 << 0;
constexpr SpeakerArrangement kSpeakerR = 1 << 1;
constexpr SpeakerArrangement kStereo = kSpeakerL | kSpeakerR;
// The root unit is the one unit QzVst3 describes; it holds the program-change parameter and
// program list 1. Its parent is given as kNoParentUnitId (-1).
constexpr UnitID kRootUnitId = 0;
constexpr UnitID kNoParentUnitId = -1;
constexpr ProgramListID kNoProgramListId = -1;
// Pseudo controller numbers for getMidiControllerAssignment. They sit after CC 0–127, so one
// CtrlNumber also covers channel pressure (128), pitch bend (129) and program change (130).
constexpr CtrlNumber kAfterTouch = 128;  // channel pressure, after the 128 controllers
constexpr CtrlNumber kPitchBend = 129;
constexpr CtrlNumber kCtrlProgramChange = 130;
// restartComponent flags
constexpr int32 kParamValuesChanged = 1 << 2;
constexpr int32 kParamTitlesChanged = 1 << 4;  // titles, defaults, flags or step counts
// Passed as programIndex so the host rereads the whole program list rather than a single program.
constexpr int32 kAllPrograms = -1;  // notifyProgramListChange: every program of the list
// createView returns a view only for this name; for any other name it returns null.
constexpr char kEditorViewName[] = "editor";
// The platform type string under which a host passes an X11 parent window to attached.
constexpr char kPlatformTypeX11EmbedWindowID[] = "X11EmbedWindowID";

// ---- structures ----
struct PFactoryInfo {
  // kUnicode is 16.
  enum { kNoFlags = 0, kUnicode = 1 << 4 };
  char8 vendor[64];
  char8 url[256];
  char8 email[128];
  int32 flags;
};
// 64 + 256 + 128 = 448 bytes of text, which puts flags at 448 with no padding, for 452 bytes in
// all.
static_assert(sizeof(PFactoryInfo) == 452 && offsetof(PFactoryInfo, flags) == 448);

struct PClassInfo {
  // 0x7FFFFFFF is the largest int32; as a cardinality it means no limit on the number of
  // instances.
  enum { kManyInstances = 0x7FFFFFFF };
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char8 name[64];
};
// 16 + 4 + 32 = 52 for name, and 52 + 64 = 116 in all. Every field lands at its natural alignment,
// so there is no padding.
static_assert(sizeof(PClassInfo) == 116 && offsetof(PClassInfo, name) == 52);

struct PClassInfo2 {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char8 name[64];
  uint32 classFlags;
  char8 subCategories[128];
  char8 vendor[64];
  char8 version[64];
  char8 sdkVersion[64];
};
// name ends at 116 and classFlags takes 4 bytes, so subCategories starts at 120. Then 120 + 128 +
// 64 + 64 = 376 for sdkVersion, and 440 in all.
static_assert(sizeof(PClassInfo2) == 440 && offsetof(PClassInfo2, subCategories) == 120 &&
              offsetof(PClassInfo2, sdkVersion) == 376);

struct PClassInfoW {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char16 name[64];
  uint32 classFlags;
  char8 subCategories[128];
  char16 vendor[64];
  char16 version[64];
  char16 sdkVersion[64];
};
// The UTF-16 name takes 128 bytes, so classFlags is at 52 + 128 = 180. vendor is at 184 + 128 =
// 312, sdkVersion at 312 + 128 + 128 = 568, and the size is 696.
static_assert(sizeof(PClassInfoW) == 696 && offsetof(PClassInfoW, classFlags) == 180 &&
              offsetof(PClassInfoW, vendor) == 312 && offsetof(PClassInfoW, sdkVersion) == 568);

struct BusInfo {
  enum { kDefaultActive = 1 << 0 };
  MediaType mediaType;
  BusDirection direction;
  int32 channelCount;
  String128 name;
  BusType busType;
  uint32 flags;
};
// Three int32 (12 bytes) plus 128 UTF-16 units (256 bytes) put busType at 268; flags ends the
// struct at 276.
static_assert(sizeof(BusInfo) == 276 && offsetof(BusInfo, busType) == 268);

struct RoutingInfo {
  MediaType mediaType;
  int32 busIndex;
  int32 channel;
};
static_assert(sizeof(RoutingInfo) == 12);

struct ParameterInfo {
  enum {
    kCanAutomate = 1 << 0,
    kIsReadOnly = 1 << 1,
    kIsList = 1 << 3,
    kIsHidden = 1 << 4,
    // 1 << 15 = 32768 marks a program-change parameter, the kind QzVst3 publishes at
    // kProgramParamId.
    kIsProgramChange = 1 << 15
  };
  ParamID id;
  String128 title;
  String128 shortTitle;
  String128 units;
  // 0 means continuous. n steps give n + 1 values, so for n = 4 the normalized values are 0, 0.25,
  // 0.5, 0.75 and 1.
  int32 stepCount;
  ParamValue defaultNormalizedValue;
  UnitID unitId;
  int32 flags;
};
// 4 + 3 × 256 = 772 for stepCount. The double then needs 8-byte alignment, which 776 already has,
// so no padding is added. unitId follows at 784, flags at 788, and the size is 792.
static_assert(sizeof(ParameterInfo) == 792 && offsetof(ParameterInfo, stepCount) == 772 &&
              offsetof(ParameterInfo, defaultNormalizedValue) == 776 &&
              offsetof(ParameterInfo, flags) == 788);

struct UnitInfo {
  UnitID id;
  UnitID parentUnitId;
  String128 name;
  ProgramListID programListId;
};
// 4 + 4 + 256 + 4: all fields are 4-byte aligned, so there is no padding.
static_assert(sizeof(UnitInfo) == 268);

struct ProgramListInfo {
  ProgramListID id;
  String128 name;
  int32 programCount;
};
static_assert(sizeof(ProgramListInfo) == 264);

struct ProcessSetup {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 maxSamplesPerBlock;
  SampleRate sampleRate;
};
// The three int32 end at 12, so the double sampleRate is moved to 16, leaving 4 bytes of padding.
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, sampleRate) == 16);

struct AudioBusBuffers {
  int32 numChannels;
  uint64 silenceFlags;
  // Only one member of the union is live: the one matching the symbolicSampleSize the block uses.
  union {
    Sample32** channelBuffers32;
    Sample64** channelBuffers64;
  };
};
// numChannels at 0, 4 bytes of padding before the 64-bit silenceFlags at 8, the pointer union at
// 16, and 24 in all.
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, silenceFlags) == 8 &&
              offsetof(AudioBusBuffers, channelBuffers32) == 16);

struct Chord {
  uint8 keyNote;
  uint8 rootNote;
  int16 chordMask;
};

struct FrameRate {
  uint32 framesPerSecond;
  uint32 flags;
};

struct ProcessContext {
  // tempo holds a value only when kTempoValid (1024) is set, and the time signature only when
  // kTimeSigValid (8192) is set. kPlaying is 2.
  enum { kPlaying = 1 << 1, kTempoValid = 1 << 10, kTimeSigValid = 1 << 13 };
  uint32 state;
  double sampleRate;
  TSamples projectTimeSamples;
  int64 systemTime;
  TSamples continousTimeSamples;
  TQuarterNotes projectTimeMusic;
  TQuarterNotes barPositionMusic;
  TQuarterNotes cycleStartMusic;
  TQuarterNotes cycleEndMusic;
  double tempo;
  int32 timeSigNumerator;
  int32 timeSigDenominator;
  Chord chord;
  int32 smpteOffsetSubframes;
  FrameRate frameRate;
  int32 samplesToNextClock;
};
// state is 4 bytes and is padded to 8 for sampleRate. Eight 8-byte fields then end at 72, where
// tempo sits. Two int32, the 4-byte Chord and smpteOffsetSubframes put frameRate at 96.
// samplesToNextClock ends at 108, rounded up to 112.
static_assert(sizeof(ProcessContext) == 112 && offsetof(ProcessContext, tempo) == 72 &&
              offsetof(ProcessContext, frameRate) == 96);

class IParameterChanges;
class IEventList;

struct ProcessData {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 numSamples;
  int32 numInputs;
  int32 numOutputs;
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  IParameterChanges* inputParameterChanges;
  // Can be null. reportLearnedRows then drops the rows a learned controller moved, because the
  // engine and the editor already have those values.
  IParameterChanges* outputParameterChanges;
  IEventList* inputEvents;
  IEventList* outputEvents;
  ProcessContext* processContext;
};
// Five int32 end at 20, so the first pointer is padded to 24. Eight-byte pointers then put
// inputEvents at 56, processContext at 72, and the end at 80.
static_assert(sizeof(ProcessData) == 80 && offsetof(ProcessData, inputs) == 24 &&
              offsetof(ProcessData, inputEvents) == 56 && offsetof(ProcessData, processContext) == 72);

struct NoteOnEvent {
  int16 channel;
  int16 pitch;
  float tuning;
  float velocity;
  int32 length;
  // Later events for this note (expression values, poly pressure, note off) carry the same noteId.
  // findNote maps it back to channel and key using noteIds_.
  int32 noteId;
};

// The field order differs from NoteOnEvent: noteId comes before tuning here, so the two cannot be
// read through one shared layout.
struct NoteOffEvent {
  int16 channel;
  int16 pitch;
  float velocity;
  int32 noteId;
  float tuning;
};

struct DataEvent {
  uint32 size;
  uint32 type;
  const uint8* bytes;
};

struct PolyPressureEvent {
  int16 channel;
  int16 pitch;
  float pressure;
  int32 noteId;
};

// A note expression's new normalized value for the note the host started with noteId.
struct NoteExpressionValueEvent {
  uint32 typeId;  // 0 volume, 1 pan, 2 tuning, 3 vibrato, 4 expression, 5 brightness
  int32 noteId;
  double value;
};
// typeId and noteId fill 8 bytes, so the double lands at 8 without padding, for 16 in all.
static_assert(sizeof(NoteExpressionValueEvent) == 16 && offsetof(NoteExpressionValueEvent, value) == 8);

// The predefined note expression kinds (normalized values): volume gain 4 · value (0.25 is
// unity), pan, tuning 240 · (value − 0.5) semitones, vibrato, expression, brightness.
enum NoteExpressionTypeIDs : NoteExpressionTypeID {
  // Volume: 0.25 is gain 1 and 0.5 is gain 2. Tuning: 0.5 is no shift, and 0.75 gives 240 × 0.25 =
  // 60 semitones up, so one semitone is 1/240 ≈ 0.0042.
  kVolumeTypeID = 0,
  kPanTypeID = 1,
  kTuningTypeID = 2,
  kVibratoTypeID = 3,
  kExpressionTypeID = 4,
  kBrightnessTypeID = 5,
  kInvalidTypeID = 0xFFFFFFFF,
};

// The normalized range of one note expression kind; stepCount 0 means continuous.
struct NoteExpressionValueDescription {
  NoteExpressionValue defaultValue;
  NoteExpressionValue minimum;
  NoteExpressionValue maximum;
  int32 stepCount;
};
// Three doubles fill 24 bytes and stepCount follows at 24. Four bytes of tail padding round the
// size up to 32, a multiple of the double's alignment.
static_assert(sizeof(NoteExpressionValueDescription) == 32 &&
              offsetof(NoteExpressionValueDescription, stepCount) == 24);

// One note expression kind as the edit controller describes it to the host.
struct NoteExpressionTypeInfo {
  enum Flags : int32 {
    kIsBipolar = 1 << 0,  // centred around the default value
    kIsOneShot = 1 << 1,
    kIsAbsolute = 1 << 2,  // the value replaces, not offsets, the note's own
    // associatedParameterId carries meaning only while this bit is set.
    kAssociatedParameterIDValid = 1 << 3,
  };
  NoteExpressionTypeID typeId;
  String128 title;
  String128 shortTitle;
  String128 units;
  int32 unitId;  // -1: in no unit
  NoteExpressionValueDescription valueDesc;
  ParamID associatedParameterId;
  int32 flags;
};
// 4 + 3 × 256 = 772 for unitId. The 8-byte-aligned description starts at 776 and is 32 bytes,
// reaching 808. The parameter id and flags follow, for 816 in all.
static_assert(sizeof(NoteExpressionTypeInfo) == 816 && offsetof(NoteExpressionTypeInfo, unitId) == 772 &&
              offsetof(NoteExpressionTypeInfo, valueDesc) == 776 &&
              offsetof(NoteExpressionTypeInfo, associatedParameterId) == 808 &&
              offsetof(NoteExpressionTypeInfo, flags) == 812);

struct NoteExpressionTextEvent {
  uint32 typeId;
  int32 noteId;
  uint32 textLen;
  const TChar* text;
};

// type selects which union member holds this event; reading any other member gives bytes laid out
// for a different event.
struct Event {
  enum Types : uint16 {
    kNoteOnEvent = 0,
    kNoteOffEvent = 1,
    kDataEvent = 2,
    kPolyPressureEvent = 3,
    kNoteExpressionValueEvent = 4,
  };
  int32 busIndex;
  int32 sampleOffset;
  TQuarterNotes ppqPosition;
  uint16 flags;
  uint16 type;
  union {
    NoteOnEvent noteOn;
    NoteOffEvent noteOff;
    DataEvent data;
    PolyPressureEvent polyPressure;
    NoteExpressionValueEvent noteExpressionValue;
    NoteExpressionTextEvent noteExpressionText;  // the largest member: fixes the union's size
  };
};
// busIndex and sampleOffset fill 0–8, ppqPosition 8–16, flags sits at 16 and type at 18. The union
// has pointer and double members, so it is aligned to 24. Its text event is 4 + 4 + 4 + 4 padding
// + 8 = 24 bytes, giving 48.
static_assert(sizeof(Event) == 48 && offsetof(Event, type) == 18 && offsetof(Event, noteOn) == 24);

// Edges, not a size: the width is right − left and the height is bottom − top.
struct ViewRect {
  int32 left;
  int32 top;
  int32 right;
  int32 bottom;
};
static_assert(sizeof(ViewRect) == 16);

// ---- interfaces ----
// Each class declares its methods in the order of the published virtual table; hosts and
// modules call through that table, so the order must never change.

class FUnknown {
 public:
  // Every table starts with these three slots. iid is 16 raw bytes, compared through uidEquals.
  virtual tresult queryInterface(const TUID iid, void** obj) = 0;
  virtual uint32 addRef() = 0;
  virtual uint32 release() = 0;
};

class IBStream : public FUnknown {
 public:
  enum { kIBSeekSet = 0, kIBSeekCur = 1, kIBSeekEnd = 2 };
  // numBytesRead can be less than asked for. Component state loading reads 4096 bytes at a time
  // and stops on a failed or empty read.
  virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead) = 0;
  virtual tresult write(void* buffer, int32 numBytes, int32* numBytesWritten) = 0;
  virtual tresult seek(int64 pos, int32 mode, int64* result) = 0;
  virtual tresult tell(int64* pos) = 0;
};

class IPluginBase : public FUnknown {
 public:
  virtual tresult initialize(FUnknown* context) = 0;
  virtual tresult terminate() = 0;
};

class IPluginFactory : public FUnknown {
 public:
  virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
  virtual int32 countClasses() = 0;
  virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
  // QzVst3 is constructed here on the UI thread and handed out with reference count 1.
  virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;
};

class IPluginFactory2 : public IPluginFactory {
 public:
  virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;
};

class IPluginFactory3 : public IPluginFactory2 {
 public:
  virtual tresult getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
  virtual tresult setHostContext(FUnknown* context) = 0;
};

class IHostApplication : public FUnknown {
 public:
  virtual tresult getName(String128 name) = 0;
  virtual tresult createInstance(TUID cid, TUID iid, void** obj) = 0;
};

class IComponent : public IPluginBase {
 public:
  virtual tresult getControllerClassId(TUID classId) = 0;
  virtual tresult setIoMode(IoMode mode) = 0;
  virtual int32 getBusCount(MediaType type, BusDirection dir) = 0;
  virtual tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) = 0;
  virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
  virtual tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) = 0;
  virtual tresult setActive(TBool state) = 0;
  // Same signature as IEditController's getState/setState. QzVst3 inherits both, so
  // ComponentStateEntries and ControllerStateEntries route each to its own method.
  virtual tresult setState(IBStream* state) = 0;
  virtual tresult getState(IBStream* state) = 0;
};

class IParamValueQueue : public FUnknown {
 public:
  virtual ParamID getParameterId() = 0;
  virtual int32 getPointCount() = 0;
  virtual tresult getPoint(int32 index, int32& sampleOffset, ParamValue& value) = 0;
  // index reports where the point was placed. reportLearnedRows adds one point at offset 0 for
  // each moved row.
  virtual tresult addPoint(int32 sampleOffset, ParamValue value, int32& index) = 0;
};

class IParameterChanges : public FUnknown {
 public:
  virtual int32 getParameterCount() = 0;
  virtual IParamValueQueue* getParameterData(int32 index) = 0;
  virtual IParamValueQueue* addParameterData(const ParamID& id, int32& index) = 0;
};

class IEventList : public FUnknown {
 public:
  virtual int32 getEventCount() = 0;
  virtual tresult getEvent(int32 index, Event& e) = 0;
  virtual tresult addEvent(Event& e) = 0;
};

class IAudioProcessor : public FUnknown {
 public:
  virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                     SpeakerArrangement* outputs, int32 numOuts) = 0;
  virtual tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) = 0;
  virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;
  virtual uint32 getLatencySamples() = 0;
  virtual tresult setupProcessing(ProcessSetup& setup) = 0;
  virtual tresult setProcessing(TBool state) = 0;
  // Runs on the audio thread. A block that fails is silent and returns kResultFalse, and no
  // exception reaches the host.
  virtual tresult process(ProcessData& data) = 0;
  virtual uint32 getTailSamples() = 0;
};

class IComponentHandler : public FUnknown {
 public:
  virtual tresult beginEdit(ParamID id) = 0;
  virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
  virtual tresult endEdit(ParamID id) = 0;
  // flags is an OR of the restartComponent bits above, for example 4 | 16 = 20 when values and
  // step counts changed together.
  virtual tresult restartComponent(int32 flags) = 0;
};

class IPlugView;

class IEditController : public IPluginBase {
 public:
  virtual tresult setComponentState(IBStream* state) = 0;
  virtual tresult setState(IBStream* state) = 0;
  virtual tresult getState(IBStream* state) = 0;
  virtual int32 getParameterCount() = 0;
  virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
  virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
  virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
  virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
  virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
  virtual ParamValue getParamNormalized(ParamID id) = 0;
  virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
  virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
  virtual IPlugView* createView(FIDString name) = 0;
};

class IMidiMapping : public FUnknown {
 public:
  // midiControllerNumber also takes the pseudo numbers 128–130 for channel pressure, pitch bend
  // and program change.
  virtual tresult getMidiControllerAssignment(int32 busIndex, int16 channel,
                                              CtrlNumber midiControllerNumber, ParamID& id) = 0;
};

// The edit controller's list of the note expressions it handles, per event bus and channel;
// hosts that find it send note expression value events for the listed kinds.
class INoteExpressionController : public FUnknown {
 public:
  virtual int32 getNoteExpressionCount(int32 busIndex, int16 channel) = 0;
  virtual tresult getNoteExpressionInfo(int32 busIndex, int16 channel, int32 noteExpressionIndex,
                                        NoteExpressionTypeInfo& info) = 0;
  virtual tresult getNoteExpressionStringByValue(int32 busIndex, int16 channel, NoteExpressionTypeID id,
                                                 NoteExpressionValue valueNormalized, String128 string) = 0;
  virtual tresult getNoteExpressionValueByString(int32 busIndex, int16 channel, NoteExpressionTypeID id,
                                                 const TChar* string, NoteExpressionValue& valueNormalized) = 0;
};

class IUnitInfo : public FUnknown {
 public:
  virtual int32 getUnitCount() = 0;
  virtual tresult getUnitInfo(int32 unitIndex, UnitInfo& info) = 0;
  virtual int32 getProgramListCount() = 0;
  virtual tresult getProgramListInfo(int32 listIndex, ProgramListInfo& info) = 0;
  virtual tresult getProgramName(ProgramListID listId, int32 programIndex, String128 name) = 0;
  virtual tresult getProgramInfo(ProgramListID listId, int32 programIndex, CString attributeId,
                                 String128 attributeValue) = 0;
  virtual tresult hasProgramPitchNames(ProgramListID listId, int32 programIndex) = 0;
  virtual tresult getProgramPitchName(ProgramListID listId, int32 programIndex, int16 midiPitch,
                                      String128 name) = 0;
  virtual UnitID getSelectedUnit() = 0;
  virtual tresult selectUnit(UnitID unitId) = 0;
  virtual tresult getUnitByBus(MediaType type, BusDirection dir, int32 busIndex, int32 channel,
                               UnitID& unitId) = 0;
  virtual tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, IBStream* data) = 0;
};

class IUnitHandler : public FUnknown {
 public:
  virtual tresult notifyUnitSelection(UnitID unitId) = 0;
  // programIndex may be kAllPrograms (-1) to mark the whole list as changed.
  virtual tresult notifyProgramListChange(ProgramListID listId, int32 programIndex) = 0;
};

class IMessage;

class IConnectionPoint : public FUnknown {
 public:
  virtual tresult connect(IConnectionPoint* other) = 0;
  virtual tresult disconnect(IConnectionPoint* other) = 0;
  virtual tresult notify(IMessage* message) = 0;
};

class IPlugFrame;

class IPlugView : public FUnknown {
 public:
  virtual tresult isPlatformTypeSupported(FIDString type) = 0;
  // parent is read according to type; with kPlatformTypeX11EmbedWindowID it carries the X11 window
  // to embed into.
  virtual tresult attached(void* parent, FIDString type) = 0;
  virtual tresult removed() = 0;
  virtual tresult onWheel(float distance) = 0;
  virtual tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) = 0;
  virtual tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) = 0;
  virtual tresult getSize(ViewRect* size) = 0;
  virtual tresult onSize(ViewRect* newSize) = 0;
  virtual tresult onFocus(TBool state) = 0;
  // The frame given here may offer IRunLoop; if it does not, the view falls back to the host
  // context.
  virtual tresult setFrame(IPlugFrame* frame) = 0;
  virtual tresult canResize() = 0;
  virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
};

class IPlugFrame : public FUnknown {
 public:
  virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
};

// Linux editors get their event loop from the host: the plug frame (or the host context)
// answers IRunLoop, with which a view registers file descriptors and timers.
class IEventHandler : public FUnknown {
 public:
  // Called by the host's run loop when a file descriptor registered through registerEventHandler
  // becomes ready.
  virtual void onFDIsSet(FileDescriptor fd) = 0;
};

class ITimerHandler : public FUnknown {
 public:
  virtual void onTimer() = 0;
};

class IRunLoop : public FUnknown {
 public:
  virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
  virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
  // The interval is in milliseconds. onTimer is then called repeatedly until unregisterTimer is
  // called.
  virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
  virtual tresult unregisterTimer(ITimerHandler* handler) = 0;
};

}  // namespace vst3
