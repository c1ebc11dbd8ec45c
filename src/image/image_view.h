#pragma once

#include <optional>

#include "image/image.h"

namespace tsw {

// A picture seen mirrored and colour-keyed, without a copy of it: what an
// image layer draws. Mirroring left-right, then top-bottom, then keying gives
// the pixels MirrorLeftRight, MirrorTopBottom and MakeColorKeyedCopy would.
struct ImageView {
  const Image* image = nullptr;
  bool mirrorX = false;
  bool mirrorY = false;
  // Set: a 32-bit view in which every pixel whose red, green and blue equal
  // the key is transparent black, and the rest keep their colour and alpha
  // (255 for a 24-bit picture).
  std::optional<RgbColor> key;

  bool empty() const { return image == nullptr || image->empty(); }
  int width() const { return image ? image->width : 0; }
  int height() const { return image ? image->height : 0; }
  int depth() const { return key ? 32 : image ? image->depth : 32; }

  Pixel at(int x, int y) const;
  // The w x h block at (x, y) of the view as an image of depth(); the block
  // must lie inside the view.
  Image copy(int x, int y, int w, int h) const;
};

}  // namespace tsw
