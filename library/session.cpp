// The process-wide session: its preparation and the program list, options and WAV loading it
// lends the engines.
#include "library/session.h"

#include <exception>
#include <thread>

#include "engine/shared_resources.h"
#include "library/favourites.h"
#include "library/options.h"
#include "library/program_library.h"
#include "library/wav_import.h"
#include "params/param_registry.h"

namespace velkor {

Session& Session::shared() {
  static Session session;
  return session;
}

// The library reads neither the ROM nor the wavetables, so its factory texts are parsed on a
// thread of their own while the ROM decodes.
Session::Session() {
  loadOptions();
  Favourites::instance().loadFavourites();
  ParamRegistry::instance();
  std::exception_ptr libraryFailure;
  std::thread library([&libraryFailure] {
    try {
      ProgramLibrary::instance();
    } catch (...) {
      libraryFailure = std::current_exception();
    }
  });
  prepareEngineResources();
  library.join();
  if (libraryFailure) std::rethrow_exception(libraryFailure);
  // User programs' records are parsed in the background, ready for the audio thread.
  ProgramLibrary::instance().prepareRecordsInBackground();
}

ProgramLibrary& Session::library() const { return ProgramLibrary::instance(); }
Options& Session::options() const { return Options::instance(); }
Favourites& Session::favourites() const { return Favourites::instance(); }

int Session::programCount() const { return library().count(); }

bool Session::loadProgramRow(int row, ProgramRecord& program) const {
  return library().loadProgramRow(row, program);
}

bool Session::recordPending(int row) const { return library().recordPending(row); }
void Session::requestRecord(int row) const { library().requestRecord(row); }

bool Session::copyReadyRecord(int row, ProgramRecord& out) const {
  return library().copyReadyRecord(row, out);
}

size_t Session::readyNameCapacity() const { return library().readyNameCapacity(); }
size_t Session::readyPathCapacity() const { return library().readyPathCapacity(); }

// The user entry of the written file, even when a factory program has the same name: the copy
// keeps its own number, header, step position and favourite.
int Session::saveProgram(const ProgramRecord& program, bool& saved) {
  saved = library().saveProgram(program);
  const int row = saved ? library().findUserProgramFile(program.name) : -1;
  return row >= 0 ? row : library().findProgramByName(program.name);
}

int Session::polyphonyOption() const { return options().polyphony.load(); }
int Session::oversampleOption() const { return options().oversample.load(); }

const WavSample* Session::loadWav(const std::string& path, std::string* error) {
  return velkor::loadWav(path, error);
}

}  // namespace velkor
