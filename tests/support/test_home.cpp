// Linked into every test program: before main, HOME and XDG_CONFIG_HOME point at a fresh empty
// folder of this process, so that no test reads or writes the real user folder (programs,
// favourites, options). The folder is removed when the process ends.
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string& testHome() {
  static std::string home;
  return home;
}

int removeEntry(const char* path, const struct stat*, int, FTW*) { return std::remove(path); }

void removeTestHome() {
  if (!testHome().empty()) nftw(testHome().c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

const bool kTestHomeReady = [] {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                        "/velkor-test-home-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  testHome() = pattern;
  setenv("HOME", pattern.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (pattern + "/.config").c_str(), 1);
  std::atexit(removeTestHome);
  return true;
}();

}  // namespace
