#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <unordered_map>

#include "image/image.h"
#include "image/image_view.h"
#include "model/layer_ids.h"
#include "model/project.h"

namespace tsw {

// A rectangle of a layer's (mirrored, keyed, scaled) picture, in the
// picture's own coordinates.
struct PictureBlock {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
  friend bool operator==(const PictureBlock&, const PictureBlock&) = default;
};

// The part of each image layer's picture that its last render drew: as long
// as a layer shows the same picture at the same size, flips, key and visible
// part, a render after a change elsewhere (a transparency, another layer)
// draws it again without resampling. Only what landed on the bar is kept,
// and only for the layers the last render drew, so the memory stays within
// one bar-sized block per image layer.
class LayerPictureCache {
 public:
  // Marks every block unused; FinishRender drops those still unused then.
  void StartRender();
  void FinishRender();

  // The block `part` of the layer's picture as LayerPicture shows it,
  // resampled to width x height unless that is its size: made anew only
  // when something it depends on changed since the layer was last drawn.
  const Image& Block(const ImageLayer& layer, int width, int height, const PictureBlock& part);

  // How many layers have a block kept.
  std::size_t size() const { return blocks_.size(); }

 private:
  struct Kept {
    std::weak_ptr<const Image> source;
    int width = 0, height = 0;
    bool mirrorX = false, mirrorY = false;
    std::optional<RgbColor> key;
    PictureBlock part;
    Image pixels;
    bool used = false;
  };
  std::unordered_map<LayerId, Kept> blocks_;
};

}  // namespace tsw
