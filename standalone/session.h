// The standalone session: which program it starts with (a state chunk file, a library
// program, else the chunk the last session left in the user folder) and saving the session's
// chunk there again on quit, atomically, so a crash while saving keeps the previous session.
#pragma once

#include <stdexcept>
#include <string>

#include "standalone/command_line.h"

namespace velkor {

class PluginInstance;

// The session file: userFolder() + "/standalone.state".
std::string sessionStatePath();

// A start-up choice that cannot be honoured (unreadable or refused chunk, unknown program).
struct SessionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Main thread, before audio starts. --state, else --program, else the saved session when
// there is one. A saved session that is refused is reported on stderr and skipped (the
// session then starts with library program 0); explicit choices that fail throw SessionError.
void startSession(PluginInstance& instance, const StandaloneSettings& settings);

// Main thread: writes the current state chunk to path (atomically); false when that fails.
bool writeStateFile(const PluginInstance& instance, const std::string& path);
// Main thread: the chunk to sessionStatePath(), creating the user folder when needed.
bool saveSession(const PluginInstance& instance);

}  // namespace velkor
