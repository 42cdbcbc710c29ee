// Whole-file reads and writes, folder creation and folder listing for the user folder. Writes
// go through OutputFile: to a temporary file beside the target (a symlink's target, so the link
// stays) that is flushed and renamed over it, so a crash, a kill or a full disk leaves either
// the old file or the new one, never a half-written one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velkor {

// Any thread except the audio thread. False when path cannot be opened or is not a regular
// file; otherwise the whole file is read into out.
// With maxBytes, a file larger than that is not read (false, out untouched).
bool readWholeFile(const std::string& path, std::string& out, size_t maxBytes = SIZE_MAX);

// Any thread except the audio thread. Writes bytes to path as OutputFile does: through
// symlinks, keeping the replaced file's permissions, streamed into a device or FIFO, never
// over a folder. False (and path untouched) when any step fails.
bool writeWholeFile(const std::string& path, std::string_view bytes);

// True when path names an existing entry (a file, or anything else that a write would replace).
bool pathExists(const std::string& path);

// Creates path and any missing parents; true when the folder exists afterwards.
bool ensureFolder(const std::string& path);

// What a rebuild compares to tell whether a file changed since it was last read.
struct FileStamp {
  std::string name;     // file name inside the folder
  uint64_t size = 0;    // bytes
  int64_t mtimeNs = 0;  // last modification, nanoseconds since 1970 (UTC)
  bool operator==(const FileStamp&) const = default;
};

// Any thread except the audio thread. The regular files in folder (symlinks followed) whose
// name ends in extension (e.g. ".qzp") and is longer than it, with their stamps, sorted in
// ascending byte order of their names. Stats the folder's entries without opening them. Empty
// when the folder cannot be read.
std::vector<FileStamp> listFileStamps(const std::string& folder, std::string_view extension);

}  // namespace velkor
