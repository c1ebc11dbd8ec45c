#pragma once

// A private X server (Xvfb), and programs run against it, for tests that need
// a real display without a toolkit. Every program started here is killed when
// its owner goes, and also when the test program itself dies.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tsw::test {

inline constexpr std::chrono::seconds kXStartTimeout{30};

// Polls `done` until it holds or `timeout` has passed; true when it held.
inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// The full path of `program` found through PATH; empty when there is none.
inline std::string FindProgram(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::filesystem::path candidate = std::filesystem::path(folders.substr(start, end - start)) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return {};
}

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { Stop(); }

  // Starts `argv` (argv[0] a full path) with `environment` added to ours, its
  // output thrown away; `keepFd` stays open in the child. False when it could
  // not be started.
  bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
             int keepFd = -1) {
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      bool replaced = false;
      for (const std::string& added : environment)
        replaced = replaced || entry.compare(0, added.find('=') + 1, added, 0, added.find('=') + 1) == 0;
      if (!replaced) envStrings.push_back(entry);
    }
    envStrings.insert(envStrings.end(), environment.begin(), environment.end());
    std::vector<char*> args, envs;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    for (const std::string& e : envStrings) envs.push_back(const_cast<char*>(e.c_str()));
    args.push_back(nullptr);
    envs.push_back(nullptr);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, STDIN_FILENO);
      ::dup2(null, STDOUT_FILENO);
      ::dup2(null, STDERR_FILENO);
      for (int fd = 3; fd < 1024; ++fd)
        if (fd != keepFd) ::close(fd);
      ::execve(args[0], args.data(), envs.data());
      ::_exit(127);
    }
    return true;
  }

  bool Running() {
    if (pid_ <= 0) return false;
    if (::waitpid(pid_, nullptr, WNOHANG) == 0) return true;
    pid_ = -1;
    return false;
  }

  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    if (!WaitFor([&] { return !Running(); }, std::chrono::seconds(5))) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

class PrivateXServer {
 public:
  // Starts Xvfb on a display number it picks itself; on failure display() is
  // empty and failure() says why.
  PrivateXServer() {
    const std::string xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) {
      failure_ = "Xvfb is not installed";
      return;
    }
    int fds[2];
    if (::pipe(fds) != 0) {
      failure_ = "no pipe for Xvfb's display number";
      return;
    }
    // No reset when the last client leaves: each test case connects anew.
    const bool started = server_.Start({xvfb, "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-noreset",
                                        "-screen", "0", "1024x768x24"},
                                       {}, fds[1]);
    ::close(fds[1]);
    std::string number;
    if (started) {
      const auto deadline = std::chrono::steady_clock::now() + kXStartTimeout;
      char c = 0;
      pollfd wait{fds[0], POLLIN, 0};
      while (std::chrono::steady_clock::now() < deadline && ::poll(&wait, 1, 100) >= 0) {
        if (!(wait.revents & (POLLIN | POLLHUP))) continue;
        if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
      }
    }
    ::close(fds[0]);
    if (number.empty()) {
      failure_ = "Xvfb did not start";
      server_.Stop();
      return;
    }
    display_ = ":" + number;
  }

  const std::string& display() const { return display_; }
  const std::string& failure() const { return failure_; }

  // Starts another program on this display; `environment` adds to ours.
  bool Run(ChildProcess& process, const std::vector<std::string>& argv, std::vector<std::string> environment = {}) {
    environment.push_back("DISPLAY=" + display_);
    environment.push_back("WAYLAND_DISPLAY=");
    return process.Start(argv, environment);
  }

 private:
  ChildProcess server_;
  std::string display_;
  std::string failure_;
};

// Sets an environment variable, or removes it for a null value, for as long as
// it lives; then puts back what was there.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const char* value) : name_(std::move(name)) {
    const char* old = std::getenv(name_.c_str());
    if (old) old_ = old;
    hadOld_ = old != nullptr;
    Set(value);
  }
  ~ScopedEnvironment() { Set(hadOld_ ? old_.c_str() : nullptr); }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  void Set(const char* value) {
    if (value)
      ::setenv(name_.c_str(), value, 1);
    else
      ::unsetenv(name_.c_str());
  }

 private:
  std::string name_;
  std::string old_;
  bool hadOld_ = false;
};

}  // namespace tsw::test
