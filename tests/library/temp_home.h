// A fresh home folder for one test: HOME and XDG_CONFIG_HOME point into it, the library is
// rebuilt from it and the favourites and options are read from it again; everything is
// removed afterwards.
#pragma once

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "library/favourites.h"
#include "library/options.h"
#include "library/platform/file_io.h"
#include "library/program_library.h"

namespace velkor {

class TempHome {
 public:
  TempHome() {
    std::string pattern = "/tmp/velkor-lib-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    chmod(path_.c_str(), 0755);
    previousHome_ = std::getenv("HOME") ? std::getenv("HOME") : "";
    previousConfig_ = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    setenv("HOME", path_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (path_ + "/.config").c_str(), 1);
    refresh();
  }
  ~TempHome() {
    nftw(path_.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    setenv("HOME", previousHome_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", previousConfig_.c_str(), 1);
    refresh();
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::string& path() const { return path_; }
  std::string userFolder() const { return path_ + "/Documents/Velkor"; }
  std::string programs() const { return userFolder() + "/Programs"; }

  // Writes a user program file (creating the folder) without rebuilding.
  void writeProgramFile(const std::string& fileName, const std::string& text) const {
    ensureFolder(programs());
    if (!writeWholeFile(programs() + "/" + fileName, text)) std::abort();
  }

  static void refresh() {
    ProgramLibrary::instance().rebuild();
    Favourites::instance().loadFavourites();
    Options::instance().setValues(OptionValues{});
  }

 private:
  static int removeEntry(const char* p, const struct stat*, int, FTW*) { return std::remove(p); }

  std::string path_;
  std::string previousHome_;
  std::string previousConfig_;
};

}  // namespace velkor
