#include <gtest/gtest.h>

#include <optional>

#include "model/project.h"
#include "render/layer_hit_map.h"

namespace tsw {
namespace {

constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kKey{0, 255, 0, 255};  // the layers' colour key, pure green

ImageLayer Square(LayerId id, int x, int y, int size, Pixel color) {
  ImageLayer layer;
  layer.Id = id;
  layer.PosX = x;
  layer.PosY = y;
  Image picture(size, size, 32);
  std::fill(picture.pixels.begin(), picture.pixels.end(), color);
  SetLayerImage(layer, std::move(picture));
  return layer;
}

TEST(LayerHitMap, TheTopmostLayerThatPaintsThePixelWins) {
  Project p;
  // A: a red 6 x 4 block at (10, 5). B above it at (13, 6), 4 x 4, with its
  // middle keyed out. C: a block drawn fully transparent. D: a 2 x 2 picture
  // drawn at twice its size. E: half transparent.
  p.ImageLayers.push_back(Square(1, 10, 5, 6, kRed));
  ImageLayer b = Square(2, 13, 6, 4, kRed);
  Image keyed = *b.LoadedImage;
  keyed.at(1, 1) = kKey;  // over A
  keyed.at(3, 3) = kKey;  // over nothing
  SetLayerImage(b, std::move(keyed));
  b.UseTransparency = 1;
  p.ImageLayers.push_back(b);
  ImageLayer hidden = Square(3, 30, 5, 4, kRed);
  hidden.Transparency = 255;
  p.ImageLayers.push_back(hidden);
  ImageLayer d = Square(4, 100, 5, 2, kRed);
  d.Scale = 200;
  p.ImageLayers.push_back(d);
  ImageLayer e = Square(5, 340, 15, 20, kRed);  // partly beyond the bar
  e.Transparency = 200;
  p.ImageLayers.push_back(e);
  p.LayerOrder = {1, 2, 3, 4, 77, 5};  // 77 names no layer
  const LayerHitMap map(p);

  const struct {
    int x, y;
    std::optional<LayerId> layer;
  } cases[] = {
      {10, 5, 1},  {12, 8, 1},  {15, 5, 1},  {16, 5, std::nullopt},  // A alone, and just beside it
      {13, 6, 2},  {15, 8, 2},                                        // B over A
      {14, 7, 1},                                                     // B keyed out over A: A shows
      {16, 9, std::nullopt},                                          // B keyed out over nothing
      {31, 6, std::nullopt},                                          // C is not seen
      {103, 8, 4}, {104, 8, std::nullopt},                            // D at twice its size
      {349, 18, 5},                                                   // half transparent still counts
      {-1, 5, std::nullopt},  {350, 5, std::nullopt}, {10, 19, std::nullopt}, {10, -1, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(map.at(c.x, c.y), c.layer) << c.x << ", " << c.y;
}

TEST(LayerHitMap, ALowerLayerKeepsWhatTheUpperLeavesAndNoLayersHitNothing) {
  Project p;
  EXPECT_EQ(LayerHitMap(p).at(5, 5), std::nullopt);
  EXPECT_EQ(LayerHitMap().at(5, 5), std::nullopt);

  p.ImageLayers.push_back(Square(1, 0, 0, 19, kRed));
  p.ImageLayers.push_back(Square(2, 5, 5, 3, kRed));
  p.LayerOrder = {2, 1};  // the big block is drawn last, over the small one
  const LayerHitMap map(p);
  EXPECT_EQ(map.at(6, 6), 1);
  EXPECT_EQ(map.at(18, 18), 1);
  EXPECT_EQ(map.at(19, 0), std::nullopt);
}

}  // namespace
}  // namespace tsw
