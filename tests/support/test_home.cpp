// Linked into every test program: before main, HOME and XDG_CONFIG_HOME point at a fresh empty
// folder of this process, so that no test reads or writes the real user folder (programs,
// favourites, options). The folder is removed when the process ends.
#include <cstdlib>
#include <string>

#include "tests/support/temp_folder.h"

namespace {

std::string& testHome() {
  static std::string home;
  return home;
}

void removeTestHome() {
  if (!testHome().empty()) velkor::test::removeTree(testHome());
}

const bool kTestHomeReady = [] {
  testHome() = velkor::test::makeTempFolder("test-home");
  setenv("HOME", testHome().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (testHome() + "/.config").c_str(), 1);
  std::atexit(removeTestHome);
  return true;
}();

}  // namespace
