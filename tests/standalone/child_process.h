// A program the standalone tests run as a child: its own environment additions, stderr into a
// file, signals by PID and a bounded wait for its exit.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace velkor::test {

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();  // kills a child still running (SIGKILL) and reaps it
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts argv[0] with argv, the environment plus env, stdout and stderr into stderrPath.
  bool start(const std::vector<std::string>& argv,
             const std::vector<std::pair<std::string, std::string>>& env,
             const std::string& stderrPath);
  void signal(int number) const;
  // Waits up to seconds for the exit; the exit status, or −1 (still running or killed by a
  // signal).
  int waitForExit(double seconds);
  bool running();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = 0;
  int status_ = -1;
};

}  // namespace velkor::test
