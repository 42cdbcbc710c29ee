// Feeds arbitrary bytes to the program index reader: an accepted index keeps every bound (a
// rebuild trusts its entries), is exactly the text the writer makes of its entries, and its
// entries' own stamps all match themselves in a merge, which then reads no file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "library/program_index.h"
#include "library/program_library.h"
#include "library/program_record.h"
#include "tests/fuzz/fuzz_check.h"

using namespace velkor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto index = parseProgramIndex(text);
  if (!index) return 0;
  std::vector<FileStamp> stamps;
  for (size_t i = 0; i < index->size(); ++i) {
    const IndexedProgram& program = (*index)[i];
    const std::string& file = program.stamp.name;
    check(!file.empty() && file.size() <= kIndexedFileNameMaxBytes && file != "." && file != ".." &&
          file.find('/') == std::string::npos && file.find('\0') == std::string::npos);
    check(i == 0 || (*index)[i - 1].stamp.name < file);
    check(program.name.size() <= kProgramNameMaxBytes && program.layerCount >= 1);
    check(program.stamp.size <= kProgramFileMaxBytes && program.longestWavPath <= program.stamp.size);
    stamps.push_back(program.stamp);
  }
  check(programIndexText(*index) == text);
  std::vector<std::string> skipped;
  const auto readFile = [](IndexedProgram&) {
    check(false);
    return false;
  };
  check(mergeProgramIndex(*index, stamps, kProgramFileMaxBytes, readFile, skipped) == *index && skipped.empty());
  return 0;
}
