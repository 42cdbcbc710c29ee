// Where a written file really goes. A symlink is followed to its target, which is replaced
// atomically in the target's own folder with the target's permissions; a device, FIFO or socket
// is written as a stream; a folder is refused. Every file the program writes goes through here.
#pragma once

#include <string>
#include <string_view>

namespace velkor {

// Any thread except the audio thread. Write the bytes to fd(), then commit(). Until commit()
// the destination is untouched: a regular file (or a new one) is written to a temporary file
// beside the resolved target and renamed over it; a stream destination (/dev/null, a pipe) is
// written to an anonymous temporary file that commit() copies into it. Destroying an
// uncommitted OutputFile discards what was written.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False, with a reason in error(), when path is a folder or cannot be written.
  bool open(const std::string& path);
  // A seekable descriptor for the bytes (owned by this object); -1 before a successful open().
  int fd() const { return fd_; }
  // Appends bytes at fd()'s position; false, with a reason, when the write fails.
  bool write(std::string_view bytes);
  // Flushes the bytes and puts them in place; false, with a reason, when any step fails.
  bool commit();
  const std::string& error() const { return error_; }
  // The file that is replaced (the symlink's target), or the stream's path.
  const std::string& target() const { return target_; }

 private:
  bool fail(const std::string& what);
  void discard();

  std::string target_;
  std::string temporary_;  // empty for a stream destination
  int fd_ = -1;
  bool stream_ = false;
  std::string error_;
};

// Follows path's symlinks (relative links from their own folder) to the file they name, which
// need not exist. Returns path itself when it is no symlink; empty for a link loop.
std::string resolveSymlinks(const std::string& path);

}  // namespace velkor
