// The note expression kinds the VST3 shell hands to the engine (volume, tuning, brightness),
// described for hosts: titles, units, ranges, and the text of a normalized value both ways.
// Values use the VST3 conventions that the event handling in qz_vst3.cpp also reads.
#pragma once

#include <string>

#include "vst3/vst3_abi.h"

namespace velkor {

// The number of kinds listed (the same on every channel of the one event bus).
int noteExpressionTypeCount();
// The index-th kind's description; false for an index out of range.
bool noteExpressionTypeInfo(int index, vst3::NoteExpressionTypeInfo& info);
// The value's text in the kind's units ("-inf" dB at volume 0); false for a kind not listed.
// A non-finite value reads as the kind's default.
bool noteExpressionText(vst3::NoteExpressionTypeID id, double valueNormalized, std::string& text);
// The normalized value of a typed text (a number in the kind's units, optionally followed by
// them; "-inf" for volume), clamped to 0…1; false for a kind not listed or text with no number.
bool noteExpressionFromText(vst3::NoteExpressionTypeID id, const std::string& text, double& valueNormalized);

}  // namespace velkor
