// A hidden layer: drawn on no frame of the bar, and no press takes it, yet
// measured as it would show; its colours are kept out of a GIF's exact
// ones and its text out of a batch's notes.
#include <gtest/gtest.h>

#include <algorithm>

#include "model/project.h"
#include "render/animation_export.h"
#include "render/compositor.h"
#include "render/layer_hit_map.h"
#include "render/layer_ink_box.h"
#include "render/text_placement.h"

namespace tsw {
namespace {

constexpr LayerId kBack = 1, kText = 2;
constexpr RgbColor kTextColor = MakeRgb(20, 40, 220);

// A red 40 x 12 block behind a text in the built-in font that scrolls on
// an animated bar; no effects, no border.
Project BlockAndText() {
  Project p;
  for (EffectSlot& slot : p.Effects) slot.Enabled = 0;
  p.AddBorders = 0;
  ImageLayer back;
  back.Id = kBack;
  back.PosX = 10;
  back.PosY = 3;
  Image block(40, 12, 32);
  std::fill(block.pixels.begin(), block.pixels.end(), Pixel{200, 0, 0, 255});
  SetLayerImage(back, std::move(block));
  TextLayer text;
  text.Id = kText;
  text.PosX = 12;
  text.PosY = 4;
  text.UseInternalFont = 1;
  text.TextColor = kTextColor;
  SetLayerText(text, "Ságó");  // "á" and "ó" are not in the built-in font
  text.Motion.Marquee = static_cast<int>(MarqueeDirection::Left);
  p.ImageLayers.push_back(std::move(back));
  p.TextLayers.push_back(std::move(text));
  p.LayerOrder = {kBack, kText};
  p.Animation.Frames = 4;
  return p;
}

Image Frame(Project& project, int frame) {
  EffectCatalogs none;
  RenderTargets targets;
  RenderUserbar(project, none, targets, frame);
  return targets.userbar;
}

TEST(HiddenLayer, IsDrawnOnNoFrameAndNoPressTakesIt) {
  Project shown = BlockAndText(), hidden = shown, without = shown;
  FindLayer(hidden, kText).base()->Hidden = 1;
  RemoveLayer(without, kText);
  for (const int frame : {0, 1, 3}) {
    SCOPED_TRACE(frame);
    const Image bar = Frame(hidden, frame);
    EXPECT_EQ(bar, Frame(without, frame));
    EXPECT_NE(bar, Frame(shown, frame)) << "the text shows when not hidden";
  }
  hidden.Animation.Frames = 0;
  without.Animation.Frames = 0;
  EXPECT_EQ(Frame(hidden, 0), Frame(without, 0)) << "on a still bar too";

  // Where the text paints over the block, a press takes the block behind it.
  const LayerHitMap shownHits(shown), hiddenHits(hidden);
  int textPixels = 0;
  for (int y = 0; y < kUserbarHeight; ++y)
    for (int x = 0; x < kUserbarWidth; ++x) {
      if (shownHits.at(x, y) != kText) continue;
      ++textPixels;
      const bool onBlock = x >= 10 && x < 50 && y >= 3 && y < 15;
      EXPECT_EQ(hiddenHits.at(x, y), onBlock ? std::optional(kBack) : std::nullopt) << x << "," << y;
    }
  EXPECT_GT(textPixels, 0);

  const InkBox box = LayerInkBox(hidden, kText);
  EXPECT_FALSE(box.empty());
  EXPECT_EQ(box, LayerInkBox(shown, kText)) << "measured as it would show";
}

TEST(HiddenLayer, ItsColourAndItsNotesAreLeftOut) {
  Project shown = BlockAndText(), hidden = shown;
  FindLayer(hidden, kText).base()->Hidden = 1;
  const std::vector<RgbColor> colors = ExactColors(shown);
  EXPECT_NE(std::find(colors.begin(), colors.end(), kTextColor), colors.end());
  EXPECT_TRUE(ExactColors(hidden).empty());
  EXPECT_EQ(TextLayerNotes(shown).size(), 1u);
  EXPECT_TRUE(TextLayerNotes(hidden).empty());
}

}  // namespace
}  // namespace tsw
