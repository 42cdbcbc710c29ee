// Constants shared by the tables, filters and phase arithmetic: π and the powers of two that
// convert between a 32-bit (or 48-bit) phase and a fraction of a cycle.
#pragma once

#include <numbers>

namespace velkor {

constexpr double kPi = std::numbers::pi;
constexpr float kTwoPiFloat = static_cast<float>(2.0 * std::numbers::pi);
constexpr double kTwoPow31 = 2147483648.0;
constexpr double kTwoPow32 = 4294967296.0;
constexpr double kTwoPow48 = 281474976710656.0;

}  // namespace velkor
