/*
 * Renders whole projects and compares the userbar with pixels worked out by hand or with a plainer
 * render. MakeCatalogs supplies effect images with easily located marks, NoEffects gives a project
 * that shows only its gradient, and RenderOf returns the finished bar. Tests then switch on one
 * feature at a time, such as a layer, a flip or a transparency. Rendering can change both the
 * project and the catalogs, so the order of renders matters wherever a test reuses them.
 */
#include <gtest/gtest.h>

#include "model/project.h"
#include "render/builtin_font.h"
#include "render/compositor.h"
#include "render/drawing.h"
#include "render/gradient.h"

namespace tsw {
namespace {

// A small catalog of three kinds with recognisable overlays.
EffectCatalogs MakeCatalogs() {
  // Each entry is an image painted by a function of x and y, with its own id from the registry.
  // The steps stay 0 except for the scanlines, whose 350 by 2 tile repeats every 350 columns and 2
  // rows.
  EffectCatalogs c;
  LayerIdRegistry ids;
  const auto entry = [&](std::string name, int w, int h, auto paint, int stepX = 0, int stepY = 0) {
    EffectDefinition e{std::move(name), Image(w, h, 32), ids.NewLayerId(), stepX, stepY};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) e.image.at(x, y) = paint(x, y);
    return e;
  };
  // Glow: dark at the top rows only, so a vertical flip shows.
  c.of(EffectKind::InnerGlow).push_back(entry("second", 350, 19, [](int, int) { return Pixel{0, 0, 0, 0}; }));
  // The entry pushed before this one is fully transparent, so picking the wrong glow would leave
  // rows 0-3 without any and show up in the pixel checks.
  c.of(EffectKind::InnerGlow).push_back(
      entry("top", 350, 19, [](int, int y) { return Pixel{0, 0, 0, std::uint8_t(y < 4 ? 200 : 0)}; }));
  c.of(EffectKind::Scanlines).push_back(
      entry("lines", 350, 2, [](int, int y) { return Pixel{0, 0, 0, std::uint8_t(y == 0 ? 255 : 0)}; }, 350, 2));
  // Only columns 0-99 are lit, so a test can look at x = 50 with the highlight and at x = 200
  // without it.
  c.of(EffectKind::Highlight).push_back(
      entry("left", 350, 19, [](int x, int) { return Pixel{255, 255, 255, std::uint8_t(x < 100 ? 120 : 0)}; }));
  return c;
}

// The slots and the border are switched off by hand because a new project has them on.
Project NoEffects() {
  Project p;
  for (EffectSlot& s : p.Effects) s.Enabled = 0;
  p.AddBorders = 0;
  return p;
}

// Both parameters are non-const references because a render carries out pending flips: it clears
// the flag in the project and mirrors the image in the catalog. The targets are new for each call,
// so nothing drawn earlier carries over.
Image RenderOf(Project& p, EffectCatalogs& c) {
  RenderTargets t;
  RenderUserbar(p, c, t);
  return t.userbar;
}

TEST(Compositor, NewProjectRender) {
  EffectCatalogs catalogs = MakeCatalogs();
  Project project;
  RenderTargets targets;
  RenderUserbar(project, catalogs, targets);
  const Image& u = targets.userbar;
  // Border: a one-pixel frame in (0, 100, 0), opaque.
  for (int x = 0; x < 350; ++x) {
    ASSERT_EQ(u.at(x, 0), (Pixel{0, 100, 0, 255}));
    ASSERT_EQ(u.at(x, 18), (Pixel{0, 100, 0, 255}));
  }
  for (int y = 0; y < 19; ++y) ASSERT_EQ(u.at(349, y), (Pixel{0, 100, 0, 255}));
  // Inside: the gradient with the effects blended by hand. Scanlines tint
  // their black even rows white at opacity 105; the glow list is reversed, so
  // its first row is "top", which whitens rows 0-3 at 200 * 155 / 255.
  const Image g = MakeGradientImage(350, 19, MakeRgb(0, 140, 0), MakeRgb(200, 250, 20), 0);
  // Integer division truncates at every step, so the opacity has to be reduced first and the blend
  // done afterwards, as below: 200 * 155 / 255 = 121 for the glow and 120 * 155 / 255 = 72 for the
  // highlight.
  const auto over = [](int src, int s, int dst) { return (src * s + dst * (255 - s)) / 255; };
  {
    const int x = 200, y = 5;  // scanline row (odd), no glow, no highlight
    EXPECT_EQ(u.at(x, y).g, g.at(x, y).g);
  }
  {
    const int x = 200, y = 2;  // scanline row 2: white at 105, then glow white at 200*155/255
    // The scanline goes under the glow. Swapping the two blends could change the truncated result.
    int gg = over(255, 105, g.at(x, y).g);
    gg = over(255, 200 * 155 / 255, gg);
    EXPECT_EQ(u.at(x, y).g, gg);
  }
  {
    const int x = 50, y = 9;  // highlight only: white at 120*155/255
    EXPECT_EQ(u.at(x, y).r, over(255, 120 * 155 / 255, g.at(x, y).r));
  }
  for (const Pixel& p : u.pixels) ASSERT_EQ(p.a, 255);
  // Preview: userbar at (25, 9) over the checkerboard.
  const Image& pv = targets.preview;
  EXPECT_EQ(pv.at(25, 9), u.at(0, 0));
  EXPECT_EQ(pv.at(25 + 349, 9 + 18), u.at(349, 18));
  EXPECT_EQ(pv.at(0, 0), (Pixel{192, 192, 192, 255}));
  EXPECT_EQ(pv.at(3, 0), (Pixel{255, 255, 255, 255}));
  // The squares are 3 pixels wide and grey where the two square indices add up to an even number.
  // Here 399 / 3 + 34 / 3 = 133 + 11 = 144, so the corner is grey.
  EXPECT_EQ(pv.at(399, 34), ((399 / 3 + 34 / 3) % 2 == 0 ? Pixel{192, 192, 192, 255} : Pixel{255, 255, 255, 255}));
}

TEST(Compositor, WithNothingEnabledTheUserbarIsTheGradient) {
  EffectCatalogs catalogs = MakeCatalogs();
  for (int type : {0, 1}) {
    Project p = NoEffects();
    p.GradientType = type;
    const Image g = MakeGradientImage(350, 19, p.firstColor(), p.secondColor(), type);
    const Image u = RenderOf(p, catalogs);
    for (std::size_t i = 0; i < u.pixels.size(); ++i) ASSERT_EQ(u.pixels[i], g.pixels[i]) << "type " << type;
  }
  Project unknown = NoEffects();
  unknown.GradientType = 7;  // no gradient: opaque white
  for (const Pixel& px : RenderOf(unknown, catalogs).pixels) ASSERT_EQ(px, (Pixel{255, 255, 255, 255}));
}

TEST(Compositor, InternalFontLayerAtFiveThree) {
  EffectCatalogs catalogs = MakeCatalogs();
  Project p = NoEffects();
  TextLayer t;
  t.Id = 1;
  t.TextContent = "A";
  t.UseInternalFont = 1;
  p.TextLayers.push_back(std::move(t));
  p.LayerOrder.push_back(1);
  const Image u = RenderOf(p, catalogs);
  int top = 99, left = 99;
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 350; ++x)
      if (u.at(x, y) == Pixel{5, 0, 5, 255}) top = std::min(top, y), left = std::min(left, x);
  // The layer sets no position, so this also pins its default origin of (5, 3): the ink of A
  // begins one column and three rows into its cell.
  EXPECT_EQ(top, 6);
  EXPECT_EQ(left, 6);
}

TEST(Compositor, ImageLayers) {
  EffectCatalogs catalogs = MakeCatalogs();
  Image logo(20, 20, 32);
  // Red follows x and green follows y, at most 190, so every logo pixel is unique and a shift by
  // one pixel is noticed.
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) logo.at(x, y) = Pixel{std::uint8_t(x * 10), std::uint8_t(y * 10), 77, 255};
  // Renders the logo as the only layer over the plain gradient. The id in LayerOrder has to match
  // the layer's Id, since the order refers to layers by id.
  const auto withLayer = [&](int x, int y, int scale, int transparency) {
    Project p = NoEffects();
    ImageLayer layer;
    layer.Id = 5;
    layer.PosX = x;
    layer.PosY = y;
    layer.Scale = scale;
    layer.Transparency = transparency;
    SetLayerImage(layer, logo);
    p.ImageLayers.push_back(std::move(layer));
    p.LayerOrder.push_back(5);
    return RenderOf(p, catalogs);
  };
  // At natural size every pixel is the file's.
  const Image at = withLayer(3, -2, 100, 0);
  // With PosY at -2 the bar's row 0 shows the logo's row 2.
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(at.at(3 + x, y), logo.at(x, y + 2));
  // Negative positions cut off the top-left corner.
  const Image cut = withLayer(-10, -10, 100, 0);
  EXPECT_EQ(cut.at(0, 0), logo.at(10, 10));
  EXPECT_EQ(cut.at(9, 9), logo.at(19, 19));
  // Scaled to 50 %: 10 x 10 pixels; a layer at transparency 255 draws nothing.
  Project base = NoEffects();
  const Image gradientOnly = RenderOf(base, catalogs);
  const Image half = withLayer(0, 0, 50, 0);
  // (9, 9) is the last pixel inside the 10 by 10 result and (10, 10) the first outside it, so
  // together they fix the scaled size.
  EXPECT_NE(half.at(9, 9), gradientOnly.at(9, 9));
  EXPECT_EQ(half.at(10, 10), gradientOnly.at(10, 10));
  EXPECT_EQ(withLayer(0, 0, 100, 255), gradientOnly);
  EXPECT_EQ(withLayer(0, 0, 2, 0), gradientOnly);  // 2 % of 20 rounds to 0
  // Halves round to the even neighbour: 10.5 becomes 10, 11.5 becomes 12 and 4.5 becomes 4. A
  // negative scale gives the length of its absolute value.
  EXPECT_EQ(ScaledLength(50, 21), 10);
  EXPECT_EQ(ScaledLength(50, 23), 12);
  EXPECT_EQ(ScaledLength(150, 3), 4);
  EXPECT_EQ(ScaledLength(-50, 20), 10);
}

TEST(Compositor, KeyedImageLayerUsesTheKeyedCopy) {
  EffectCatalogs catalogs = MakeCatalogs();
  Image logo(2, 1, 24);
  // The two pixels differ by one step of blue. Pure green disappears and its neighbour stays, so
  // the key has to match exactly.
  logo.at(0, 0) = {0, 255, 0, 255};
  logo.at(1, 0) = {0, 255, 1, 255};
  Project p = NoEffects();
  // Taken before the layer is added, so it shows what must appear through the keyed pixel.
  const Image background = RenderOf(p, catalogs);
  ImageLayer layer;
  layer.Id = 9;
  layer.PosX = 0;
  layer.PosY = 0;
  layer.UseTransparency = 1;
  SetLayerImage(layer, logo);
  p.ImageLayers.push_back(std::move(layer));
  p.LayerOrder = {42, 9};  // an id that names no layer is skipped
  const Image u = RenderOf(p, catalogs);
  EXPECT_EQ(u.at(0, 0), background.at(0, 0));
  EXPECT_EQ(u.at(1, 0), (Pixel{0, 255, 1, 255}));
}

TEST(Compositor, FlipsAreCarriedOutOnceOnTheCatalogImage) {
  EffectCatalogs catalogs = MakeCatalogs();
  Project p = NoEffects();
  p.effect(EffectKind::InnerGlow).Enabled = 1;
  const Image before = RenderOf(p, catalogs);
  EXPECT_EQ(RenderOf(p, catalogs), before);  // renders repeat exactly

  p.effect(EffectKind::InnerGlow).PendingFlipVert = 1;
  const Image flipped = RenderOf(p, catalogs);
  EXPECT_EQ(p.effect(EffectKind::InnerGlow).PendingFlipVert, 0);
  EXPECT_NE(flipped, before);
  // The glow moves from rows 0-3 to rows 15-18. The comparison relies on the gradient having the
  // same colour in rows 0 and 18 of a column.
  EXPECT_EQ(flipped.at(100, 18), before.at(100, 0));
  EXPECT_EQ(RenderOf(p, catalogs), flipped);  // the mirror lasts
  p.effect(EffectKind::InnerGlow).PendingFlipVert = 1;
  EXPECT_EQ(RenderOf(p, catalogs), before);  // twice is the first orientation

  // A disabled slot keeps its flip pending; a slot without an entry drops it.
  p.effect(EffectKind::InnerGlow).Enabled = 0;
  // The slot is off during the next render, so the request has to survive until the slot is
  // enabled again.
  p.effect(EffectKind::InnerGlow).PendingFlipHoriz = 1;
  RenderOf(p, catalogs);
  EXPECT_EQ(p.effect(EffectKind::InnerGlow).PendingFlipHoriz, 1);
  p.effect(EffectKind::InnerGlow).Enabled = 1;
  // The catalog holds two glow entries, so index 5 names none. The render must cope with that and
  // still clear the flag, although there is no image to mirror.
  p.effect(EffectKind::InnerGlow).EntryIndex = 5;
  RenderOf(p, catalogs);
  EXPECT_EQ(p.effect(EffectKind::InnerGlow).PendingFlipHoriz, 0);
}

TEST(Compositor, ScanlineStepsBelowOneStillEnd) {
  EffectCatalogs catalogs = MakeCatalogs();
  // A loop that advanced by a step of 0 or less would never reach the edge of the bar. The real
  // check is that the render returns at all; the width only gives the test something to compare.
  for (auto [sx, sy] : {std::pair{0, 0}, std::pair{-5, 1}, std::pair{1, -3}}) {
    catalogs.of(EffectKind::Scanlines)[0].StepX = sx;
    catalogs.of(EffectKind::Scanlines)[0].StepY = sy;
    Project p = NoEffects();
    p.effect(EffectKind::Scanlines).Enabled = 1;
    const Image u = RenderOf(p, catalogs);
    EXPECT_EQ(u.width, 350);
  }
}

TEST(Compositor, TransparencyTwoFiftyFiveLeavesTheUserbarUnchanged) {
  EffectCatalogs catalogs = MakeCatalogs();
  Project plain = NoEffects();
  const Image expected = RenderOf(plain, catalogs);
  Project p = NoEffects();
  // Every effect is enabled yet fully transparent, so each one goes through the render and must
  // leave no trace, not even a rounding difference. The border stays off in both projects because
  // it would change the frame.
  for (EffectSlot& s : p.Effects) {
    s.Enabled = 1;
    s.Transparency = 255;
  }
  TextLayer t;
  t.Id = 3;
  t.TextContent = "HIDDEN";
  t.UseInternalFont = 1;
  t.Transparency = 255;
  p.TextLayers.push_back(std::move(t));
  p.LayerOrder.push_back(3);
  EXPECT_EQ(RenderOf(p, catalogs), expected);
}

}  // namespace
}  // namespace tsw
