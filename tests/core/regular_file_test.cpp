#include "base/regular_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "scratch_folder.h"

namespace tsw {
namespace {

using test::ScratchFolder;
using test::WriteFileBytes;

struct ReadCase {
  const char* name;
  std::string content;  // written to "file" unless the case sets up its own path
  std::uint64_t maxBytes;
  FileReadStatus status;
};

class RegularFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RegularFileRead, ReadsWholeFilesWithinTheLimit) {
  const ReadCase& c = GetParam();
  ScratchFolder folder;
  WriteFileBytes(folder / "file", c.content);
  const FileReadResult read = ReadRegularFile(folder / "file", c.maxBytes);
  EXPECT_EQ(read.status, c.status);
  const std::string expected = c.status == FileReadStatus::Ok ? c.content : "";
  EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RegularFileRead,
    ::testing::Values(ReadCase{"Empty", "", 10, FileReadStatus::Ok}, ReadCase{"Small", "abc", 10, FileReadStatus::Ok},
                      ReadCase{"ExactlyTheLimit", "abcdefghij", 10, FileReadStatus::Ok},
                      ReadCase{"OneOverTheLimit", "abcdefghijk", 10, FileReadStatus::TooLarge},
                      ReadCase{"LargerThanAReadAhead", std::string(200000, 'x'), 1 << 20, FileReadStatus::Ok}),
    [](const auto& test) { return std::string(test.param.name); });

// Files of the kernel's own folders say they hold 0 bytes and have content
// all the same: what fstat gives is only where the reading starts.
TEST(RegularFile, ReadsPastTheSizeTheFileReports) {
  struct stat info {};
  ASSERT_EQ(::stat("/proc/self/status", &info), 0);
  ASSERT_EQ(info.st_size, 0);
  const FileReadResult read = ReadRegularFile("/proc/self/status", 1 << 20);
  ASSERT_EQ(read.status, FileReadStatus::Ok);
  const std::string text(read.bytes.begin(), read.bytes.end());
  EXPECT_EQ(text.rfind("Name:", 0), 0u);
  EXPECT_NE(text.find("\nVmHWM:"),
            std::string::npos);  // far beyond the first read
  EXPECT_EQ(ReadRegularFile("/proc/self/status", 16).status, FileReadStatus::TooLarge);
}

TEST(RegularFile, RefusesWhatIsNoRegularFile) {
  ScratchFolder folder;
  std::filesystem::create_directory(folder / "sub");
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(ReadRegularFile(folder / "sub", 100).status, FileReadStatus::NotRegularFile);
  EXPECT_EQ(ReadRegularFile(folder / "pipe", 100).status, FileReadStatus::NotRegularFile);
  EXPECT_EQ(ReadRegularFile(folder / "missing", 100).status, FileReadStatus::CannotOpen);
}

// The size of a regular file, through links; nothing for anything else. Any
// kind of entry exists, a link only when what it points to does.
TEST(RegularFile, SizeAndExistenceFollowLinks) {
  ScratchFolder folder;
  WriteFileBytes(folder / "empty", "");
  WriteFileBytes(folder / "three", "abc");
  std::filesystem::create_directory(folder / "sub");
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink(folder / "three", folder / "link");
  std::filesystem::create_symlink(folder / "missing", folder / "dangling");
  const struct {
    const char* name;
    std::optional<std::uint64_t> size;
    bool exists;
  } cases[] = {{"empty", 0, true},
               {"three", 3, true},
               {"link", 3, true},
               {"sub", std::nullopt, true},
               {"pipe", std::nullopt, true},
               {"dangling", std::nullopt, false},
               {"missing", std::nullopt, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(RegularFileSize(folder / c.name), c.size) << c.name;
    EXPECT_EQ(PathExists(folder / c.name), c.exists) << c.name;
  }
}

}  // namespace
}  // namespace tsw
