// The LV2 instrument's fixed identity and port layout, shared by the DSP binary, the UI binary,
// the Turtle generator and the test host: port 0 takes MIDI and the host's time position,
// ports 1 and 2 are the audio outputs, port 3 + row is parameter row's control input, and the
// last port is the notify output the UI follows the plug-in by.
#pragma once

#include <cstdint>

#include "params/param_rows.h"

namespace velkor {

inline constexpr const char* kLv2PluginUri = "urn:velkor:instrument";
inline constexpr const char* kLv2UiUri = "urn:velkor:instrument:ui";
// Factory program n (counted from 0) is preset kLv2PresetUriPrefix + n.
inline constexpr const char* kLv2PresetUriPrefix = "urn:velkor:preset:";
// State properties: the state chunk every format stores, and a library program index (presets).
inline constexpr const char* kLv2StateChunkUri = "urn:velkor:state:chunk";
inline constexpr const char* kLv2StateProgramUri = "urn:velkor:state:program";

// Messages between the UI and the plug-in when the UI works on an editor model of its own
// (no instance-access), all atom:Objects. To the events port (ui:write, atom:eventTransfer):
// kLv2MsgSelectProgram with kLv2MsgProgram (atom:Int) selects that library program;
// kLv2MsgReport asks for a report. On the notify port the plug-in reports its current program
// after a request, a program change or a state restore: kLv2MsgCurrent with kLv2MsgProgram and
// kLv2MsgValues (atom:Vector of atom:Float, every parameter row's normalized value).
inline constexpr const char* kLv2MsgSelectProgram = "urn:velkor:msg:selectProgram";
inline constexpr const char* kLv2MsgReport = "urn:velkor:msg:report";
inline constexpr const char* kLv2MsgCurrent = "urn:velkor:msg:current";
inline constexpr const char* kLv2MsgProgram = "urn:velkor:msg:program";
inline constexpr const char* kLv2MsgValues = "urn:velkor:msg:values";

inline constexpr uint32_t kLv2EventsPort = 0;
inline constexpr uint32_t kLv2OutLeftPort = 1;
inline constexpr uint32_t kLv2OutRightPort = 2;
inline constexpr uint32_t kLv2FirstParamPort = 3;
// The atom output after the parameters, so that their indices stay as sessions stored them.
inline constexpr uint32_t kLv2NotifyPort = kLv2FirstParamPort + kParamCount;
inline constexpr uint32_t kLv2PortCount = kLv2NotifyPort + 1;
// The notify port's minimum buffer size (rsz:minimumSize): room for one kLv2MsgCurrent report.
inline constexpr uint32_t kLv2NotifyMinimumSize = 4096;

// The control port of parameter row, and back (−1 for a port that is no parameter).
constexpr uint32_t lv2ParamPort(int row) { return kLv2FirstParamPort + static_cast<uint32_t>(row); }
constexpr int lv2PortRow(uint32_t port) {
  return port >= kLv2FirstParamPort && port < kLv2NotifyPort
             ? static_cast<int>(port - kLv2FirstParamPort)
             : -1;
}

// The plug-in's version in lv2:minorVersion / lv2:microVersion (an even minor version marks a release).
inline constexpr int kLv2MinorVersion = 2;
inline constexpr int kLv2MicroVersion = 0;

}  // namespace velkor
