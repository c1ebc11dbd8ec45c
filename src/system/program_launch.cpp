#include "system/program_launch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "base/ascii_case.h"

extern char** environ;

namespace tsw {
namespace {

std::mutex gOpenerMutex;
std::string gOpener = "xdg-open";  // guarded by gOpenerMutex

std::string ShellOpener() {
  const std::lock_guard lock(gOpenerMutex);
  return gOpener;
}

bool IsBrowserName(const std::string& program) {
  const std::string name = AsciiLowered(program.substr(program.find_last_of("/\\") + 1));
  return name == "iexplore" || name == "iexplore.exe";
}

// Starts argv[0] (looked up in PATH when it holds no slash) in `folder` as a
// process of its own session, so that it outlives the editor and its
// terminal. A thread waits for it, so that no zombie is left behind.
bool Spawn(std::vector<std::string> argv, const std::string& folder) {
  if (argv.empty() || argv[0].empty()) return false;
  std::vector<char*> args;
  for (std::string& word : argv) args.push_back(word.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return false;
  }
  // The editor's own signal settings (blocked in its threads, SIGPIPE ignored)
  // are not the started program's business.
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);

  pid_t pid = 0;
  const int failed = argv[0].find('/') == std::string::npos
                         ? posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ)
                         : posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return false;
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) == -1 && errno == EINTR) {
    }
  }).detach();
  return true;
}

// The desktop's default action for a file or an address, run in `folder`.
// The opener takes one file; a name that starts with a dash would read as an
// option.
void ShellOpen(const std::string& target, const std::string& folder) {
  if (target.empty()) return;
  Spawn({ShellOpener(), target.front() == '-' ? "./" + target : target}, folder);
}

// The opener runs in the given folder or, without one, in the folder of the
// file it was given; an address has none, whatever slashes it holds.
std::string OpenerFolder(const std::string& folder, const std::string& file) {
  std::error_code ec;
  if (folder.empty() && std::filesystem::is_directory(FolderPart(file), ec)) return FolderPart(file);
  return folder;
}

}  // namespace

std::string FolderPart(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void SetShellOpener(const std::string& program) {
  const std::lock_guard lock(gOpenerMutex);
  gOpener = program;
}

void StartProgram(const std::string& file, const std::string& arguments, const std::string& folder) {
  // A file given in quotes is the text inside them.
  std::string program = file;
  if (program.starts_with('"')) program = program.substr(1, program.find('"', 1) - 1);
  if (IsBrowserName(program)) {
    ShellOpen(arguments, folder);
    return;
  }
  std::vector<std::string> argv = {program};
  if (!arguments.empty()) argv.push_back(arguments);
  if (Spawn(argv, folder)) return;
  // The opener takes one thing to open. A program given something to open
  // (a browser and its address) would only show it, so the opener gets that
  // instead of the program's file, in the folder given or the program's own.
  if (!arguments.empty()) {
    ShellOpen(arguments, OpenerFolder(folder, program));
    return;
  }
  // A file named relative to the folder goes to the opener by its full path:
  // openers hand files on to programs that already run elsewhere.
  std::string target = program;
  std::error_code ec;
  if (!target.empty() && !target.starts_with('/')) {
    const std::filesystem::path base = folder.empty() ? std::filesystem::current_path(ec) : std::filesystem::path(folder);
    if (std::filesystem::exists(base / target, ec))
      target = std::filesystem::absolute(base / target, ec).lexically_normal().string();
  }
  ShellOpen(target, OpenerFolder(folder, target));
}

}  // namespace tsw
