#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>

#include "render/codecs/image_decode.h"
#include "render/compositor.h"
#include "scratch_folder.h"
#include "storage/effect_catalogs.h"
#include "storage/project_file.h"

namespace tsw {
namespace {

using test::ReadFileBytes;
using test::ScratchFolder;
using test::WriteFileBytes;

struct ToolRun {
  int exitCode = -1;
  std::string out, err;
};

// Runs tsw-render with the arguments (already shell-quoted where needed).
ToolRun RenderTool(const ScratchFolder& folder, const std::string& args) {
  const std::string out = folder / "stdout.txt", err = folder / "stderr.txt";
  const int status = std::system((std::string(TSW_RENDER_PATH) + " " + args + " >" + out + " 2>" + err).c_str());
  ToolRun r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const auto o = ReadFileBytes(out), e = ReadFileBytes(err);
  r.out.assign(o.begin(), o.end());
  r.err.assign(e.begin(), e.end());
  return r;
}

std::string Example(const char* name) { return std::string(TSW_EXAMPLES_DIR) + "/" + name; }

// tsw-render reads only the catalog entries a project chooses and composes
// the preview only when asked: what it writes is still pixel for pixel what
// the editor renders with every catalog loaded.
TEST(TswRender, WritesWhatTheEditorRenders) {
  ScratchFolder folder;
  const std::string programFolder = std::filesystem::path(TSW_RENDER_PATH).parent_path().string();
  for (const char* example : {"classic.tsw", "night-owl.tsw", "sunset.tsw"}) {
    ProjectReadResult read = ReadProjectFile(Example(example), 96);
    ASSERT_EQ(read.error, ProjectReadError::None);
    EffectCatalogs catalogs = LoadEffectCatalogs(programFolder);
    AlignPendingFlips(read.project, catalogs);
    RenderTargets targets;
    RenderUserbar(read.project, catalogs, targets);
    for (const bool preview : {false, true}) {
      SCOPED_TRACE(std::string(example) + (preview ? " preview" : " userbar"));
      const std::string png = folder / "bar.PNG";
      const ToolRun run = RenderTool(folder, (preview ? "--preview " : "") + Example(example) + " " + png);
      ASSERT_EQ(run.exitCode, 0) << run.err;
      EXPECT_TRUE(run.err.empty());
      const ImageLoadResult written = LoadImageFile(png);
      ASSERT_TRUE(written.image);
      const Image& expected = preview ? targets.preview : targets.userbar;
      EXPECT_EQ(written.image->width, expected.width);
      EXPECT_EQ(written.image->height, expected.height);
      EXPECT_EQ(written.image->pixels, expected.pixels);
      for (const Pixel& px : written.image->pixels) ASSERT_EQ(px.a, 255);
    }
  }
}

TEST(TswRender, FormatsFollowTheExtension) {
  ScratchFolder folder;
  for (const char* name : {"a.jpg", "b.jpeg", "c.bmp"}) {
    const ToolRun run = RenderTool(folder, Example("classic.tsw") + " " + (folder / name));
    EXPECT_EQ(run.exitCode, 0) << name << ": " << run.err;
  }
  EXPECT_EQ(ReadFileBytes(folder / "c.bmp").size(), 20042u);
  EXPECT_EQ(ReadFileBytes(folder / "a.jpg").at(0), 0xFF);
}

TEST(TswRender, FailuresSayWhatWentWrong) {
  ScratchFolder folder;
  WriteFileBytes(folder / "other.tsw", "[Header]\r\nFileID = Something else\r\nFileVersion = 2\r\n");
  WriteFileBytes(folder / "empty.tsw", "");
  struct Case {
    std::string args;
    int exitCode;
    std::string message;
  };
  const Case cases[] = {
      {(folder / "missing.tsw") + " " + (folder / "x.png"), 1,
       "Could not read the project file. Please check the path and try again."},
      {(folder / "other.tsw") + " " + (folder / "x.png"), 1, "This is not a valid Tandrel Stripewright file!"},
      {(folder / "empty.tsw") + " " + (folder / "x.png"), 1,
       "The file you have chosen is empty. Please choose a valid project file."},
      {Example("classic.tsw") + " " + (folder / "x.gif"), 1, ".png, .jpg, .jpeg or .bmp"},
      {Example("classic.tsw") + " " + (folder / "no/folder/x.png"), 1,
       "The image couldn't be saved. Please check the path and try again."},
      {Example("classic.tsw"), 2, "Usage: tsw-render"},
      {"--frobnicate " + Example("classic.tsw") + " " + (folder / "x.png"), 2, "unknown option --frobnicate"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RenderTool(folder, c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << "\n" << run.err;
    if (c.exitCode == 1) {
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line";
    }
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "x.png"));
  const ToolRun help = RenderTool(folder, "--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--program-folder"), std::string::npos);
}

}  // namespace
}  // namespace tsw
