// Text for parameter values (editor read-outs and host display) and the reverse: the value a
// user typed, and the snapping of stepped rows that every editor write goes through.
#pragma once

#include <string>
#include <string_view>

namespace velkor {

// The row's value at a normalized position as display text (at most 63 characters).
std::string displayText(int index, float normalized);

// A typed text read strictly as a real value in the row's units: a number with an optional
// unit as displayed ("2.5k", "2.5 kHz", "250 ms", "70%", "-6 dB"), a note name for key rows
// ("C5", "F#3", "Eb-1"), "L50"/"R20"/"C" for pan, an item name for list rows. False, value
// unchanged, for text that does not read so (the editor then keeps the row's value).
bool readTypedValue(int index, std::string_view text, float& value);

// A typed text read as a real value for hosts: as readTypedValue, else the leading number
// (0 when there is none) in the row's units, as hosts have always been answered.
float parseTypedValue(int index, std::string_view text);

// Normalized value clamped to [0, 1] and, for Integer and List rows, rounded to a step.
float snapToStep(int index, float normalized);

}  // namespace velkor
