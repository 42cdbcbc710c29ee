// A fresh home folder for one test: HOME and XDG_CONFIG_HOME point into it, the library is
// rebuilt from it and the favourites and options are read from it again; everything is
// removed afterwards.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "library/favourites.h"
#include "library/options.h"
#include "library/platform/file_io.h"
#include "library/program_library.h"
#include "tests/support/temp_folder.h"

namespace velkor {

class TempHome {
 public:
  TempHome() { refresh(); }
  ~TempHome() {
    scopedHome_.reset();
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
  test::TempFolder folder_{"lib-test"};
  std::string path_ = folder_.path().string();
  std::optional<test::ScopedHome> scopedHome_{std::in_place, path_};
};

}  // namespace velkor
