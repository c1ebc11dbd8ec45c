#pragma once

// Real desktop sessions for the editor, driven as a user drives them: a
// private Xvfb managed by openbox (X11), and weston running in a window of a
// private Xvfb, with Xwayland beside it (XWayland) or without (native
// Wayland). Keys are typed with xdotool into the outer X server; in weston
// they reach the focused window through weston's seat. weston's headless
// backend would do for showing windows, but it has no seat: no keyboard, and
// no clipboard either, for a Wayland clipboard belongs to a seat.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/scratch_folder.h"
#include "private_x_server.h"

namespace tsw::test {

// Our environment without anything that names a display, a session or a
// home, and with `added`.
inline std::vector<std::string> CleanEnvironment(const std::vector<std::string>& added) {
  std::vector<std::string> environment;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool dropped = false;
    for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "HOME=", "XDG_CONFIG_HOME=",
                             "XDG_RUNTIME_DIR=", "XDG_SESSION_TYPE=", "XDG_DATA_HOME=", "XDG_CACHE_HOME="})
      dropped = dropped || entry.starts_with(name);
    if (!dropped) environment.push_back(entry);
  }
  environment.insert(environment.end(), added.begin(), added.end());
  return environment;
}

// Starts `argv` with exactly `environment`; stdout and stderr go to `outFd`
// and `errFd` (or nowhere), stdin nowhere. The child dies with the test
// program.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& environment, int outFd = -1,
                   int errFd = -1) {
  std::vector<char*> args, envs;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& e : environment) envs.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envs.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(outFd >= 0 ? outFd : null, STDOUT_FILENO);
    ::dup2(errFd >= 0 ? errFd : null, STDERR_FILENO);
    ::close_range(3, ~0U, 0);
    ::execve(args[0], args.data(), envs.data());
    ::_exit(127);
  }
  return pid;
}

struct CommandResult {
  int status = -1;  // as waitpid gives it; -1 when it did not end in time
  std::string out;
};

// Runs a command to its end, or kills it after `timeout`, and keeps what it
// wrote on stdout.
inline CommandResult RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                                std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  CommandResult result;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return result;
  const pid_t pid = Spawn(argv, environment, fds[1]);
  ::close(fds[1]);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd wait{fds[0], POLLIN, 0};
    if (::poll(&wait, 1, static_cast<int>(left.count())) <= 0) continue;
    const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
    if (got <= 0) break;
    result.out.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fds[0]);
  if (pid > 0) {
    if (!WaitFor([&] { return ::waitpid(pid, &result.status, WNOHANG) == pid; },
                 std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()) +
                     std::chrono::milliseconds(100))) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      result.status = -1;
    }
  }
  return result;
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where a test's programs show their windows, and how the test reaches
// them: typing, reading the clipboard, seeing a window with a title.
class DesktopSession {
 public:
  enum class Kind { X11, XWayland, Wayland };

  explicit DesktopSession(Kind kind) : kind_(kind) {}

  // Starts the servers; ready() tells whether they run, failure() why not.
  void Start() {
    outer_.emplace();
    if (outer_->display().empty()) {
      failure_ = outer_->failure();
      return;
    }
    if (kind_ == Kind::X11) {
      const std::string openbox = FindProgram("openbox");
      if (openbox.empty() || !outer_->Run(windowManager_, {openbox, "--sm-disable"}, {"HOME=" + runtime_.path().string()})) {
        failure_ = "openbox is not installed";
        return;
      }
      ready_ = WaitFor([&] { return WindowManagerRuns(outer_->display()); });
      if (!ready_) failure_ = "openbox did not take over the display";
      return;
    }
    StartWeston();
  }

  ~DesktopSession() {
    weston_.Stop();
    windowManager_.Stop();
  }

  bool ready() const { return ready_; }
  const std::string& failure() const { return failure_; }
  Kind kind() const { return kind_; }

  // The variables that put a program on this desktop.
  std::vector<std::string> ProgramDisplay() const {
    switch (kind_) {
      case Kind::X11:
        return {"DISPLAY=" + outer_->display()};
      case Kind::XWayland:
        return {"DISPLAY=" + xwayland_, "WAYLAND_DISPLAY=" + socket_, "XDG_RUNTIME_DIR=" + runtime_.path().string()};
      case Kind::Wayland:
        break;
    }
    return {"WAYLAND_DISPLAY=" + socket_, "XDG_RUNTIME_DIR=" + runtime_.path().string()};
  }

  // Types keys as xdotool names them ("ctrl+shift+c", "Tab"), or with
  // `text`, the characters of the text.
  bool Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> argv{FindProgram("xdotool"), "key", "--delay", "60"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    return RunCommand(argv, XEnvironment(outer_->display())).status == 0;
  }
  bool Type(const std::string& text) {
    return RunCommand({FindProgram("xdotool"), "type", "--delay", "40", text}, XEnvironment(outer_->display())).status ==
           0;
  }

  // The clipboard's content of that type, as another program pastes it.
  // On Wayland only a window with the keyboard focus may read the clipboard:
  // wl-paste takes the focus with a window of its own for a moment, and
  // weston does not give it back; its window switcher (Super+Tab) does.
  std::string Clipboard(const std::string& type) {
    if (kind_ == Kind::Wayland) {
      std::string pasted =
          RunCommand({FindProgram("wl-paste"), "--no-newline", "--type", type}, CleanEnvironment(ProgramDisplay())).out;
      Keys({"super+Tab"});
      return pasted;
    }
    return RunCommand({FindProgram("xclip"), "-selection", "clipboard", "-target", type, "-out"},
                      XEnvironment(ProgramX()))
        .out;
  }

  // Another program takes the clipboard with `text`; it serves it for as
  // long as `holder` runs.
  bool TakeClipboard(ChildProcess& holder, const std::string& text) {
    if (kind_ == Kind::Wayland)
      return holder.Start({FindProgram("wl-copy"), "--foreground", "--", text}, ProgramDisplay());
    const std::string file = runtime_ / "taken.txt";
    std::ofstream(file, std::ios::binary) << text;
    return holder.Start({FindProgram("xclip"), "-selection", "clipboard", "-quiet", "-in", file},
                        {"DISPLAY=" + ProgramX()});
  }

  // How many windows with exactly this title have been shown: on X11 those
  // visible now, on Wayland every title weston was told so far.
  int TitleCount(const std::string& title) {
    if (kind_ == Kind::Wayland) {
      const std::string log = ReadWholeFile(log_), wanted = "set_title(\"" + title + "\")";
      int count = 0;
      for (std::size_t at = log.find(wanted); at != std::string::npos; at = log.find(wanted, at + 1)) ++count;
      return count;
    }
    const std::string found = RunCommand({FindProgram("xdotool"), "search", "--onlyvisible", "--name",
                                          "^" + title + "$"},
                                         XEnvironment(ProgramX()))
                                  .out;
    return static_cast<int>(std::count(found.begin(), found.end(), '\n'));
  }

 private:
  static std::vector<std::string> XEnvironment(const std::string& display) {
    return CleanEnvironment({"DISPLAY=" + display});
  }
  static bool WindowManagerRuns(const std::string& display) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    bool runs = false;
    if (xcb_connection_has_error(c) == 0) {
      const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
      const char* name = "_NET_SUPPORTING_WM_CHECK";
      xcb_intern_atom_reply_t* atom =
          xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
      if (atom != nullptr) {
        xcb_get_property_reply_t* property = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
        runs = property != nullptr && xcb_get_property_value_length(property) > 0;
        std::free(property);
      }
      std::free(atom);
    }
    xcb_disconnect(c);
    return runs;
  }
  const std::string& ProgramX() const { return kind_ == Kind::X11 ? outer_->display() : xwayland_; }

  void StartWeston() {
    const std::string weston = FindProgram("weston");
    if (weston.empty()) {
      failure_ = "weston is not installed";
      return;
    }
    socket_ = "tsw-test-" + std::to_string(::getpid());
    log_ = runtime_ / "weston.log";
    std::vector<std::string> argv{weston, "--backend=x11-backend.so", "--socket=" + socket_, "--no-config",
                                  "--width=1024", "--height=768", "--logger-scopes=log,proto", "--log=" + log_};
    if (kind_ == Kind::XWayland) {
      // Xwayland's socket goes where every X server puts its own.
      if (::mkdir("/tmp/.X11-unix", 0700) == 0) ::chmod("/tmp/.X11-unix", 01777);
      argv.push_back("--xwayland");
    }
    if (!weston_.Start(argv, {"DISPLAY=" + outer_->display(), "XDG_RUNTIME_DIR=" + runtime_.path().string(),
                              "WAYLAND_DISPLAY=", "HOME=" + runtime_.path().string()})) {
      failure_ = "weston could not be started";
      return;
    }
    const std::string marker = "xserver listening on display ";
    ready_ = WaitFor(
        [&] {
          if (!weston_.Running()) return true;
          if (!std::filesystem::exists(runtime_ / socket_)) return false;
          if (kind_ != Kind::XWayland) return true;
          const std::string log = ReadWholeFile(log_);
          const std::size_t at = log.find(marker);
          if (at == std::string::npos) return false;
          xwayland_ = log.substr(at + marker.size(), log.find('\n', at) - at - marker.size());
          return true;
        },
        std::chrono::seconds(30));
    ready_ = ready_ && weston_.Running();
    if (!ready_) {
      failure_ = "weston did not start on " + outer_->display() + "; its log:\n" + ReadWholeFile(log_);
      return;
    }
    // The keys go to the X window under the pointer: weston's.
    RunCommand({FindProgram("xdotool"), "mousemove", "1000", "740"}, XEnvironment(outer_->display()));
  }

  Kind kind_;
  std::optional<PrivateXServer> outer_;  // the X server the keys are typed into
  ChildProcess windowManager_, weston_;
  ScratchFolder runtime_;  // 0700, as XDG_RUNTIME_DIR must be
  std::string socket_, log_, xwayland_;
  bool ready_ = false;
  std::string failure_;
};

}  // namespace tsw::test
