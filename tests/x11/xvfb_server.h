// A private X server for the window-host tests: Xvfb on a free display number (it picks one
// itself and reports it through -displayfd), started once per test program and ended by its
// PID when the program exits. DISPLAY points at it afterwards.
#pragma once

#include <string>

namespace velkor::test {

// Starts the server on first use; false when Xvfb is not installed or did not come up.
bool xvfbRunning();
// ":N" of the running server.
const std::string& xvfbDisplay();

}  // namespace velkor::test
