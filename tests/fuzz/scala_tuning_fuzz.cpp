// Feeds arbitrary bytes to the Scala readers, split at the first zero byte into a scale and a
// mapping: a parse either fails with a message or gives a table of finite pitches that keeps
// the keys outside the mapping's range at equal temperament.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "library/scala_tuning.h"
#include "tests/fuzz/fuzz_check.h"

using namespace velkor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const size_t split = bytes.find('\0');
  const std::string_view scl = bytes.substr(0, split);
  const std::string_view kbm = split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1);
  TuningTable table;
  std::string error;
  std::string description;
  if (!tuningFromTexts(scl, kbm, table, error, &description)) {
    check(!error.empty());
    return 0;
  }
  check(!table.equalTempered);
  for (double cents : table.cents) check(std::isfinite(cents) && cents >= -6000.0 && cents <= 18000.0);
  KeyboardMapping mapping;
  if (!kbm.empty()) {
    check(parseKeyboardMapping(kbm, mapping, error));
    for (int key = 0; key < 128; ++key) {
      if (key < mapping.firstKey || key > mapping.lastKey) {
        check(table.mapped[static_cast<size_t>(key)] && table.cents[static_cast<size_t>(key)] == key * 100.0);
      }
    }
  }
  return 0;
}
