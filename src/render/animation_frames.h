#pragma once

#include <vector>

#include "image/image.h"
#include "model/effects.h"
#include "model/project.h"
#include "render/layer_picture_cache.h"

namespace tsw {

class DrawingContext;

// How many frames the userbar has: 1 for a still one.
int AnimationFrameCount(const Project& project);

// Whether a layer with this motion shows on frame `frame` of `frames`: the
// frame's place in the cycle, in percent, lies in the blink's part of it.
bool LayerShowsOnFrame(const LayerMotion& motion, int frame, int frames);

// How far, in whole pixels, a marquee has moved on frame `frame` of `frames`
// when it wraps every `period` pixels: frame * period / frames rounded down,
// negative to the left, 0 for a layer that does not scroll.
int MarqueeOffset(const LayerMotion& motion, int frame, int frames, int period);

// The distance after which a scrolling layer comes round again: the bar's
// width, or a picture's drawn width when that is wider.
int MarqueePeriod(const ConstLayerRef& layer);

// Draws the layer as frame `frame` of the animation shows it: not at all
// outside its blink, moved and wrapped by its marquee, an animated picture
// at the frame that plays at that time. A still userbar draws it as it is.
// A hidden layer is not drawn on any frame.
void DrawLayerOnFrame(DrawingContext& dc, const ConstLayerRef& layer, const AnimationSettings& animation, int frame,
                      LayerPictureCache& blocks);

// The shine sweep's band over the bar on frame `frame`: it enters from the
// left after frame 0, which shows none of it, and has left on the right when
// the cycle starts again.
void DrawShine(Image& userbar, const AnimationSettings& animation, int frame);

// Every frame of the userbar, rendered as RenderUserbar draws it; one frame
// for a still userbar.
std::vector<Image> RenderAnimationFrames(Project& project, EffectCatalogs& catalogs);

}  // namespace tsw
