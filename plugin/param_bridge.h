// The engine's 658 parameter rows as host parameters: titles, step counts, the display text a
// host shows and the value a host's typed entry gives. Host parameter id = row.
#pragma once

#include <string>
#include <string_view>

namespace velkor {

// Any thread (all functions). Rows outside 0…657 give "", 0 or 0.
std::string paramTitle(int row);
int paramStepCount(int row);
// The row's display text for a normalized value (at most 63 characters).
std::string paramDisplayText(int row, double normalized);
// A typed text as the normalized value the editor would store for it: read in the row's units,
// clamped to its range and snapped to its steps.
double paramValueFromText(int row, std::string_view text);

}  // namespace velkor
