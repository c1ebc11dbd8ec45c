#pragma once

#include <string_view>

#include "text/font.h"
#include "image/image.h"

namespace tsw {

enum class DrawMode {
  // Primitives replace the colour of the pixels they touch; the target's alpha stays.
  Plain,
  // Primitives combine with the target by the blend rule; text paints only its glyphs.
  Blend,
};

// A drawing context on one target image. Every primitive clips to the target;
// positions may be negative or beyond it.
class DrawingContext {
 public:
  explicit DrawingContext(Image& target) : target_(target) {}

  bool isOpen() const { return !target_.empty(); }
  Image& target() { return target_; }
  DrawMode mode() const { return mode_; }
  void setMode(DrawMode mode) { mode_ = mode; }
  const Font* font() const { return font_; }
  void setFont(const Font* font) { font_ = font; }

 private:
  Image& target_;
  DrawMode mode_ = DrawMode::Plain;
  const Font* font_ = nullptr;
};

// Plain: sets red, green, blue of the rectangle. Blend: blends the colour with
// the alpha in bits 24-31 of `color`.
void FillBox(DrawingContext& dc, int x, int y, int width, int height, RgbColor color);
// Sets the pixels from (x, y) to (x + width - 1, y + height - 1) to `color`.
void DrawLine(DrawingContext& dc, int x, int y, int width, int height, RgbColor color);
// Plain: copies red, green, blue. Blend: DrawImageAlpha with opacity 255.
void DrawImage(DrawingContext& dc, const Image& image, int x, int y);
// Blends every pixel with source alpha = opacity * alpha / 255 (32-bit source)
// or = opacity (24-bit source).
void DrawImageAlpha(DrawingContext& dc, const Image& image, int x, int y, int opacity);
// Draws `image` with every channel ORed with the tint, at opacity
// 255 - transparency. The source image is not changed.
void DrawTinted(DrawingContext& dc, const Image& image, int x, int y, RgbColor tint, int transparency);

void SetFont(DrawingContext& dc, const Font* font);
// Blend mode only: the text in the context's font, with (x, y) the top-left of
// its cell; coverage times the colour's alpha (bits 24-31) is blended, colour
// glyphs in their own colours. Crisp text is drawn without smoothing.
void DrawText(DrawingContext& dc, int x, int y, std::u32string_view text, RgbColor color, bool crisp = false);
// Blends the colour over the target with the mask's coverage times the
// colour's alpha, the mask's (0, 0) at the target's (x, y). With
// `glyphColors`, the pixels of colour glyphs (emoji) take their own colours
// instead, at the same alpha.
void BlendCoverage(Image& target, const CoverageMask& mask, int x, int y, RgbColor color, bool glyphColors = false);

}  // namespace tsw
