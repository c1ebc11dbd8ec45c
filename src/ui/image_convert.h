#pragma once

#include <QImage>

#include "image/image.h"

namespace tsw {

// A picture of ours as Qt shows it, opaque whatever its alpha: the preview
// and the About banner are drawn on nothing.
QImage ToOpaqueQImage(const Image& image);

}  // namespace tsw
