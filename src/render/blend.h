#pragma once

#include <cstdint>

#include "image/image.h"

namespace tsw {

// Source-over for straight alpha, in integers (every division truncates):
//   s == 0        -> target unchanged
//   target a == 0 -> (source colour, s)
//   otherwise     -> D = s*255 + (255-s)*a; C = (Cs*s*255 + Cd*a*(255-s)) / D; alpha = D / 255
// On an opaque target this is exactly (Cs*s + Cd*(255-s)) / 255 and the target
// stays opaque, which is the case the compositor hits almost always.
inline void BlendPixel(Pixel& d, std::uint8_t r, std::uint8_t g, std::uint8_t b, unsigned s) {
  if (s == 0) return;
  if (d.a == 255) {
    const unsigned inv = 255 - s;
    d.r = static_cast<std::uint8_t>((r * s + d.r * inv) / 255);
    d.g = static_cast<std::uint8_t>((g * s + d.g * inv) / 255);
    d.b = static_cast<std::uint8_t>((b * s + d.b * inv) / 255);
    return;
  }
  if (d.a == 0) {
    d = Pixel{r, g, b, static_cast<std::uint8_t>(s)};
    return;
  }
  const unsigned inv = 255 - s;
  const unsigned da = d.a;
  const unsigned D = s * 255 + inv * da;
  d.r = static_cast<std::uint8_t>((r * s * 255 + d.r * da * inv) / D);
  d.g = static_cast<std::uint8_t>((g * s * 255 + d.g * da * inv) / D);
  d.b = static_cast<std::uint8_t>((b * s * 255 + d.b * da * inv) / D);
  d.a = static_cast<std::uint8_t>(D / 255);
}

// A 24-bit target has no alpha to speak of: it blends as an opaque one.
inline void BlendPixelOpaque(Pixel& d, std::uint8_t r, std::uint8_t g, std::uint8_t b, unsigned s) {
  if (s == 0) return;
  const unsigned inv = 255 - s;
  d.r = static_cast<std::uint8_t>((r * s + d.r * inv) / 255);
  d.g = static_cast<std::uint8_t>((g * s + d.g * inv) / 255);
  d.b = static_cast<std::uint8_t>((b * s + d.b * inv) / 255);
}

}  // namespace tsw
