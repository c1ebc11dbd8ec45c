/*
 * Runs the tsw-render program on the example projects and on project files written on the spot,
 * and holds its exit code, its messages and the files it writes against what the project reader,
 * renderer and encoders give when called from this process. Most checks follow one path: read and
 * render a project here, let RenderTool do the same job from a command line, then compare pixels
 * or whole files. Each test works in a ScratchFolder of its own, so none relies on files another
 * one left behind.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <set>

#include "image/codecs/image_decode.h"
#include "image/codecs/image_encode.h"
#include "render/compositor.h"
#include "render_tool.h"
#include "scratch_folder.h"
#include "storage/effect_catalogs.h"
#include "storage/project_file.h"

namespace tsw {
namespace {

using test::ReadFileBytes;
using test::ReadFileText;
using test::RenderTool;
using test::ToolRun;
using test::ScratchFolder;
using test::WriteFileBytes;

std::string Example(const char* name) { return std::string(TSW_EXAMPLES_DIR) + "/" + name; }

// tsw-render reads only the catalog entries a project chooses and composes
// the preview only when asked: what it writes is still pixel for pixel what
// the editor renders with every catalog loaded.
TEST(TswRender, WritesWhatTheEditorRenders) {
  ScratchFolder folder;
  // The shipped catalogs are looked for in the folder of the tsw-render program, so that both
  // sides of the comparison draw from the same ones.
  const std::string programFolder = std::filesystem::path(TSW_RENDER_PATH).parent_path().string();
  for (const char* example : {"classic.tsw", "night-owl.tsw", "sunset.tsw"}) {
    ProjectReadResult read = ReadProjectFile(Example(example), 96);
    ASSERT_EQ(read.error, ProjectReadError::None);
    EffectCatalogs catalogs = LoadEffectCatalogs(programFolder);
    AlignPendingFlips(read.project, catalogs);
    RenderTargets targets;
    // One call fills both targets.userbar and targets.preview, which is why the loop below only
    // picks between them.
    RenderUserbar(read.project, catalogs, targets);
    for (const bool preview : {false, true}) {
      SCOPED_TRACE(std::string(example) + (preview ? " preview" : " userbar"));
      // The capitals are part of the test: the extension has to be recognised whatever its case.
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
      // The picture is written fully opaque, in the userbar and in the preview alike.
      for (const Pixel& px : written.image->pixels) ASSERT_EQ(px.a, 255);
    }
  }
}

// The user's own catalogs under $XDG_DATA_HOME come after the shipped ones:
// a project that chose the row after the last shipped glow draws the user's
// glow, as the editor does with both read.
TEST(TswRender, ReadsTheUsersOwnEffects) {
  ScratchFolder folder;
  const std::string programFolder = std::filesystem::path(TSW_RENDER_PATH).parent_path().string();
  const std::string user = folder / "data/Tandrel/Tandrel Stripewright";
  std::filesystem::create_directories(user + "/Glows");
  // The user's glow is a 350 x 19 picture, the size of the userbar, with black in its top and
  // bottom rows: enough to make a visible difference when it is drawn.
  Image frame(350, 19, 32);
  for (int x = 0; x < 350; ++x) frame.at(x, 0) = frame.at(x, 18) = Pixel{0, 0, 0, 255};
  ASSERT_TRUE(WriteImageFile(frame, user + "/Glows/frame.png", ExportFormat::Png));
  WriteFileBytes(user + "/Glows/frame.ini",
                 "[TSWGlowEffect]\r\nVersion = 2\r\n[TSWGlowData]\r\nName = Mine\r\nImageFile = frame.png\r\n");
  // Rows count from 0, so the number of shipped glows is also the row of the first glow after
  // them: with 5 shipped they are rows 0 to 4, and the user's is row 5.
  const std::size_t shipped = LoadEffectCatalog(EffectKind::InnerGlow, programFolder, GlobalLayerIds()).size();
  std::string project = test::ReadFileText(Example("classic.tsw"));
  // 14 is the length of "GlowEffect = 0". Should the example stop holding that text, find gives
  // npos and replace throws, so the test can't go on with an unchanged project.
  project.replace(project.find("GlowEffect = 0"), 14, "GlowEffect = " + std::to_string(shipped));
  WriteFileBytes(folder / "mine.tsw", project);

  ProjectReadResult read = ReadProjectFile(folder / "mine.tsw", 96);
  ASSERT_EQ(read.error, ProjectReadError::None);
  // The order of the folders decides the row numbers: with the user's folder first, the chosen row
  // would no longer be the user's glow.
  EffectCatalogs catalogs = LoadEffectCatalogs({programFolder, user});
  AlignPendingFlips(read.project, catalogs);
  RenderTargets targets;
  RenderUserbar(read.project, catalogs, targets);

  ASSERT_EQ(setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1), 0);
  const ToolRun run = RenderTool(folder, (folder / "mine.tsw") + " " + (folder / "mine.png"));
  // Cleared before the first ASSERT on the run, since a failed ASSERT leaves the test at once and
  // would let the variable reach later tests. The last run of this test needs it gone as well.
  unsetenv("XDG_DATA_HOME");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const ImageLoadResult written = LoadImageFile(folder / "mine.png");
  ASSERT_TRUE(written.image);
  EXPECT_EQ(written.image->pixels, targets.userbar.pixels);
  // Without the user's folder that row is empty: no glow at all.
  ASSERT_EQ(RenderTool(folder, (folder / "mine.tsw") + " " + (folder / "none.png")).exitCode, 0);
  EXPECT_NE(LoadImageFile(folder / "none.png").image->pixels, written.image->pixels);
}

// An animated userbar: every frame as a looping GIF or APNG, or one frame as
// a still picture, each as the renderer draws it.
TEST(TswRender, WritesAnimatedUserbarsAndSingleFrames) {
  ScratchFolder folder;
  const std::string project = folder / "blink.tsw";
  // One colour under a blinking, scrolling text and the shine: few enough
  // colours for a palette, so the GIF is exact.
  WriteFileBytes(project,
                 "[Header]\r\nFileID = Tandrel Stripewright\r\nFileVersion = 2\r\n"
                 "[General]\r\nAddGlowEffect = 0\r\nAddScanlineEffect = 0\r\nAddHighlightEffect = 0\r\n"
                 "AddBorders = 1\r\nBordersColor = 0\r\n"
                 "[Background]\r\nGradientType = 0\r\nFirstColorR = 40\r\nFirstColorG = 60\r\nFirstColorB = 120\r\n"
                 "SecondColorR = 40\r\nSecondColorG = 60\r\nSecondColorB = 120\r\n"
                 "[Animation]\r\nFrames = 8\r\nFrameDelay = 70\r\nShine = 1\r\n"
                 "[Layers]\r\nLayer0 = 1\r\n"
                 "[1]\r\nType = 0\r\nName = t\r\nTransparency = 0\r\nScale = 100\r\nPosX = 300\r\nPosY = 3\r\n"
                 "TextContent = GO\r\nTextColor = 16777215\r\nUseInternalFont = 1\r\nMarquee = 2\r\n"
                 "BlinkFrom = 25\r\n");
  ProjectReadResult read = ReadProjectFile(project, 96);
  ASSERT_EQ(read.error, ProjectReadError::None);
  EffectCatalogs none;
  std::vector<Image> expected;
  // A fresh RenderTargets for each frame, numbered from 0, gives the pictures that the GIF and the
  // single frames are held against.
  for (int frame = 0; frame < 8; ++frame) {
    RenderTargets targets;
    RenderUserbar(read.project, none, targets, frame);
    expected.push_back(targets.userbar);
  }
  // Frames 3 and 4 are the last of the first half and the first of the second. They must differ,
  // or a tool that wrote the same picture eight times could pass.
  ASSERT_NE(expected[3], expected[4]);

  ASSERT_EQ(RenderTool(folder, project + " " + (folder / "bar.gif")).exitCode, 0);
  const AnimatedImageLoadResult gif = LoadAnimatedImageFile(folder / "bar.gif");
  ASSERT_EQ(gif.frames.size(), expected.size()) << gif.message;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(gif.frames[i].pixels, expected[i].pixels) << "GIF frame " << i;
    // GIF stores delays in hundredths of a second, so the 70 ms of FrameDelay fit exactly, as 7.
    EXPECT_EQ(gif.delaysMs[i], 70);
  }

  // The name ends in .png, which alone would ask for a still picture, so the format has to be
  // given.
  ASSERT_EQ(RenderTool(folder, "--format apng " + project + " " + (folder / "bar.png")).exitCode, 0);
  const auto apng = ReadFileBytes(folder / "bar.png");
  const std::string bytes(apng.begin(), apng.end());
  const auto actl = bytes.find("acTL");
  ASSERT_NE(actl, std::string::npos);
  // After the four letters of the chunk's type comes the number of frames as a 4-byte big-endian
  // value, at offsets 4 to 7 from the "a". For a count as small as 8 the last of those bytes holds
  // all of it.
  EXPECT_EQ(static_cast<unsigned char>(bytes[actl + 7]), 8u) << "eight frames";

  for (const int frame : {0, 5}) {
    ASSERT_EQ(RenderTool(folder, "--frame " + std::to_string(frame) + " " + project + " " + (folder / "f.png")).exitCode,
              0);
    const ImageLoadResult still = LoadImageFile(folder / "f.png");
    ASSERT_TRUE(still.image);
    EXPECT_EQ(still.image->pixels, expected[static_cast<std::size_t>(frame)].pixels) << "frame " << frame;
  }
}

TEST(TswRender, FormatsFollowTheExtension) {
  ScratchFolder folder;
  for (const char* name : {"a.jpg", "b.jpeg", "c.bmp"}) {
    const ToolRun run = RenderTool(folder, Example("classic.tsw") + " " + (folder / name));
    EXPECT_EQ(run.exitCode, 0) << name << ": " << run.err;
  }
  // An uncompressed 24-bit BMP of 350 x 19 pixels: a row takes 1050 bytes, padded to 1052 as rows
  // end on a multiple of four; 19 rows make 19988, and the 54 bytes of headers bring it to 20042.
  EXPECT_EQ(ReadFileBytes(folder / "c.bmp").size(), 20042u);
  // A chosen format wins over the name, which may have no extension at all.
  for (const char* name : {"d", "e.jpg"}) {
    // BMP in capitals shows that the format's name is matched without regard to case, and c.bmp,
    // written by its extension alone, serves as the model for the bytes.
    const ToolRun run = RenderTool(folder, "--format BMP " + Example("classic.tsw") + " " + (folder / name));
    EXPECT_EQ(run.exitCode, 0) << name << ": " << run.err;
    EXPECT_EQ(ReadFileBytes(folder / "c.bmp"), ReadFileBytes(folder / name)) << name;
  }
  // A JPEG file begins with the marker FF D8; the first byte is enough to tell it from a PNG or a
  // BMP.
  EXPECT_EQ(ReadFileBytes(folder / "a.jpg").at(0), 0xFF);
}

// --format png-small writes the smallest PNG of the picture that .png
// writes, in place too; the extension alone never asks for it.
TEST(TswRender, FormatPngSmallWritesTheSmallestPng) {
  ScratchFolder folder;
  for (const char* project : {"night-owl.tsw", "sunset.tsw"}) {
    SCOPED_TRACE(project);
    ASSERT_EQ(RenderTool(folder, "--preview " + Example(project) + " " + (folder / "editor.png")).exitCode, 0);
    const std::optional<Image> picture = LoadImageFile(folder / "editor.png").image;
    ASSERT_TRUE(picture);
    // The expected bytes come from encoding the decoded pixels of the ordinary PNG. PNG loses
    // nothing, so both files must hold the same picture and differ only in how tightly it is
    // packed.
    const std::vector<std::uint8_t> smallest = EncodeSmallestPng(*picture);
    ASSERT_FALSE(smallest.empty());
    for (const char* mode : {"", "--in-place "}) {
      const ToolRun run =
          RenderTool(folder, std::string(mode) + "--preview --format png-small " + Example(project) + " " +
                                 (folder / "small.png"));
      ASSERT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(ReadFileBytes(folder / "small.png"), smallest) << mode;
    }
    EXPECT_LT(smallest.size(), ReadFileBytes(folder / "editor.png").size());
  }
}

// Exit code 1 means that the job failed on a project or an output file, 2 that the command line
// itself was wrong.
TEST(TswRender, FailuresSayWhatWentWrong) {
  ScratchFolder folder;
  WriteFileBytes(folder / "other.tsw", "[Header]\r\nFileID = Something else\r\nFileVersion = 2\r\n");
  WriteFileBytes(folder / "empty.tsw", "");
  struct Case {
    // The message is a part of what must appear on standard error, not the whole of it.
    std::string args;
    int exitCode;
    std::string message;
  };
  // The numbers sit just outside the accepted ranges: 0 and 4097 for --size, 0 and 101 for
  // --quality, -1 and 120 for --frame. Frame 3 is different: the option takes it, but this project
  // has a single frame, so it fails later and with code 1.
  const Case cases[] = {
      {(folder / "missing.tsw") + " " + (folder / "x.png"), 1,
       "Could not read the project file. Please check the path and try again."},
      {(folder / "other.tsw") + " " + (folder / "x.png"), 1, "This is not a valid Tandrel Stripewright file!"},
      {(folder / "empty.tsw") + " " + (folder / "x.png"), 1,
       "The file you have chosen is empty. Please choose a valid project file."},
      {Example("classic.tsw") + " " + (folder / "x.tga"), 1, ".png, .jpg, .jpeg, .bmp or .gif"},
      {Example("classic.tsw") + " " + (folder / "no/folder/x.png"), 1,
       "The image couldn't be saved. Please check the path and try again."},
      {Example("classic.tsw"), 2, "Usage: tsw-render"},
      {"--frobnicate " + Example("classic.tsw") + " " + (folder / "x.png"), 2, "unknown option --frobnicate"},
      {"--size 0 " + Example("classic.tsw") + " " + (folder / "x.png"), 2, "--size takes a whole number"},
      {"--size 4097 " + Example("classic.tsw") + " " + (folder / "x.png"), 2, "--size takes a whole number"},
      {"--size 12x " + Example("classic.tsw") + " " + (folder / "x.png"), 2, "--size takes a whole number"},
      {Example("classic.tsw") + " " + (folder / "x.png") + " --size", 2, "--size takes a whole number"},
      {"--format tga " + Example("classic.tsw") + " " + (folder / "x.png"), 2,
       "--format takes png, png-small, jpg, jpeg, bmp, gif or apng"},
      {Example("classic.tsw") + " " + (folder / "x.png-small"), 1, ".png, .jpg, .jpeg, .bmp or .gif"},
      {Example("classic.tsw") + " " + (folder / "x.png") + " --frame 3", 1, "the userbar has no frame 3: it has 1"},
      {"--frame 120 " + Example("classic.tsw") + " " + (folder / "x.png"), 2, "--frame takes a whole number"},
      {"--frame -1 " + Example("classic.tsw") + " " + (folder / "x.png"), 2, "--frame takes a whole number"},
      {"--frame 1 " + Example("classic.tsw") + " " + (folder / "x.gif"), 2, "write a still picture, not gif"},
      {"--size 64 --format apng " + Example("classic.tsw") + " " + (folder / "x.png"), 2, "not gif or apng"},
      {"--quality 0 " + Example("classic.tsw") + " " + (folder / "x.jpg"), 2, "--quality takes a whole number"},
      {"--quality 101 " + Example("classic.tsw") + " " + (folder / "x.jpg"), 2, "--quality takes a whole number"},
      {Example("classic.tsw") + " " + (folder / "x.jpg") + " --quality", 2, "--quality takes a whole number"},
      {"--quality 80 " + Example("classic.tsw") + " " + (folder / "x.png"), 2, "--quality is for JPEG output"},
      {"--quality 80 --format png-small " + Example("classic.tsw") + " " + (folder / "x.jpg"), 2,
       "--quality is for JPEG output"},
      {"--quality 80 " + Example("classic.tsw") + " " + (folder / "x.gif"), 2, "--quality is for JPEG output"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RenderTool(folder, c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.args << "\n" << run.err;
    if (c.exitCode == 1) {
      // One line, naming the file it is about: the project, else the output.
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << "one line";
      // The project is the text up to the first space and the output the text after the last one.
      // A case that expects code 1 must therefore start with its project, and end with its output
      // if the message is about the output; paths with spaces in them would be cut short.
      const std::string project = c.args.substr(0, c.args.find(' '));
      const std::string output = c.args.substr(c.args.rfind(' ') + 1);
      const std::string named = c.message.starts_with("The image") || c.message.starts_with(".png") ? output : project;
      EXPECT_TRUE(run.err.starts_with("tsw-render: " + named + ": ")) << run.err;
    }
  }
  // Many of the cases above name x.png as their output, and none of them may leave even a partly
  // written file there.
  EXPECT_FALSE(std::filesystem::exists(folder / "x.png"));
  const ToolRun help = RenderTool(folder, "--help");
  // Help and version were asked for, so they go to standard output with exit code 0, unlike the
  // usage text a wrong command line gets.
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--program-folder"), std::string::npos);
  const ToolRun version = RenderTool(folder, "--version");
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "tsw-render (Tandrel Stripewright) 2.1\n");
}

// --quality makes the JPEG at that quality, as the export window does; the
// best when not given, and the same written in place.
TEST(TswRender, QualitySetsAJpegsQuality) {
  ScratchFolder folder;
  ASSERT_EQ(RenderTool(folder, Example("night-owl.tsw") + " " + (folder / "bar.png")).exitCode, 0);
  // Taken from the PNG because it is lossless: these are the pixels the tool itself had, so
  // encoding them here must give the very bytes it writes.
  const std::optional<Image> bar = LoadImageFile(folder / "bar.png").image;
  ASSERT_TRUE(bar);
  ASSERT_EQ(RenderTool(folder, Example("night-owl.tsw") + " " + (folder / "default.jpg")).exitCode, 0);
  EXPECT_EQ(ReadFileBytes(folder / "default.jpg"), EncodeJpegAtQuality(*bar, 100));
  // Starts at the largest value so that the first quality passes; after that each file must be
  // strictly smaller than the one before, which holds the list to falling order.
  std::size_t smaller = SIZE_MAX;
  for (const int quality : {100, 60, 1}) {
    SCOPED_TRACE(quality);
    const std::vector<std::uint8_t> wanted = EncodeJpegAtQuality(*bar, quality);
    for (const char* mode : {"", "--in-place --format jpeg "}) {
      // Each mode keeps one file for all three qualities. From the second on, the output already
      // holds a longer JPEG, so writing in place must also cut off what is left of the old one.
      const std::string out = folder / (std::string(*mode ? "in-place" : "replaced") + ".jpg");
      const ToolRun run = RenderTool(folder, std::string(mode) + "--quality " + std::to_string(quality) + " " +
                                                 Example("night-owl.tsw") + " " + out);
      ASSERT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(ReadFileBytes(out), wanted) << mode;
    }
    EXPECT_LT(wanted.size(), smaller) << "a lower quality, a smaller file";
    smaller = wanted.size();
  }
}

// A layer the project marks hidden is left out of the still picture and of
// every frame, as if it were not there.
TEST(TswRender, AHiddenLayerIsLeftOut) {
  ScratchFolder folder;
  // With four frames and the shine the project is animated, so that the GIF tests the hidden layer
  // in a moving picture too, while png gives a still.
  const std::string classic = ReadFileText(Example("classic.tsw")) + "[Animation]\r\nFrames = 4\r\nShine = 1\r\n";
  std::string hidden = classic, without = classic;
  // A key belongs to the section above it, so putting the line in front of [1002] makes it the
  // last key of the section before, which has to be that of layer 1001 for the two files to match.
  hidden.replace(hidden.find("[1002]"), 6, "Hidden = 1\r\n[1002]");
  // Only the entry in the layer order goes; the layer's own section stays in the file. 15 is the
  // length of the entry with its CRLF.
  without.replace(without.find("Layer0 = 1001\r\n"), 15, "");
  WriteFileBytes(folder / "hidden.tsw", hidden);
  WriteFileBytes(folder / "without.tsw", without);
  for (const char* format : {"png", "gif"}) {
    SCOPED_TRACE(format);
    for (const char* project : {"hidden", "without"}) {
      const ToolRun run = RenderTool(folder, std::string("--format ") + format + " " + (folder / project) + ".tsw " +
                                                 (folder / project) + "." + format);
      ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    EXPECT_EQ(ReadFileBytes(folder / "hidden." + format), ReadFileBytes(folder / "without." + format));
  }
  // The same project with the layer showing. If its picture were no different, the matches above
  // would prove nothing, as the layer would have drawn nothing to begin with.
  WriteFileBytes(folder / "shown.tsw", classic);
  ASSERT_EQ(RenderTool(folder, "--format png " + (folder / "shown.tsw") + " " + (folder / "shown.png")).exitCode, 0);
  EXPECT_NE(ReadFileBytes(folder / "shown.png"), ReadFileBytes(folder / "hidden.png"));
}

// Thumbnail services hold their scratch output open and read the picture
// through that handle: --in-place writes into that very file.
TEST(TswRender, InPlaceWritesIntoTheFileItself) {
  ScratchFolder folder;
  const std::string out = folder / "scratch-output";
  WriteFileBytes(out, "stale contents, longer than nothing at all");
  // Opened before the run on purpose. If the tool put a new file under this name, the handle would
  // go on reading the old contents and the comparison would fail.
  const int held = ::open(out.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  // The output's name has no extension, so --format has to say what to write.
  const ToolRun run = RenderTool(folder, "--in-place --format png " + Example("sunset.tsw") + " " + out);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Room for more than the picture needs; pread tells how much there was, and the buffer is cut to
  // that length before it is compared. A picture above 100000 bytes would be read only in part.
  std::vector<std::uint8_t> through(100000);
  const ssize_t n = ::pread(held, through.data(), through.size(), 0);
  ::close(held);
  ASSERT_GT(n, 0);
  through.resize(static_cast<std::size_t>(n));
  ASSERT_EQ(RenderTool(folder, Example("sunset.tsw") + " " + (folder / "whole.png")).exitCode, 0);
  EXPECT_EQ(through, ReadFileBytes(folder / "whole.png"));
  // Only regular files are written: a FIFO fails at once, without waiting
  // for a reader.
  const std::string fifo = folder / "fifo";
  // Opening a FIFO for writing normally blocks until someone opens it for reading, and nobody does
  // here: a tool that just opened its output would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const ToolRun refused = RenderTool(folder, "--in-place --format png " + Example("sunset.tsw") + " " + fifo);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("The image couldn't be saved"), std::string::npos) << refused.err;
}

// Both ways of writing treat the kinds of output alike: a plain file gets
// the picture; a link to a file keeps the link and its file gets the
// picture; a link that leads nowhere is replaced by a plain file, and
// nothing is created where it points, a place the command line never named.
TEST(TswRender, BothWaysOfWritingTreatLinksAlike) {
  enum class Kind { PlainFile, LinkToFile, DanglingLink };
  ScratchFolder folder;
  ASSERT_EQ(RenderTool(folder, Example("sunset.tsw") + " " + (folder / "whole.png")).exitCode, 0);
  const std::vector<std::uint8_t> picture = ReadFileBytes(folder / "whole.png");
  int round = 0;
  for (const char* mode : {"", "--in-place "}) {
    for (const Kind kind : {Kind::PlainFile, Kind::LinkToFile, Kind::DanglingLink}) {
      SCOPED_TRACE(std::string(mode) + std::to_string(static_cast<int>(kind)));
      const std::string out = folder / ("out" + std::to_string(round) + ".png");
      // The number goes up only after both names are made, so out and pointed share it and each
      // combination of mode and kind starts with names not used before.
      const std::string pointed = folder / ("pointed" + std::to_string(round++) + ".png");
      if (kind == Kind::PlainFile) WriteFileBytes(out, "old");
      if (kind == Kind::LinkToFile) WriteFileBytes(pointed, "old");
      // The dangling link gets no file at pointed, which is all that sets it apart from the link
      // to a file.
      if (kind != Kind::PlainFile) std::filesystem::create_symlink(pointed, out);
      const ToolRun run = RenderTool(folder, mode + Example("sunset.tsw") + " " + out);
      EXPECT_EQ(run.exitCode, 0) << run.err;
      EXPECT_EQ(ReadFileBytes(out), picture);
      // Reading out follows a link, so the picture alone can't show whether the link is still
      // there. Only the link to a file may still be a link after the run.
      EXPECT_EQ(std::filesystem::is_symlink(out), kind == Kind::LinkToFile);
      if (kind == Kind::LinkToFile) {
        EXPECT_EQ(ReadFileBytes(pointed), picture);
      }
      if (kind == Kind::DanglingLink) {
        // symlink_status looks at the name itself and does not follow it, so even a link left at
        // pointed would count as something created.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(pointed)));
      }
    }
  }
}

// Thumbnails: the picture scaled to fit a square of the size, pixels
// repeated when enlarged, smoothly averaged when reduced.
TEST(TswRender, SizeScalesThePictureToFit) {
  ScratchFolder folder;
  for (const char* project : {"night-owl.tsw", "sunset.tsw", "classic.tsw"}) {
    SCOPED_TRACE(project);
    ASSERT_EQ(RenderTool(folder, Example(project) + " " + (folder / "full.png")).exitCode, 0);
    const Image full = *LoadImageFile(folder / "full.png").image;
    struct Case {
      int size, width, height;
    };
    // The userbar is 350 x 19, so the width is the side that meets the limit and the height
    // follows, rounded: 19 * 128 / 350 = 6.95 gives 7 and 19 * 1024 / 350 = 55.6 gives 56. At size
    // 1 the height would round to 0 and is held at 1.
    for (const Case c : {Case{128, 128, 7}, Case{256, 256, 14}, Case{350, 350, 19}, Case{700, 700, 38},
                         Case{1024, 1024, 56}, Case{1, 1, 1}}) {
      SCOPED_TRACE(c.size);
      const std::string out = folder / ("t" + std::to_string(c.size) + ".png");
      const ToolRun run = RenderTool(folder, "--size " + std::to_string(c.size) + " " + Example(project) + " " + out);
      ASSERT_EQ(run.exitCode, 0) << run.err;
      const Image thumb = *LoadImageFile(out).image;
      ASSERT_EQ(thumb.width, c.width);
      ASSERT_EQ(thumb.height, c.height);
      // At the picture's own size nothing is scaled, and the file is the same to the byte.
      if (c.size == 350) {
        EXPECT_EQ(ReadFileBytes(out), ReadFileBytes(folder / "full.png"));
      }
      // The centre of pixel x lies at (2x + 1) / (2 * width) of the way across, and whole-number
      // division finds the source pixel there. At width 700, x = 0 and 1 give 0 and x = 2 gives
      // 1750 / 1400 = 1, so each pixel is doubled.
      if (c.size > 350) {
        // Every pixel is the one of the userbar its centre falls on.
        for (int y = 0; y < c.height; ++y)
          for (int x = 0; x < c.width; ++x)
            ASSERT_EQ(thumb.at(x, y), full.at((2 * x + 1) * 350 / (2 * c.width), (2 * y + 1) * 19 / (2 * c.height)))
                << x << "," << y;
      }
      if (c.size == 128) {
        // Reduced smoothly: colours between those of the userbar appear,
        // rather than a choice of its pixels.
        std::set<std::uint32_t> fullColours, thumbColours;
        const auto key = [](const Pixel& p) { return std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | p.b; };
        for (const Pixel& p : full.pixels) fullColours.insert(key(p));
        int fresh = 0;
        for (const Pixel& p : thumb.pixels) fresh += fullColours.count(key(p)) == 0 ? 1 : 0;
        // The thumbnail has 128 * 7 = 896 pixels, and more than a quarter of them, 224, must have
        // a colour the full picture lacks. Picking pixels instead of averaging them would give
        // none.
        EXPECT_GT(fresh, 128 * 7 / 4);
      }
    }
  }
  // The preview scales too.
  const ToolRun preview =
      RenderTool(folder, "--preview --size 200 " + Example("sunset.tsw") + " " + (folder / "p.png"));
  ASSERT_EQ(preview.exitCode, 0) << preview.err;
  const Image p = *LoadImageFile(folder / "p.png").image;
  EXPECT_EQ(p.width, 200);
  // The preview has a shape of its own: the userbar at this width would be 11 pixels high, from 19
  // * 200 / 350 = 10.9.
  EXPECT_EQ(p.height, 18);
}

// Every option of a render that --help explains stands in its usage line, in the README,
// in the manual page and in the help document.
TEST(TswRender, EveryOptionIsDocumentedEverywhere) {
  ScratchFolder folder;
  const ToolRun help = RenderTool(folder, "--help");
  ASSERT_EQ(help.exitCode, 0);
  // The usage lines are the part of the help before its first blank line.
  const std::string usage = help.out.substr(0, help.out.find("\n\n"));
  const std::string source = std::string(TSW_EXAMPLES_DIR) + "/../";
  const auto text = [&](const char* file) {
    const auto bytes = ReadFileBytes(source + file);
    return std::string(bytes.begin(), bytes.end());
  };
  const std::string readme = text("README.md"), manual = text("help/tsw-help.html");
  std::string manPage = text("packaging/tsw-render.1");
  // The manual page writes a hyphen as \-, so \-\-size has to become --size before options can be
  // looked up in it. Each replacement takes away a backslash, so the loop ends.
  for (std::size_t at; (at = manPage.find("\\-")) != std::string::npos;) manPage.replace(at, 2, "-");
  std::set<std::string> options;
  // An option is explained on a line that starts with two spaces and its name. From the newline at
  // at, the name begins 3 characters on and runs to the next space or line end: "\n  --size N"
  // gives "--size".
  for (std::size_t at = help.out.find("\n  --"); at != std::string::npos; at = help.out.find("\n  --", at + 1))
    options.insert(help.out.substr(at + 3, help.out.find_first_of(" \n", at + 3) - at - 3));
  // Guards the parsing above: if the help changed its layout and no options were found, the loop
  // below would pass without checking anything.
  EXPECT_TRUE(options.count("--in-place") && options.count("--size") && options.count("--format"));
  EXPECT_TRUE(options.count("--data") && options.count("--output") && options.count("--jobs"));
  for (const std::string& option : options) {
    SCOPED_TRACE(option);
    // These two stand apart from a render, so the usage line and the documents are not required to
    // name them.
    if (option == "--help" || option == "--version") continue;
    // Optional, or required in the form it belongs to ("--data FILE").
    EXPECT_TRUE(usage.find("[" + option) != std::string::npos || usage.find(" " + option + " ") != std::string::npos)
        << usage;
    EXPECT_NE(readme.find(option), std::string::npos) << "README.md";
    EXPECT_NE(manual.find(option), std::string::npos) << "help/tsw-help.html";
    EXPECT_NE(manPage.find(option), std::string::npos) << "tsw-render.1";
  }
}

}  // namespace
}  // namespace tsw
