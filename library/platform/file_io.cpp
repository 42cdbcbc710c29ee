// POSIX file helpers for the user folder.
#include "library/platform/file_io.h"

#include "library/platform/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace velkor {
namespace {

constexpr size_t kReadBlock = 4096;

// Owns one descriptor and closes it on destruction unless it is negative.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and reports whether the close succeeded (a deferred write error shows here).
  bool close() {
    const int fd = fd_;
    // Set to -1 before closing, so the destructor never closes the same number again, even when
    // this close fails.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// stat follows symlinks, so a link to a folder counts as a folder.
bool isFolder(const std::string& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool readWholeFile(const std::string& path, std::string& out, size_t maxBytes) {
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the S_ISREG check then refuses
  // it.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) return false;
  struct stat info{};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // Checked before reading, so an oversized file costs no read.
  if (static_cast<uintmax_t>(info.st_size) > maxBytes) return false;
  std::string bytes;
  char block[kReadBlock];
  for (;;) {
    const ssize_t n = ::read(file.get(), block, sizeof block);
    if (n < 0) {
      // A read interrupted by a signal is retried.
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<size_t>(n) > maxBytes) return false;  // grew while read
    bytes.append(block, static_cast<size_t>(n));
  }
  // out is assigned only here, so every failure leaves it as it was.
  out = std::move(bytes);
  return true;
}

bool writeWholeFile(const std::string& path, std::string_view bytes) {
  OutputFile file;
  // Each step runs only if the one before it succeeded; on failure the OutputFile destructor
  // discards the temporary file.
  return file.open(path) && file.write(bytes) && file.commit();
}

bool pathExists(const std::string& path) {
  struct stat info{};
  return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

bool ensureFolder(const std::string& path) {
  if (path.empty()) return false;
  if (isFolder(path)) return true;
  // Each prefix ending before a "/" is a parent; create those first, then path itself.
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string parent = path.substr(0, slash);
    if (::mkdir(parent.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) return false;
  // Checked again because EEXIST also comes from an existing file that is not a folder.
  return isFolder(path);
}

std::vector<FileStamp> listFileStamps(const std::string& folder, std::string_view extension) {
  std::vector<FileStamp> stamps;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return stamps;
  const int folderFd = ::dirfd(dir);
  while (const dirent* item = ::readdir(dir)) {
    const std::string_view name = item->d_name;
    // The "<=" drops a name that is only the extension, such as ".qzp".
    if (name.size() <= extension.size() || !name.ends_with(extension)) continue;
    // Relative to the open folder: no path to build or resolve for each of thousands of files.
    struct stat info{};
    // A flags value of 0 follows symlinks, so a link to a regular file is listed with its target's
    // size and time.
    if (::fstatat(folderFd, item->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
    // Example: 2 s and 5 ns give 2000000005.
    const int64_t mtimeNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    stamps.push_back({std::string(name), static_cast<uint64_t>(info.st_size), mtimeNs});
  }
  ::closedir(dir);
  // readdir returns names in no set order; mergeProgramIndex relies on this ascending order to
  // pair files with index entries in one walk.
  std::sort(stamps.begin(), stamps.end(),
            [](const FileStamp& a, const FileStamp& b) { return a.name < b.name; });
  return stamps;
}

}  // namespace velkor
