#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/project.h"
#include "text/font.h"

namespace tsw {

// How a text layer is drawn once its alignment and its MaxWidth are applied.
struct TextPlacement {
  // Where the text's cell starts, as PosX and PosY do for a left-aligned text
  // that needs no fitting. A text drawn smaller starts lower, so that the
  // middle of its capitals stays where the layer's own size has it.
  int x = 0, y = 0;
  // The font drawn with: the layer's own, or the same at a smaller pixel
  // height. Null for the built-in font.
  std::shared_ptr<const Font> font;
  // What is drawn: UTF-8 for a system font, Windows-1252 for the built-in one;
  // the layer's own text, or a cut of it.
  std::string text;
  int pixelHeight = 0;       // of `font`; 0 for the built-in font
  int ownPixelHeight = 0;    // of the layer's own font
  bool shrunk = false;       // drawn smaller than its own font to fit
  bool cut = false;          // characters at the end left out to fit
};

// Where and how the text layer is drawn; for a text with Align 0 and no
// MaxWidth, its own font and text at (PosX, PosY).
TextPlacement PlaceTextLayer(const TextLayer& layer);

// A line for each shown text layer of the project that had to be drawn
// smaller or cut to fit its MaxWidth, or whose built-in-font text holds
// characters the built-in font lacks; in the layers' drawing order. A batch
// prints them as notes on the row.
std::vector<std::string> TextLayerNotes(const Project& project);

}  // namespace tsw
