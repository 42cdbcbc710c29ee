// The summary cache of the user's program folder, "Programs/.index": per program file its name,
// size and modification time and what the program list shows of it, so that a rebuild stats
// the folder and reads only the files whose stamp changed. The index is only a cache: a text
// that is not exactly an index of this version (damaged, truncated, foreign, newer) is ignored
// and the folder summarised afresh. Its name lacks the ".qzp" of a program file, so it is never
// listed as one (while a saved program whose name starts with a dot is).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/platform/file_io.h"

namespace velkor {

inline constexpr std::string_view kProgramIndexFileName = ".index";
// An index larger than this is neither read nor written (about 50 times what 10,000 files take).
inline constexpr size_t kProgramIndexMaxBytes = size_t{32} << 20;
// The longest file name an index holds (NAME_MAX).
inline constexpr size_t kIndexedFileNameMaxBytes = 255;
// A file modified less than this before a rebuild is listed but not stored in the index:
// file systems stamp modifications with a coarse clock, so a second change within the same
// tick that keeps the size would keep the stamp too. Two seconds cover every local clock.
inline constexpr int64_t kProgramIndexSettleNs = 2'000'000'000;

// One program file as the list shows it.
struct IndexedProgram {
  FileStamp stamp;              // name 1–255 bytes, no "/" or NUL, not "." or ".."; size ≤ the file cap
  std::string name;             // at most kProgramNameMaxBytes
  int32_t category = 0;         // as listed
  int32_t layerCount = 1;       // at least 1
  uint64_t longestWavPath = 0;  // at most stamp.size
  bool operator==(const IndexedProgram&) const = default;
};

// The entries of an index text in ascending byte order of their file names, or nullopt when
// text is not a well-formed index of this version (then it must be ignored). Every length and
// number is checked against the bounds above; the text must be in the canonical form
// programIndexText writes.
std::optional<std::vector<IndexedProgram>> parseProgramIndex(std::string_view text);

// The index text of programs, which must be in ascending byte order of their file names and
// within the bounds above.
std::string programIndexText(const std::vector<IndexedProgram>& programs);

// Reads a file again: fills program's summary fields (its stamp is set already) and returns
// true, or false when the file cannot be read.
using SummarizeProgramFile = std::function<bool(IndexedProgram& program)>;

// The list for stamps (a folder listing in ascending byte order of names): a file whose name,
// size and modification time equal an entry of index takes that entry; any other is
// summarised by summarize. A file larger than maxFileBytes, or one summarize cannot read, is
// left out and its name added to skipped.
std::vector<IndexedProgram> mergeProgramIndex(const std::vector<IndexedProgram>& index,
                                              const std::vector<FileStamp>& stamps, size_t maxFileBytes,
                                              const SummarizeProgramFile& summarize,
                                              std::vector<std::string>& skipped);

// The entries of listed worth storing: those modified at least kProgramIndexSettleNs before
// nowNs (nanoseconds since 1970, UTC).
std::vector<IndexedProgram> settledPrograms(const std::vector<IndexedProgram>& listed, int64_t nowNs);

}  // namespace velkor
