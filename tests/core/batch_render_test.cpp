// tsw-render --data: one bar for each row of a data file, run as the real
// program on files in a scratch folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "image/codecs/image_encode.h"
#include "render_tool.h"
#include "scratch_folder.h"
#include "storage/project_file.h"

namespace tsw {
namespace {

using test::ReadFileBytes;
using test::ReadFileText;
using test::RenderTool;
using test::ScratchFolder;
using test::ToolRun;
using test::WriteFileBytes;

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// The classic example with its title "{name}" (built-in font), its version
// "{rank}" (a system font) and a picture "{pic}" shrunk to half its size.
std::string WriteGuildProject(const ScratchFolder& folder) {
  std::string text = ReadFileText(std::string(TSW_EXAMPLES_DIR) + "/classic.tsw");
  const auto replace = [&text](const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
  };
  replace("TextContent = TANDREL STRIPEWRIGHT", "TextContent = {name}");
  replace("TextContent = v2.1", "TextContent = {rank}");
  replace("Layer1 = 1002\r\n", "Layer1 = 1002\r\nLayer2 = 1003\r\n");
  text += "[1003]\r\nType = 1\r\nName = Avatar\r\nTransparency = 0\r\nScale = 50\r\nPosX = 200\r\nPosY = 1\r\n"
          "ImagePath = {pic}\r\nUseTransparency = 0\r\nTransparencyColor = 65280\r\nFlipX = 0\r\nFlipY = 0\r\n";
  const std::string path = folder / "guild.tsw";
  WriteFileBytes(path, text);
  return path;
}

// A small picture of one colour with a lighter corner.
std::string WritePicture(const ScratchFolder& folder, const std::string& name, int width, Pixel color) {
  Image image(width, 20, 32);
  for (Pixel& px : image.pixels) px = color;
  image.pixels[0] = {255, 255, 255, 255};
  const std::string path = folder / name;
  WriteFileBytes(path, [&] {
    const auto bytes = EncodeImage(image, ExportFormat::Png);
    return std::string(bytes.begin(), bytes.end());
  }());
  return path;
}

// Every file directly in `folder`, sorted.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Each bar is byte for byte what one render of its filled-in project, saved
// as a project file, writes, at one job and at two, and with the options
// that change what is written.
TEST(TswRenderBatch, WritesWhatSingleRendersOfTheFilledProjectsWrite) {
  ScratchFolder folder;
  const std::string project = WriteGuildProject(folder);
  const std::string red = WritePicture(folder, "red.png", 40, {0, 0, 200, 255});
  const std::string blue = WritePicture(folder, "blue.png", 24, {200, 60, 0, 255});
  struct Member {
    std::string name, rank, pic;
  };
  const std::vector<Member> members = {
      {"Ada", "Leader", red}, {"Łukasz", "Zoë's second", blue}, {"Bo, \"the\" Builder", "Officer", red}, {"Cy", "7", blue},
      // Characters the rank's font lacks: each worker opens fallback fonts as it draws.
      {"Dee", "七段", red}, {"Eve", "本部", blue}};
  std::string csv = "name,rank,pic\r\n";
  for (const Member& m : members) {
    std::string quotedName = m.name;
    for (std::size_t at = 0; (at = quotedName.find('"', at)) != std::string::npos; at += 2) quotedName.insert(at, "\"");
    csv += "\"" + quotedName + "\"," + m.rank + "," + m.pic + "\r\n";
  }
  WriteFileBytes(folder / "guild.csv", csv);

  struct Run {
    const char* jobs;
    std::string options;  // also given to the single renders
    const char* out;
  };
  const Run runs[] = {{"1", "", "one-job"},
                      {"2", "", "two-jobs"},
                      {"2", "--preview --size 100", "preview"},
                      {"2", "--format gif", "gif"},
                      {"2", "--format jpg --quality 35", "jpeg"}};
  for (const Run& r : runs) {
    SCOPED_TRACE(std::string("--jobs ") + r.jobs + " " + r.options);
    const std::string out = folder / r.out;
    std::filesystem::create_directory(out);
    const ToolRun run = RenderTool(folder, "--jobs " + std::string(r.jobs) + " " + r.options + " --data " +
                                               (folder / "guild.csv") + " --output " + Quote(out + "/{name}.png") +
                                               " " + project);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // No progress line (stderr is no terminal), only the notes of names the
    // built-in font lacks letters of.
    for (std::size_t from = 0, to; (to = run.err.find('\n', from)) != std::string::npos; from = to + 1)
      EXPECT_NE(run.err.substr(from, to - from).find(": note: layer \"Title\": the built-in font lacks "),
                std::string::npos) << run.err;
    EXPECT_EQ(FilesIn(out).size(), members.size());
    for (const Member& m : members) {
      SCOPED_TRACE(m.name);
      ProjectReadResult filled = ReadProjectFile(project, 96);
      ASSERT_EQ(filled.error, ProjectReadError::None);
      SetLayerText(filled.project.TextLayers[0], m.name);
      SetLayerText(filled.project.TextLayers[1], m.rank);
      filled.project.ImageLayers[0].ImagePath = m.pic;
      ASSERT_TRUE(WriteProjectFile(folder / "one.tsw", filled.project));
      ASSERT_EQ(RenderTool(folder, r.options + " " + (folder / "one.tsw") + " " + (folder / "one.png")).exitCode, 0);
      EXPECT_EQ(ReadFileBytes(out + "/" + m.name + ".png"), ReadFileBytes(folder / "one.png"));
    }
  }
}

// Values cannot name a file outside the pattern's folders: whatever they
// hold, each bar lands in "out" under a name of its own.
TEST(TswRenderBatch, ValuesNeverLeadOutOfTheOutputFolder) {
  ScratchFolder folder;
  const std::string project = WriteGuildProject(folder);
  const std::string pic = WritePicture(folder, "p.png", 10, {0, 0, 0, 255});
  struct Case {
    std::string value, file;
  };
  const std::vector<Case> cases = {
      {"../../x", "______x"}, {"/etc/x", "_etc_x"}, {"a/b", "a_b"},   {"..\\\\x", "___x"},
      {"..", "__"},           {".", "_"},           {"tab\\there", "tab_here"}, {"...hidden", "__.hidden"},
  };
  std::string json = "[\n";
  for (const Case& c : cases) json += "{\"name\": \"" + c.value + "\", \"rank\": 1, \"pic\": \"" + pic + "\"},\n";
  json += "{\"name\": \"\", \"rank\": 1, \"pic\": \"" + pic + "\"}\n]\n";
  WriteFileBytes(folder / "rows.json", json);
  const std::string out = folder / "bars/out";
  std::filesystem::create_directories(out);
  const ToolRun run = RenderTool(folder, "--format png --data " + (folder / "rows.json") + " --output " +
                                             Quote(out + "/{name}") + " " + project);
  EXPECT_EQ(run.exitCode, 1);
  const std::string at = "tsw-render: " + (folder / "rows.json") + ":";
  EXPECT_EQ(run.err, at + "8: note: layer \"Title\": the built-in font lacks U+0009 (drawn as \"Z\")\n" + at +
                         std::to_string(cases.size() + 2) + ": the fields give an empty file or folder name\n");
  std::vector<std::string> expected;
  for (const Case& c : cases) expected.push_back(c.file);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesIn(out), expected);
  EXPECT_EQ(FilesIn(folder / "bars"), std::vector<std::string>{"out"});
  EXPECT_EQ(FilesIn(folder.path().string()), (std::vector<std::string>{"bars", "guild.tsw", "p.png", "rows.json"}));
}

// A faulty row is reported with its line and reason; the rows around it
// are written all the same, and a name is written once, by the first row.
TEST(TswRenderBatch, FaultyRowsAreReportedAndTheOthersWritten) {
  ScratchFolder folder;
  const std::string project = WriteGuildProject(folder);
  const std::string pic = WritePicture(folder, "p.png", 10, {0, 0, 0, 255});
  WriteFileBytes(folder / "rows.csv",
                 "name,rank,pic\n"
                 "Ada,Lead," + pic + "\n"         // 2
                 "Bo,Member\n"                    // 3: no picture
                 "Cy,Member,missing.png\n"        // 4
                 "Ada,Again," + pic + "\n"        // 5: Ada.png is taken
                 "Dee,Member," + pic + ",x\n"     // 6
                 "\"Eve\nTwo\",Member," + pic + "\n"  // 7, over two lines
                 "Fay,Member," + pic + "\n" +    // 9
                 std::string(300, 'G') + ",Member," + pic + "\n");  // 10: too long a name
  std::filesystem::create_directory(folder / "out");
  const ToolRun run = RenderTool(folder, "--jobs 2 --data " + (folder / "rows.csv") + " --output " +
                                             Quote(folder / "out/{name}.png") + " " + project);
  EXPECT_EQ(run.exitCode, 1);
  const std::string at = "tsw-render: " + (folder / "rows.csv") + ":";
  EXPECT_EQ(run.err, at + "3: no value for the field \"pic\"\n" +
                         at + "4: the picture \"missing.png\" cannot be read: " +
                         run.err.substr(run.err.find("read: ") + 6, run.err.find('\n', run.err.find("read: ")) -
                                                                       run.err.find("read: ") - 6) +
                         "\n" + at + "5: writes the same file as line 2: " + (folder / "out/Ada.png") + "\n" + at +
                         "6: the row has 4 fields, the header names 3\n" + at +
                         "7: note: layer \"Title\": the built-in font lacks U+000A (drawn as \"Z\")\n" + at +
                         "10: the file name is 304 bytes long; at most 255 are allowed\n");
  EXPECT_EQ(FilesIn(folder / "out"), (std::vector<std::string>{"Ada.png", "Eve_Two.png", "Fay.png"}));
}

// Rows whose text had to be drawn smaller or cut to fit its MaxWidth, or
// holds characters the built-in font lacks, are written all the same, each
// with a note on stderr; the exit code stays 0. Centred names are centred
// on every bar.
TEST(TswRenderBatch, RowsThatHadToFitOrLackCharactersGetNotes) {
  ScratchFolder folder;
  std::string text = ReadFileText(WriteGuildProject(folder));
  // The rank (a system font) centred at the bar's middle within 60 pixels.
  text.replace(text.find("TextContent = {rank}"), 20, "TextContent = {rank}\r\nAlign = 1\r\nMaxWidth = 60");
  text.replace(text.find("Layer2 = 1003\r\n"), 15, "");
  const std::string project = folder / "fit.tsw";
  WriteFileBytes(project, text);
  WriteFileBytes(folder / "rows.csv",
                 "name,rank\n"
                 "ADA,Lead\n"                                           // 2: fits, no note
                 "ADA2,Keeper Coast\n"                                  // 3: smaller
                 "ADA3,Keeper of the Silver Coast and the Night Owls of the Northern Wastes\n"  // 4: cut
                 "Łódź,Member\n");                                      // 5: built-in font lacks Ł, ó, ź
  std::filesystem::create_directory(folder / "out");
  const ToolRun run = RenderTool(folder, "--data " + (folder / "rows.csv") + " --output " +
                                             Quote(folder / "out/{name}.png") + " " + project);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const std::string at = "tsw-render: " + (folder / "rows.csv") + ":";
  std::vector<std::string> lines;
  for (std::size_t from = 0, to; (to = run.err.find('\n', from)) != std::string::npos; from = to + 1)
    lines.push_back(run.err.substr(from, to - from));
  ASSERT_EQ(lines.size(), 3u) << run.err;
  EXPECT_EQ(lines[0].rfind(at + "3: note: layer \"Version\": the text \"Keeper Coast\" was "
                                "drawn at ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(" to fit within 60 px"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1].rfind(at + "4: note: layer \"Version\": the text ", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("was cut to"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2], at + "5: note: layer \"Title\": the built-in font lacks \"ó\" (drawn as \"Z\") and \"Ł\", "
                           "\"ź\" (drawn as \"?\")");
  EXPECT_EQ(FilesIn(folder / "out"), (std::vector<std::string>{"ADA.png", "ADA2.png", "ADA3.png", "Łódź.png"}));
}

// Mistakes in the command, the project or the pattern are bad usage (2);
// a data file that cannot be used fails the batch (1). Nothing is written.
// A missing output folder is told once, before anything is drawn; a folder
// named by a field is told for each row that names a missing one.
TEST(TswRenderBatch, MissingFoldersAreNamed) {
  ScratchFolder folder;
  const std::string project = WriteGuildProject(folder);
  const std::string pic = WritePicture(folder, "p.png", 10, {0, 0, 0, 255});
  WriteFileBytes(folder / "rows.csv", "name,rank,pic\nAda,Lead," + pic + "\nBo,Member," + pic + "\n");
  std::filesystem::create_directory(folder / "Member");
  const std::string data = " --data " + (folder / "rows.csv") + " --output ";
  ToolRun run = RenderTool(folder, data + Quote(folder / "bars/{name}.png") + " " + project);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "tsw-render: the folder '" + (folder / "bars") + "' does not exist\n");
  run = RenderTool(folder, data + Quote(folder / "{rank}/{name}.png") + " " + project);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "tsw-render: " + (folder / "rows.csv") + ":2: the folder '" + (folder / "Lead") +
                         "' does not exist\n");
  EXPECT_EQ(FilesIn(folder / "Member"), (std::vector<std::string>{"Bo.png"}));
}

TEST(TswRenderBatch, UsageAndDataFileMistakes) {
  ScratchFolder folder;
  const std::string project = WriteGuildProject(folder);
  const std::string csv = folder / "rows.csv";
  WriteFileBytes(csv, "name,rank,pic\nAda,Lead,p.png\n");
  std::string broken = ReadFileText(project);
  broken.replace(broken.find("{rank}"), 6, "{rank");
  WriteFileBytes(folder / "broken.tsw", broken);
  WriteFileBytes(folder / "object.json", "{\"name\": \"Ada\"}");
  WriteFileBytes(folder / "norank.csv", "name,pic\nAda,p.png\n");
  const std::string out = Quote(folder / "{name}.png");
  struct Case {
    std::string args;
    int exitCode;
    std::string says;
  };
  const Case cases[] = {
      {"--data " + csv + " --output " + Quote(folder / "{name.png") + " " + project, 2, "\"{\" is not closed"},
      {"--data " + csv + " --output " + Quote(folder / "name}.png") + " " + project, 2, "\"}\" closes no field"},
      {"--data " + csv + " --output " + out + " " + (folder / "broken.tsw"), 2, "text of layer \"Version\""},
      {"--data " + csv + " " + project + " " + out, 2, "--data and --output go together"},
      {"--output " + out + " " + project, 2, "--data and --output go together"},
      {"--in-place --data " + csv + " --output " + out + " " + project, 2, "--in-place writes one file"},
      {"--jobs 0 --data " + csv + " --output " + out + " " + project, 2, "--jobs takes"},
      {"--jobs 2 " + project + " " + out, 2, "--jobs goes with --data"},
      {"--quality 50 --data " + csv + " --output " + out + " " + project, 2, "--quality is for JPEG output"},
      {"--data " + (folder / "object.json") + " --output " + out + " " + project, 1, "not a JSON array of objects"},
      {"--data " + (folder / "norank.csv") + " --output " + out + " " + project, 1, "no row has the field \"rank\""},
      {"--data " + (folder / "none.csv") + " --output " + out + " " + project, 1, "cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = RenderTool(folder, c.args);
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  EXPECT_EQ(FilesIn(folder.path().string()),
            (std::vector<std::string>{"broken.tsw", "guild.tsw", "norank.csv", "object.json", "rows.csv"}));
}

}  // namespace
}  // namespace tsw
