/*
 * Draws the frames of an animated userbar: which layers show on a frame, where scrolling ones
 * stand, which picture of an animated image is due, and where the band of light lies. Positions
 * are computed from the frame number alone, so a frame does not depend on the ones drawn before
 * it. RenderAnimationFrames runs the whole cycle through RenderUserbar and collects the results.
 */
#include "render/animation_frames.h"

#include <algorithm>
#include <cmath>

#include "render/blend.h"
#include "render/compositor.h"
#include "render/drawing.h"

namespace tsw {
namespace {

// The band leans like "/": each row up shifts it this much to the right.
constexpr double kShineSlant = 0.5;

}  // namespace

int AnimationFrameCount(const Project& project) {
  return project.Animation.animated() ? std::min(project.Animation.Frames, kMaxAnimationFrames) : 1;
}

// Blink limits are percentages of the cycle, compared without division so nothing is rounded. A
// start later than the end wraps around: with 10 frames, 80 to 20 shows frames 8, 9, 0 and 1. The
// end is exclusive, so equal limits show a blinking layer on no frame.
bool LayerShowsOnFrame(const LayerMotion& motion, int frame, int frames) {
  if (!motion.blinks() || frames < 1) return true;
  const long long at = 100LL * frame, from = 1LL * motion.BlinkFrom * frames, to = 1LL * motion.BlinkTo * frames;
  return motion.BlinkFrom <= motion.BlinkTo ? at >= from && at < to : at >= from || at < to;
}

// One cycle moves the layer by exactly one period, so the last frame leads back into the first.
// Frame 5 of 10 with period 350 gives 175, negative when moving left. Multiplying before dividing
// keeps the fraction.
int MarqueeOffset(const LayerMotion& motion, int frame, int frames, int period) {
  if (frames < 1 || period < 1) return 0;
  const auto moved = static_cast<int>(1LL * (frame % frames) * period / frames);
  switch (static_cast<MarqueeDirection>(motion.Marquee)) {
    case MarqueeDirection::Left: return -moved;
    case MarqueeDirection::Right: return moved;
    case MarqueeDirection::None: break;
  }
  return 0;
}

// At least the width of the bar, and wider for a wider picture, so that neighbouring copies of a
// picture do not overlap.
int MarqueePeriod(const ConstLayerRef& layer) {
  if (layer.image == nullptr || !layer.image->LoadedImage) return kUserbarWidth;
  const ImageLayer& l = *layer.image;
  const int width = l.Scale == 100 ? l.LoadedImage->width : ScaledLength(l.Scale, l.LoadedImage->width);
  return std::max(kUserbarWidth, width);
}

void DrawLayerOnFrame(DrawingContext& dc, const ConstLayerRef& layer, const AnimationSettings& animation, int frame,
                      LayerPictureCache& blocks) {
  // Tested before the animation check, so a hidden layer is left out of a still userbar too.
  if (layer && layer.base()->Hidden == 1) return;
  if (!animation.animated() || !layer) {
    DrawLayer(dc, layer, blocks);
    return;
  }
  // The same cap as in AnimationFrameCount; a different one would break the loop at its seam.
  const int frames = std::min(animation.Frames, kMaxAnimationFrames);
  const LayerBase& base = *layer.base();
  if (!LayerShowsOnFrame(base.Motion, frame, frames)) return;
  const bool scrolls = base.Motion.Marquee != static_cast<int>(MarqueeDirection::None);
  const bool plays = layer.image != nullptr && layer.image->LoadedFrames != nullptr;
  if (!scrolls && !plays) {
    DrawLayer(dc, layer, blocks);
    return;
  }
  // A copy that differs in place or picture: strings and shared pictures
  // only, so it costs no pixels.
  TextLayer text;
  ImageLayer image;
  // Points at the same copy as `drawn`, so setting PosX through it moves what is drawn and leaves
  // the project's layer alone.
  LayerBase* moved = nullptr;
  ConstLayerRef drawn;
  if (layer.text != nullptr) {
    text = *layer.text;
    moved = &text;
    drawn = {&text, nullptr};
  } else {
    image = *layer.image;
    if (plays) {
      const PictureFrames& pictureFrames = *image.LoadedFrames;
      // The time elapsed in the userbar picks the picture, so the image plays by its own timing
      // and not one picture per frame.
      const std::size_t shown = pictureFrames.FrameAt(static_cast<std::int64_t>(frame) * animation.FrameDelay);
      image.LoadedImage = pictureFrames.frames[shown];
    }
    moved = &image;
    drawn = {nullptr, &image};
  }
  if (!scrolls) {
    DrawLayer(dc, drawn, blocks);
    return;
  }
  // The copies before and after it on the loop fill what scrolls off one
  // side in from the other.
  const int period = MarqueePeriod(drawn);
  // Summed in a wider type, since a stored position can be near the limits of int.
  const long long start = static_cast<long long>(base.PosX) + MarqueeOffset(base.Motion, frame, frames, period);
  // With PosX 5, an offset of -175 and period 350, the copies stand at -520, -170 and 180.
  for (const long long x : {start - period, start, start + period}) {
    // Far-off copies are skipped, which also keeps the cast to int in range.
    if (x < -(1LL << 30) || x > (1LL << 30)) continue;
    moved->PosX = static_cast<int>(x);
    DrawLayer(dc, drawn, blocks);
  }
}

void DrawShine(Image& userbar, const AnimationSettings& animation, int frame) {
  if (!animation.animated() || animation.Shine != 1 || userbar.empty()) return;
  const int frames = std::min(animation.Frames, kMaxAnimationFrames);
  const int opacity = 255 - std::clamp(animation.ShineTransparency, 0, 255);
  if (opacity == 0) return;
  const double half = std::clamp(animation.ShineWidth, kMinShineWidth, kMaxShineWidth) / 2.0;
  const double middleRow = (userbar.height - 1) / 2.0;
  // From wholly left of the bar to wholly right of it over one cycle.
  const double reach = half + kShineSlant * (middleRow + 1) + 1;
  // For a half width of 20 on a bar 350 by 19, reach is 26 and travel 402. The centre starts at
  // -26 and stands at 175, the middle of the bar, halfway through the cycle.
  const double travel = userbar.width + 2 * reach;
  const double centre = -reach + travel * (frame % frames) / frames;
  const auto r = RedOf(animation.ShineColor), g = GreenOf(animation.ShineColor), b = BlueOf(animation.ShineColor);
  for (int y = 0; y < userbar.height; ++y) {
    // The slant is measured from the middle row: on a bar 19 high the top row lies 4.5 to the
    // right and the bottom row 4.5 to the left.
    const double rowCentre = centre + kShineSlant * (middleRow - y);
    // These bounds are rounded outwards and clipped to the bar; the exact edge is decided per
    // pixel below.
    const int x0 = std::max(0, static_cast<int>(std::floor(rowCentre - half)));
    const int x1 = std::min(userbar.width, static_cast<int>(std::ceil(rowCentre + half)) + 1);
    Pixel* row = userbar.row(y);
    for (int x = x0; x < x1; ++x) {
      const double t = (x + 0.5 - rowCentre) / half;
      // Must be cut off here, because the weight formula rises again beyond the edges.
      if (t <= -1 || t >= 1) continue;
      // Soft at both edges, strongest in the middle.
      const double weight = (1 - t * t) * (1 - t * t);
      // Halfway between middle and edge the weight is 0.75 squared, about 0.56 of the full
      // opacity.
      const auto alpha = static_cast<unsigned>(std::lround(opacity * weight));
      BlendPixel(row[x], r, g, b, alpha);
    }
  }
}

std::vector<Image> RenderAnimationFrames(Project& project, EffectCatalogs& catalogs) {
  const int frames = AnimationFrameCount(project);
  std::vector<Image> rendered;
  rendered.reserve(static_cast<std::size_t>(frames));
  RenderTargets targets;
  targets.preview = Image();  // an empty target is not drawn
  for (int frame = 0; frame < frames; ++frame) {
    RenderUserbar(project, catalogs, targets, frame);
    // Stored as a copy, because the same target is drawn on again for the next frame.
    rendered.push_back(targets.userbar);
  }
  return rendered;
}

}  // namespace tsw
