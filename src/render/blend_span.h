#pragma once

#include <cstddef>
#include <cstdint>

#include "image/image.h"

namespace tsw {

// x / 255, truncated, for every x below 65536 (any product of two channel
// values, or a blend sum of them), without a division: the high half of a
// 16-bit product and a shift, which runs eight lanes at a time.
constexpr unsigned DivideBy255(unsigned x) { return (x * 0x8081u) >> 23; }

// Blends n source pixels, each channel ORed with the tint, onto n target
// pixels by the blend rule, with source alpha = opacity * (alpha | tint
// alpha) / 255 for a source with alpha and = opacity otherwise; a target
// without alpha blends as an opaque one. Gives exactly the pixels of
// BlendPixel (BlendPixelOpaque), several at a time where the target is opaque,
// as a userbar is once its background is down.
void BlendSpan(Pixel* target, bool targetAlpha, const Pixel* source, int n, unsigned opacity, RgbColor tint,
               bool sourceAlpha);

// The same over h rows of n pixels each, a row of the target lying
// targetStride pixels after the one above it and a row of the source
// sourceStride pixels.
void BlendRect(Pixel* target, std::ptrdiff_t targetStride, bool targetAlpha, const Pixel* source,
               std::ptrdiff_t sourceStride, int n, int h, unsigned opacity, RgbColor tint, bool sourceAlpha);

// Copies red, green and blue of n pixels; the target's alpha bytes stay.
void CopyColourSpan(Pixel* target, const Pixel* source, int n);

}  // namespace tsw
