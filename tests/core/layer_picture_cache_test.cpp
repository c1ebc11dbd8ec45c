// Image layers keep the block of their picture that they drew for the next
// render. Whatever changes between two renders, the second must give the
// pixels of a render that starts with nothing kept.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "model/project.h"
#include "render/compositor.h"

namespace tsw {
namespace {

// Every pixel different from its neighbours, some pure green for the key,
// and at 32 bits alphas across the range.
std::shared_ptr<const Image> Picture(int w, int h, int depth, int seed) {
  Image img(w, h, depth);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.at(x, y) = (x + y + seed) % 5 == 0
                         ? Pixel{0, 255, 0, 255}
                         : Pixel{std::uint8_t(x * 9 + seed), std::uint8_t(y * 23 + x), std::uint8_t(seed * 40 + x * y),
                                 depth == 32 ? std::uint8_t(60 + (x * 7 + y * 3) % 196) : std::uint8_t(255)};
  return std::make_shared<const Image>(std::move(img));
}

ImageLayer& AddPicture(Project& p, LayerId id, std::shared_ptr<const Image> picture, int x, int y, int scale) {
  ImageLayer l;
  l.Id = id;
  l.PosX = x;
  l.PosY = y;
  l.Scale = scale;
  l.Transparency = 20;
  SetLayerImage(l, std::move(picture));
  p.LayerOrder.push_back(id);
  p.ImageLayers.push_back(std::move(l));
  return p.ImageLayers.back();
}

// Pictures enlarged past the bar, shrunk, at their size and keyed, two of
// them sharing one picture; no effects, so the layers are all there is.
Project Layers() {
  Project p;
  for (EffectSlot& s : p.Effects) s.Enabled = 0;
  const auto shared = Picture(120, 40, 32, 1);
  AddPicture(p, 11, shared, -30, -9, 170);
  AddPicture(p, 12, shared, 150, 2, 60).FlipY = 1;
  AddPicture(p, 13, Picture(200, 30, 24, 2), 200, -6, 130).UseTransparency = 1;
  AddPicture(p, 14, Picture(30, 12, 32, 3), 90, 4, 100).FlipX = 1;
  return p;
}

ImageLayer& Layer(Project& p, LayerId id) { return *FindLayer(p, id).image; }

TEST(LayerPictureCache, ARenderAfterAnEditGivesThePixelsOfAFreshRender) {
  struct Edit {
    const char* what;
    std::function<void(Project&)> apply;
  };
  const Edit edits[] = {
      {"nothing", [](Project&) {}},
      {"another picture of the same size", [](Project& p) { SetLayerImage(Layer(p, 11), Picture(120, 40, 32, 9)); }},
      {"the shared picture replaced in one layer",
       [](Project& p) { SetLayerImage(Layer(p, 12), Picture(120, 40, 32, 8)); }},
      {"another scale", [](Project& p) { Layer(p, 11).Scale = 171; }},
      {"a scale that shrinks", [](Project& p) { Layer(p, 13).Scale = 90; }},
      {"back to its own size", [](Project& p) { Layer(p, 12).Scale = 100; }},
      {"mirrored left-right", [](Project& p) { Layer(p, 11).FlipX = 1; }},
      {"mirrored back top-bottom", [](Project& p) { Layer(p, 12).FlipY = 0; }},
      {"keyed", [](Project& p) { Layer(p, 11).UseTransparency = 1; }},
      {"not keyed", [](Project& p) { Layer(p, 13).UseTransparency = 0; }},
      {"another key colour", [](Project& p) { Layer(p, 13).TransparencyColor = MakeRgb(0, 23, 80); }},
      {"moved so that another part shows", [](Project& p) { Layer(p, 11).PosX -= 7; }},
      {"moved by a pixel down", [](Project& p) { Layer(p, 11).PosY += 1; }},
      {"moved with all of it still on the bar", [](Project& p) { Layer(p, 12).PosX += 40; }},
      {"moved off the bar", [](Project& p) { Layer(p, 13).PosY = 19; }},
      {"transparency", [](Project& p) { Layer(p, 12).Transparency = 200; }},
      {"fully transparent", [](Project& p) { Layer(p, 11).Transparency = 255; }},
      {"removed", [](Project& p) { RemoveLayer(p, 11); }},
      {"its id given to another layer",
       [](Project& p) {
         RemoveLayer(p, 11);
         AddPicture(p, 11, Picture(120, 40, 32, 5), -30, -9, 170);
       }},
      {"two layers swap their ids",
       [](Project& p) {
         Layer(p, 11).Id = 99;
         Layer(p, 13).Id = 11;
         Layer(p, 99).Id = 13;
       }},
      {"drawn twice", [](Project& p) { p.LayerOrder.push_back(12); }},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.what);
    EffectCatalogs catalogs;
    Project project = Layers();
    RenderTargets kept;
    RenderUserbar(project, catalogs, kept);
    edit.apply(project);
    RenderUserbar(project, catalogs, kept);
    RenderTargets fresh;
    RenderUserbar(project, catalogs, fresh);
    EXPECT_EQ(kept.userbar, fresh.userbar);
    EXPECT_EQ(kept.preview, fresh.preview);
  }
}

// Only the layers the last render drew keep a block, and a picture shown as
// it is keeps none: it is drawn straight from the source.
TEST(LayerPictureCache, KeepsBlocksOnlyForTheLayersDrawn) {
  EffectCatalogs catalogs;
  Project project = Layers();
  AddPicture(project, 15, Picture(30, 12, 24, 4), 10, 3, 100);
  RenderTargets targets;
  RenderUserbar(project, catalogs, targets);
  EXPECT_EQ(targets.layerPictures.size(), 4u);
  Layer(project, 13).PosX = 400;
  Layer(project, 12).Transparency = 255;
  RemoveLayer(project, 14);
  RenderUserbar(project, catalogs, targets);
  EXPECT_EQ(targets.layerPictures.size(), 1u);
  project.LayerOrder.clear();
  RenderUserbar(project, catalogs, targets);
  EXPECT_EQ(targets.layerPictures.size(), 0u);
}

}  // namespace
}  // namespace tsw
