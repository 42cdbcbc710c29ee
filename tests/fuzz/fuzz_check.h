// A fuzz target's assertion: a broken property aborts, and libFuzzer keeps the input that did it.
#pragma once

#include <cstdlib>

inline void check(bool condition) {
  if (!condition) std::abort();
}
