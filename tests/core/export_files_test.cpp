// The files of the export window: each equals, byte for byte, what the save
// commands and tsw-render write; the forum budget and its memory; fitting
// an animated GIF under a budget.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "image/codecs/image_decode.h"
#include "render/animation_export.h"
#include "render/animation_fit.h"
#include "render/animation_frames.h"
#include "render/export_files.h"
#include "scratch_folder.h"
#include "storage/effect_catalogs.h"
#include "storage/export_budget.h"
#include "storage/export_jpeg_quality.h"
#include "storage/project_file.h"

namespace tsw {
namespace {

using test::ReadFileBytes;
using test::ReadFileText;
using test::ScratchFolder;
using test::WriteFileBytes;

// The catalogs are loaded from the folder holding the tsw-render executable, and the child process
// is given the same folder, so both sides of a comparison work from the same data.
std::string ProgramFolder() { return std::filesystem::path(TSW_RENDER_PATH).parent_path().string(); }

// An example, opened as the editor opens it, optionally animated with the shine.
struct Opened {
  Project project;
  EffectCatalogs catalogs;
};
// Fewer than two frames leave the animation settings as the project file has them; from two on,
// the frame count is replaced and the shine switched on.
Opened Open(const std::string& path, int frames = 0) {
  Opened opened{ReadProjectFile(path, 96).project, LoadEffectCatalogs(ProgramFolder())};
  AlignPendingFlips(opened.project, opened.catalogs);
  if (frames >= 2) {
    opened.project.Animation.Frames = frames;
    opened.project.Animation.Shine = 1;
  }
  return opened;
}

std::string Example(const char* name) { return std::string(TSW_EXAMPLES_DIR) + "/" + name; }

TEST(ExportFiles, EachFileIsWhatTswRenderWrites) {
  ScratchFolder folder;
  const std::string animated = folder / "animated.tsw";
  // Twelve shine frames saved as a scratch project make sure the GIF and APNG comparisons run at
  // least once, whatever the examples folder holds.
  Opened classic = Open(Example("classic.tsw"), 12);
  ASSERT_TRUE(WriteProjectFile(animated, classic.project));
  const struct {
    ExportKind kind;
    const char* format;
  } kinds[] = {{ExportKind::Png, "png"},       {ExportKind::Jpeg, "jpg"}, {ExportKind::Bmp, "bmp"},
               {ExportKind::SmallPng, "png-small"}, {ExportKind::Gif, "gif"},  {ExportKind::Apng, "apng"}};
  std::vector<std::string> projects = {animated};
  for (const auto& entry : std::filesystem::directory_iterator(TSW_EXAMPLES_DIR))
    if (entry.path().extension() == ".tsw") projects.push_back(entry.path().string());
  // Pictures are named from the program's folder, where tsw-render looks.
  const std::filesystem::path was = std::filesystem::current_path();
  // The working folder belongs to the whole process and is inherited by the child, so EncodeExport
  // and tsw-render resolve relative picture names alike. It is put back after the loop for tests
  // that run later.
  std::filesystem::current_path(ProgramFolder());
  for (const std::string& project : projects) {
    Opened opened = Open(project);
    const ExportSource source = MakeExportSource(opened.project, opened.catalogs);
    for (const auto& k : kinds) {
      SCOPED_TRACE(project + " as " + k.format);
      const std::vector<std::uint8_t> file = EncodeExport(k.kind, source);
      // A still project gives an empty result for the animated kinds, and the loop moves on before
      // tsw-render is started.
      if (IsAnimation(k.kind) && !opened.project.Animation.animated()) {
        EXPECT_TRUE(file.empty()) << "a still bar has no animation to show";
        continue;
      }
      ASSERT_FALSE(file.empty());
      const std::string out = folder / "out";
      // A cache folder in the scratch folder keeps the user's own cache out of the result.
      const std::string command = "XDG_CACHE_HOME='" + (folder / "cache") + "' " + TSW_RENDER_PATH + " --program-folder " + ProgramFolder() +
                                  " --format " + k.format + " '" + project + "' " + out;
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
      EXPECT_EQ(ReadFileBytes(out), file);
    }
  }
  std::filesystem::current_path(was);
}

TEST(ExportBudgetTest, LimitsAndTheirMemory) {
  // The kilobyte limits count 1024 bytes, so 25 gives 25600, while VBulletinDefault is a round
  // 20000. The second field counts for Custom alone: the named limits ignore the 1 passed here. A
  // custom 3 is raised to the minimum, and 12345 passes unchanged.
  EXPECT_EQ((ExportBudget{ForumLimit::TenKilobytes, 1}).bytes(), 10240u);
  EXPECT_EQ((ExportBudget{ForumLimit::VBulletinDefault, 1}).bytes(), 20000u);
  EXPECT_EQ((ExportBudget{ForumLimit::TwentyFiveKilobytes, 1}).bytes(), 25600u);
  EXPECT_EQ((ExportBudget{ForumLimit::FiftyKilobytes, 1}).bytes(), 51200u);
  EXPECT_EQ((ExportBudget{ForumLimit::Custom, 12345}).bytes(), 12345u);
  EXPECT_EQ((ExportBudget{ForumLimit::Custom, 3}).bytes(), kMinCustomBudget);

  ScratchFolder folder;
  // File names are appended straight to this string, so it has to end with a separator.
  const std::string data = folder / "";
  EXPECT_EQ(LoadExportBudget(data), ExportBudget{}) << "nothing remembered yet";
  const ExportBudget chosen{ForumLimit::Custom, 7777};
  ASSERT_TRUE(SaveExportBudget(data, chosen));
  EXPECT_EQ(LoadExportBudget(data), chosen);
  EXPECT_EQ(folder.Listing(), std::vector<std::string>{"Export.ini"}) << "a file of its own";
  for (const char* damaged : {"[Budget]\r\nLimit = 9\r\nCustomBytes = -4\r\n", "\xFF\xFE garbage", ""}) {
    WriteFileBytes(data + "Export.ini", damaged);
    EXPECT_EQ(LoadExportBudget(data), ExportBudget{}) << damaged;
  }
  // A pipe in the file's place is never waited on for a writer.
  std::filesystem::remove(data + "Export.ini");
  // Opening a pipe for reading normally blocks until a writer comes, so a regression here would
  // show as a hang and not as a failed comparison.
  ASSERT_EQ(::mkfifo((data + "Export.ini").c_str(), 0600), 0);
  EXPECT_EQ(LoadExportBudget(data), ExportBudget{});
}

// The JPEG quality shares the budget's file, each keeping the other.
TEST(ExportBudgetTest, TheJpegQualityIsRememberedBesideTheBudget) {
  ScratchFolder folder;
  const std::string data = folder / "";
  EXPECT_EQ(LoadExportJpegQuality(data), 100) << "nothing remembered yet: the best";
  const ExportBudget chosen{ForumLimit::FiftyKilobytes, 4321};
  ASSERT_TRUE(SaveExportBudget(data, chosen));
  ASSERT_TRUE(SaveExportJpegQuality(data, 40));
  EXPECT_EQ(LoadExportJpegQuality(data), 40);
  EXPECT_EQ(LoadExportBudget(data), chosen);
  // Saving the budget a second time tests the other direction: the quality written in between has
  // to survive it.
  ASSERT_TRUE(SaveExportBudget(data, ExportBudget{}));
  EXPECT_EQ(LoadExportJpegQuality(data), 40);
  EXPECT_EQ(folder.Listing(), std::vector<std::string>{"Export.ini"}) << "a file of its own";
  for (const char* damaged : {"[Jpeg]\r\nQuality = 0\r\n", "[Jpeg]\r\nQuality = 101\r\n",
                              "[Jpeg]\r\nQuality = best\r\n", "[Budget]\r\nLimit = 1\r\n", "\xFF\xFE"}) {
    WriteFileBytes(data + "Export.ini", damaged);
    EXPECT_EQ(LoadExportJpegQuality(data), 100) << damaged;
  }
}

// The text colour decodes exactly wherever the frames hold it.
void ExpectExactTextColor(const std::vector<std::uint8_t>& gif, const std::vector<Image>& frames, Pixel text) {
  // A GIF palette may shift other colours, so pixels that differ from the text colour are passed
  // over. The frame counts are compared first because the loop indexes both lists with the same
  // number.
  const AnimatedImageLoadResult decoded = DecodeAnimatedImage(gif);
  ASSERT_EQ(decoded.frames.size(), frames.size()) << decoded.message;
  for (std::size_t i = 0; i < frames.size(); ++i)
    for (std::size_t p = 0; p < frames[i].pixels.size(); ++p)
      if (frames[i].pixels[p] == text) {
        ASSERT_EQ(decoded.frames[i].pixels[p], text) << "frame " << i;
      }
}

TEST(AnimationFit, LowersColoursThenFramesAndSaysWhenItCannot) {
  Opened bar = Open(Example("classic.tsw"), 24);
  // Budgets in this test are measured from real encodings, so they follow the encoder. This one
  // equals the unchanged size, which shows that the limit is inclusive.
  const std::size_t full = EncodeUserbarAnimation(bar.project, bar.catalogs, AnimationFormat::Gif).size();
  const AnimationSettings before = bar.project.Animation;

  // Already within: nothing changes.
  Project same = bar.project;
  FitResult fit = FitAnimationToBudget(same, bar.catalogs, full);
  EXPECT_TRUE(fit.fits);
  EXPECT_FALSE(fit.changed);
  EXPECT_EQ(same.Animation, before);

  // A budget that fewer colours reach: the frames stay.
  Project fewer = bar.project;
  fewer.Animation.Colors = 48;
  // With 48 colours and all 24 frames this size is known to be reachable, so dropping frames would
  // be needless. The fit may settle on another colour count, hence the bounds below.
  const std::size_t at48 = EncodeUserbarAnimation(fewer, bar.catalogs, AnimationFormat::Gif).size();
  ASSERT_LT(at48, full);
  Project colours = bar.project;
  fit = FitAnimationToBudget(colours, bar.catalogs, at48);
  EXPECT_TRUE(fit.fits && fit.changed);
  EXPECT_LE(fit.bytesAfter, at48);
  EXPECT_LT(colours.Animation.Colors, 256);
  EXPECT_EQ(colours.Animation.Frames, 24);
  EXPECT_EQ(fit.colorsBefore, 256);
  EXPECT_EQ(fit.colorsAfter, colours.Animation.Colors);
  EXPECT_EQ(EncodeUserbarAnimation(colours, bar.catalogs, AnimationFormat::Gif).size(), fit.bytesAfter);

  // A budget that needs fewer frames too: the cycle keeps its length.
  Project frames = bar.project;
  frames.Animation.Colors = kFitMinColors;
  frames.Animation.Frames = 6;
  // Six frames of 400 last as long as 24 of 100, namely 2400.
  frames.Animation.FrameDelay = 400;
  const std::size_t sixFrames = EncodeUserbarAnimation(frames, bar.catalogs, AnimationFormat::Gif).size();
  Project both = bar.project;
  fit = FitAnimationToBudget(both, bar.catalogs, sixFrames);
  EXPECT_TRUE(fit.fits);
  EXPECT_EQ(both.Animation.Colors, kFitMinColors);
  EXPECT_LT(both.Animation.Frames, 24);
  // The delay is a whole number, so the cycle may drift by up to one unit per frame: 7 frames of
  // 342 give 2394, which is 6 off and within the tolerance of 7.
  EXPECT_NEAR(both.Animation.Frames * both.Animation.FrameDelay, 24 * 100, both.Animation.Frames);
  const std::vector<std::uint8_t> fitted = EncodeUserbarAnimation(both, bar.catalogs, AnimationFormat::Gif);
  EXPECT_LE(fitted.size(), sixFrames);
  ExpectExactTextColor(fitted, RenderAnimationFrames(both, bar.catalogs), Pixel{0, 0, 0, 255});

  // Out of reach: said so, and nothing changes.
  Project tight = bar.project;
  // The settings tried on the way must not leak into the project when even the smallest result is
  // over the budget.
  fit = FitAnimationToBudget(tight, bar.catalogs, 500);
  EXPECT_FALSE(fit.fits);
  EXPECT_FALSE(fit.changed);
  EXPECT_GT(fit.smallestTried, 500u);
  EXPECT_EQ(tight.Animation, before);
}

}  // namespace
}  // namespace tsw
