#include "base/atomic_write.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>
#include <regex>

#include "core/file_size_limit.h"
#include "core/scratch_folder.h"

namespace tsw {
namespace {

using test::Bytes;
using test::ReadFileBytes;
using test::ReadFileText;
using test::ScratchFolder;
using test::WriteFileBytes;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

struct stat InfoOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st;
}

// Moves a file's (or link's) time stamps by `seconds` from now.
void StampAt(const std::string& path, long seconds) {
  struct timespec times[2] {};
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec += seconds;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

constexpr uid_t kNobody = 65534;

// Runs `save` in a child process that has given up the superuser's rights
// for those of "nobody", as an ordinary user runs the program; true when
// `save` returned true there.
bool SaveAsNobody(const std::function<bool()>& save) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kNobody, kNobody, kNobody) != 0 ||
        ::setresuid(kNobody, kNobody, kNobody) != 0)
      ::_exit(2);
    ::_exit(save() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class AtomicWriteTest : public ::testing::Test {
 protected:
  void SetUp() override { savedMask_ = ::umask(022); }
  void TearDown() override { ::umask(savedMask_); }

  ScratchFolder dir_;

 private:
  mode_t savedMask_ = 022;
};

TEST_F(AtomicWriteTest, NewFileGetsContentAndOrdinaryPermissions) {
  struct Case {
    mode_t umask;
    mode_t mode;
  };
  for (const Case c : {Case{022, 0644}, Case{002, 0664}, Case{077, 0600}}) {
    SCOPED_TRACE(testing::Message() << "umask " << std::oct << c.umask);
    ScratchFolder dir;
    ::umask(c.umask);
    const std::string path = dir / "bar.png";
    ASSERT_TRUE(WriteFileAtomically(path, std::string_view("\x89PNG\0body", 9)));
    EXPECT_EQ(ReadFileBytes(path), Bytes(std::string_view("\x89PNG\0body", 9)));
    EXPECT_EQ(ModeOf(path), c.mode);
    EXPECT_EQ(dir.Listing(), std::vector<std::string>{"bar.png"});
  }
}

TEST_F(AtomicWriteTest, ReplacesExistingFileAndKeepsItsMode) {
  const std::string path = dir_ / "bar.bmp";
  WriteFileBytes(path, "an older and longer picture");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

  ASSERT_TRUE(WriteFileAtomically(path, std::string_view("new")));
  EXPECT_EQ(ReadFileBytes(path), Bytes("new"));
  EXPECT_EQ(ModeOf(path), 0640u);

  ASSERT_TRUE(WriteFileAtomically(path, std::string_view()));
  EXPECT_TRUE(ReadFileBytes(path).empty());
  EXPECT_EQ(dir_.Listing(), std::vector<std::string>{"bar.bmp"});
}

TEST_F(AtomicWriteTest, SymbolicLinkIsFollowedAndKept) {
  std::filesystem::create_directory(dir_.path() / "real");
  const std::string real = dir_ / "real/bar.png";
  WriteFileBytes(real, "old");
  const std::string link = dir_ / "link.png";
  std::filesystem::create_symlink(real, link);

  ASSERT_TRUE(WriteFileAtomically(link, std::string_view("new")));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(real), Bytes("new"));
  EXPECT_EQ(dir_.Listing(), (std::vector<std::string>{"link.png", "real", "real/bar.png"}));
}

// Whatever stops the save, the folder must look exactly as before: the old
// file intact and no temporary file left over. (Tests run as root, so the
// failures come from the folder layout, not from permission bits.)
TEST_F(AtomicWriteTest, FailureLeavesFolderUntouched) {
  WriteFileBytes(dir_ / "existing.png", "precious");
  std::filesystem::create_directory(dir_.path() / "folder.png");
  WriteFileBytes(dir_ / "folder.png/inside", "kept");
  ASSERT_EQ(::mkfifo((dir_ / "pipe.png").c_str(), 0644), 0);
  const std::vector<std::string> before = dir_.Listing();

  struct Case {
    const char* what;
    std::string path;
  };
  const Case cases[] = {
      {"missing folder", dir_ / "missing/bar.png"},
      {"target is a folder", dir_ / "folder.png"},
      {"parent is a file", dir_ / "existing.png/bar.png"},
      {"target is a pipe", dir_ / "pipe.png"},
      {"empty path", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(WriteFileAtomically(c.path, std::string_view("replacement")));
    EXPECT_EQ(dir_.Listing(), before);
    EXPECT_EQ(ReadFileBytes(dir_ / "existing.png"), Bytes("precious"));
    EXPECT_EQ(ReadFileBytes(dir_ / "folder.png/inside"), Bytes("kept"));
    EXPECT_TRUE(std::filesystem::is_fifo(dir_.path() / "pipe.png"));
  }
}

// A write that fails half way (here: a file size limit, which binds root too)
// must not reach the existing file.
TEST_F(AtomicWriteTest, FailedWriteKeepsOldFile) {
  const std::string path = dir_ / "bar.jpg";
  WriteFileBytes(path, "old picture");

  const bool written =
      test::WithFileSizeLimit(4096, [&] { return WriteFileAtomically(path, std::vector<std::uint8_t>(64 * 1024, 0xAB)); });

  EXPECT_FALSE(written);
  EXPECT_EQ(ReadFileBytes(path), Bytes("old picture"));
  EXPECT_EQ(dir_.Listing(), std::vector<std::string>{"bar.jpg"});
}

// A save killed half way leaves its temporary file; it must be hidden, say
// whose it is, and go at the next save to the same target, while anything
// that is not such a leftover stays.
TEST_F(AtomicWriteTest, KilledSaveLeavesAHiddenTemporaryThatTheNextSaveRemoves) {
  const std::string path = dir_ / "bar.png";
  // A file size limit kills the saving process during its write.
  const pid_t child = ::fork();
  if (child == 0) {
    const struct rlimit small {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &small);
    std::signal(SIGXFSZ, SIG_DFL);
    WriteFileAtomically(path, std::vector<std::uint8_t>(64 * 1024, 0xAB));
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
  const std::vector<std::string> leftovers = dir_.Listing();
  ASSERT_EQ(leftovers.size(), 1u);  // and nothing at the target
  EXPECT_TRUE(std::regex_match(leftovers[0], std::regex(R"(\.bar\.png\.tsw-save-[A-Za-z0-9]{6})"))) << leftovers[0];
  // The file system's clock is coarse: a leftover stamped in the same tick
  // as the next save would pass for one still running.
  StampAt(dir_ / leftovers[0], -60);

  std::vector<std::string> kept = {"bar.png", "linked"};
  const auto keep = [&](const std::string& name, long age) {
    if (!std::filesystem::exists(dir_ / name)) WriteFileBytes(dir_ / name, "not ours");
    StampAt(dir_ / name, -age);
    kept.push_back(name);
  };
  keep(".bar.png.tsw-save-Fresh1", -3600);  // written after the save began
  keep(".bar.png.tsw-save-abc", 60);
  keep(".bar.png.tsw-save-ab.def", 60);
  keep(".other.png.tsw-save-abcdef", 60);
  keep("bar.png.tsw-save-abcdef", 60);
  std::filesystem::create_directory(dir_.path() / ".bar.png.tsw-save-Dir123");
  keep(".bar.png.tsw-save-Dir123", 60);
  WriteFileBytes(dir_ / "linked", "kept");
  std::filesystem::create_symlink(dir_ / "linked", dir_.path() / ".bar.png.tsw-save-Link12");
  keep(".bar.png.tsw-save-Link12", 60);
  keep(".bar.png.tsw-save-Busy12", 60);  // locked: a save still running elsewhere
  const int busy = ::open((dir_ / ".bar.png.tsw-save-Busy12").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(busy, LOCK_EX), 0);

  ASSERT_TRUE(WriteFileAtomically(path, std::string_view("new")));
  ::close(busy);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(dir_.Listing(), kept);
  EXPECT_EQ(ReadFileBytes(path), Bytes("new"));
  EXPECT_EQ(ReadFileBytes(dir_ / "linked"), Bytes("kept"));
}

// Replacing one name of a hard-linked file would split it from the others.
TEST_F(AtomicWriteTest, HardLinkedFileStaysOneFile) {
  const std::string path = dir_ / "bar.png";
  const std::string other = dir_ / "other name.png";
  WriteFileBytes(path, "an older and longer picture");
  std::filesystem::create_hard_link(path, other);

  ASSERT_TRUE(WriteFileAtomically(path, std::string_view("new")));
  EXPECT_EQ(InfoOf(path).st_nlink, 2u);
  EXPECT_EQ(InfoOf(path).st_ino, InfoOf(other).st_ino);
  EXPECT_EQ(ReadFileBytes(other), Bytes("new"));
  EXPECT_EQ(dir_.Listing(), (std::vector<std::string>{"bar.png", "other name.png"}));
}

TEST_F(AtomicWriteTest, ReplacedFileKeepsItsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the rights to give a file away";
  const std::string path = dir_ / "bar.png";
  WriteFileBytes(path, "old");
  ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

  ASSERT_TRUE(WriteFileAtomically(path, std::string_view("new")));
  EXPECT_EQ(ReadFileBytes(path), Bytes("new"));
  EXPECT_EQ(InfoOf(path).st_uid, kNobody);
  EXPECT_EQ(InfoOf(path).st_gid, kNobody);
  EXPECT_EQ(ModeOf(path), 0640u);
  EXPECT_EQ(dir_.Listing(), std::vector<std::string>{"bar.png"});
}

// An ordinary user may be allowed to write a file but not to create files
// beside it, or not to give a new file the old one's owner: the file is then
// written in place. (Folder rights do not bind the superuser, so the save
// runs as "nobody".)
TEST_F(AtomicWriteTest, UserWithoutRightsOverTheFolderStillSaves) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs the rights to prepare files for another user";
  std::filesystem::permissions(dir_.path(), std::filesystem::perms(0755));
  struct Case {
    const char* what;
    mode_t folderMode;
    uid_t fileOwner;
    mode_t fileMode;
    uid_t ownerAfter;
  };
  const Case cases[] = {
      {"folder the user cannot write", 0555, kNobody, 0644, kNobody},
      {"file of another user that the user may write", 0777, 0, 0666, 0},
      {"file of another user that the user may not write is replaced", 0777, 0, 0644, kNobody},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir_ / ("folder" + std::to_string(n++));
    std::filesystem::create_directory(folder);
    const std::string path = folder + "/bar.png";
    WriteFileBytes(path, "an older and longer picture");
    ASSERT_EQ(::chown(path.c_str(), c.fileOwner, c.fileOwner), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);

    EXPECT_TRUE(SaveAsNobody([&] { return WriteFileAtomically(path, std::string_view("new")); }));
    EXPECT_EQ(ReadFileBytes(path), Bytes("new"));
    EXPECT_EQ(InfoOf(path).st_uid, c.ownerAfter);
    EXPECT_EQ(ModeOf(path), c.fileMode);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
  }
}

// Saves of one file at the same moment (the editor and tsw-render, two
// windows): each finds the other's temporary file in the folder while it
// clears away leftovers, and must not take it, however the two interleave.
TEST_F(AtomicWriteTest, SavesOfOneFileAtTheSameTimeAllSucceed) {
  const std::string path = dir_ / "bar.png";
  constexpr int kThreads = 4;
  constexpr int kSaves = 1500;
  std::atomic<int> failures{0};
  std::vector<std::thread> savers;
  for (int t = 0; t < kThreads; ++t) {
    savers.emplace_back([&, t] {
      const std::string text = "saved by " + std::to_string(t);
      for (int i = 0; i < kSaves; ++i)
        if (!WriteFileAtomically(path, std::string_view(text))) ++failures;
    });
  }
  for (std::thread& saver : savers) saver.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(dir_.Listing(), std::vector<std::string>{"bar.png"});
  EXPECT_TRUE(std::regex_match(ReadFileText(path), std::regex("saved by [0-3]")));
}

// A batch saves without flushing each file and clears the leftovers of
// killed saves once per folder, whichever file they were for.
TEST_F(AtomicWriteTest, UnsyncedSavesReplaceWholeFilesAndLeftoversGoOncePerFolder) {
  const std::string path = dir_ / "bar.png";
  WriteFileBytes(path, "old");
  ASSERT_TRUE(WriteFileAtomicallyUnsynced(path, Bytes("new")));
  EXPECT_EQ(ReadFileBytes(path), Bytes("new"));
  EXPECT_EQ(ModeOf(path), 0644u);

  std::vector<std::string> kept = {"bar.png"};
  for (const char* name : {".a.png.tsw-save-Stale1", ".b c.gif.tsw-save-Stale2"}) {
    WriteFileBytes(dir_ / name, "left behind");
    StampAt(dir_ / name, -60);
  }
  for (const char* name : {".a.png.tsw-save-Busy12", ".tsw-save-abcdef", "a.png.tsw-save-abcdef", ".a.png.tsw-save-ab"}) {
    WriteFileBytes(dir_ / name, "not a leftover");
    StampAt(dir_ / name, -60);
    kept.push_back(name);
  }
  const int busy = ::open((dir_ / ".a.png.tsw-save-Busy12").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(busy, LOCK_EX), 0);
  RemoveLeftoverTemps(dir_.path().string());
  ::close(busy);
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(dir_.Listing(), kept);
}

}  // namespace
}  // namespace tsw
