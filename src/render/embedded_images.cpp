/*
 * Each picture is decoded on the first call that asks for it, and later calls return the same
 * static image.
 */
#include "render/embedded_images.h"

#include "embedded_assets.h"
#include "image/codecs/image_decode.h"

namespace tsw {

const Image& BorderFrameImage() {
  static const Image image = DecodePng(assets::border_frame_png).value_or(Image());
  return image;
}

const Image& CheckerboardImage() {
  static const Image image = DecodeBmp(assets::checkerboard_bmp).value_or(Image());
  return image;
}

}  // namespace tsw
