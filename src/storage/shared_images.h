#pragma once

#include <memory>
#include <string>

#include "image/codecs/image_decode.h"

namespace tsw {

struct SharedImageResult {
  std::shared_ptr<const Image> image;  // set exactly when error is None
  ImageLoadError error = ImageLoadError::None;
  std::string message;
};

// LoadImageFile, except that while any layer still holds a picture decoded
// from the very same file (same device and inode, size and modification
// time), that picture is handed out again instead of a second decoded copy:
// a project may show one large picture in many layers.
SharedImageResult LoadSharedImageFile(const std::string& path);

}  // namespace tsw
