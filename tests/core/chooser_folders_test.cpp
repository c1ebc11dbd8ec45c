#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "scratch_folder.h"
#include "storage/chooser_folders.h"

namespace tsw {
namespace {

using test::ReadFileText;
using test::ScratchFolder;
using test::WriteFileBytes;

// The first time each kind starts in its own first choice, or at home when
// that folder is missing; nothing at all when neither exists.
TEST(ChooserFolders, FirstTimeDocumentsOrPicturesElseHome) {
  ScratchFolder folder;
  const std::string home = folder / "home";
  const std::string documents = home + "/Documents";
  const std::string pictures = home + "/Pictures";
  std::filesystem::create_directories(documents);
  std::filesystem::create_directories(pictures);
  struct Case {
    std::string documents, pictures, home;
    std::string projects, others;
  };
  const Case cases[] = {
      {documents, pictures, home, documents + "/", pictures + "/"},
      {home + "/Missing", home + "/Gone", home, home + "/", home + "/"},
      {"", "", home + "/", home + "/", home + "/"},
      {"", folder / "file", "", "", ""},
  };
  WriteFileBytes(folder / "file", "x");  // a file is no folder to start in
  for (const Case& c : cases) {
    SCOPED_TRACE(c.documents + " | " + c.pictures + " | " + c.home);
    const ChooserFolders folders(folder / "data/", {c.documents, c.pictures, c.home});
    EXPECT_EQ(folders.StartFolder(ChooserKind::Projects), c.projects);
    EXPECT_EQ(folders.StartFolder(ChooserKind::Userbars), c.others);
    EXPECT_EQ(folders.StartFolder(ChooserKind::Pictures), c.others);
    EXPECT_EQ(folders.StartFolder(ChooserKind::None), "");
  }
}

// Each kind keeps its own folder, in a file of its own beside the settings,
// and the next run starts there; a folder that has gone since falls back.
TEST(ChooserFolders, EachKindRemembersItsFolderAcrossRuns) {
  ScratchFolder folder;
  const std::string data = folder / "data/";
  const std::string home = folder / "home/";
  const std::string bars = folder / "bars/";
  const std::string logos = folder / "logos/";
  for (const std::string& f : {data, home, bars, logos}) std::filesystem::create_directories(f);
  const ChooserFolders::FirstChoices first{"", "", home};
  {
    ChooserFolders folders(data, first);
    folders.Remember(ChooserKind::Userbars, bars + "guild.png");
    folders.Remember(ChooserKind::Pictures, logos + "badge.png");
    EXPECT_EQ(folders.StartFolder(ChooserKind::Userbars), bars);
  }
  EXPECT_EQ(ReadFileText(data + "Folders.ini"),
            "[LastFolders]\r\nUserbars = " + bars + "\r\nPictures = " + logos + "\r\n");
  EXPECT_FALSE(std::filesystem::exists(data + "Config.ini"));
  const ChooserFolders next(data, first);
  EXPECT_EQ(next.StartFolder(ChooserKind::Projects), home);
  EXPECT_EQ(next.StartFolder(ChooserKind::Userbars), bars);
  EXPECT_EQ(next.StartFolder(ChooserKind::Pictures), logos);
  std::filesystem::remove_all(bars);
  EXPECT_EQ(ChooserFolders(data, first).StartFolder(ChooserKind::Userbars), home);
}

// What is not an absolute path of one line is not remembered, and a damaged
// or foreign file only means starting at the first choice.
TEST(ChooserFolders, OddPathsAndFilesChangeNothing) {
  ScratchFolder folder;
  const std::string data = folder / "data/";
  const std::string home = folder / "home/";
  std::filesystem::create_directories(data);
  std::filesystem::create_directories(home);
  ChooserFolders folders(data, {"", "", home});
  for (const std::string& path : {std::string("relative/bar.png"), std::string(""), home + "new\nline/bar.png"})
    folders.Remember(ChooserKind::Userbars, path);
  folders.Remember(ChooserKind::None, home + "x.png");
  EXPECT_FALSE(std::filesystem::exists(data + "Folders.ini"));

  WriteFileBytes(data + "Folders.ini", "[LastFolders]\r\nProjects = relative/\r\nUserbars = /no/such/folder/\r\n\xff\xfe");
  const ChooserFolders read(data, {"", "", home});
  EXPECT_EQ(read.StartFolder(ChooserKind::Projects), home);
  EXPECT_EQ(read.StartFolder(ChooserKind::Userbars), home);
  std::filesystem::remove(data + "Folders.ini");
  std::filesystem::create_directory(data + "Folders.ini");  // not a file: nothing read, nothing written
  ChooserFolders blocked(data, {"", "", home});
  blocked.Remember(ChooserKind::Projects, folder / "x.tsw");
  EXPECT_EQ(blocked.StartFolder(ChooserKind::Projects), folder / "");
  EXPECT_TRUE(std::filesystem::is_directory(data + "Folders.ini"));
  std::filesystem::remove(data + "Folders.ini");
  ASSERT_EQ(::mkfifo((data + "Folders.ini").c_str(), 0600), 0);  // never waited on for a writer
  EXPECT_EQ(ChooserFolders(data, {"", "", home}).StartFolder(ChooserKind::Projects), home);
}

}  // namespace
}  // namespace tsw
