#pragma once

#include <optional>
#include <vector>

#include "model/project.h"

namespace tsw {

// Which layer the user points at on the bar: at each pixel, the topmost
// layer in drawing order that paints it. Pixels a layer leaves fully
// transparent (between glyphs, a keyed colour, a layer at transparency 255)
// are not its own, and a hidden layer has none.
class LayerHitMap {
 public:
  LayerHitMap() = default;
  // Draws each layer of the project on its own, as the render draws it on
  // frame `frame` of an animated userbar.
  explicit LayerHitMap(const Project& project, int frame = 0);

  // None outside the bar or where no layer paints.
  std::optional<LayerId> at(int x, int y) const;

 private:
  std::vector<std::optional<LayerId>> ids_;
};

}  // namespace tsw
