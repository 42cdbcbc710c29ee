// Feeds arbitrary text to the typed-value reading of every kind of row (two bytes pick the
// row): a refused text leaves the value untouched, an accepted one is a finite number, and
// the host's lenient reading always snaps into the row's range.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "params/param_display.h"
#include "params/param_registry.h"
#include "tests/fuzz/fuzz_check.h"

using namespace velkor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int row = ((data[0] << 8) | data[1]) % (ParamRegistry::instance().count() + 2) - 1;
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  float value = 12345.0f;
  if (readTypedValue(row, text, value)) {
    check(std::isfinite(value));
  } else {
    check(value == 12345.0f);
  }
  const float lenient = parseTypedValue(row, text);
  const float snapped = snapToStep(row, ParamRegistry::instance().toNormalized(row, lenient));
  check(snapped >= 0.0f && snapped <= 1.0f);
  return 0;
}
