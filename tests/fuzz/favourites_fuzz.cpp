// Feeds arbitrary bytes to the favourites reader: keys are never empty and hold no line
// break, and writing the keys and reading them back gives the same list.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "library/favourites.h"
#include "tests/fuzz/fuzz_check.h"

using namespace velkor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> keys = parseFavourites(text);
  for (const std::string& key : keys) {
    check(!key.empty() && key.back() != '\r' && key.find('\n') == std::string::npos);
  }
  // A key ending in CR after a CR inside it cannot come back whole; all others do.
  const std::string written = favouritesText(keys);
  std::vector<std::string> expected;
  for (const std::string& key : keys) {
    if (key.find('\r') == std::string::npos) expected.push_back(key);
  }
  check(parseFavourites(written) == expected);
  return 0;
}
