// MIDI learn bindings as a plain table (controller number → parameter row) and their lines in
// the plug-in state chunk. The engine plays them (engine/midi_learn.h); this part knows which
// controllers may be learned and how the bindings are written and read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace velkor {

// Controllers 0–119 can be learned; 120–127 are channel mode messages.
inline constexpr int kLearnableControllers = 120;
inline constexpr int kNoBinding = -1;

// Controllers the engine already uses for fixed duties (modulation wheel 1, breath 2,
// volume 7, pan 10, expression 11, sustain pedal 64) and the fine halves of the first five
// (33, 34, 39, 42, 43), which a 14-bit wheel sends right behind them.
bool isFixedDutyController(int controller);
// In 0–119 and not a fixed duty.
bool isLearnableController(int controller);

// rows[cc] is the bound parameter row or kNoBinding. A row is bound to at most one controller.
struct ControllerBindings {
  std::array<int16_t, kLearnableControllers> rows;
  ControllerBindings() { rows.fill(kNoBinding); }
  bool empty() const;
  bool operator==(const ControllerBindings&) const = default;
};

// One "learn.CC=KEY\n" line per binding, in controller order (KEY: the row's preset key).
std::string controllerBindingLines(const ControllerBindings& bindings);

// Reads one state line's key and value into bindings when the key is "learn." followed by a
// learnable controller number (1–3 digits) and the value is a parameter's key; true then.
// Anything else changes nothing and returns false. A later line for the same row or controller
// replaces the earlier binding.
bool readControllerBindingLine(std::string_view key, std::string_view value,
                               ControllerBindings& bindings);

}  // namespace velkor
