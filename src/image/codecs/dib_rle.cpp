#include "image/codecs/dib.h"

namespace tsw::codec {

bool DecodeRle(Bytes data, int bitCount, int width, int height, std::uint8_t* indices) {
  std::size_t pos = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;  // counted from the bottom row, as the data is stored
  // Runs and deltas may point outside the picture; such pixels are dropped.
  auto put = [&](std::uint8_t index) {
    if (x < width && y < height) indices[static_cast<std::size_t>((height - 1 - y) * width + x)] = index;
    ++x;
  };
  auto nibble = [](std::uint8_t byte, std::size_t i) {
    return static_cast<std::uint8_t>(i % 2 == 0 ? byte >> 4 : byte & 0x0F);
  };

  while (y < height) {
    if (data.size() - pos < 2) return false;
    const std::uint8_t count = data[pos];
    const std::uint8_t value = data[pos + 1];
    pos += 2;
    if (count > 0) {
      for (std::size_t i = 0; i < count; ++i) put(bitCount == 8 ? value : nibble(value, i));
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++y;
        break;
      case 1:  // end of bitmap
        return true;
      case 2:  // move right and up
        if (data.size() - pos < 2) return false;
        x += data[pos];
        y += data[pos + 1];
        pos += 2;
        break;
      default: {  // literal pixels, padded to a 16-bit boundary
        const std::size_t n = value;
        const std::size_t used = bitCount == 8 ? n : (n + 1) / 2;
        const std::size_t padded = (used + 1) & ~std::size_t{1};
        if (data.size() - pos < padded) return false;
        for (std::size_t i = 0; i < n; ++i)
          put(bitCount == 8 ? data[pos + i] : nibble(data[pos + i / 2], i));
        pos += padded;
        break;
      }
    }
  }
  return true;
}

}  // namespace tsw::codec
