// The program's own path, as the association registers it, also after a
// package upgrade replaced the program file while it runs.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "core/scratch_folder.h"
#include "system/program_folder.h"

extern char** environ;

namespace tsw::test {
namespace {

TEST(ProgramPathTest, AProgramFileReplacedWhileRunningGivesTheInstalledPath) {
  ScratchFolder scratch;
  std::filesystem::create_directories(scratch.path() / "lib");
  const std::string installed = scratch / "lib/tsw";
  std::filesystem::copy_file("/usr/bin/sleep", installed);
  std::filesystem::permissions(installed, std::filesystem::perms::owner_all);

  std::string argv0 = installed, seconds = "60";
  char* argv[] = {argv0.data(), seconds.data(), nullptr};
  pid_t child = 0;
  ASSERT_EQ(::posix_spawn(&child, installed.c_str(), nullptr, nullptr, argv, environ), 0);
  const std::string exe = "/proc/" + std::to_string(child) + "/exe";
  std::error_code ec;
  for (int i = 0; i < 400 && std::filesystem::read_symlink(exe, ec) != installed; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_EQ(std::filesystem::read_symlink(exe, ec), installed);
  // An upgrade puts the new program file in place of the old one.
  std::filesystem::copy_file("/usr/bin/sleep", scratch / "lib/tsw.new");
  std::filesystem::rename(scratch / "lib/tsw.new", installed);
  const std::string replaced = std::filesystem::read_symlink(exe, ec).string();
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ASSERT_EQ(replaced, installed + " (deleted)");
  EXPECT_EQ(InstalledProgramPath(replaced), installed);

  // A program removed for good still names where it was; a file whose name
  // really ends that way, and any other path, stay as they are.
  std::filesystem::remove(installed);
  EXPECT_EQ(InstalledProgramPath(replaced), installed);
  const std::string odd = scratch / "lib/odd (deleted)";
  WriteFileBytes(odd, "a program");
  EXPECT_EQ(InstalledProgramPath(odd), odd);
  EXPECT_EQ(InstalledProgramPath("/usr/lib/tandrel-stripewright/tsw"), "/usr/lib/tandrel-stripewright/tsw");
  EXPECT_EQ(InstalledProgramPath(""), "");
  // The running program itself.
  EXPECT_EQ(ProgramPath(), std::filesystem::read_symlink("/proc/self/exe").string());
}

}  // namespace
}  // namespace tsw::test
