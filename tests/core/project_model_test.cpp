/*
 * Checks the in-memory project on small projects built by hand: unique layer ids, default and
 * reset values, finding, removing and duplicating layers, and the flips and colour key applied to
 * a layer's picture. A layer lives in one of two lists by kind, while LayerOrder holds ids only,
 * so the tests fill in both and expect removal and duplication to keep them in step. The last test
 * is separate and converts text between Windows-1252 and UTF-8.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "base/text_encoding.h"
#include "model/project.h"

namespace tsw {
namespace {

TEST(LayerIds, UniqueInRangeAndNeverReused) {
  LayerIdRegistry ids;
  std::set<LayerId> seen;
  for (int i = 0; i < 5000; ++i) {
    const LayerId id = ids.NewLayerId();
    ASSERT_GE(id, 0);
    ASSERT_LE(id, kMaxLayerId);
    // insert gives false in second for an id already in the set, so the first repeat ends the
    // test.
    ASSERT_TRUE(seen.insert(id).second);
    ASSERT_TRUE(ids.IsLayerIdUsed(id));
  }
  EXPECT_EQ(ids.size(), 5000u);
  // The run-wide registry is one and the same for every caller.
  const LayerId global = NewLayerId();
  EXPECT_TRUE(IsLayerIdUsed(global));
  EXPECT_TRUE(GlobalLayerIds().IsLayerIdUsed(global));
}

TEST(ProjectModel, NewProjectDefaults) {
  const Project p;
  const int transparencies[] = {100, 150, 100};
  for (int k = 0; k < 3; ++k) {
    const EffectSlot& s = p.Effects[static_cast<std::size_t>(k)];
    EXPECT_EQ(s.Enabled, 1);
    EXPECT_EQ(s.EntryIndex, 0);
    EXPECT_EQ(s.Color, 16777215u);
    EXPECT_EQ(s.Transparency, transparencies[k]);
  }
  EXPECT_EQ(p.AddBorders, 1);
  // 25600 is 100 * 256: only the second-lowest byte is set, to 100.
  EXPECT_EQ(p.BordersColor, 25600u);
  EXPECT_EQ(p.GradientType, 0);
  EXPECT_EQ(p.firstColor(), MakeRgb(0, 140, 0));
  EXPECT_EQ(p.secondColor(), MakeRgb(200, 250, 20));
  EXPECT_TRUE(p.LayerOrder.empty());
  // The prefix is not simply the enumerator's name: InnerGlow gives "Glow", and Scanlines loses
  // its s.
  EXPECT_EQ(EffectPrefix(EffectKind::InnerGlow), "Glow");
  EXPECT_EQ(EffectPrefix(EffectKind::Scanlines), "Scanline");
  EXPECT_EQ(EffectPrefix(EffectKind::Highlight), "Highlight");
}

TEST(ProjectModel, ResetKeepsFlipParityAndDropsEverythingElse) {
  Project p;
  LayerIdRegistry ids;
  for (EffectSlot& s : p.Effects) {
    // Flipped and pending flags all start at 1. After the reset the flipped ones must still be 1
    // and the pending ones 0, so a flip still waiting is dropped without touching the flags
    // already set.
    s = EffectSlot{0, 3, 123, 1, 1, 1, 1, 7};
  }
  p.AddBorders = 0;
  p.BordersColor = 5;
  p.GradientType = 1;
  // One channel of each gradient colour is enough to leave the defaults: (0, 140, 0) becomes (9,
  // 140, 0) and (200, 250, 20) becomes (200, 250, 9).
  p.FirstColorR = p.SecondColorB = 9;
  p.ProjectPath = "/tmp/x.tsw";
  TextLayer t;
  t.Id = ids.NewLayerId();
  p.LayerOrder.push_back(t.Id);
  p.TextLayers.push_back(std::move(t));
  ResetProjectValues(p);
  const Project fresh;
  for (int k = 0; k < 3; ++k) {
    const EffectSlot& s = p.Effects[static_cast<std::size_t>(k)];
    EXPECT_EQ(s.FlippedVert, 1);
    EXPECT_EQ(s.FlippedHoriz, 1);
    EXPECT_EQ(s.PendingFlipVert, 0);
    EXPECT_EQ(s.PendingFlipHoriz, 0);
    EXPECT_EQ(s.Enabled, 1);
    EXPECT_EQ(s.EntryIndex, 0);
    EXPECT_EQ(s.Color, fresh.Effects[static_cast<std::size_t>(k)].Color);
    EXPECT_EQ(s.Transparency, fresh.Effects[static_cast<std::size_t>(k)].Transparency);
  }
  EXPECT_EQ(p.AddBorders, 1);
  EXPECT_EQ(p.BordersColor, 25600u);
  EXPECT_EQ(p.GradientType, 0);
  EXPECT_EQ(p.firstColor(), fresh.firstColor());
  EXPECT_EQ(p.secondColor(), fresh.secondColor());
  EXPECT_TRUE(p.ProjectPath.empty());
  EXPECT_TRUE(p.TextLayers.empty() && p.ImageLayers.empty() && p.LayerOrder.empty());
}

TEST(ProjectModel, FindAndRemoveLayers) {
  Project p;
  LayerIdRegistry ids;
  TextLayer t;
  t.Id = ids.NewLayerId();
  t.Name = "text";
  ImageLayer i;
  i.Id = ids.NewLayerId();
  i.Name = "image";
  // Taken before the layers are moved into the project, after which t and i are not read again.
  const LayerId textId = t.Id, imageId = i.Id;
  p.TextLayers.push_back(std::move(t));
  p.ImageLayers.push_back(std::move(i));
  p.LayerOrder = {textId, imageId};
  EXPECT_EQ(FindLayer(p, textId).text->Name, "text");
  EXPECT_EQ(FindLayer(p, imageId).image->Name, "image");
  EXPECT_EQ(FindLayer(p, imageId).base()->Name, "image");
  // The registry hands out ids from 0 up, so -1 can name no layer.
  EXPECT_FALSE(FindLayer(p, -1));
  EXPECT_TRUE(RemoveLayer(p, textId));
  EXPECT_FALSE(RemoveLayer(p, textId));
  EXPECT_EQ(p.LayerOrder, std::vector<LayerId>{imageId});
  EXPECT_TRUE(ids.IsLayerIdUsed(textId));  // a removed layer's id stays taken
}

// A copy goes right after its layer in the stacking order, under an id and
// a name of its own, and shares what was loaded for the layer.
TEST(ProjectModel, DuplicateLayerPutsASharingCopyRightAfterIt) {
  Project p;
  TextLayer text;
  text.Id = 10;
  text.Name = "Title";
  text.LoadedFont = std::shared_ptr<const Font>(Font::Load({"DejaVu Sans", 9, 0, 96}));
  // Without a loaded font the sharing check further down would compare two null pointers and prove
  // nothing.
  ASSERT_NE(text.LoadedFont, nullptr);
  text.Style.OutlineWidth = 2;
  ImageLayer image;
  image.Id = 20;
  image.Name = "Logo";
  image.Hidden = 1;
  SetLayerImage(image, Image(4, 2, 32));
  p.TextLayers.push_back(text);
  p.ImageLayers.push_back(image);
  p.ImageLayers.push_back(ImageLayer{});
  p.ImageLayers.back().Id = 30;
  p.LayerOrder = {10, 20, 30};

  // The cases run on one project, so each expected order includes the copies made before it and
  // their sequence matters. They cover a layer in the middle, at the end and at the front.
  const struct {
    LayerId id, copyId;
    std::vector<LayerId> order;
  } cases[] = {{20, 21, {10, 20, 21, 30}}, {30, 31, {10, 20, 21, 30, 31}}, {10, 11, {10, 11, 20, 21, 30, 31}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const std::string name = FindLayer(p, c.id).base()->Name + " copy";
    const LayerRef copy = DuplicateLayer(p, c.id, c.copyId, name);
    ASSERT_TRUE(copy);
    EXPECT_EQ(p.LayerOrder, c.order);
    EXPECT_EQ(copy.base()->Id, c.copyId);
    EXPECT_EQ(copy.base()->Name, name);
    EXPECT_EQ(FindLayer(p, c.copyId).base(), copy.base());
    // Looked up only after the copy is made, since adding a layer may move the others of its list
    // in memory.
    const LayerRef original = FindLayer(p, c.id);
    // Undoing the two intended differences, id and name, lets one comparison cover the rest of the
    // common part. Fields that only text or image layers have are checked after the loop.
    LayerBase renamed = *copy.base();
    renamed.Id = c.id;
    renamed.Name = original.base()->Name;
    EXPECT_EQ(renamed, *original.base()) << "the rest as the layer's, hidden or not";
  }
  const ConstLayerRef textCopy = FindLayer(std::as_const(p), 11), imageCopy = FindLayer(std::as_const(p), 21);
  ASSERT_NE(textCopy.text, nullptr);
  ASSERT_NE(imageCopy.image, nullptr);
  // Shared pointers are equal only when they point to the same object, so a second font loaded
  // with the same settings would fail here.
  EXPECT_EQ(textCopy.text->LoadedFont, p.TextLayers[0].LoadedFont) << "the same font, not loaded again";
  EXPECT_EQ(textCopy.text->Style, p.TextLayers[0].Style);
  EXPECT_EQ(imageCopy.image->LoadedImage, p.ImageLayers[0].LoadedImage) << "the same picture";
  EXPECT_EQ(imageCopy.image->Hidden, 1);

  const Project before = p;
  // An unknown id gives an empty reference and must leave both the order and the number of layers
  // alone.
  EXPECT_FALSE(DuplicateLayer(p, 99, 100, "none"));
  EXPECT_EQ(p.LayerOrder, before.LayerOrder);
  EXPECT_EQ(p.ImageLayers.size() + p.TextLayers.size(), before.ImageLayers.size() + before.TextLayers.size());
}

TEST(ProjectModel, LayerImageIsMirroredThenKeyed) {
  Image img(2, 2, 24);
  img.at(0, 0) = {1, 0, 0, 255};
  img.at(1, 0) = {2, 0, 0, 255};
  img.at(0, 1) = {3, 0, 0, 255};
  // The only pixel in the key colour; the other three differ in red, so a missing or wrong flip
  // shows.
  img.at(1, 1) = {0, 255, 0, 255};
  ImageLayer layer;
  layer.FlipX = layer.FlipY = 1;
  layer.UseTransparency = 1;
  SetLayerImage(layer, img);
  ASSERT_TRUE(layer.LoadedImage);
  EXPECT_EQ(*layer.LoadedImage, img);  // the decoded picture itself is never changed
  // Both flips turn the picture half a turn; the key makes a 32-bit view.
  const ImageView keyed = LayerPicture(layer);
  EXPECT_EQ(keyed.depth(), 32);
  Image expected = img;
  MirrorLeftRight(expected);
  MirrorTopBottom(expected);
  EXPECT_EQ(keyed.copy(0, 0, 2, 2), MakeColorKeyedCopy(expected, kPureGreen));
  // The green pixel from (1, 1) lands here after both flips, and the key clears its colour as well
  // as its alpha.
  EXPECT_EQ(keyed.at(0, 0), (Pixel{0, 0, 0, 0}));
  EXPECT_EQ(keyed.at(1, 1), (Pixel{1, 0, 0, 255}));
  layer.UseTransparency = 0;
  const ImageView plain = LayerPicture(layer);
  EXPECT_EQ(plain.depth(), 24);
  EXPECT_EQ(plain.copy(0, 0, 2, 2), expected);
  layer.FlipY = 0;
  // With only the left-right flip on, view pixel (0, 1) comes from (1, 1) of the picture: the
  // green one, still opaque because the key is off.
  EXPECT_EQ(LayerPicture(layer).copy(0, 1, 2, 1).at(0, 0), img.at(1, 1));  // a block of the view
}

TEST(TextEncoding, Windows1252BothWays) {
  const std::string bytes = "A\xE9\x80\x9F\xFF";
  const std::string utf8 = Cp1252ToUtf8(bytes);
  // 0x80 becomes U+20AC and 0x9F becomes U+0178, where plain Latin-1 would give U+0080 and U+009F;
  // 0xE9 and 0xFF keep their values as code points.
  EXPECT_EQ(utf8, "A\xC3\xA9\xE2\x82\xAC\xC5\xB8\xC3\xBF");
  EXPECT_EQ(Utf8ToCp1252(utf8), bytes);
  // The three bytes are one character, so they give one question mark, not three.
  EXPECT_EQ(Utf8ToCp1252("\xE4\xB8\xAD!"), "?!");      // not in the code page
  EXPECT_EQ(Utf8ToCp1252("ok\xC3"), "ok?");            // cut short
  EXPECT_EQ(Cp1252ToUnicode(0x81), char32_t{0x81});    // undefined codes pass through
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8("\x81\x8D")), "\x81\x8D");
}

}  // namespace
}  // namespace tsw
