/*
 * Checks where the program keeps its data and how the settings and recent-project files are read,
 * written and left alone. The tests work in scratch folders and compare the values in memory and,
 * for the ini files, the exact text left on disk. File names are appended straight to the folder
 * string, so that string has to end with a separator.
 */
#include <gtest/gtest.h>

#include "scratch_folder.h"
#include "storage/app_settings.h"

namespace tsw {
namespace {

using test::ReadFileText;
using test::ScratchFolder;
using test::WriteFileBytes;

TEST(DataFolder, PortableOnlyWithAConfigFileBesideTheProgram) {
  ScratchFolder folder;
  const std::string program = folder / "program/";
  std::filesystem::create_directory(program);
  const std::string base = folder / "home/.config";
  DataFolderChoice perUser = ChooseDataFolder(program, base);
  EXPECT_FALSE(perUser.PortableMode);
  EXPECT_EQ(perUser.DataFolder, base + "/Tandrel/Tandrel Stripewright/");
  EXPECT_TRUE(std::filesystem::is_directory(perUser.DataFolder));  // every level created

  std::filesystem::create_directory(program + "Config.ini");  // a folder does not count
  EXPECT_FALSE(ChooseDataFolder(program, base).PortableMode);
  // The folder has to go first, as a file cannot be created under a name already taken. The new
  // file is empty: its presence alone selects portable mode.
  std::filesystem::remove(program + "Config.ini");
  WriteFileBytes(program + "Config.ini", "");
  const DataFolderChoice portable = ChooseDataFolder(program, base);
  EXPECT_TRUE(portable.PortableMode);
  EXPECT_EQ(portable.DataFolder, program);
}

TEST(AppSettingsFile, ReadResetAndUnwritable) {
  ScratchFolder folder;
  const std::string data = folder / "";
  // No file: written anew with the defaults.
  AppSettingsLoad first = LoadAppSettings(data);
  EXPECT_EQ(first.outcome, AppSettingsLoad::Outcome::ResetToDefaults);
  EXPECT_EQ(ReadFileText(data + "Config.ini"),
            "[MainSettings]\r\nAssociateExtension = 0\r\nWinX = -1\r\nWinY = -1\r\nSaveWindowPos = 1\r\nSaveRecents = 1\r\n");
  // An empty file reads as all defaults and stays empty.
  WriteFileBytes(data + "Config.ini", "");
  AppSettingsLoad empty = LoadAppSettings(data);
  EXPECT_EQ(empty.outcome, AppSettingsLoad::Outcome::Read);
  EXPECT_EQ(empty.settings.WinX, -1);
  EXPECT_EQ(empty.settings.SaveRecents, 1);
  EXPECT_EQ(ReadFileText(data + "Config.ini"), "");
  // Values as written by hand.
  WriteFileBytes(data + "Config.ini", "[mainsettings]\nwinx=12\nWinY = $10\nSaveRecents = 0\n");
  const AppSettings s = LoadAppSettings(data).settings;
  EXPECT_EQ(s.WinX, 12);
  EXPECT_EQ(s.WinY, 16);
  EXPECT_EQ(s.SaveWindowPos, 1);
  EXPECT_EQ(s.SaveRecents, 0);
  // Neither readable nor creatable: every setting 0.
  AppSettingsLoad none = LoadAppSettings(folder / "missing/");
  // The missing folder is not created. WinX is 0 here, not the default -1, so this outcome differs
  // from a reset in its values too.
  EXPECT_EQ(none.outcome, AppSettingsLoad::Outcome::NotCreated);
  EXPECT_EQ(none.settings.WinX, 0);
  EXPECT_EQ(none.settings.SaveWindowPos, 0);
}

TEST(WindowPosition, StoredOnlyWhenOnScreen) {
  struct Case {
    int x, y;
    std::optional<std::pair<int, int>> stored;
  };
  // Each axis is limited alone: a value past the screen size becomes half that size, so 2000 gives
  // 960 and 1200 gives 540, while exactly 1920 or 1080 is kept. A negative value on either axis
  // rejects the whole position.
  const Case cases[] = {{100, 50, std::pair{100, 50}}, {0, 0, std::pair{0, 0}},        {2000, 50, std::pair{960, 50}},
                        {10, 1200, std::pair{10, 540}}, {-5, 10, std::nullopt},        {10, -32000, std::nullopt},
                        {1920, 1080, std::pair{1920, 1080}}};
  for (const Case& c : cases) EXPECT_EQ(WindowPositionToStore(c.x, c.y, 1920, 1080), c.stored) << c.x << "," << c.y;

  ScratchFolder folder;
  const std::string data = folder / "";
  WriteFileBytes(data + "Config.ini", "[MainSettings]\r\nAssociateExtension = 1\r\nWinX = 7\r\nWinY = 8\r\n");
  AppSettings settings;
  EXPECT_FALSE(SaveWindowPosition(settings, data, -1, 5, 1920, 1080));
  settings.SaveWindowPos = 0;
  EXPECT_FALSE(SaveWindowPosition(settings, data, 30, 40, 1920, 1080));
  EXPECT_EQ(ReadFileText(data + "Config.ini"), "[MainSettings]\r\nAssociateExtension = 1\r\nWinX = 7\r\nWinY = 8\r\n");
  settings.SaveWindowPos = 1;
  // These settings were never loaded from the file, yet its AssociateExtension = 1 survives: only
  // the two position keys are rewritten, and no absent key is added.
  EXPECT_TRUE(SaveWindowPosition(settings, data, 3000, 40, 1920, 1080));
  EXPECT_EQ(ReadFileText(data + "Config.ini"), "[MainSettings]\r\nAssociateExtension = 1\r\nWinX = 960\r\nWinY = 40\r\n");
  EXPECT_FALSE(SaveWindowPosition(settings, folder / "gone/", 30, 40, 1920, 1080));
}

TEST(RecentProjects, UpdateMergesCapsAndKeepsExactCase) {
  ScratchFolder folder;
  const std::string data = folder / "";
  AppSettings settings;
  RecentList list;
  UpdateRecentList(list, "/bars/a.tsw", settings, data);
  EXPECT_EQ(ReadFileText(data + "Recent.ini"), "[RecentFiles]\r\nFile0 = /bars/a.tsw\r\n");
  UpdateRecentList(list, "C:\\a.tsw", settings, data);
  UpdateRecentList(list, "c:\\A.tsw", settings, data);
  UpdateRecentList(list, "/bars/a.tsw", settings, data);
  // Paths that differ only in case stay separate entries, while an exact repeat moves to the front
  // instead of being listed twice.
  EXPECT_EQ(list, (RecentList{"/bars/a.tsw", "c:\\A.tsw", "C:\\a.tsw"}));
  for (int i = 0; i < 12; ++i) UpdateRecentList(list, "/bars/" + std::to_string(i) + ".tsw", settings, data);
  ASSERT_EQ(list.size(), 10u);
  EXPECT_EQ(list.front(), "/bars/11.tsw");
  EXPECT_EQ(list.back(), "/bars/2.tsw");  // the eleventh drops the oldest
  EXPECT_EQ(LoadRecentList(data), list);

  // With saving off, an update changes neither the list nor the file, and what was stored earlier
  // stays.
  settings.SaveRecents = 0;
  UpdateRecentList(list, "/bars/ignored.tsw", settings, data);
  EXPECT_EQ(list.front(), "/bars/11.tsw");
  EXPECT_EQ(LoadRecentList(data), list);

  // The index counts from 0 and the caption from 1; both kinds of slash end the folder part.
  EXPECT_EQ(RecentEntryCaption(0, "/bars/current.tsw"), "1) current.tsw");
  EXPECT_EQ(RecentEntryCaption(9, "C:\\Userbars\\older.tsw"), "10) older.tsw");
  ClearRecentList(list, data);
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(std::filesystem::exists(data + "Recent.ini"));
}

TEST(RecentProjects, HandMadeFilesAreShownAsTheyAreUntilTheNextOpen) {
  ScratchFolder folder;
  const std::string data = folder / "";
  std::string text = "[Other]\r\nKeep = me\r\n[RecentFiles]\r\n";
  for (int i = 0; i < 15; ++i) text += "Entry" + std::to_string(i) + " = /p/" + std::to_string(i) + ".tsw\r\n";
  text += "Blank =\r\n[Tail]\r\nx = 1\r\n";
  WriteFileBytes(data + "Recent.ini", text);
  RecentList list = LoadRecentList(data);
  // Loading takes each key of the group whatever its name and applies no cap: 15 entries and the
  // blank one make 16.
  EXPECT_EQ(list.size(), 16u);
  EXPECT_EQ(list.back(), "");
  UpdateRecentList(list, "/p/new.tsw", AppSettings{}, data);
  ASSERT_EQ(list.size(), 10u);
  EXPECT_EQ(list[0], "/p/new.tsw");
  // The new path and the first nine old ones, 0 to 8, fill the ten places; the later entries and
  // the blank one drop out.
  EXPECT_EQ(list[9], "/p/8.tsw");
  const std::string written = ReadFileText(data + "Recent.ini");
  EXPECT_EQ(written.substr(0, 37), "[Other]\r\nKeep = me\r\n[Tail]\r\nx = 1\r\n[R");  // the group moves to the end
  EXPECT_NE(written.find("File9 = /p/8.tsw\r\n"), std::string::npos);
}

}  // namespace
}  // namespace tsw
