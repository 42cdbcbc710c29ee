// The index text: a header line "velkor-program-index <version> <count>", then one line per
// file, strings with their byte length in front so that any byte may stand in them:
//   <file length>:<file> <size> <mtime ns> <category> <layers> <longest WAV path> <name length>:<name>
// Numbers are decimal without leading zeros or "+", so each list has exactly one text.
#include "library/program_index.h"

#include <algorithm>
#include <limits>

#include "library/program_library.h"
#include "library/program_record.h"

namespace velkor {
namespace {

constexpr std::string_view kHeader = "velkor-program-index";
constexpr uint64_t kVersion = 1;
// The fewest bytes an entry line takes ("1:a 0 0 0 1 0 0:\n"), which bounds the count.
constexpr size_t kShortestEntry = 17;

// Reads the index text from the front; every read fails (and keeps failing) on a mismatch.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : rest_(text) {}
  bool ok() const { return ok_; }
  bool atEnd() const { return ok_ && rest_.empty(); }

  void expect(std::string_view literal) {
    if (ok_ && rest_.starts_with(literal)) {
      rest_.remove_prefix(literal.size());
    } else {
      ok_ = false;
    }
  }

  // A decimal number in [0, limit] without a leading zero.
  uint64_t unsignedUpTo(uint64_t limit) {
    if (!ok_ || rest_.empty() || rest_[0] < '0' || rest_[0] > '9' || (rest_[0] == '0' && rest_.size() > 1 &&
                                                                        rest_[1] >= '0' && rest_[1] <= '9')) {
      ok_ = false;
      return 0;
    }
    uint64_t value = 0;
    while (!rest_.empty() && rest_[0] >= '0' && rest_[0] <= '9') {
      const auto digit = static_cast<uint64_t>(rest_[0] - '0');
      if (digit > limit || value > (limit - digit) / 10) {
        ok_ = false;
        return 0;
      }
      value = value * 10 + digit;
      rest_.remove_prefix(1);
    }
    return value;
  }

  // A decimal number in [min, max] (min ≤ 0 ≤ max), "-" in front of a negative one; no "-0".
  int64_t signedIn(int64_t min, int64_t max) {
    if (ok_ && rest_.starts_with('-')) {
      rest_.remove_prefix(1);
      const uint64_t magnitude = unsignedUpTo(uint64_t{0} - static_cast<uint64_t>(min));
      if (magnitude == 0) ok_ = false;
      return ok_ ? static_cast<int64_t>(uint64_t{0} - magnitude) : 0;
    }
    return static_cast<int64_t>(unsignedUpTo(static_cast<uint64_t>(max)));
  }

  // "<length>:<bytes>" with length ≤ maxBytes.
  std::string_view counted(size_t maxBytes) {
    const auto length = static_cast<size_t>(unsignedUpTo(maxBytes));
    expect(":");
    if (!ok_ || rest_.size() < length) {
      ok_ = false;
      return {};
    }
    const std::string_view bytes = rest_.substr(0, length);
    rest_.remove_prefix(length);
    return bytes;
  }

 private:
  std::string_view rest_;
  bool ok_ = true;
};

bool validFileName(std::string_view file) {
  return !file.empty() && file != "." && file != ".." && file.find('/') == std::string_view::npos &&
         file.find('\0') == std::string_view::npos;
}

void appendCounted(std::string& text, std::string_view bytes) {
  text += std::to_string(bytes.size());
  text += ':';
  text += bytes;
}

}  // namespace

std::optional<std::vector<IndexedProgram>> parseProgramIndex(std::string_view text) {
  Cursor cursor(text);
  cursor.expect(kHeader);
  cursor.expect(" ");
  if (cursor.unsignedUpTo(std::numeric_limits<uint64_t>::max()) != kVersion) return std::nullopt;
  cursor.expect(" ");
  const uint64_t count = cursor.unsignedUpTo(text.size() / kShortestEntry);
  cursor.expect("\n");
  std::vector<IndexedProgram> programs;
  programs.reserve(static_cast<size_t>(count));
  for (uint64_t i = 0; i < count && cursor.ok(); ++i) {
    IndexedProgram program;
    const std::string_view file = cursor.counted(kIndexedFileNameMaxBytes);
    cursor.expect(" ");
    program.stamp.size = cursor.unsignedUpTo(kProgramFileMaxBytes);
    cursor.expect(" ");
    program.stamp.mtimeNs = cursor.signedIn(std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    cursor.expect(" ");
    program.category = static_cast<int32_t>(
        cursor.signedIn(std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    cursor.expect(" ");
    program.layerCount = static_cast<int32_t>(cursor.unsignedUpTo(std::numeric_limits<int32_t>::max()));
    cursor.expect(" ");
    program.longestWavPath = cursor.unsignedUpTo(program.stamp.size);
    cursor.expect(" ");
    const std::string_view name = cursor.counted(kProgramNameMaxBytes);
    cursor.expect("\n");
    if (!cursor.ok() || !validFileName(file) || program.layerCount < 1 ||
        (!programs.empty() && programs.back().stamp.name >= file)) {
      return std::nullopt;
    }
    program.stamp.name = file;
    program.name = name;
    programs.push_back(std::move(program));
  }
  if (!cursor.atEnd()) return std::nullopt;
  return programs;
}

std::string programIndexText(const std::vector<IndexedProgram>& programs) {
  std::string text;
  text.reserve(64 + programs.size() * 80);
  text += kHeader;
  text += ' ' + std::to_string(kVersion) + ' ' + std::to_string(programs.size()) + '\n';
  for (const IndexedProgram& program : programs) {
    appendCounted(text, program.stamp.name);
    text += ' ' + std::to_string(program.stamp.size) + ' ' + std::to_string(program.stamp.mtimeNs) + ' ' +
            std::to_string(program.category) + ' ' + std::to_string(program.layerCount) + ' ' +
            std::to_string(program.longestWavPath) + ' ';
    appendCounted(text, program.name);
    text += '\n';
  }
  return text;
}

std::vector<IndexedProgram> mergeProgramIndex(const std::vector<IndexedProgram>& index,
                                              const std::vector<FileStamp>& stamps, size_t maxFileBytes,
                                              const SummarizeProgramFile& summarize,
                                              std::vector<std::string>& skipped) {
  std::vector<IndexedProgram> listed;
  listed.reserve(stamps.size());
  // Both lists are in ascending name order, so one walk pairs each file with its entry.
  auto indexed = index.begin();
  for (const FileStamp& stamp : stamps) {
    if (stamp.size > maxFileBytes) {
      skipped.push_back(stamp.name);
      continue;
    }
    while (indexed != index.end() && indexed->stamp.name < stamp.name) ++indexed;
    if (indexed != index.end() && indexed->stamp == stamp) {
      listed.push_back(*indexed);
      continue;
    }
    IndexedProgram program;
    program.stamp = stamp;
    if (summarize(program)) {
      listed.push_back(std::move(program));
    } else {
      skipped.push_back(stamp.name);
    }
  }
  return listed;
}

std::vector<IndexedProgram> settledPrograms(const std::vector<IndexedProgram>& listed, int64_t nowNs) {
  std::vector<IndexedProgram> settled;
  settled.reserve(listed.size());
  for (const IndexedProgram& program : listed) {
    // now − mtime in unsigned arithmetic, exact once mtime ≤ now and free of overflow.
    const uint64_t age = static_cast<uint64_t>(nowNs) - static_cast<uint64_t>(program.stamp.mtimeNs);
    if (program.stamp.mtimeNs <= nowNs && age >= static_cast<uint64_t>(kProgramIndexSettleNs)) {
      settled.push_back(program);
    }
  }
  return settled;
}

}  // namespace velkor
