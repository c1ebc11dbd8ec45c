#include "render/layer_ink_box.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <type_traits>

#include "base/text_encoding.h"
#include "render/builtin_font.h"
#include "render/compositor.h"
#include "render/drawing.h"

namespace tsw {
namespace {

// Room around the layer's position for what a text draws before and above
// its cell: italic overhang, an outline, a shadow up or to the left.
constexpr int kTextMargin = 2 * (kMaxOutlineWidth + kMaxShadowOffset) + 8;

int ClampedSum(long long value, int most) { return static_cast<int>(std::clamp<long long>(value, 1, most)); }

// The canvas around the layer: how far it reaches before the layer's
// position and its size, in bar pixels.
struct Canvas {
  int before = 0, above = 0, width = 0, height = 0;
};

// A text aligned to the centre or the right reaches left of its position by
// up to half or all of its width.
int AlignedReach(const TextLayer& layer, long long span) {
  const long long reach = layer.Align == kAlignRight ? span : layer.Align == kAlignCentre ? (span + 1) / 2 : 0;
  return static_cast<int>(std::min<long long>(reach, kMaxInkCanvasWidth / 2));
}

Canvas TextCanvas(const TextLayer& layer) {
  if (layer.UseInternalFont == 1) {
    // Each character is one cell at most.
    const long long cells = static_cast<long long>(layer.TextContent.size()) + 1;
    const int reach = AlignedReach(layer, cells * kGlyphCellWidth);
    return {kGlyphCellWidth + reach, kGlyphCellHeight,
            ClampedSum(cells * kGlyphCellWidth + 2LL * kGlyphCellWidth + reach, kMaxInkCanvasWidth),
            ClampedSum(3LL * kGlyphCellHeight, kMaxInkCanvasHeight)};
  }
  if (layer.UseCustomFont != 1 || !layer.LoadedFont) return {};
  // A character from a fallback font may be wider than the em (a ligature,
  // a wide sign): two ems each, and an em of room all round.
  const long long em = std::max(layer.LoadedFont->pixelHeight(), 1);
  const long long characters = static_cast<long long>(Utf8ToUnicode(LayerText(layer)).size());
  const long long margin = em + kTextMargin;
  const int reach = AlignedReach(layer, characters * 2 * em);
  const int before = static_cast<int>(std::min<long long>(margin, kMaxInkCanvasWidth / 4)) + reach;
  const int above = static_cast<int>(std::min<long long>(margin, kMaxInkCanvasHeight / 4));
  return {before, above, ClampedSum(characters * 2 * em + before + margin, kMaxInkCanvasWidth),
          ClampedSum(2 * em + above + margin, kMaxInkCanvasHeight)};
}

Canvas ImageCanvas(const ImageLayer& layer) {
  const ImageView picture = LayerPicture(layer);
  if (picture.empty()) return {};
  const long long w = ScaledLength(layer.Scale, picture.width()), h = ScaledLength(layer.Scale, picture.height());
  return {1, 1, ClampedSum(w + 2, kMaxInkCanvasWidth), ClampedSum(h + 2, kMaxInkCanvasHeight)};
}

template <typename Layer>
InkBox DrawnBox(const Layer& original, const Canvas& canvas) {
  if (canvas.width <= 0 || canvas.height <= 0) return {};
  Image target(canvas.width, canvas.height, 32);
  std::fill(target.pixels.begin(), target.pixels.end(), Pixel{0, 0, 0, 0});
  Layer moved = original;  // shares the font or the picture
  moved.PosX = canvas.before;
  moved.PosY = canvas.above;
  DrawingContext dc(target);
  dc.setMode(DrawMode::Blend);
  LayerPictureCache blocks;
  if constexpr (std::is_same_v<Layer, TextLayer>)
    DrawLayer(dc, ConstLayerRef(&moved, nullptr), blocks);
  else
    DrawLayer(dc, ConstLayerRef(nullptr, &moved), blocks);

  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
  for (int y = 0; y < target.height; ++y) {
    const Pixel* row = &target.pixels[static_cast<std::size_t>(y) * target.width];
    for (int x = 0; x < target.width; ++x) {
      if (row[x].a == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  const auto toBar = [](long long position, int offset, int before) {
    return static_cast<int>(std::clamp<long long>(position + offset - before, INT_MIN / 2, INT_MAX / 2));
  };
  return {toBar(original.PosX, left, canvas.before), toBar(original.PosY, top, canvas.above), right - left + 1,
          bottom - top + 1};
}

}  // namespace

InkBox LayerInkBox(const ConstLayerRef& layer) {
  if (layer.text != nullptr) return DrawnBox(*layer.text, TextCanvas(*layer.text));
  if (layer.image != nullptr) return DrawnBox(*layer.image, ImageCanvas(*layer.image));
  return {};
}

InkBox LayerInkBox(const Project& project, LayerId id) { return LayerInkBox(FindLayer(project, id)); }

int CentredStart(int length, int barLength) {
  const long long room = static_cast<long long>(barLength) - length;
  // Rounded down, also below zero: -3 / 2 is -2.
  return static_cast<int>(room >= 0 ? room / 2 : -((-room + 1) / 2));
}

LayerPosition CentredPosition(LayerPosition at, const InkBox& box, bool horizontally, bool vertically) {
  if (box.empty()) return at;
  if (horizontally) at.x += CentredStart(box.width, kUserbarWidth) - box.x;
  if (vertically) at.y += CentredStart(box.height, kUserbarHeight) - box.y;
  return at;
}

LayerPosition SnappedPosition(LayerPosition at, const InkBox& box) {
  if (box.empty()) return at;
  const LayerPosition centred = CentredPosition(at, box, true, true);
  if (std::abs(centred.x - at.x) <= kSnapDistance) at.x = centred.x;
  if (std::abs(centred.y - at.y) <= kSnapDistance) at.y = centred.y;
  return at;
}

}  // namespace tsw
