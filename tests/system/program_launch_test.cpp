// Starting other programs: a real process that writes down what it was given,
// and the desktop opener's part, played by the same recorder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "core/scratch_folder.h"
#include "system/program_launch.h"

namespace tsw::test {
namespace {

// Waits, a bounded while, for a file to be complete: the recorder writes its
// record under another name and renames it when done.
std::string AwaitRecord(const std::string& path) {
  for (int i = 0; i < 400 && !std::filesystem::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Our own children that have ended but were never waited for.
int ZombieChildren() {
  int zombies = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream status(entry.path() / "status");
    std::string line;
    bool zombie = false;
    long parent = -1;
    while (std::getline(status, line)) {
      if (line.starts_with("State:")) zombie = line.find('Z') != std::string::npos;
      if (line.starts_with("PPid:")) parent = std::stol(line.substr(5));
    }
    if (zombie && parent == ::getpid()) ++zombies;
  }
  return zombies;
}

class ProgramLaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Writes its working folder and each argument on a line of their own.
    recorder_ = scratch_ / "bin dir/recorder";
    std::filesystem::create_directories(scratch_ / "bin dir");
    WriteFileBytes(recorder_,
                   "#!/bin/sh\n"
                   "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" +
                       record_ + ".part\"\n"
                       "mv \"" +
                       record_ + ".part\" \"" + record_ + "\"\n");
    ::chmod(recorder_.c_str(), 0755);
    SetShellOpener(recorder_);
  }
  void TearDown() override { SetShellOpener("xdg-open"); }

  ScratchFolder scratch_;
  std::string recorder_;
  std::string record_ = scratch_ / "record.txt";
};

TEST_F(ProgramLaunchTest, ProgramGetsItsArgumentWholeInItsFolderAndRunsNothingElse) {
  const std::string canary = scratch_ / "ran";
  const std::string argument = "http://x.test/?a=\"quoted\"; $(touch " + canary + ") `touch " + canary + "` 'b c'";
  const std::string folder = scratch_ / "work folder";
  std::filesystem::create_directories(folder);
  StartProgram(recorder_, argument, folder);
  EXPECT_EQ(AwaitRecord(record_), folder + "\n" + argument + "\n");
  EXPECT_FALSE(std::filesystem::exists(canary));

  // Already in quotes, no arguments, the current folder.
  std::filesystem::remove(record_);
  StartProgram("\"" + recorder_ + "\"", "", "");
  EXPECT_EQ(AwaitRecord(record_), std::filesystem::current_path().string() + "\n");

  // The started programs are waited for, so none is left a zombie.
  int zombies = ZombieChildren();
  for (int i = 0; i < 400 && zombies > 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    zombies = ZombieChildren();
  }
  EXPECT_EQ(zombies, 0);
}

TEST_F(ProgramLaunchTest, WhatIsNoProgramGoesToTheDesktopOpener) {
  const std::string document = scratch_ / "docs/help page.html";
  std::filesystem::create_directories(scratch_ / "docs");
  WriteFileBytes(document, "<title>x</title>");
  // A program for another system: it has bytes, but no process can be made of it.
  const std::string browser = scratch_ / "docs/browser.exe";
  WriteFileBytes(browser, "MZ not for this system");
  struct Case {
    std::string file;
    std::string arguments;
    std::string folder;
    std::string record;  // the opener's folder and its arguments
  };
  const Case cases[] = {
      // A document: opened in its own folder, unless one is given.
      {document, "", "", scratch_ / "docs\n" + document + "\n"},
      {document, "", scratch_ / "bin dir", scratch_ / "bin dir\n" + document + "\n"},
      // Named relative to the folder: the opener gets the full path.
      {"help page.html", "", scratch_ / "docs", scratch_ / "docs\n" + document + "\n"},
      // An address has no folder, whatever slashes it holds.
      {"https://x.test/a/b", "", "", std::filesystem::current_path().string() + "\nhttps://x.test/a/b\n"},
      // The browser by its old name gets the address, whatever it holds.
      {"iexplore", "https://x.test/a b?c=\"d\"", scratch_ / "docs", scratch_ / "docs\nhttps://x.test/a b?c=\"d\"\n"},
      {"IEXPLORE.EXE", "http://x.test/", scratch_ / "docs", scratch_ / "docs\nhttp://x.test/\n"},
      // A browser that is there but cannot be started: the address is what
      // was to be opened, not the browser's file.
      {browser, "http://x.test/a?b", scratch_ / "docs", scratch_ / "docs\nhttp://x.test/a?b\n"},
      {browser, "-x.test", "", scratch_ / "docs\n./-x.test\n"},
      // A name found nowhere, and one that would read as an option.
      {"no-such-program-anywhere", "", scratch_ / "docs", scratch_ / "docs\nno-such-program-anywhere\n"},
      {"-x", "", scratch_ / "docs", scratch_ / "docs\n./-x\n"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(record_);
    StartProgram(c.file, c.arguments, c.folder);
    EXPECT_EQ(AwaitRecord(record_), c.record) << c.file;
  }
}

TEST(FolderPartTest, KeepsEverythingUpToTheLastSlashOfEitherKind) {
  EXPECT_EQ(FolderPart("/usr/bin/x"), "/usr/bin/");
  EXPECT_EQ(FolderPart("C:\\Program Files\\b.exe"), "C:\\Program Files\\");
  EXPECT_EQ(FolderPart("a\\b/c"), "a\\b/");
  EXPECT_EQ(FolderPart("file.html"), "");
}

}  // namespace
}  // namespace tsw::test
