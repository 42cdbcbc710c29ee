// The desktop file chooser as a separate process: started without a shell, its answer read
// from a non-blocking pipe, its exit reaped without waiting.
#include <cctype>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "editor/x11/wav_chooser.h"

extern char** environ;

namespace velkor {

namespace {

bool isRegularFile(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

class ProcessChooser final : public WavChooser {
 public:
  ProcessChooser(pid_t pid, int fd) : pid_(pid), fd_(fd) {}
  ~ProcessChooser() override {
    if (fd_ >= 0) ::close(fd_);
    if (pid_ > 0 && !reaped_) {
      // The editor closes while the chooser is still open: end it and reap it. A chooser
      // normally exits at once on SIGTERM; one that does not gets SIGKILL after 200 ms.
      kill(pid_, SIGTERM);
      for (int i = 0; i < 40 && !reap(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (!reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
  }

  void poll() override {
    if (state_ != State::Running) return;
    char buffer[1024];
    while (fd_ >= 0) {
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        if (output_.size() < 65536) output_.append(buffer, size_t(n));
        continue;
      }
      if (n == 0) {
        ::close(fd_);
        fd_ = -1;
      } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
        ::close(fd_);
        fd_ = -1;
      }
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    }
    if (fd_ >= 0 || !reap()) return;
    while (!output_.empty() && (output_.back() == '\n' || output_.back() == '\r'))
      output_.pop_back();
    // A path of one line naming an existing file is a pick; anything else is a cancel.
    if (exitedWell_ && !output_.empty() && output_.find('\n') == std::string::npos &&
        isRegularFile(output_)) {
      path_ = output_;
      state_ = State::Picked;
    } else {
      state_ = State::Cancelled;
    }
  }

  State state() const override { return state_; }
  const std::string& path() const override { return path_; }

 private:
  // True once the process has ended (reaped here, or already reaped by someone else).
  bool reap() {
    if (reaped_) return true;
    int st = 0;
    const pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      reaped_ = true;
      exitedWell_ = WIFEXITED(st) && WEXITSTATUS(st) == 0;
    } else if (r < 0 && errno == ECHILD) {
      // The host reaps children itself; judge by the output alone.
      reaped_ = true;
      exitedWell_ = true;
    }
    return reaped_;
  }

  pid_t pid_;
  int fd_;
  bool reaped_ = false;
  bool exitedWell_ = false;
  std::string output_;
  std::string path_;
  State state_ = State::Running;
};

}  // namespace

std::string findInPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path || program.empty() || program.find('/') != std::string::npos) return {};
  std::string all = path;
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find(':', start);
    if (end == std::string::npos) end = all.size();
    const std::string folder = all.substr(start, end - start);
    if (!folder.empty() && folder.front() == '/') {
      const std::string candidate = folder + "/" + program;
      if (access(candidate.c_str(), X_OK) == 0 && isRegularFile(candidate)) return candidate;
    }
    start = end + 1;
  }
  return {};
}

// "*.wav *.WAV *.Wav": the ending in lower, upper and title case.
std::string endingPatterns(const ChooserFiles& files) {
  std::string lower = files.extension, upper = lower, title = lower;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (title.size() > 1) title[1] = upper[1];
  return "*" + lower + " *" + upper + " *" + title;
}

// zenity: "WAV audio (*.wav) | *.wav *.WAV *.Wav".
std::string filterPatterns(const ChooserFiles& files, const char* open, const char* close) {
  return std::string(files.kind) + open + files.extension + close + endingPatterns(files);
}

// kdialog: "*.wav *.WAV *.Wav|WAV audio (*.wav)\n*|All files".
std::string kdialogFilter(const ChooserFiles& files) {
  return endingPatterns(files) + "|" + files.kind + " (*" + files.extension + ")\n*|All files";
}

std::unique_ptr<WavChooser> startProcessChooser(const std::string& program, Window attachTo,
                                                const std::string& startFolder, const ChooserFiles& files) {
  const std::string executable = findInPath(program);
  if (executable.empty()) return nullptr;
  std::vector<std::string> args{executable};
  const std::string folder = startFolder.empty() || startFolder.back() == '/' ? startFolder
                                                                              : startFolder + "/";
  if (program == "zenity") {
    args.insert(args.end(), {"--file-selection", std::string("--title=") + files.title,
                             "--file-filter=" + filterPatterns(files, " (*", ") | "),
                             "--file-filter=All files | *"});
    if (!folder.empty()) args.push_back("--filename=" + folder);
  } else if (program == "kdialog") {
    args.insert(args.end(), {"--title", files.title});
    if (attachTo) args.insert(args.end(), {"--attach", std::to_string(attachTo)});
    args.insert(args.end(), {"--getopenfilename", folder.empty() ? "." : folder,
                             kdialogFilter(files)});
  } else {
    return nullptr;
  }
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  // Nothing else of the host's process leaks into the chooser.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (rc != 0) {
    ::close(pipeFds[0]);
    return nullptr;
  }
  fcntl(pipeFds[0], F_SETFL, fcntl(pipeFds[0], F_GETFL) | O_NONBLOCK);
  return std::make_unique<ProcessChooser>(pid, pipeFds[0]);
}

}  // namespace velkor
