#pragma once

#include <memory>
#include <string>

#include "image/codecs/image_decode.h"
#include "model/picture_frames.h"

namespace tsw {

struct SharedImageResult {
  std::shared_ptr<const Image> image;  // set exactly when error is None
  // Every frame of an animated picture, `image` the first; null for a still one.
  std::shared_ptr<const PictureFrames> frames;
  ImageLoadError error = ImageLoadError::None;
  std::string message;
};

// LoadImageFile, except that while any layer still holds a picture decoded
// from the very same file (same device and inode, size and modification
// time), that picture is handed out again instead of a second decoded copy:
// a project may show one large picture in many layers. An animated picture
// (a GIF) comes with all its frames.
SharedImageResult LoadSharedImageFile(const std::string& path);

}  // namespace tsw
