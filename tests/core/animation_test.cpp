/*
 * Tests bar animation from the arithmetic of one frame up to rendered pixels, then through the
 * project file and undo. The first group builds small projects in memory, renders single frames or
 * the whole cycle, and compares exact pixels; effects and the border are off except where the
 * shine is tested. The second group writes project files or makes them by hand, reads them back
 * and compares the settings. A frame count below two means a still bar, whatever motion or shine
 * is set beside it.
 */
#include <gtest/gtest.h>

#include "model/picture_frames.h"
#include "model/project.h"
#include "model/project_change.h"
#include "render/animation_frames.h"
#include "render/compositor.h"
#include "scratch_folder.h"
#include "storage/project_file.h"

namespace tsw {
namespace {

using test::ReadFileText;
using test::ScratchFolder;

// With the effects and the border off, a picture's pixels reach the bar unaltered and can be
// compared by exact colour.
Project Plain() {
  Project p;
  for (EffectSlot& s : p.Effects) s.Enabled = 0;
  p.AddBorders = 0;
  return p;
}

Image Solid(int w, int h, Pixel p) {
  Image image(w, h, 32);
  std::fill(image.pixels.begin(), image.pixels.end(), p);
  return image;
}

// The returned reference points into p.ImageLayers, so adding another picture to the same project
// may leave it dangling. The id goes into LayerOrder too, which keeps the two lists in step.
ImageLayer& AddPicture(Project& p, LayerId id, Image picture, int x, int y) {
  ImageLayer layer;
  layer.Id = id;
  layer.PosX = x;
  layer.PosY = y;
  SetLayerImage(layer, std::move(picture));
  p.ImageLayers.push_back(std::move(layer));
  p.LayerOrder.push_back(id);
  return p.ImageLayers.back();
}

Image Frame(Project& p, int frame) {
  EffectCatalogs none;
  RenderTargets targets;
  RenderUserbar(p, none, targets, frame);
  return targets.userbar;
}

// Where the layer's red pixels are on a row of the bar.
std::vector<int> RedColumns(const Image& bar, int y) {
  // Columns come out in ascending order, so a layer split by the edge lists its left-hand columns
  // first. A pixel blended with the bar would not count.
  std::vector<int> columns;
  for (int x = 0; x < bar.width; ++x)
    if (bar.at(x, y) == Pixel{255, 0, 0, 255}) columns.push_back(x);
  return columns;
}

TEST(AnimationFrames, MarqueeMovesByWholePixelsAndComesHome) {
  struct Case {
    MarqueeDirection direction;
    int frames, period;
  };
  for (const Case& c : {Case{MarqueeDirection::Left, 12, 350}, Case{MarqueeDirection::Right, 7, 350},
                        Case{MarqueeDirection::Left, 120, 500}, Case{MarqueeDirection::Right, 2, 351}}) {
    LayerMotion motion;
    motion.Marquee = static_cast<int>(c.direction);
    const int sign = c.direction == MarqueeDirection::Left ? -1 : 1;
    int previous = 0;
    for (int frame = 0; frame <= c.frames; ++frame) {
      const int offset = MarqueeOffset(motion, frame, c.frames, c.period);
      // The closing frame needs its own case: the formula below would give a full period there,
      // 350 in the first case, but the offset has to be 0 for the loop to join.
      if (frame == 0 || frame == c.frames) {
        EXPECT_EQ(offset, 0) << "home at the start and the end of the cycle";
        continue;
      }
      // Integer division drops the fraction: frame 1 of 12 over 350 pixels gives 29. Each period
      // here exceeds its frame count, so every step is at least one pixel and the strict check
      // below can hold.
      EXPECT_EQ(offset, sign * (frame * c.period / c.frames));
      EXPECT_GT(sign * offset, sign * previous) << "always onwards";
      previous = offset;
    }
  }
  EXPECT_EQ(MarqueeOffset(LayerMotion{}, 5, 12, 350), 0);
}

TEST(AnimationFrames, BlinkShowsOnTheChosenPartOfTheCycle) {
  struct Case {
    // The range is in percent of the cycle, start included and end excluded. For 75 to 25 over 8
    // frames, frame 6 stands at 75 and shows, while frame 2 stands at 25 and is hidden. Equal ends
    // give an empty range.
    int from, to, frames;
    std::vector<int> shown;
  };
  const Case cases[] = {
      {0, 100, 4, {0, 1, 2, 3}},  // the default: always
      {0, 50, 4, {0, 1}},         // the first half
      {50, 100, 4, {2, 3}},       // the second half
      {75, 25, 8, {0, 1, 6, 7}},  // wrapping past the end
      {10, 40, 10, {1, 2, 3}},    {30, 30, 6, {}},
  };
  for (const Case& c : cases) {
    LayerMotion motion;
    motion.BlinkFrom = c.from;
    motion.BlinkTo = c.to;
    std::vector<int> shown;
    for (int frame = 0; frame < c.frames; ++frame)
      if (LayerShowsOnFrame(motion, frame, c.frames)) shown.push_back(frame);
    EXPECT_EQ(shown, c.shown) << c.from << " to " << c.to << " of " << c.frames;
  }
}

TEST(AnimationFrames, AStillUserbarIgnoresMotionAndShine) {
  Project still = Plain();
  AddPicture(still, 1, Solid(4, 4, {255, 0, 0, 255}), 10, 5);
  const Image before = Frame(still, 0);
  Project set = still;
  set.Animation.Frames = 1;  // below two frames nothing plays
  set.Animation.Shine = 1;
  set.ImageLayers[0].Motion = {static_cast<int>(MarqueeDirection::Left), 50, 100};
  EXPECT_EQ(AnimationFrameCount(set), 1);
  EXPECT_EQ(Frame(set, 0), before);
  EXPECT_EQ(Frame(set, 3), before);
  EffectCatalogs none;
  EXPECT_EQ(RenderAnimationFrames(set, none), std::vector<Image>{before});
}

TEST(AnimationFrames, LayersMoveBlinkAndWrapOnTheirFrames) {
  Project p = Plain();
  p.Animation.Frames = 10;
  // Each returned reference is used up before the next picture can move the vector's storage. At
  // frame 1 this layer goes from column 2 to 2 - 35 = -33, which wraps to 350 - 33 = 317.
  AddPicture(p, 1, Solid(4, 1, {255, 0, 0, 255}), 2, 5).Motion.Marquee = static_cast<int>(MarqueeDirection::Left);
  AddPicture(p, 2, Solid(3, 1, {255, 0, 0, 255}), 100, 9).Motion = {0, 50, 100};
  EffectCatalogs none;
  const std::vector<Image> frames = RenderAnimationFrames(p, none);
  ASSERT_EQ(frames.size(), 10u);
  // Frame 0 is the bar as it stands.
  EXPECT_EQ(RedColumns(frames[0], 5), (std::vector<int>{2, 3, 4, 5}));
  // 35 pixels a frame to the left: at frame 1 it has wrapped to the right end.
  EXPECT_EQ(RedColumns(frames[1], 5), (std::vector<int>{317, 318, 319, 320}));
  // Straddling the edge, it shows on both sides.
  Project edge = p;
  edge.ImageLayers[0].PosX = 33;
  EXPECT_EQ(RedColumns(Frame(edge, 1), 5), (std::vector<int>{0, 1, 348, 349}));
  // The blinking layer shows on the second half of the cycle only.
  for (int frame = 0; frame < 10; ++frame)
    EXPECT_EQ(RedColumns(frames[frame], 9).empty(), frame < 5) << frame;
}

TEST(AnimationFrames, AnAnimatedPicturePlaysOnTheBarsClock) {
  Project p = Plain();
  p.Animation.Frames = 6;
  p.Animation.FrameDelay = 50;
  std::vector<Image> pictures = {Solid(2, 2, {255, 0, 0, 255}), Solid(2, 2, {0, 0, 255, 255}),
                                 Solid(2, 2, {0, 255, 0, 255})};
  // The pictures start at 0, 100 and 150 ms. At 50 ms a frame, bar frames 2 and 3 fall exactly on
  // the second and third starts, so a picture's start belongs to it and not to the one before.
  auto frames = MakePictureFrames(pictures, {100, 50, 150});  // a cycle of 300 ms
  ASSERT_TRUE(frames);
  ImageLayer& layer = AddPicture(p, 1, pictures[0], 0, 0);
  SetLayerImage(layer, frames->frames[0], frames);
  // The bar's frames start at 0, 50, ... 250 ms: red, red, blue, green, green, green.
  const Pixel expected[] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 255, 255},
                            {0, 255, 0, 255}, {0, 255, 0, 255}, {0, 255, 0, 255}};
  for (int frame = 0; frame < 6; ++frame) EXPECT_EQ(Frame(p, frame).at(1, 1), expected[frame]) << frame;
  EXPECT_EQ(frames->FrameAt(300), 0u);  // and round again
  // 449 wraps to 149, the last millisecond of the second picture.
  EXPECT_EQ(frames->FrameAt(449), 1u);
  // A still bar shows the first frame.
  p.Animation.Frames = 0;
  EXPECT_EQ(Frame(p, 3).at(1, 1), expected[0]);
  EXPECT_FALSE(MakePictureFrames({pictures[0]}, {100}));
}

TEST(AnimationFrames, ShineSweepsOnceUnderTheBorder) {
  Project p;  // the effects and the border of a new project
  p.Animation.Frames = 12;
  p.Animation.Shine = 1;
  Project still = p;
  still.Animation.Frames = 0;
  const Image bar = Frame(still, 0);
  EXPECT_EQ(Frame(p, 0), bar) << "frame 0 shows no shine";
  int previousLeft = -1;
  for (int frame = 1; frame < 12; ++frame) {
    const Image shown = Frame(p, frame);
    // An inverted range to begin with: if no pixel changes, left stays above right and the check
    // after the loop fails.
    int left = bar.width, right = -1;
    for (int y = 0; y < bar.height; ++y)
      for (int x = 0; x < bar.width; ++x) {
        const Pixel a = shown.at(x, y), b = bar.at(x, y);
        if (a == b) continue;
        EXPECT_TRUE(a.r >= b.r && a.g >= b.g && a.b >= b.b) << "white lightens";
        left = std::min(left, x), right = std::max(right, x);
      }
    ASSERT_LE(left, right) << "frame " << frame << " shows the band";
    // The span is gathered over all rows, so it can exceed the band's width on any single row; the
    // limit allows 12 columns beyond ShineWidth.
    EXPECT_LE(right - left, p.Animation.ShineWidth + 12) << "a band, not a wash";
    EXPECT_GT(left, previousLeft) << "left to right";
    previousLeft = left;
    // The border's outermost pixels stay the border's.
    EXPECT_EQ(shown.at(left, 0), bar.at(left, 0));
    EXPECT_EQ(shown.at(right, 18), bar.at(right, 18));
  }
}

TEST(AnimationFile, SettingsAndMotionRoundTripAndStillFilesKeepTheirBytes) {
  ScratchFolder folder;
  Project p;
  TextLayer text;
  text.Id = 7;
  text.TextContent = "GO";
  text.UseInternalFont = 1;
  p.TextLayers.push_back(text);
  p.LayerOrder.push_back(7);
  const std::string stillPath = folder / "still.tsw";
  ASSERT_TRUE(WriteProjectFile(stillPath, p));
  const std::string stillBytes = ReadFileText(stillPath);
  EXPECT_EQ(stillBytes.find("Animation"), std::string::npos);
  EXPECT_EQ(stillBytes.find("Marquee"), std::string::npos);

  // Settings of a still bar are not written: Frames below two means still.
  p.Animation.Shine = 1;
  p.Animation.Frames = 1;
  ASSERT_TRUE(WriteProjectFile(stillPath, p));
  EXPECT_EQ(ReadFileText(stillPath), stillBytes);

  p.Animation = {24, 80, 1, 0x00C0FF, 30, 60};
  p.TextLayers[0].Motion = {static_cast<int>(MarqueeDirection::Right), 0, 50};
  const std::string animatedPath = folder / "animated.tsw";
  ASSERT_TRUE(WriteProjectFile(animatedPath, p));
  const std::string bytes = ReadFileText(animatedPath);
  EXPECT_NE(bytes.find("[Animation]\r\nFrames = 24\r\nFrameDelay = 80\r\nShine = 1\r\nShineColor = 49407\r\n"
                      "ShineWidth = 30\r\nShineTransparency = 60\r\n[Layers]"),
            std::string::npos);
  // BlinkFrom is 0, its default, so it is left out. A missing key reads back as its default, which
  // keeps the round trip exact.
  EXPECT_NE(bytes.find("CustomFontStyle = 0\r\nMarquee = 2\r\nBlinkTo = 50\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("FileVersion = 2\r\n"), std::string::npos);
  const ProjectReadResult read = ReadProjectFile(animatedPath, 96);
  ASSERT_EQ(read.error, ProjectReadError::None);
  EXPECT_EQ(read.project.Animation, p.Animation);
  EXPECT_EQ(read.project.TextLayers.at(0).Motion, p.TextLayers[0].Motion);

  // An older file has none of the keys and reads as a still bar.
  const ProjectReadResult old = ReadProjectFile(stillPath, 96);
  EXPECT_EQ(old.project.Animation, AnimationSettings{});
  EXPECT_EQ(old.project.TextLayers.at(0).Motion, LayerMotion{});
}

TEST(AnimationFile, ValuesOutOfRangeAreHeldToIt) {
  ScratchFolder folder;
  const std::string path = folder / "hand.tsw";
  // Each call overwrites the same file. The layer text comes last so that its keys fall into group
  // [1], which Type = 0 makes a text layer.
  const auto read = [&](const std::string& animation, const std::string& layer) {
    test::WriteFileBytes(path, "[Header]\r\nFileID = Tandrel Stripewright\r\nFileVersion = 2\r\n" + animation +
                                   "[Layers]\r\nLayer0 = 1\r\n[1]\r\nType = 0\r\n" + layer);
    return ReadProjectFile(path, 96).project;
  };
  const Project wild = read("[Animation]\r\nFrames = 9999\r\nFrameDelay = 1\r\nShine = 7\r\nShineWidth = 0\r\n"
                            "ShineTransparency = 900\r\n",
                            "Marquee = 5\r\nBlinkFrom = -3\r\nBlinkTo = 400\r\n");
  // Frames is cut to 120 and ShineTransparency to 255, while FrameDelay rises to 20 and ShineWidth
  // to 2. Shine = 7 becomes 0, not the nearer 1, and the absent colour reads as white.
  EXPECT_EQ(wild.Animation, (AnimationSettings{120, 20, 0, kWhite, 2, 255}));
  // Marquee = 5 falls back to the default, and the blink ends are held to 0 and 100, which is the
  // default range.
  EXPECT_EQ(wild.TextLayers.at(0).Motion, LayerMotion{});
  const Project one = read("[Animation]\r\nFrames = 1\r\nShine = 1\r\n", "");
  EXPECT_FALSE(one.Animation.animated());
  EXPECT_EQ(one.Animation, AnimationSettings{});
}

TEST(AnimationFile, AnimationEditsAreUndone) {
  Project before;
  Project after = before;
  after.Animation.Frames = 12;
  after.Animation.Shine = 1;
  // The change runs from before to after, so Undo has to start from a project in the after state.
  const ProjectChange change = CompareProjects(before, after);
  ASSERT_FALSE(change.empty());
  Project undone = after;
  ApplyProjectChange(undone, change, ChangeDirection::Undo);
  EXPECT_EQ(undone.Animation, before.Animation);
}

}  // namespace
}  // namespace tsw
