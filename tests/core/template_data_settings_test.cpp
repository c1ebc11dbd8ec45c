/*
 * Checks that the last data file and output pattern chosen survive a save and a load through
 * TemplateData.ini. One scratch folder serves the whole test, so order matters: the refused save
 * needs the values stored before it, and the loop then overwrites that file. A value that cannot
 * be used reads as empty instead of failing the load.
 */
#include "storage/template_data_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "scratch_folder.h"

namespace tsw {
namespace {

using test::ScratchFolder;
using test::WriteFileBytes;

TEST(TemplateDataSettings, RememberedInAFileOfTheirOwnAndNothingTakenFromADamagedOne) {
  ScratchFolder folder;
  const std::string data = folder / "";
  EXPECT_EQ(LoadTemplateDataSettings(data), TemplateDataSettings{}) << "nothing remembered yet";
  const TemplateDataSettings chosen{"/home/me/guild members.csv", "/home/me/bars/{name}-{rank}.png"};
  ASSERT_TRUE(SaveTemplateDataSettings(data, chosen));
  EXPECT_EQ(LoadTemplateDataSettings(data), chosen);
  EXPECT_EQ(folder.Listing(), std::vector<std::string>{"TemplateData.ini"}) << "a file of its own";

  // Only absolute paths on one line are stored: the old ones stay.
  ASSERT_TRUE(SaveTemplateDataSettings(data, {"relative.csv", "/bars/{name}\n.png"}));
  EXPECT_EQ(LoadTemplateDataSettings(data), chosen);

  struct Case {
    const char* what;
    std::string text;
    TemplateDataSettings read;
  };
  // Each value is judged alone: in the first case the relative DataFile is dropped while the
  // OutputPattern beside it is kept.
  const Case cases[] = {
      {"relative paths", "[TemplateData]\r\nDataFile = data.csv\r\nOutputPattern = /b/{n}.png\r\n", {"", "/b/{n}.png"}},
      {"another group", "[Other]\r\nDataFile = /a.csv\r\n", {}},
      {"not a settings file", "\xFF\xFE garbage \x01\x02", {}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    WriteFileBytes(data + "TemplateData.ini", c.text);
    EXPECT_EQ(LoadTemplateDataSettings(data), c.read) << c.what;
  }
  // A pipe in the file's place is never waited on for a writer.
  std::filesystem::remove(data + "TemplateData.ini");
  // mkfifo fails on a name that exists, hence the removal above.
  ASSERT_EQ(::mkfifo((data + "TemplateData.ini").c_str(), 0600), 0);
  EXPECT_EQ(LoadTemplateDataSettings(data), TemplateDataSettings{});
}

}  // namespace
}  // namespace tsw
