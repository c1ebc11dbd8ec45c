#include <gtest/gtest.h>

#include "scratch_folder.h"
#include "storage/settings_file.h"

namespace tsw {
namespace {

using test::ReadFileText;
using test::ScratchFolder;
using test::WriteFileBytes;

class SettingsFileTest : public ::testing::Test {
 protected:
  // Opens a file holding `content`.
  SettingsFile& Open(std::string_view content) {
    WriteFileBytes(path, content);
    EXPECT_TRUE(file.OpenSettingsFile(path));
    return file;
  }
  ScratchFolder folder;
  std::string path = folder / "test.ini";
  SettingsFile file;
};

TEST_F(SettingsFileTest, ReadingFollowsTheLineRules) {
  Open("  ; note\r\n[MainSettings]\r\nwinx=12\nKey =   value \t \rEmpty =\r\nSemi = a ; b\n"
       "NoEquals\n= anonymous\n[ Layers ]x\r\n\tA = 1\nA = 2\n[Glows\n");
  ASSERT_TRUE(file.SelectGroup("mainsettings"));
  const std::pair<const char*, const char*> reads[] = {
      {"WinX", "12"}, {"KEY", "value"}, {"Empty", ""}, {"Semi", "a ; b"}, {"NoEquals", ""}, {"", "anonymous"},
      {"Missing", "-1"}};
  for (auto [key, expected] : reads) EXPECT_EQ(file.ReadValue(key, "-1"), expected) << key;
  ASSERT_TRUE(file.SelectGroup(" layers "));  // not trimmed, case ignored
  EXPECT_EQ(file.ReadValue("a", ""), "1");    // the first of two
  EXPECT_TRUE(file.SelectGroup("GLOWS"));
  EXPECT_FALSE(file.SelectGroup("Layers"));
  ASSERT_EQ(file.entries().front().kind, SettingsFile::EntryKind::Comment);
  EXPECT_EQ(file.entries().front().name, "note");
}

TEST_F(SettingsFileTest, CaseFoldingIsOnlyForAsciiLetters) {
  Open("[G\xC4]\r\nk\xE4 = 1\r\n");
  EXPECT_FALSE(file.SelectGroup("g\xE4"));
  EXPECT_TRUE(file.SelectGroup("g\xC4"));
  EXPECT_EQ(file.ReadValue("K\xE4", "none"), "1");
  EXPECT_EQ(file.ReadValue("K\xC4", "none"), "none");
}

TEST_F(SettingsFileTest, UntouchedFileKeepsEveryByte) {
  const std::string odd = "\n\n  [A]  trailing\r\nx=1\r\r\n;c\n\n";
  Open(odd);
  file.SelectGroup("A");
  file.ReadValue("x", "");
  file.ExamineKeys();
  while (file.NextKey()) {
  }
  EXPECT_TRUE(file.CloseSettingsFile());
  EXPECT_EQ(ReadFileText(path), odd);
}

TEST_F(SettingsFileTest, ChangedFileIsNormalisedWhenWritten) {
  Open("\n  [Main]  trailing text\n\nKey=Value\n;comment\n\tOther   =   x  \r\n\r\n");
  file.SelectGroup("Main");
  file.WriteValue("Added", "1");
  ASSERT_TRUE(file.CloseSettingsFile());
  EXPECT_EQ(ReadFileText(path), "[Main]\r\nKey = Value\r\n; comment\r\nOther = x  \r\nAdded = 1\r\n");
}

TEST_F(SettingsFileTest, CreatedFileHasExactBytes) {
  ASSERT_TRUE(file.CreateSettingsFile(path));
  file.WriteComment("x");
  EXPECT_FALSE(file.SelectGroup("G"));
  file.WriteValue("K", "V");
  ASSERT_TRUE(file.CloseSettingsFile());
  EXPECT_EQ(ReadFileText(path), "; x\r\n[G]\r\nK = V\r\n");
  // Creating over an existing file and writing nothing leaves it empty.
  ASSERT_TRUE(file.CreateSettingsFile(path));
  ASSERT_TRUE(file.CloseSettingsFile());
  EXPECT_EQ(ReadFileText(path), "");
  EXPECT_FALSE(file.CreateSettingsFile(folder / "missing/dir.ini"));
  EXPECT_FALSE(file.OpenSettingsFile(folder / "nothing.ini"));
  EXPECT_FALSE(file.isOpen());
}

TEST_F(SettingsFileTest, WritingReplacesInPlaceAndAppendsToTheGroup) {
  Open("[A]\r\nKey = 1\r\nkey = 2\r\n[B]\r\nz = 0\r\n");
  file.SelectGroup("a");
  file.WriteValue("KEY", "3");   // first match, name takes the new case
  file.WriteValue("New", "4");   // appended at the end of A, before [B]
  file.WriteComment("after new");
  EXPECT_FALSE(file.SelectGroup("C"));
  EXPECT_EQ(file.ReadValue("x", "default"), "default");
  EXPECT_FALSE(file.ExamineKeys());
  file.WriteValue("c1", "5");
  file.SelectGroup("B");
  file.WriteValue("z2", "6");    // B gets it at its own end, not the file's
  ASSERT_TRUE(file.CloseSettingsFile());
  EXPECT_EQ(ReadFileText(path),
            "[A]\r\nKEY = 3\r\nkey = 2\r\nNew = 4\r\n; after new\r\n[B]\r\nz = 0\r\nz2 = 6\r\n[C]\r\nc1 = 5\r\n");
}

TEST_F(SettingsFileTest, WalkingAndRemovingGroups) {
  Open("top = 0\r\n[Layers]\r\nLayer = 11\r\n; skip me\r\nLayer = 22 \r\n[Next]\r\nx = 1\r\n");
  ASSERT_TRUE(file.SelectGroup("Layers"));
  ASSERT_TRUE(file.ExamineKeys());
  std::vector<std::string> values;
  while (file.NextKey()) values.push_back(file.KeyValue());
  EXPECT_EQ(values, (std::vector<std::string>{"11", "22"}));
  file.SelectGroup("");
  ASSERT_TRUE(file.ExamineKeys());
  ASSERT_TRUE(file.NextKey());
  EXPECT_EQ(file.KeyValue(), "0");
  EXPECT_FALSE(file.NextKey());
  file.SelectGroup("Layers");
  file.RemoveGroup("LAYERS");
  EXPECT_EQ(file.KeyValue(), "");
  file.RemoveGroup("absent");
  ASSERT_TRUE(file.CloseSettingsFile());
  EXPECT_EQ(ReadFileText(path), "top = 0\r\n[Next]\r\nx = 1\r\n");
}

TEST_F(SettingsFileTest, Utf8ModeConvertsBothWays) {
  Open("\xEF\xBB\xBF[Gr\xC3\xBC\xC3\x9F]\r\nName = Caf\xC3\xA9\r\nWide = \xE2\x82\xAC\r\nBad = \xC3\r\nCut = ab\xC3\r\n");
  ASSERT_TRUE(file.SelectGroup("Gr\xFC\xDF"));
  EXPECT_EQ(file.ReadValue("Name", ""), "Caf\xE9");
  EXPECT_EQ(file.ReadValue("Wide", "d"), "");  // beyond U+00FF
  EXPECT_EQ(file.ReadValue("Cut", "d"), "ab");  // incomplete at the end: dropped
  file.WriteValue("Name", "\xE9t\xE9");
  ASSERT_TRUE(file.CloseSettingsFile());
  const std::string text = ReadFileText(path);
  EXPECT_EQ(text.substr(0, 5), "\xEF\xBB\xBF\r\n");
  EXPECT_NE(text.find("Name = \xC3\xA9t\xC3\xA9\r\n"), std::string::npos);
}

TEST_F(SettingsFileTest, ReadOnlyFileIsReadButNotStored) {
  const std::string original = "[A]\r\nx = 1\r\n";
  WriteFileBytes(path, original);
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  ASSERT_TRUE(file.OpenSettingsFile(path));
  file.SelectGroup("A");
  EXPECT_EQ(file.ReadValue("x", ""), "1");
  file.WriteValue("x", "2");
  EXPECT_TRUE(file.CloseSettingsFile());
  EXPECT_EQ(ReadFileText(path), original);
}

TEST(SettingsNumbers, ParseAndFormat) {
  const std::pair<const char*, std::int64_t> cases[] = {
      {" -7", -7},   {"+3", 3},    {"$ff", 255}, {"$FF", 255}, {"%101", 5},   {"--1", 0},  {"12px", 12},
      {"1.9", 1},    {"0x10", 0},  {"abc", 0},   {"", 0},      {"\t 42", 42}, {"%102", 2}, {"-$10", -16},
      {"18446744073709551617", 1}};  // wraps in 64 bits
  for (auto [text, expected] : cases) EXPECT_EQ(ParseNumber(text), expected) << '"' << text << '"';
  EXPECT_EQ(ParseNumber32("4294967297"), 1);
  EXPECT_EQ(ParseNumber32("2147483648"), -2147483648);
  EXPECT_EQ(FormatNumber(0), "0");
  EXPECT_EQ(FormatNumber(-25), "-25");
  EXPECT_EQ(FormatNumber(16777215), "16777215");
}

}  // namespace
}  // namespace tsw
