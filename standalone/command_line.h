// The standalone application's command line: window or headless, auto-connect, the program
// to start with and the state chunk files, checked before anything else starts.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace velkor {

extern const char kStandaloneUsage[];

struct StandaloneSettings {
  bool help = false;
  bool headless = false;                  // no window: runs until SIGINT or SIGTERM
  bool autoConnect = true;                // to the first physical ports
  std::optional<std::string> program;     // library index counted from 0, or a program name
  std::optional<std::string> state;       // state chunk file to start from
  std::optional<std::string> writeState;  // where the chunk of the session goes
};

// A command line that cannot be run; what() is the one line to print.
struct CommandLineError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws CommandLineError for unknown options, missing values, stray arguments and
// --program together with --state.
StandaloneSettings parseCommandLine(int argc, const char* const* argv);

}  // namespace velkor
