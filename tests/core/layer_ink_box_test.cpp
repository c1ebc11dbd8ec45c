// The box of the pixels a layer paints, centring it on the bar and snapping
// it to the centre lines, on real fonts and pictures.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/project.h"
#include "render/compositor.h"
#include "render/layer_ink_box.h"

namespace tsw {
namespace {

// Text is black and pictures are red because the tests find painted pixels by comparing them with
// a white bar; white ink would go unnoticed.
constexpr RgbColor kBlack = 0;

// Sets the font directly on the layer, so the layer is ready to draw without a separate loading
// step. The id of 1 has to match the one entry With() puts in LayerOrder.
TextLayer SystemText(const std::string& utf8, int pointSize = 10) {
  TextLayer t;
  t.Id = 1;
  t.UseInternalFont = 0;
  t.UseCustomFont = 1;
  t.CustomFontName = "DejaVu Sans";
  t.CustomFontSize = pointSize;
  t.LoadedFont = Font::Load({t.CustomFontName, pointSize, 0, 96});
  t.TextColor = kBlack;
  SetLayerText(t, utf8);
  return t;
}

TextLayer BuiltinText(const std::string& text) {
  TextLayer t;
  t.Id = 1;
  t.UseInternalFont = 1;
  t.TextColor = kBlack;
  SetLayerText(t, text);
  return t;
}

// A w x h picture in red; `keyed` pixels in pure green around it (keyed
// away), `clear` pixels of alpha 0 around that.
ImageLayer Picture(int w, int h, int keyed = 0, int clear = 0) {
  // The borders run along all four sides, so each adds twice its thickness to both dimensions.
  const int fullW = w + 2 * (keyed + clear), fullH = h + 2 * (keyed + clear);
  Image picture(fullW, fullH, 32);
  for (int y = 0; y < fullH; ++y)
    for (int x = 0; x < fullW; ++x) {
      // Distance to the nearest side, 0 on the outermost ring. With w 5, h 2, keyed 1 and clear 2
      // the picture is 11 x 8: rings 0 and 1 are clear, ring 2 is green, and red is left in
      // columns 3 to 7 and rows 3 to 4.
      const int edge = std::min({x, y, fullW - 1 - x, fullH - 1 - y});
      picture.at(x, y) = edge < clear ? Pixel{9, 9, 9, 0} : edge < clear + keyed ? Pixel{0, 255, 0, 255}
                                                                                  : Pixel{200, 0, 0, 255};
    }
  ImageLayer layer;
  layer.Id = 1;
  // Without keying the green would be painted and count as ink. The key colour stays at the
  // layer's default, which must therefore equal the green used above.
  layer.UseTransparency = keyed > 0 ? 1 : 0;
  SetLayerImage(layer, std::move(picture));
  return layer;
}

// Holds a factory instead of a finished project, so each test gets its own copy to move about.
struct LayerCase {
  const char* name;
  std::function<Project()> make;  // a project whose only layer has id 1
};

template <typename Layer>
Project With(Layer layer, int x = 20, int y = 3) {
  Project p;
  // Effects, borders and a gradient would change pixels outside the layer, and ChangedOnBar()
  // would count them as ink.
  for (EffectSlot& s : p.Effects) s.Enabled = 0;
  p.AddBorders = 0;
  p.GradientType = 2;  // plain white
  layer.PosX = x;
  layer.PosY = y;
  // The two layer types go into different vectors, and if constexpr compiles only the push_back
  // that fits the type.
  if constexpr (std::is_same_v<Layer, TextLayer>)
    p.TextLayers.push_back(std::move(layer));
  else
    p.ImageLayers.push_back(std::move(layer));
  p.LayerOrder = {1};
  return p;
}

const std::vector<LayerCase>& Layers() {
  static const std::vector<LayerCase> cases = {
      {"system font", [] { return With(SystemText("Hi there")); }},
      {"system font, other scripts", [] { return With(SystemText("Łódź Café 日本")); }},
      {"system font, one dot", [] { return With(SystemText(".", 9)); }},
      {"built-in font", [] { return With(BuiltinText("AB 12")); }},
      {"picture 6 x 4", [] { return With(Picture(6, 4)); }},
      {"picture 7 x 5", [] { return With(Picture(7, 5)); }},
      {"picture 8 x 3, keyed border", [] { return With(Picture(8, 3, 2)); }},
      {"picture 5 x 6, clear border", [] { return With(Picture(5, 6, 0, 3)); }},
      {"picture 5 x 2, both borders", [] { return With(Picture(5, 2, 1, 2)); }},
  };
  return cases;
}

// The box of the bar pixels that differ from plain white.
InkBox ChangedOnBar(Project project) {
  EffectCatalogs catalogs;
  RenderTargets targets;
  RenderUserbar(project, catalogs, targets);
  // Starts inside out, so the first differing pixel sets all four sides; a right still at -1 means
  // none was found. Both ends are inclusive, hence the + 1: columns 20 to 25 are 6 wide.
  int left = kUserbarWidth, top = kUserbarHeight, right = -1, bottom = -1;
  for (int y = 0; y < kUserbarHeight; ++y)
    for (int x = 0; x < kUserbarWidth; ++x)
      if (targets.userbar.at(x, y) != Pixel{255, 255, 255, 255}) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (right < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

LayerBase& OnlyLayer(Project& p) { return *FindLayer(p, 1).base(); }

TEST(LayerInkBox, IsTheBoxOfWhatTheLayerPaintsOnTheBar) {
  for (const LayerCase& c : Layers()) {
    const Project p = c.make();
    const InkBox box = LayerInkBox(p, 1);
    // Without this, two empty boxes would agree and the comparison below would pass on a layer
    // that drew nothing.
    EXPECT_FALSE(box.empty()) << c.name;
    EXPECT_EQ(box, ChangedOnBar(p)) << c.name;
  }
}

TEST(LayerInkBox, CountsWhatLiesOffTheBar) {
  for (const LayerCase& c : Layers()) {
    Project p = c.make();
    const InkBox onBar = LayerInkBox(p, 1);
    // From 20, 3 these lead to -10, -9, to 360, 13 and to 2020, -497. A render shows only what is
    // on the bar, so the expected box is the first one shifted, not ChangedOnBar().
    for (const auto& [dx, dy] : {std::pair{-30, -12}, std::pair{340, 10}, std::pair{2000, -500}}) {
      OnlyLayer(p).PosX = 20 + dx;
      OnlyLayer(p).PosY = 3 + dy;
      EXPECT_EQ(LayerInkBox(p, 1), (InkBox{onBar.x + dx, onBar.y + dy, onBar.width, onBar.height}))
          << c.name << " moved by " << dx << ", " << dy;
    }
  }
}

TEST(LayerInkBox, IsEmptyWhenTheLayerPaintsNothing) {
  TextLayer invisible = SystemText("Hi");
  invisible.Transparency = 255;
  TextLayer fontless = SystemText("Hi");
  fontless.LoadedFont.reset();
  // Picture(0, 0, 3) is 6 x 6 with no pixel further than 2 from a side, so all of it is green.
  const std::vector<std::pair<const char*, Project>> cases = {
      {"fully transparent", With(invisible)},
      {"no font", With(fontless)},
      {"every pixel keyed", With(Picture(0, 0, 3))},
      {"no picture", With(ImageLayer{})},
  };
  for (const auto& [name, project] : cases) {
    EXPECT_TRUE(LayerInkBox(project, 1).empty()) << name;
    // Nothing to centre: the layer stays.
    EXPECT_EQ(CentredPosition({20, 3}, LayerInkBox(project, 1), true, true), (LayerPosition{20, 3})) << name;
  }
  EXPECT_TRUE(LayerInkBox(With(Picture(4, 4)), 2).empty()) << "no such layer";
}

// Half the spare room is rounded towards minus infinity: 11 on 350 leaves 339 and starts at 169.
// For 20 on 19 the spare is -1 and the start -1, where plain integer division would give 0.
TEST(Centring, RoundsDownTheSameWayForOddRemainders) {
  const struct {
    int length, bar, start;
  } cases[] = {{10, 350, 170}, {11, 350, 169}, {350, 350, 0}, {4, 19, 7}, {5, 19, 7},
               {19, 19, 0},    {20, 19, -1},   {21, 19, -1},  {22, 19, -2}};
  for (const auto& c : cases) EXPECT_EQ(CentredStart(c.length, c.bar), c.start) << c.length << " on " << c.bar;
}

TEST(Centring, PutsTheInkBoxInTheMiddleOfTheBar) {
  std::vector<LayerCase> cases = Layers();
  // Negative room must round the same way: 401 on 350 starts at -26, leaving -26 on the left and
  // -25 on the right, still one more on the right.
  cases.push_back({"picture wider and taller than the bar", [] { return With(Picture(401, 24)); }});
  cases.push_back({"picture off the bar", [] { return With(Picture(6, 5), -40, 30); }});
  for (const LayerCase& c : cases) {
    Project p = c.make();
    const InkBox before = LayerInkBox(p, 1);
    const LayerPosition at{OnlyLayer(p).PosX, OnlyLayer(p).PosY};
    for (const auto& [horizontally, vertically] : {std::pair{true, false}, std::pair{false, true}}) {
      // The ink is centred, not the layer's corner. The 8 x 3 picture with a keyed border of 2 has
      // its ink at 22 when placed at 20; the ink belongs at 171, so the layer goes to 169.
      const LayerPosition centred = CentredPosition(at, before, horizontally, vertically);
      OnlyLayer(p).PosX = centred.x;
      OnlyLayer(p).PosY = centred.y;
      const InkBox after = LayerInkBox(p, 1);
      EXPECT_EQ(after.width, before.width) << c.name;
      EXPECT_EQ(after.height, before.height) << c.name;
      if (horizontally) {
        // Equal room left and right, or one pixel more on the right.
        const int spare = kUserbarWidth - (after.x + after.width) - after.x;
        EXPECT_TRUE(spare == 0 || spare == 1) << c.name << ": x " << after.x << ", width " << after.width;
        EXPECT_EQ(centred.y, at.y) << c.name;
      } else {
        const int spare = kUserbarHeight - (after.y + after.height) - after.y;
        EXPECT_TRUE(spare == 0 || spare == 1) << c.name << ": y " << after.y << ", height " << after.height;
        EXPECT_EQ(centred.x, at.x) << c.name;
      }
      // Puts the layer back, so the vertical pass starts from the position that `before` was
      // measured at.
      OnlyLayer(p).PosX = at.x;
      OnlyLayer(p).PosY = at.y;
    }
  }
}

TEST(Snapping, TakesEachAxisToTheCentreWithinTwoPixels) {
  // A 10 x 5 box one column right of the layer's position: centred, the
  // box starts at 170, 7, so the layer at 169, 7.
  const struct {
    // The axes are judged separately: at 172, 8 the x is 3 away and stays, while the y is 1 away
    // and goes to 7. A distance of exactly 2 still snaps, as 171 and 167 show.
    int x, y;
    LayerPosition snapped;
  } cases[] = {
      {169, 7, {169, 7}},  {171, 7, {169, 7}},  {167, 5, {169, 7}},  {168, 9, {169, 7}},
      {172, 7, {172, 7}},  {166, 4, {166, 4}},  {172, 8, {172, 7}},  {170, 10, {169, 10}},
      {20, 3, {20, 3}},    {169, -20, {169, -20}},
  };
  for (const auto& c : cases) {
    const InkBox box{c.x + 1, c.y, 10, 5};
    EXPECT_EQ(SnappedPosition({c.x, c.y}, box), c.snapped) << c.x << ", " << c.y;
  }
  EXPECT_EQ(SnappedPosition({168, 6}, InkBox{}), (LayerPosition{168, 6})) << "nothing painted";
}

}  // namespace
}  // namespace tsw
