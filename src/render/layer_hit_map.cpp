#include "render/layer_hit_map.h"

#include "render/animation_frames.h"
#include "render/compositor.h"
#include "render/drawing.h"

namespace tsw {
namespace {

Image Filled(Pixel pixel) {
  Image image(kUserbarWidth, kUserbarHeight, 32);
  std::fill(image.pixels.begin(), image.pixels.end(), pixel);
  return image;
}

}  // namespace

LayerHitMap::LayerHitMap(const Project& project, int frame)
    : ids_(static_cast<std::size_t>(kUserbarWidth) * kUserbarHeight) {
  // A layer paints a pixel when drawing it over black or over white leaves a
  // trace there: a colour that matches one background cannot match both.
  const Image black = Filled({0, 0, 0, 255}), white = Filled({255, 255, 255, 255});
  Image overBlack, overWhite;
  LayerPictureCache blocks;
  const auto layers = IndexLayers(project);
  for (LayerId id : project.LayerOrder) {  // lowest first: a higher layer takes the pixel over
    const auto found = layers.find(id);
    if (found == layers.end()) continue;
    overBlack = black;
    overWhite = white;
    for (Image* canvas : {&overBlack, &overWhite}) {
      DrawingContext dc(*canvas);
      dc.setMode(DrawMode::Blend);
      DrawLayerOnFrame(dc, found->second, project.Animation, frame, blocks);
    }
    for (std::size_t i = 0; i < ids_.size(); ++i)
      if (overBlack.pixels[i] != black.pixels[i] || overWhite.pixels[i] != white.pixels[i]) ids_[i] = id;
  }
}

std::optional<LayerId> LayerHitMap::at(int x, int y) const {
  if (ids_.empty() || x < 0 || y < 0 || x >= kUserbarWidth || y >= kUserbarHeight) return std::nullopt;
  return ids_[static_cast<std::size_t>(y) * kUserbarWidth + x];
}

}  // namespace tsw
