// Whole-file reads and writes, folder creation and folder listing for the user folder. Writes
// go to a temporary file beside the target that is flushed and renamed over it, so a crash, a
// kill or a full disk leaves either the old file or the new one, never a half-written one.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velkor {

// Any thread except the audio thread. False when path cannot be opened or is not a regular
// file; otherwise the whole file is read into out.
bool readWholeFile(const std::string& path, std::string& out);

// Any thread except the audio thread. Writes bytes to a new temporary file in path's folder,
// flushes it to disk and renames it over path. False (and path untouched) when any step fails.
bool writeWholeFile(const std::string& path, std::string_view bytes);

// True when path names an existing entry (a file, or anything else that a write would replace).
bool pathExists(const std::string& path);

// Creates path and any missing parents; true when the folder exists afterwards.
bool ensureFolder(const std::string& path);

// Names of the regular files in folder whose name ends in extension (e.g. ".qzp"), sorted in
// ascending byte order. Empty when the folder cannot be read.
std::vector<std::string> listFiles(const std::string& folder, std::string_view extension);

}  // namespace velkor
