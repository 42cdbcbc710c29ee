// POSIX output files: symlink resolution, atomic replacement beside the target, and streams.
#include "library/platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace velkor {
namespace {

constexpr int kMaxSymlinks = 40;  // as the kernel's own limit for one path

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool writeAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// An unlinked read-write file in the temporary folder, or -1.
int anonymousFile() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string folder = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = folder + "/velkor-XXXXXX";
  const int named = ::mkostemp(name.data(), O_CLOEXEC);
  if (named >= 0) ::unlink(name.c_str());
  return named;
}

}  // namespace

std::string resolveSymlinks(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops <= kMaxSymlinks; ++hops) {
    struct stat info{};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::string link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
    const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<size_t>(n) >= link.size()) return current;  // changed underneath
    link.resize(static_cast<size_t>(n));
    current = link.front() == '/' ? link : folderOf(current) + "/" + link;
  }
  return {};
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::fail(const std::string& what) {
  error_ = what;
  discard();
  return false;
}

void OutputFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}

bool OutputFile::open(const std::string& path) {
  discard();
  error_.clear();
  if (path.empty()) return fail("no file name");
  target_ = resolveSymlinks(path);
  if (target_.empty()) return fail("too many levels of symbolic links");
  if (target_.back() == '/') return fail("is a folder");
  struct stat info{};
  const bool exists = ::stat(target_.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) return fail("is a folder");
  stream_ = exists && !S_ISREG(info.st_mode);
  if (stream_) {
    // Checked now, so a render does not run for nothing; written only at commit().
    if (::access(target_.c_str(), W_OK) != 0) return fail(std::strerror(errno));
    fd_ = anonymousFile();
    if (fd_ < 0) return fail(std::string("no temporary file: ") + std::strerror(errno));
    return true;
  }
  temporary_ = target_ + ".XXXXXX";
  fd_ = ::mkostemp(temporary_.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const int code = errno;
    temporary_.clear();
    return fail(std::strerror(code));
  }
  // A replaced file keeps its permissions (and, where allowed, its owner); a new one gets the
  // usual permissions of a document rather than mkstemp's 0600.
  mode_t mode = 0;
  if (exists) {
    mode = info.st_mode & 07777;
    // Fails unless we may give the file away (root); then it becomes ours, as any save does.
    [[maybe_unused]] const int chowned = ::fchown(fd_, info.st_uid, info.st_gid);
  } else {
    mode = ::umask(0);
    ::umask(mode);
    mode = 0666 & ~mode;
  }
  if (::fchmod(fd_, mode) != 0) return fail(std::strerror(errno));
  return true;
}

bool OutputFile::write(std::string_view bytes) {
  if (fd_ < 0) return fail(error_.empty() ? "not open" : error_);
  if (!writeAll(fd_, bytes.data(), bytes.size())) return fail(std::strerror(errno));
  return true;
}

bool OutputFile::commit() {
  if (fd_ < 0) return fail(error_.empty() ? "not open" : error_);
  if (stream_) {
    const int out = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (out < 0) return fail(std::strerror(errno));
    bool ok = ::lseek(fd_, 0, SEEK_SET) == 0;
    char block[65536];
    while (ok) {
      const ssize_t n = ::read(fd_, block, sizeof block);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = n == 0;
        break;
      }
      ok = writeAll(out, block, static_cast<size_t>(n));
    }
    const int code = errno;
    ok = ::close(out) == 0 && ok;
    if (!ok) return fail(std::strerror(code));
    discard();
    return true;
  }
  if (::fsync(fd_) != 0) return fail(std::strerror(errno));
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) return fail(std::strerror(errno));
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) return fail(std::strerror(errno));
  temporary_.clear();
  // Makes the rename itself durable; the new file is complete either way.
  const int folder = ::open(folderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

}  // namespace velkor
