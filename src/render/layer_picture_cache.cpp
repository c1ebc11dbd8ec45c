#include "render/layer_picture_cache.h"

#include "render/resize.h"

namespace tsw {
namespace {

// The same picture object, still alive: a picture is never changed once a
// layer holds it, so its pixels are the ones the block was made from.
bool SamePicture(const std::weak_ptr<const Image>& kept, const std::shared_ptr<const Image>& now) {
  return !kept.expired() && !kept.owner_before(now) && !now.owner_before(kept);
}

}  // namespace

void LayerPictureCache::StartRender() {
  for (auto& [id, kept] : blocks_) kept.used = false;
}

void LayerPictureCache::FinishRender() {
  std::erase_if(blocks_, [](const auto& entry) { return !entry.second.used; });
}

const Image& LayerPictureCache::Block(const ImageLayer& layer, int width, int height, const PictureBlock& part) {
  const ImageView picture = LayerPicture(layer);
  Kept& kept = blocks_[layer.Id];
  kept.used = true;
  if (SamePicture(kept.source, layer.LoadedImage) && kept.width == width && kept.height == height &&
      kept.mirrorX == picture.mirrorX && kept.mirrorY == picture.mirrorY && kept.key == picture.key &&
      kept.part == part)
    return kept.pixels;
  kept.source = layer.LoadedImage;
  kept.width = width;
  kept.height = height;
  kept.mirrorX = picture.mirrorX;
  kept.mirrorY = picture.mirrorY;
  kept.key = picture.key;
  kept.part = part;
  kept.pixels = ResizeSmoothBlock(picture, width, height, part.x, part.y, part.w, part.h);
  return kept.pixels;
}

}  // namespace tsw
