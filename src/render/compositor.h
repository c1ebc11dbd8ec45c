#pragma once

#include "image/image.h"
#include "model/effects.h"
#include "model/project.h"
#include "render/layer_picture_cache.h"

namespace tsw {

inline constexpr int kPreviewWidth = 400;
inline constexpr int kPreviewHeight = 35;
inline constexpr int kPreviewUserbarX = 25;
inline constexpr int kPreviewUserbarY = 9;

// The two long-lived images every render redraws, and what the image layers
// drew last, which spares a render their resampling when they did not change.
struct RenderTargets {
  Image userbar{kUserbarWidth, kUserbarHeight, 32};
  Image preview{kPreviewWidth, kPreviewHeight, 32};
  LayerPictureCache layerPictures;
};

// Draws the userbar from scratch (background, scanlines, inner glow,
// highlight, the layers in LayerOrder, border) and composes the preview over
// the checkerboard. Carries out pending flips of enabled effects on their
// chosen catalog entry's image, in place, and clears them.
//
// An animated userbar is drawn as its frame `frame` (from 0) shows it, with
// its layers' motion and the shine sweep; a still userbar has only frame 0.
//
// The caller copies the values that live in controls into `project` first.
void RenderUserbar(Project& project, EffectCatalogs& catalogs, RenderTargets& targets, int frame = 0);

// Draws one layer as the render draws it, onto a context in blend mode.
class DrawingContext;
void DrawLayer(DrawingContext& dc, const ConstLayerRef& layer, LayerPictureCache& blocks);

// Rounds |scale / 100 * length| to the nearest integer, ties to even.
int ScaledLength(int scale, int length);

}  // namespace tsw
