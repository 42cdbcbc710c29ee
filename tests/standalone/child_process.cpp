/*
 * Runs a test program as a forked child. start forks, and only in the child adds the env pairs,
 * sends stdout and stderr to one file and execs; signal and waitForExit then act on the stored
 * PID. waitForExit polls without blocking, stores the exit status and clears pid_ once the child
 * is reaped. running() and the destructor rely on that: a zero pid_ means there is nothing left to
 * kill or wait for.
 */
#include "tests/standalone/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace velkor::test {

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool ChildProcess::start(const std::vector<std::string>& argv,
                         const std::vector<std::pair<std::string, std::string>>& env,
                         const std::string& stderrPath) {
  std::vector<char*> args;
  // execv needs mutable char* that stay valid, so the arguments are copied and the pointers are
  // taken before the fork.
  std::vector<std::string> copies = argv;
  for (std::string& a : copies) args.push_back(a.data());
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    // If the file cannot be opened, the child keeps the parent's stdout and stderr. If exec fails,
    // _exit(127) ends the child without running the atexit handlers or flushing the buffers it
    // copied from the parent.
    const int fd = ::open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      ::dup2(fd, 1);
      ::dup2(fd, 2);
    }
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  pid_ = pid;
  return true;
}

void ChildProcess::signal(int number) const {
  if (pid_ > 0) ::kill(pid_, number);
}

int ChildProcess::waitForExit(double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (pid_ > 0) {
    int raw = 0;
    // WNOHANG returns at once. The loop checks every 20 ms until the deadline, so seconds = 0 is a
    // single check.
    const pid_t done = ::waitpid(pid_, &raw, WNOHANG);
    if (done == pid_) {
      pid_ = 0;
      // A child ended by a signal stores −1, the same value as a timeout.
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
      break;
    }
    if (std::chrono::steady_clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status_;
}

bool ChildProcess::running() {
  waitForExit(0);
  return pid_ > 0;
}

}  // namespace velkor::test
