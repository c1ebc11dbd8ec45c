#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>

#include "file_size_limit.h"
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

// Values in a file with a byte-order mark: every character has one spelling
// only, so overlong forms, surrogates and values above U+10FFFF are as
// malformed as a stray continuation byte, and make the value empty.
TEST_F(SettingsFileTest, Utf8ModeAcceptsOnlyWellFormedSequences) {
  const std::pair<const char*, const char*> cases[] = {
      {"A\xC2\x80\xC3\xBF", "A\x80\xFF"},  // smallest and largest two-byte characters that fit
      {"\xC1\x81", ""},                      // "A" spelt in two bytes
      {"x\xC0\x80y", ""},                    // a NUL spelt in two bytes
      {"\xE0\x81\x81", ""},                  // "A" spelt in three bytes
      {"\xE0\x83\xBF", ""},                  // U+00FF spelt in three bytes
      {"\xF0\x80\x81\x81", ""},              // "A" spelt in four bytes
      {"\xED\xA0\x80", ""},                  // a surrogate
      {"\xF4\x90\x80\x80", ""},              // above U+10FFFF
      {"\xF5\x80\x80\x80", ""},              // a lead byte that never starts a character
      {"a\x80" "b", ""},                      // a continuation byte without a lead
      {"a\xC3" "b", ""},                      // a lead without its continuation
      {"ab\xE2\x82", "ab"},                   // cut off at the end: dropped
      {"ab\xF4\x8F\xBF", "ab"},               // likewise
      {"ab\xC0", ""},                         // cut off, but no character starts so
      {"ab\xE0\x9F", ""},                     // cut off inside an overlong form
      {"ab\xED\xA0", ""},                     // cut off inside a surrogate
  };
  std::string content = "\xEF\xBB\xBF[G]\r\n";
  for (std::size_t i = 0; i < std::size(cases); ++i)
    content += "K" + std::to_string(i) + " = " + cases[i].first + "\r\n";
  Open(content);
  ASSERT_TRUE(file.SelectGroup("G"));
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(file.ReadValue("K" + std::to_string(i), "default"), cases[i].second)
        << testing::PrintToString(cases[i].first);
}

// Nothing may be left at the target by a save that never completed: "The
// file you have chosen is empty" would greet the user next time.
TEST_F(SettingsFileTest, FailedFirstSaveLeavesNothingAtTheTarget) {
  ASSERT_TRUE(file.CreateSettingsFile(path));
  EXPECT_FALSE(std::filesystem::exists(path));
  file.SelectGroup("Layers");
  for (int i = 0; i < 1000; ++i) file.WriteValue("Layer" + std::to_string(i), std::to_string(i));

  const bool closed = test::WithFileSizeLimit(4096, [&] { return file.CloseSettingsFile(); });

  EXPECT_FALSE(closed);
  EXPECT_TRUE(folder.Listing().empty());

  // Paths that cannot take a file are refused at once, and left as they were.
  std::filesystem::create_directory(folder / "dir.ini");
  ASSERT_EQ(::mkfifo((folder / "pipe.ini").c_str(), 0644), 0);
  for (const std::string& bad : {folder / "missing/new.ini", folder / "dir.ini", folder / "pipe.ini"}) {
    EXPECT_FALSE(file.CreateSettingsFile(bad)) << bad;
    EXPECT_FALSE(file.isOpen());
  }
  EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"dir.ini", "pipe.ini"}));
}

// A project of 100,000 layers: its "Layers" list and one group per layer are
// read, then as many again are written the way a project is saved, each
// layer adding to the list and then starting its own group. Finding a group
// or a key by walking the file would take minutes here.
TEST_F(SettingsFileTest, HundredThousandGroupsAreReadAndWritten) {
  constexpr int kGroups = 100000;
  const auto layerList = [](int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i) text += "Layer" + std::to_string(i) + " = " + std::to_string(i) + "\r\n";
    return text;
  };
  const auto layerGroups = [](int from, int to, bool written) {
    std::string text;
    for (int i = from; i < to; ++i)
      text += "[" + std::to_string(i) + "]\r\nType = " + (written ? "1" : "0") + "\r\nName = Layer " +
              std::to_string(i) + "\r\n";
    return text;
  };
  Open("[Layers]\r\n" + layerList(0, kGroups) + layerGroups(0, kGroups, false));

  ASSERT_TRUE(file.SelectGroup("Layers"));
  ASSERT_TRUE(file.ExamineKeys());
  std::vector<std::string> ids;
  while (file.NextKey()) ids.push_back(file.KeyValue());
  ASSERT_EQ(ids.size(), static_cast<std::size_t>(kGroups));
  int misread = 0;
  for (const std::string& id : ids) {
    if (!file.SelectGroup(id) || file.ReadValue("Name", "") != "Layer " + id) ++misread;
  }
  EXPECT_EQ(misread, 0);

  for (int i = kGroups; i < 2 * kGroups; ++i) {
    const std::string id = std::to_string(i);
    file.SelectGroup("Layers");
    file.WriteValue("Layer" + id, id);
    if (file.SelectGroup(id)) ++misread;
    file.WriteValue("Type", "1");
    file.WriteValue("Name", "Layer " + id);
  }
  EXPECT_EQ(misread, 0);
  ASSERT_TRUE(file.CloseSettingsFile());
  EXPECT_TRUE(ReadFileText(path) == "[Layers]\r\n" + layerList(0, 2 * kGroups) + layerGroups(0, kGroups, false) +
                                        layerGroups(kGroups, 2 * kGroups, true));
}

// Edits that move entries must not leave the lookups pointing at old places:
// the first group or key of a name is found after a group before it is
// removed, and after a comment is put in among the keys of a long group.
TEST_F(SettingsFileTest, LookupsFollowEditsThatMoveEntries) {
  std::string longGroup = "[Long]\r\n";
  for (int i = 0; i < 40; ++i) longGroup += "k" + std::to_string(i) + " = " + std::to_string(i) + "\r\n";
  Open("[A]\r\nx = first\r\n" + longGroup + "[a]\r\nx = second\r\n[Long]\r\nk1 = duplicate\r\n");
  ASSERT_TRUE(file.SelectGroup("long"));
  EXPECT_EQ(file.ReadValue("K1", ""), "1");
  file.WriteValue("k5", "five");  // becomes the current entry
  file.WriteComment("after five");
  file.WriteValue("k30", "thirty");
  file.WriteValue("k40", "new");
  EXPECT_EQ(file.ReadValue("k6", ""), "6");
  file.RemoveGroup("a");
  ASSERT_TRUE(file.SelectGroup("A"));
  EXPECT_EQ(file.ReadValue("x", ""), "second");
  ASSERT_TRUE(file.SelectGroup("Long"));
  EXPECT_EQ(file.ReadValue("k39", ""), "39");
  ASSERT_TRUE(file.CloseSettingsFile());
  std::string expected = "[Long]\r\n";
  for (int i = 0; i < 40; ++i) {
    expected += "k" + std::to_string(i) + " = " + (i == 5 ? "five" : i == 30 ? "thirty" : std::to_string(i)) + "\r\n";
    if (i == 5) expected += "; after five\r\n";
  }
  expected += "k40 = new\r\n[a]\r\nx = second\r\n[Long]\r\nk1 = duplicate\r\n";
  EXPECT_EQ(ReadFileText(path), expected);
}

TEST_F(SettingsFileTest, ReadOnlyFileIsReadButNotStored) {
  const std::string original = "[A]\r\nx = 1\r\n";
  // Marked read-only on disk, or a writable file opened only for reading.
  for (const bool markedReadOnly : {true, false}) {
    SCOPED_TRACE(markedReadOnly ? "marked read-only" : "opened for reading");
    WriteFileBytes(path, original);
    std::filesystem::permissions(path, markedReadOnly ? std::filesystem::perms::owner_read
                                                      : std::filesystem::perms::owner_read |
                                                            std::filesystem::perms::owner_write);
    ASSERT_TRUE(file.OpenSettingsFile(path, markedReadOnly ? SettingsFile::Access::ReadWrite
                                                           : SettingsFile::Access::ReadOnly));
    file.SelectGroup("A");
    EXPECT_EQ(file.ReadValue("x", ""), "1");
    file.WriteValue("x", "2");
    EXPECT_TRUE(file.CloseSettingsFile());
    EXPECT_EQ(ReadFileText(path), original);
  }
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
