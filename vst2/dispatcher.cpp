// The host's opcodes: each one checks its arguments and forwards to the engine, the library,
// the plug-in instance or the editor opcodes. Opcodes not listed answer 0.
#include <cstdio>
#include <cstring>
#include <string_view>
#include <thread>

#include "library/program_library.h"
#include "params/param_rows.h"
#include "plugin/param_bridge.h"
#include "vst2/host_text.h"
#include "vst2/qz_vst2.h"

namespace velkor {
namespace {

constexpr const char* kEffectName = "Velkor";
constexpr const char* kProductName = "Velkor";
constexpr const char* kVendorName = "Velkor Audio";
constexpr int32_t kVstVersion = 2400;
constexpr int32_t kMidiInputChannels = 16;

// Program names fill a buffer of kVstMaxProgNameLen bytes, terminator included.
constexpr size_t kProgramNameBytes = vst2::kVstMaxProgNameLen - 1;
// Parameter names and value texts: 23 characters and the terminator; hosts give room for it.
constexpr size_t kParamTextBytes = 23;

bool isRow(int32_t index) { return index >= 0 && index < kParamCount; }

intptr_t canDo(const char* text) {
  if (text == nullptr) return -1;
  const std::string_view what(text);
  return what == "receiveVstEvents" || what == "receiveVstMidiEvent" ||
                 what == "receiveVstTimeInfo"
             ? 1
             : -1;
}

intptr_t outputProperties(int32_t index, void* ptr) {
  if (index < 0 || index >= 2 || ptr == nullptr) return 0;
  auto* pin = static_cast<vst2::VstPinProperties*>(ptr);
  std::snprintf(pin->label, sizeof pin->label, "Out %s", index == 0 ? "L" : "R");
  pin->flags = vst2::kVspIsActive | vst2::kVspIsStereo;
  pin->arrangementType = vst2::kSpeakerArrStereo;
  return 1;
}

}  // namespace

intptr_t QzVst2::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt) {
  // Without an editor no effEditIdle comes, but hosts keep calling from their main thread
  // (effIdle, polling effGetProgram and the program names): any such call delivers a display
  // update a program change in the process callback left behind.
  if (opcode != vst2::effProcessEvents && opcode != vst2::effClose &&
      std::this_thread::get_id() != processThread_.load(std::memory_order_relaxed)) {
    deliverDisplayUpdate();
  }
  char* text = static_cast<char*>(ptr);
  switch (opcode) {
    case vst2::effSetProgram:
      setProgram(value);
      return 0;
    case vst2::effGetProgram:
      return engine().currentProgram.load();
    case vst2::effSetProgramName: {
      if (text == nullptr) return 0;
      ProgramRecord program = engine().copyProgram();
      program.name.clear();
      // Control characters would break the line-based program and state texts.
      for (const char c : readHostText(text, vst2::kVstMaxProgNameLen)) {
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) program.name += c;
      }
      engine().replaceProgram(program);
      return 0;
    }
    case vst2::effGetProgramName:
      copyHostText(text, engine().currentName(), kProgramNameBytes);
      return 0;
    case vst2::effGetParamLabel:
      copyHostText(text, "", 0);
      return 0;
    case vst2::effGetParamDisplay:
      if (isRow(index)) {
        copyHostText(text, paramDisplayText(index, engine().getParamNormalized(index)),
                     kParamTextBytes);
      }
      return 0;
    case vst2::effGetParamName:
      if (isRow(index)) copyHostText(text, paramTitle(index), kParamTextBytes);
      return 0;
    case vst2::effSetSampleRate:
      sampleRate = opt;
      engine().updateSampleRate(sampleRate);
      return 0;
    case vst2::effSetBlockSize:
      prepareBlockSize(value);
      return 0;
    case vst2::effMainsChanged:
      if (value != 0) engine().updateSampleRate(sampleRate);
      return 0;
    case vst2::effEditGetRect:
      return editGetRect(ptr);
    case vst2::effEditOpen:
      return editOpen(ptr);
    case vst2::effEditClose:
      editClose();
      return 0;
    case vst2::effEditIdle:
      return editIdle();
    case vst2::effIdle:
      deliverDisplayUpdate();  // also from a host that runs everything on one thread
      return 0;
    case vst2::effGetChunk:
      return getChunk(static_cast<void**>(ptr));
    case vst2::effSetChunk:
      setChunk(ptr, value);
      return 0;
    case vst2::effProcessEvents:
      processEvents(static_cast<const vst2::VstEvents*>(ptr));
      return 1;
    case vst2::effCanBeAutomated:
      return 1;
    case vst2::effGetProgramNameIndexed: {
      const ProgramLibrary& library = ProgramLibrary::instance();
      if (text == nullptr || index < 0 || index >= library.count()) return 0;
      copyHostText(text, library.name(index), kProgramNameBytes);
      return 1;
    }
    case vst2::effGetOutputProperties:
      return outputProperties(index, ptr);
    case vst2::effGetPlugCategory:
      return vst2::kPlugCategSynth;
    case vst2::effGetEffectName:
      copyHostText(text, kEffectName, vst2::kVstMaxEffectNameLen - 1);
      return text != nullptr ? 1 : 0;
    case vst2::effGetVendorString:
      copyHostText(text, kVendorName, vst2::kVstMaxVendorStrLen - 1);
      return text != nullptr ? 1 : 0;
    case vst2::effGetProductString:
      copyHostText(text, kProductName, vst2::kVstMaxProductStrLen - 1);
      return text != nullptr ? 1 : 0;
    case vst2::effGetVendorVersion:
      return kVst2Version;
    case vst2::effCanDo:
      return canDo(text);
    case vst2::effGetVstVersion:
      return kVstVersion;
    case vst2::effEditKeyDown:
      return editKeyDown(index, value, static_cast<int>(opt));
    case vst2::effEditKeyUp:
      return editKeyUp(index, value);
    case vst2::effGetNumMidiInputChannels:
      return kMidiInputChannels;
    default:
      return 0;
  }
}

}  // namespace velkor
