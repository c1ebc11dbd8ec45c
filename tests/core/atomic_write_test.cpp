#include "storage/atomic_write.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "core/scratch_folder.h"

namespace tsw {
namespace {

using test::Bytes;
using test::ReadFileBytes;
using test::ScratchFolder;
using test::WriteFileBytes;

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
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

  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = WriteFileAtomically(path, std::vector<std::uint8_t>(64 * 1024, 0xAB));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(written);
  EXPECT_EQ(ReadFileBytes(path), Bytes("old picture"));
  EXPECT_EQ(dir_.Listing(), std::vector<std::string>{"bar.jpg"});
}

}  // namespace
}  // namespace tsw
