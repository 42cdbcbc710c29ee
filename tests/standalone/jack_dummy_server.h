// A private JACK server for the standalone tests: jackd with the dummy driver at 48 kHz and
// 256 frames under a name of its own, started by the test and ended by its PID.
#pragma once

#include <string>

#include "tests/standalone/child_process.h"

namespace velkor::test {

class JackDummyServer {
 public:
  // Starts "jackd -n name -d dummy -r 48000 -p 256" and waits until a client can connect.
  // False, with the reason in whyNot, when jackd is missing or does not come up.
  bool start(const std::string& name, std::string& whyNot);
  // Ends the server (SIGTERM, then SIGKILL) and waits for it.
  void stop();
  const std::string& name() const { return name_; }

 private:
  ChildProcess process_;
  std::string name_;
};

// Whether a client can reach the server called name now.
bool jackServerReachable(const std::string& name);

}  // namespace velkor::test
