// Parsing of the standalone application's options.
#include "standalone/command_line.h"

#include <string_view>

namespace velkor {

const char kStandaloneUsage[] =
    "usage: velkor [--headless] [--no-connect] [--program INDEX|NAME | --state CHUNK]\n"
    "              [--write-state CHUNK]\n";

// Scans from argv[1], since argv[0] is the program name. A repeated option overwrites its earlier
// value, and --help does not end the scan, so a later bad option still throws.
StandaloneSettings parseCommandLine(int argc, const char* const* argv) {
  StandaloneSettings s;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      s.help = true;
    } else if (arg == "--headless") {
      s.headless = true;
    } else if (arg == "--no-connect") {
      s.autoConnect = false;
    } else if (arg == "--program" || arg == "--state" || arg == "--write-state") {
      if (i + 1 >= argc) throw CommandLineError(std::string(arg) + " needs a value");
      // The ++i consumes the value, so the loop resumes after it. A value starting with "-" is
      // taken as it is, so "--program -1" reaches the session as "-1".
      const std::string value = argv[++i];
      if (value.empty()) throw CommandLineError(std::string(arg) + " needs a value");
      (arg == "--program" ? s.program : arg == "--state" ? s.state : s.writeState) = value;
    } else if (arg.starts_with("-")) {
      throw CommandLineError("unknown option " + std::string(arg));
    } else {
      throw CommandLineError("unexpected argument \"" + std::string(arg) + "\"");
    }
  }
  // This check runs only after the whole scan, so the order of the two options does not matter.
  // --write-state combines with either of them.
  if (s.program && s.state) throw CommandLineError("--program and --state exclude each other");
  return s;
}

}  // namespace velkor
