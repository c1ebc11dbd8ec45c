// The About window's texts: the encoding the build applies and the program
// reverses, and the text the window shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/encoded_text.h"
#include "model/project.h"
#include "system/about_text.h"

namespace tsw::test {
namespace {

TEST(EncodedTextTest, DecodesGroupsOfFourAndDropsZeroCodes) {
  struct Case {
    std::string encoded;
    std::string decoded;
  };
  const Case cases[] = {
      {"", ""},
      // "Cat" in the uuencode alphabet.
      {"0V%T", "Cat"},
      // A short last group reads its missing positions as code 0. Here "T"
      // alone: (84-32)*4 + (0-32)/16 = 206, then (0&15)*16 + (0-32)/4 = -8,
      // whose low 8 bits are 248, then (0&3)*64 + 0 - 32 = -32, that is 224.
      {"0V%TT", "Cat\xCE\xF8\xE0"},
      // A result of 0 adds nothing: the blank closing the first group, and
      // the whole group of blanks.
      {"0V$     ", "Ca"},
      // Characters of the upper half of the code page come through.
      {"Z9RL", "\xE9\x9C\xAC"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeText(c.encoded), c.decoded) << c.encoded;
}

TEST(EncodedTextTest, EncodingRoundTripsEveryLengthAndByte) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  for (std::size_t length = 0; length <= 7; ++length) {
    const std::string text = all.substr(100, length);
    const std::string encoded = EncodeText(text);
    EXPECT_EQ(encoded.size() % 4, 0u);
    for (const char c : encoded) EXPECT_TRUE(c >= 32 && c <= 95) << static_cast<int>(c);
    EXPECT_EQ(DecodeText(encoded), text) << length;
  }
  EXPECT_EQ(DecodeText(EncodeText(all)), all);
  EXPECT_EQ(EncodeText("Cat"), "0V%T");
}

TEST(AboutTextTest, IsTheLinesVersionCreditsAndMemoryExactly) {
  struct Case {
    bool portable;
    std::uint64_t bytes;
    std::string versionLine;
    std::string lastLine;
  };
  const Case cases[] = {
      {false, 2147483648ull, "Version: 2.1\r\n\r\n", "Total memory available to Windows: 2048MB"},
      {true, 2147483648ull, "Version: 2.1 (portable)\r\n\r\n", "Total memory available to Windows: 2048MB"},
      // Whole megabytes, each division truncated; far past what 32 bits hold.
      {false, 68719476736ull + 1048575ull, "Version: 2.1\r\n\r\n", "Total memory available to Windows: 65536MB"},
      {false, 0, "Version: 2.1\r\n\r\n", "Total memory available to Windows: 0MB"},
  };
  for (const Case& c : cases) {
    const std::string text = AboutText(c.portable, c.bytes);
    // Two opening lines, then the version line and an empty line.
    std::size_t at = 0;
    for (int line = 0; line < 2; ++line) {
      const std::size_t end = text.find("\r\n", at);
      ASSERT_NE(end, std::string::npos);
      EXPECT_GT(end, at) << "opening line " << line << " is empty";
      at = end + 2;
    }
    EXPECT_EQ(text.compare(at, c.versionLine.size(), c.versionLine), 0) << text;
    at += c.versionLine.size();
    // Three credit lines, then an empty line, then the memory line without
    // a line end of its own.
    for (int line = 0; line < 3; ++line) {
      const std::size_t end = text.find("\r\n", at);
      ASSERT_NE(end, std::string::npos);
      EXPECT_GT(end, at) << "credit line " << line << " is empty";
      at = end + 2;
    }
    EXPECT_EQ(text.substr(at), "\r\n" + c.lastLine);
    // No lone line feeds or carriage returns anywhere.
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r') {
        EXPECT_EQ(text[i + 1], '\n');
      }
      if (text[i] == '\n') {
        EXPECT_EQ(text[i - 1], '\r');
      }
    }
  }
}

TEST(AboutTextTest, OpeningLinesAndDonationAddressAreTheBuildSettingsDecoded) {
  const std::string text = AboutText(false, 0);
  EXPECT_EQ(text.substr(0, text.find("\r\n")), TSW_ABOUT_LINE1);
  const std::size_t second = text.find("\r\n") + 2;
  EXPECT_EQ(text.substr(second, text.find("\r\n", second) - second), TSW_ABOUT_LINE2);
  EXPECT_EQ(DonationAddress(), TSW_DONATION_ADDRESS);
}

TEST(AboutTextTest, TotalMemoryIsTheMachinesRealTotal) {
  // MemTotal in /proc/meminfo is the same figure less what the kernel keeps
  // for itself, so the two lie close together.
  FILE* info = std::fopen("/proc/meminfo", "r");
  if (info == nullptr) GTEST_SKIP() << "/proc/meminfo cannot be read";
  unsigned long long kib = 0;
  const int read = std::fscanf(info, "MemTotal: %llu kB", &kib);
  std::fclose(info);
  ASSERT_EQ(read, 1);
  const std::uint64_t total = TotalPhysicalMemory();
  EXPECT_GE(total, kib * 1024);
  EXPECT_LT(total, kib * 1024 + kib * 1024 / 4);
}

}  // namespace
}  // namespace tsw::test
