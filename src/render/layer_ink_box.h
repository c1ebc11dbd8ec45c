#pragma once

#include "model/project.h"

namespace tsw {

// A box of bar pixels: columns x .. x + width - 1, rows y .. y + height - 1.
struct InkBox {
  int x = 0, y = 0, width = 0, height = 0;

  bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const InkBox&, const InkBox&) = default;
};

// A layer's place on the bar: its PosX and PosY.
struct LayerPosition {
  int x = 0, y = 0;

  friend bool operator==(const LayerPosition&, const LayerPosition&) = default;
};

// The layer is drawn on a canvas around its own position that reaches this
// far at most; whatever it would paint beyond is not seen, so the box of a
// layer larger than that ends at the canvas's edge.
inline constexpr int kMaxInkCanvasWidth = 4096;
inline constexpr int kMaxInkCanvasHeight = 1024;

// The box of the pixels the layer paints (alpha above 0) when it is drawn
// alone, still (no motion), onto a transparent canvas, in bar coordinates at
// its current position; parts off the bar count. Empty when it paints
// nothing: no picture, no font, fully transparent, or no such layer. A
// hidden layer is measured as it would show, so that centring or aligning
// it holds once it is shown again.
InkBox LayerInkBox(const ConstLayerRef& layer);
InkBox LayerInkBox(const Project& project, LayerId id);

// The first column (row) of `length` pixels centred on `barLength` pixels:
// floor((barLength - length) / 2). An odd difference leaves the spare pixel
// after the ink, on the right (below); an ink box larger than the bar
// starts before it.
int CentredStart(int length, int barLength);

// Where the layer at `at`, whose ink box there is `box`, goes so that the
// box sits in the middle of the bar along the chosen axes. An empty box
// stays where it is.
LayerPosition CentredPosition(LayerPosition at, const InkBox& box, bool horizontally, bool vertically);

// A drag lets a layer snap to the bar's centre lines: each axis on which
// the ink box lies within this many pixels of its centred place goes there.
inline constexpr int kSnapDistance = 2;
// The position a drag that would put the layer at `at`, with ink box `box`
// there, puts it at.
LayerPosition SnappedPosition(LayerPosition at, const InkBox& box);

}  // namespace tsw
