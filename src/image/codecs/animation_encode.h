#pragma once

// Animated userbars: every frame the same size and opaque, each shown for the
// same delay, the whole animation looping forever.

#include <cstdint>
#include <vector>

#include "image/image.h"

namespace tsw {

struct GifOptions {
  // 2..256: the palette's size limit. When the frames hold more colours they
  // are reduced to at most this many.
  int maxColors = 256;
  // Colours that must decode exactly wherever they occur (text, border). Those
  // that occur in the frames get palette entries of their own.
  std::vector<RgbColor> exactColors;
  // When the colours must be reduced: the fewest palette entries that keep
  // every frame at this PSNR (dB) or better, as far as maxColors allows. Fewer
  // colours compress better; 0 always fills the palette up to maxColors.
  double minPsnr = 42;
};

struct GifReport {
  int paletteColors = 0;  // palette entries used
  bool exact = false;     // every frame decodes to exactly the input pixels
  double worstPsnr = 0;   // lowest per-frame PSNR over red, green and blue; infinity when exact
};

// Each returns the complete file, or an empty vector when there are no frames,
// the frames differ in size, a frame is one CanEncode refuses, the delay lies
// outside 1..65535 ms, or a library fails. The alpha bytes are ignored: frames
// are opaque.
//
// GIF89a with one global palette, looping forever; each frame is shown for
// round(delayMs / 10) hundredths of a second (at least 1). Frames after the
// first store only the rectangle that changed, drawn over the frame before,
// where unchanged pixels may be transparent; a frame equal to the one before
// is folded into that frame's delay, which keeps every frame on its time.
std::vector<std::uint8_t> EncodeAnimatedGif(const std::vector<Image>& frames, int delayMs,
                                            const GifOptions& options = {}, GifReport* report = nullptr);

// Animated PNG, looping forever, lossless: 8-bit RGB, or a palette when the
// frames together hold at most 256 colours. The first frame is the default
// image; later frames store the rectangle that changed, and a frame equal to
// the one before is folded into that frame's delay. Each frame is shown for
// delayMs / 1000 seconds.
std::vector<std::uint8_t> EncodeApng(const std::vector<Image>& frames, int delayMs);

}  // namespace tsw
