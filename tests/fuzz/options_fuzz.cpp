// Feeds arbitrary bytes to the options reader: every value must land in its range, and the
// written form must read back to the same values.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "library/options.h"
#include "tests/fuzz/fuzz_check.h"

using namespace velkor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  OptionValues values;
  readOptionsText(text, values);
  check(values.scale >= kScaleMin && values.scale <= kScaleMax);
  check(values.oversample == 1 || values.oversample == 2);
  check(values.polyphony >= kPolyphonyOptionMin && values.polyphony <= kPolyphonyOptionMax);

  const std::string written = optionsText(values);
  OptionValues reread;
  readOptionsText(written, reread);
  check(reread.oversample == values.oversample && reread.polyphony == values.polyphony);
  check(reread.scale >= values.scale - 0.0051f && reread.scale <= values.scale + 0.0051f);
  check(reread.dataPath.size() == values.dataPath.size() ||
        values.dataPath.find_first_of("\r") != std::string::npos);
  check(reread.dataPath.find('\n') == std::string::npos);
  return 0;
}
