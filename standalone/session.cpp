// Start program choice and session saving for the standalone application.
#include "standalone/session.h"

#include <cstdio>
#include <cstdlib>

#include "library/platform/file_io.h"
#include "library/platform/user_folder.h"
#include "library/program_library.h"
#include "plugin/plugin_instance.h"

namespace velkor {

namespace {

// Size is checked before loadState, so an oversized chunk is never parsed. Every failure throws,
// because the user named this file.
void loadChunkFile(PluginInstance& instance, const std::string& path) {
  std::string chunk;
  if (!readWholeFile(path, chunk)) throw SessionError("cannot read state " + path);
  if (chunk.size() > kMaxStateBytes || !instance.engine().loadState(chunk)) {
    throw SessionError("state " + path + " is not a plug-in state chunk (or is larger than 4 MiB)");
  }
}

void selectNamedProgram(PluginInstance& instance, const std::string& wanted) {
  const ProgramLibrary& library = ProgramLibrary::instance();
  char* end = nullptr;
  // Only a string that strtol reads entirely, such as "12", is an index. "12a" falls through to
  // name lookup, and "-1" is an index that fails the range check.
  const long index = std::strtol(wanted.c_str(), &end, 10);
  if (*end == '\0') {
    if (index < 0 || index >= library.count()) {
      // The message gives the last valid index, count() − 1.
      throw SessionError("program index " + wanted + " is outside 0…" +
                         std::to_string(library.count() - 1));
    }
    instance.engine().selectProgram(static_cast<int>(index));
    return;
  }
  const int found = library.findProgramByName(wanted);
  // A negative result from findProgramByName means no program has that name.
  if (found < 0) throw SessionError("no program named \"" + wanted + "\"");
  instance.engine().selectProgram(found);
}

}  // namespace

std::string sessionStatePath() { return userFolder() + "/standalone.state"; }

void startSession(PluginInstance& instance, const StandaloneSettings& settings) {
  if (settings.state) {
    loadChunkFile(instance, *settings.state);
  } else if (settings.program) {
    selectNamedProgram(instance, *settings.program);
  } else {
    const std::string path = sessionStatePath();
    std::string chunk;
    // A missing or unreadable session file is not an error.
    if (!readWholeFile(path, chunk)) return;  // first start: library program 0
    // Unlike an explicit --state, a refused saved session is only reported on stderr and does not
    // stop the start.
    if (chunk.size() > kMaxStateBytes || !instance.engine().loadState(chunk)) {
      std::fprintf(stderr, "velkor: the saved session %s is not a state chunk; starting afresh\n",
                   path.c_str());
    }
  }
}

bool writeStateFile(const PluginInstance& instance, const std::string& path) {
  return writeWholeFile(path, instance.saveState());
}

bool saveSession(const PluginInstance& instance) {
  // The folder is made first; when that fails, the && skips the write and the call returns false.
  return ensureFolder(userFolder()) && writeStateFile(instance, sessionStatePath());
}

}  // namespace velkor
