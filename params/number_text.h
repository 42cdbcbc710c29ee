// Numbers read from text the way the C library's atof and atoi read them (leading white space
// skipped, longest numeric prefix, 0 when there is none), but never out of their type's range.
#pragma once

#include <climits>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace velkor {

// atof as a float: a value beyond the float range becomes ±infinity (NaN stays NaN).
inline float readFloat(std::string_view text) {
  const std::string terminated(text);
  const double value = std::strtod(terminated.c_str(), nullptr);
  constexpr float kInf = std::numeric_limits<float>::infinity();
  if (value > std::numeric_limits<float>::max()) return kInf;
  if (value < -std::numeric_limits<float>::max()) return -kInf;
  return static_cast<float>(value);
}

// atoi, saturated to the int range instead of undefined on overflow.
inline int readInt(std::string_view text) {
  const std::string terminated(text);
  const long value = std::strtol(terminated.c_str(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace velkor
