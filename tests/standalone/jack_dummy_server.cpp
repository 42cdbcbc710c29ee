/*
 * Starts and ends a private jackd on the dummy driver through a ChildProcess, and probes whether a
 * named server accepts a client. start checks for the binary, launches jackd with its output sent
 * to a log under /tmp, then probes every 0.1 s for up to 10 s; stop escalates from SIGTERM to
 * SIGKILL.
 */
#include "tests/standalone/jack_dummy_server.h"

#include <jack/jack.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace velkor::test {

bool jackServerReachable(const std::string& name) {
  jack_status_t status{};
  jack_client_t* client = jack_client_open("velkor-probe", jack_options_t(JackNoStartServer | JackServerName),
                                           &status, name.c_str());
  if (client == nullptr) return false;
  jack_client_close(client);
  return true;
}

bool JackDummyServer::start(const std::string& name, std::string& whyNot) {
  const char* jackd = "/usr/bin/jackd";
  if (::access(jackd, X_OK) != 0) {
    whyNot = "jackd is not installed (package jackd2)";
    return false;
  }
  name_ = name;
  const std::string log = "/tmp/" + name + ".jackd.log";
  // No real-time scheduling: test machines and containers rarely grant it.
  if (!process_.start({jackd, "--no-realtime", "-n", name, "-d", "dummy", "-r", "48000", "-p", "256"},
                      {}, log)) {
    whyNot = "cannot start jackd";
    return false;
  }
  for (int tries = 0; tries < 100; ++tries) {  // up to 10 s
    if (jackServerReachable(name)) {
      ::unlink(log.c_str());
      return true;
    }
    // A value other than -1 means jackd has already exited, so a server that dies at once ends the
    // wait early instead of after 10 s.
    if (process_.waitForExit(0.1) != -1) break;
  }
  whyNot = "jackd -d dummy did not come up (see " + log + ")";
  stop();
  return false;
}

void JackDummyServer::stop() {
  process_.signal(SIGTERM);
  if (process_.waitForExit(5) == -1) {
    process_.signal(SIGKILL);
    process_.waitForExit(5);
  }
}

}  // namespace velkor::test
