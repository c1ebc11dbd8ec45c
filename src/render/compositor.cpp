#include "render/compositor.h"

#include <algorithm>
#include <cmath>

#include "base/text_encoding.h"
#include "render/animation_frames.h"
#include "render/builtin_font.h"
#include "render/drawing.h"
#include "render/embedded_images.h"
#include "render/gradient.h"
#include "render/styled_text.h"
#include "render/text_placement.h"

namespace tsw {
namespace {

constexpr RgbColor kOpaqueWhite = 0xFFFFFFFFu;

// The overlay of an enabled effect, after its pending flips are carried out.
EffectDefinition* PrepareEffect(Project& project, EffectCatalogs& catalogs, EffectKind kind) {
  EffectSlot& slot = project.effect(kind);
  if (slot.Enabled != 1) return nullptr;  // its pending flips wait for a render that finds it enabled
  EffectDefinition* entry = FindEffectEntry(catalogs, kind, slot.EntryIndex);
  if (slot.PendingFlipVert == 1) {
    if (entry && MirrorTopBottom(entry->image)) entry->MirroredVert ^= 1;
    slot.PendingFlipVert = 0;
  }
  if (slot.PendingFlipHoriz == 1) {
    if (entry && MirrorLeftRight(entry->image)) entry->MirroredHoriz ^= 1;
    slot.PendingFlipHoriz = 0;
  }
  return entry;
}

void DrawScanlines(DrawingContext& dc, const EffectDefinition& entry, const EffectSlot& slot) {
  // A step below 1 would tile forever; it tiles as densely as a step of 1.
  const int stepX = std::max(entry.StepX, 1), stepY = std::max(entry.StepY, 1);
  for (int y = 0; y < kUserbarHeight; y += stepY)
    for (int x = 0; x < kUserbarWidth; x += stepX) DrawTinted(dc, entry.image, x, y, slot.Color, slot.Transparency);
}

void DrawTextLayer(DrawingContext& dc, const TextLayer& layer) {
  if (layer.UseInternalFont != 1 && layer.UseCustomFont != 1) return;
  const TextPlacement place = PlaceTextLayer(layer);
  if (layer.UseInternalFont == 1) {
    DrawBuiltinText(dc, place.x, place.y, place.text, layer.Transparency, RedOf(layer.TextColor),
                    GreenOf(layer.TextColor), BlueOf(layer.TextColor));
  } else {
    SetFont(dc, place.font.get());
    const int alpha = 255 - std::clamp(layer.Transparency, 0, 255);
    DrawStyledText(dc, place.x, place.y, Utf8ToUnicode(place.text),
                   (layer.TextColor & 0xFFFFFFu) | (static_cast<RgbColor>(alpha) << 24), layer.Style);
  }
}

// The part of a w x h picture placed at (x, y) that lands on the target, in
// the picture's own coordinates.
PictureBlock VisiblePart(const Image& target, long long x, long long y, long long w, long long h) {
  const long long x0 = std::max(x, 0LL), y0 = std::max(y, 0LL);
  const long long x1 = std::min<long long>(x + w, target.width), y1 = std::min<long long>(y + h, target.height);
  if (x1 <= x0 || y1 <= y0) return {};
  return {static_cast<int>(x0 - x), static_cast<int>(y0 - y), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

// Only the block of the (mirrored, keyed, scaled) picture that can land on
// the bar is made, so neither a large picture nor a large scale costs more
// than the bar itself; the pixels are those of drawing the whole. A picture
// shown as it is draws straight from the source; any other keeps its block
// for the next render.
void DrawImageLayer(DrawingContext& dc, const ImageLayer& layer, LayerPictureCache& blocks) {
  if (layer.UseTransparency != 0 && layer.UseTransparency != 1) return;
  const ImageView picture = LayerPicture(layer);
  if (picture.empty()) return;
  const int opacity = 255 - std::clamp(layer.Transparency, 0, 255);
  if (opacity == 0) return;
  const bool natural = layer.Scale == 100;
  const int w = natural ? picture.width() : ScaledLength(layer.Scale, picture.width());
  const int h = natural ? picture.height() : ScaledLength(layer.Scale, picture.height());
  const PictureBlock part = VisiblePart(dc.target(), layer.PosX, layer.PosY, w, h);
  if (part.empty()) return;
  if (natural && !picture.key && !picture.mirrorX && !picture.mirrorY) {
    DrawImageAlpha(dc, *picture.image, layer.PosX, layer.PosY, opacity);
    return;
  }
  DrawImageAlpha(dc, blocks.Block(layer, w, h, part), layer.PosX + part.x, layer.PosY + part.y, opacity);
}

}  // namespace

void DrawLayer(DrawingContext& dc, const ConstLayerRef& layer, LayerPictureCache& blocks) {
  if (layer.text != nullptr) DrawTextLayer(dc, *layer.text);
  if (layer.image != nullptr) DrawImageLayer(dc, *layer.image, blocks);
}

int ScaledLength(int scale, int length) {
  const double v = std::fabs(static_cast<double>(scale) / 100.0 * static_cast<double>(length));
  return v > 1e9 ? 1'000'000'000 : static_cast<int>(std::nearbyint(v));
}

void RenderUserbar(Project& project, EffectCatalogs& catalogs, RenderTargets& targets, int frame) {
  const bool gradient = project.GradientType == 0 || project.GradientType == 1;
  const EffectDefinition* glow = PrepareEffect(project, catalogs, EffectKind::InnerGlow);
  const EffectDefinition* scanlines = PrepareEffect(project, catalogs, EffectKind::Scanlines);
  const EffectDefinition* highlight = PrepareEffect(project, catalogs, EffectKind::Highlight);
  const Image* border = project.AddBorders == 1 ? &BorderFrameImage() : nullptr;

  DrawingContext dc(targets.userbar);
  if (dc.isOpen()) {
    dc.setMode(DrawMode::Blend);
    // The gradient covers every pixel at full opacity: the white fill under
    // it would leave no trace.
    if (gradient)
      PaintGradient(targets.userbar, project.firstColor(), project.secondColor(), project.GradientType);
    else
      FillBox(dc, 0, 0, kUserbarWidth, kUserbarHeight, kOpaqueWhite);
    if (scanlines) DrawScanlines(dc, *scanlines, project.effect(EffectKind::Scanlines));
    for (const auto& [entry, kind] :
         {std::pair{glow, EffectKind::InnerGlow}, std::pair{highlight, EffectKind::Highlight}}) {
      if (entry == nullptr) continue;
      const EffectSlot& slot = project.effect(kind);
      DrawTinted(dc, entry->image, 0, 0, slot.Color, slot.Transparency);
    }
    targets.layerPictures.StartRender();
    const auto layers = IndexLayers(project);
    for (LayerId id : project.LayerOrder) {
      const auto found = layers.find(id);
      if (found != layers.end()) DrawLayerOnFrame(dc, found->second, project.Animation, frame, targets.layerPictures);
    }
    targets.layerPictures.FinishRender();
    DrawShine(targets.userbar, project.Animation, frame);
    if (border) DrawTinted(dc, *border, 0, 0, project.BordersColor, 0);
  }

  DrawingContext preview(targets.preview);
  if (preview.isOpen()) {
    DrawImage(preview, CheckerboardImage(), 0, 0);
    DrawImage(preview, targets.userbar, kPreviewUserbarX, kPreviewUserbarY);
  }
}

}  // namespace tsw
