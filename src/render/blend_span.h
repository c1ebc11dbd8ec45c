#pragma once

#include <cstdint>

#include "render/image.h"

namespace tsw {

// x / 255, truncated, for every x from 0 to 255 * 255 (any product of two
// channel values, or a blend sum of them), without a division: it fits in
// 16 bits all the way, so it runs eight lanes at a time.
constexpr unsigned DivideBy255(unsigned x) { return (x + 1 + (x >> 8)) >> 8; }

// Blends n source pixels, each channel ORed with the tint, onto n target
// pixels by the blend rule, with source alpha = opacity * (alpha | tint
// alpha) / 255 for a source with alpha and = opacity otherwise; a target
// without alpha blends as an opaque one. Gives exactly the pixels of
// BlendPixel (BlendPixelOpaque), four at a time where the target is opaque,
// as a userbar is once its background is down.
void BlendSpan(Pixel* target, bool targetAlpha, const Pixel* source, int n, unsigned opacity, RgbColor tint,
               bool sourceAlpha);

// Copies red, green and blue of n pixels; the target's alpha bytes stay.
void CopyColourSpan(Pixel* target, const Pixel* source, int n);

}  // namespace tsw
