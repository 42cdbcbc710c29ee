// Text for parameter values (editor read-outs and host display) and the reverse: the value a
// user typed, and the snapping of stepped rows that every editor write goes through.
#pragma once

#include <string>
#include <string_view>

namespace velkor {

// The row's value at a normalized position as display text (at most 63 characters).
std::string displayText(int index, float normalized);

// A typed text read as a real value in the row's units ("2.5k" Hz, "250 ms", "70" percent…).
float parseTypedValue(int index, std::string_view text);

// Normalized value clamped to [0, 1] and, for Integer and List rows, rounded to a step.
float snapToStep(int index, float normalized);

}  // namespace velkor
