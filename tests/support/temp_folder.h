// Temporary folders for tests: a fresh folder of its own (mkdtemp under $TMPDIR, else /tmp),
// removed with everything in it when its owner goes, and HOME pointed into a folder for a scope.
#pragma once

#include <ftw.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace velkor::test {

// Makes $TMPDIR/velkor-<tag>-XXXXXX, readable by all as a user's folders are, and returns its
// path; a test cannot go on without it, so a failure aborts.
inline std::string makeTempFolder(const std::string& tag) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/velkor-" + tag + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  chmod(pattern.c_str(), 0755);
  return pattern;
}

// Removes a folder and everything below it; links are removed, never followed.
inline void removeTree(const std::string& path) {
  nftw(
      path.c_str(), [](const char* p, const struct stat*, int, FTW*) { return std::remove(p); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

class TempFolder {
 public:
  explicit TempFolder(const std::string& tag = "test") : path_(makeTempFolder(tag)) {}
  ~TempFolder() { removeTree(path_.string()); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The path of name inside the folder.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

// HOME at folder and XDG_CONFIG_HOME at folder/.config until the end of the scope; then both
// are what they were.
class ScopedHome {
 public:
  explicit ScopedHome(const std::string& folder)
      : previousHome_(valueOf("HOME")), previousConfig_(valueOf("XDG_CONFIG_HOME")) {
    setenv("HOME", folder.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder + "/.config").c_str(), 1);
  }
  ~ScopedHome() {
    setenv("HOME", previousHome_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", previousConfig_.c_str(), 1);
  }
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;

 private:
  static std::string valueOf(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr ? v : "";
  }
  std::string previousHome_;
  std::string previousConfig_;
};

}  // namespace velkor::test
