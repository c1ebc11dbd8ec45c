// The batch as the editor drives it: the rows of a data table, each
// reported once, written where the pattern says, and stopped between rows
// when asked to.
#include "batch/batch_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "batch/row_filling.h"
#include "image/codecs/image_encode.h"
#include "render/compositor.h"
#include "scratch_folder.h"

namespace tsw {
namespace {

using test::ReadFileBytes;
using test::ScratchFolder;
using test::WriteFileBytes;

// A text "{name}" in the built-in font over the default gradient and, with
// a picture path, a picture layer beside it: fast to draw, and every name
// draws differently.
Project NameProject(const std::string& picturePath = "") {
  Project project;
  TextLayer text;
  text.Name = "Member";
  text.Id = 1;
  text.UseInternalFont = 1;
  text.TextColor = kWhite;
  SetLayerText(text, "{name}");
  project.TextLayers.push_back(text);
  project.LayerOrder = {1};
  if (!picturePath.empty()) {
    ImageLayer picture;
    picture.Name = "Avatar";
    picture.Id = 2;
    picture.PosX = 300;
    picture.ImagePath = picturePath;
    project.ImageLayers.push_back(picture);
    project.LayerOrder.push_back(2);
  }
  return project;
}

DataTable Table(const std::string& csv) {
  DataTable table = ParseCsvRows(csv);
  EXPECT_EQ(table.error, "");
  return table;
}

// What a report says, in one line.
std::string Show(const BatchRowReport& r) {
  return std::to_string(r.line) + " " + std::filesystem::path(r.path).filename().string() + " " +
         (r.fault.empty() ? "written" : r.fault);
}

struct BatchRun {
  BatchResult result;
  std::vector<std::string> events;  // the reports and "drawing N", in the order they came
};

BatchRun RenderTable(const Project& project, const DataTable& table, const std::string& pattern, unsigned jobs,
                const std::atomic<bool>* cancel = nullptr,
                const std::function<void(std::size_t reports)>& onReport = nullptr) {
  BatchRun run;
  BatchEvents events;
  events.drawing = [&run](std::size_t bars) { run.events.push_back("drawing " + std::to_string(bars)); };
  events.row = [&](const BatchRowReport& report) {
    run.events.push_back(Show(report));
    if (onReport) onReport(run.events.size());
  };
  BatchSettings settings;
  settings.outputPattern = pattern;
  settings.output.still = ExportFormat::Png;
  settings.jobs = jobs;
  EffectCatalogs catalogs;
  run.result = RenderRows(project, catalogs, table, settings, events, cancel);
  return run;
}

TEST(BatchRows, ReportsEveryRowOnceAndWritesWhatTheRowFillsIn) {
  ScratchFolder folder;
  const Project project = NameProject();
  const DataTable table = Table(
      "name\n"
      "Ada\n"        // 2
      "\n"           // passed over
      "Bo,extra\n"   // 4: more fields than the header
      "Ada\n"        // 5: Ada is taken
      "\"\"\n"       // 6: no file name
      "Cy\n"         // 7
      "Dee\n");      // 8
  const BatchRun run = RenderTable(project, table, folder / "{name}", 2);
  EXPECT_EQ(run.result.stop, BatchStop::None);
  EXPECT_EQ(run.result.written, 3u);
  EXPECT_EQ(run.result.faulty, 3u);
  EXPECT_FALSE(run.result.cancelled);
  // The rows found faulty before drawing come first, in order; the drawn
  // ones follow in whatever order the threads finish them.
  ASSERT_EQ(run.events.size(), 7u);
  const std::vector<std::string> early(run.events.begin(), run.events.begin() + 4);
  EXPECT_EQ(early, (std::vector<std::string>{"4  the row has 2 fields, the header names 1",
                                             "5 Ada writes the same file as line 2: " + (folder / "Ada"),
                                             "6  the fields give an empty file or folder name", "drawing 3"}));
  std::vector<std::string> drawn(run.events.begin() + 4, run.events.end());
  std::sort(drawn.begin(), drawn.end());
  EXPECT_EQ(drawn, (std::vector<std::string>{"2 Ada written", "7 Cy written", "8 Dee written"}));

  // Each file holds the project as the same row fills it in.
  for (const std::size_t row : {0u, 4u, 5u}) {
    RowFill filled = FillFromRow(project, table, row);
    ASSERT_TRUE(filled.project) << filled.fault;
    RenderTargets targets;
    EffectCatalogs catalogs;
    RenderUserbar(*filled.project, catalogs, targets);
    const std::string name = LayerText(filled.project->TextLayers[0]);
    EXPECT_EQ(ReadFileBytes(folder / name), EncodeImage(targets.userbar, ExportFormat::Png)) << name;
  }
  EXPECT_EQ(folder.Listing(), (std::vector<std::string>{"Ada", "Cy", "Dee"}));
}

// The flag is looked at before each row: set while row k is reported, it
// lets no later row start; set after the last row has started, it stops
// nothing.
TEST(BatchRows, StopsBetweenRowsWhenCancelled) {
  const DataTable table = Table("name\nA\nB\nC\nD\nE\n");
  for (const std::size_t after : {0u, 1u, 3u, 5u}) {
    SCOPED_TRACE(after);
    ScratchFolder folder;
    std::atomic<bool> cancel{after == 0};
    const BatchRun run = RenderTable(NameProject(), table, folder / "{name}.png", 1, &cancel, [&](std::size_t events) {
      if (events == after + 1) cancel = true;  // "drawing 5", then the reports
    });
    EXPECT_EQ(run.result.written, after);
    EXPECT_EQ(run.result.cancelled, after < 5);
    EXPECT_EQ(run.events.size(), after + 1);
    EXPECT_EQ(folder.Listing().size(), after);
  }
}

// A mistake of the whole batch stops it before any row: nothing is
// reported and nothing written.
TEST(BatchRows, StopsBeforeAnyRowWhenThePatternProjectOrTableCannotBeUsed) {
  ScratchFolder folder;
  Project broken = NameProject();
  SetLayerText(broken.TextLayers[0], "{name");
  DataTable unreadable;
  unreadable.error = "the file cannot be read";
  struct Case {
    const char* what;
    Project project;
    DataTable table;
    std::string pattern;
    BatchStop stop;
    std::string message;
  };
  const Case cases[] = {
      {"pattern", NameProject(), Table("name\nA\n"), folder / "{name.png", BatchStop::Pattern, "the output pattern"},
      {"project", broken, Table("name\nA\n"), folder / "{name}.png", BatchStop::Project, "layer \"Member\""},
      {"table", NameProject(), unreadable, folder / "{name}.png", BatchStop::Data, "the file cannot be read"},
      {"a field of the pattern", NameProject(), Table("name\nA\n"), folder / "{rank}/{name}.png", BatchStop::Data,
       "no row has the field \"rank\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const BatchRun run = RenderTable(c.project, c.table, c.pattern, 2);
    EXPECT_EQ(run.result.stop, c.stop);
    EXPECT_NE(run.result.message.find(c.message), std::string::npos) << run.result.message;
    EXPECT_TRUE(run.events.empty());
  }
  EXPECT_TRUE(folder.Listing().empty());
}

TEST(RowFilling, FillsOneRowOrSaysWhyItCannot) {
  ScratchFolder folder;
  Image picture(4, 4, 32);
  for (Pixel& px : picture.pixels) px = {10, 20, 30, 255};
  const auto png = EncodeImage(picture, ExportFormat::Png);
  WriteFileBytes(folder / "a.png", std::string(png.begin(), png.end()));
  const Project project = NameProject(folder / "{pic}");
  const DataTable table = Table("name,pic\nAda,a.png\nBo\nCy,none.png\n");
  struct Case {
    const char* what;
    Project project;
    DataTable table;
    std::size_t row;
    std::string fault;  // empty: filled
  };
  const Case cases[] = {
      {"filled", project, table, 0, ""},
      {"a missing value", project, table, 1, "no value for the field \"pic\""},
      {"a picture that cannot be read", project, table, 2, "the picture \"" + (folder / "none.png") + "\" cannot"},
      {"a field the table lacks", project, Table("name\nAda\n"), 0, "no row has the field \"pic\""},
      {"a malformed field", NameProject("{pic"), table, 0, "\"{\" is not closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RowFill fill = FillFromRow(c.project, c.table, c.row);
    if (c.fault.empty()) {
      ASSERT_TRUE(fill.project) << fill.fault;
      EXPECT_EQ(LayerText(fill.project->TextLayers[0]), "Ada");
      EXPECT_EQ(fill.project->ImageLayers[0].ImagePath, folder / "a.png");
      ASSERT_TRUE(fill.project->ImageLayers[0].LoadedImage);
      EXPECT_EQ(fill.project->ImageLayers[0].LoadedImage->pixels, picture.pixels);
    } else {
      EXPECT_FALSE(fill.project);
      EXPECT_NE(fill.fault.find(c.fault), std::string::npos) << fill.fault;
    }
  }
  EXPECT_EQ(LayerText(project.TextLayers[0]), "{name}") << "the project keeps its fields";
}

}  // namespace
}  // namespace tsw
