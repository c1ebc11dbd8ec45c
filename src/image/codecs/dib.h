#pragma once

// Device-independent bitmaps: the body of a .bmp file and of most icon entries.

#include <array>
#include <cstdint>
#include <optional>

#include "image/codecs/codec_util.h"

namespace tsw::codec {

struct DibRequest {
  std::uint64_t headerPos = 0;
  // A .bmp file says where its pixels are; an icon entry has them right after
  // the colour table, which is what nullopt means.
  std::optional<std::uint64_t> pixelPos;
  // Icon entries give the height of the colour pixels and the AND mask together.
  bool iconEntry = false;
};

struct DibResult {
  ImageLoadResult result;
  int bitCount = 0;
  // A 32-bit BI_RGB bitmap whose alpha bytes were all zero; the image has been
  // made opaque, but an icon prefers its AND mask then.
  bool alphaAllZero = false;
  bool topDown = false;
  std::uint64_t pixelEnd = 0;  // first byte after the colour pixels
};

DibResult DecodeDib(Bytes bytes, const DibRequest& request);

// Run-length bitmaps (BI_RLE8 / BI_RLE4), always stored bottom-up. Writes one
// palette index per pixel into `indices` (width * height, top row first).
// False when the data ends before the picture does.
bool DecodeRle(Bytes data, int bitCount, int width, int height, std::uint8_t* indices);

}  // namespace tsw::codec
