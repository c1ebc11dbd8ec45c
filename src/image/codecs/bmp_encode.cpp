#include "image/codecs/image_encode.h"

namespace tsw {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kPixelOffset = kFileHeaderSize + kInfoHeaderSize;

void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

}  // namespace

std::vector<std::uint8_t> EncodeBmp(const Image& image) {
  if (!CanEncode(image)) return {};
  // CanEncode bounds the size well below 4 GiB, so every field fits in 32 bits.
  const std::size_t rowSize = (static_cast<std::size_t>(image.width) * 3 + 3) / 4 * 4;
  const std::size_t imageSize = rowSize * static_cast<std::size_t>(image.height);
  std::vector<std::uint8_t> out(kPixelOffset + imageSize, 0);  // zero fill doubles as row padding

  std::uint8_t* h = out.data();
  h[0] = 'B';
  h[1] = 'M';
  Put32(h + 2, static_cast<std::uint32_t>(out.size()));
  Put32(h + 10, static_cast<std::uint32_t>(kPixelOffset));
  Put32(h + 14, static_cast<std::uint32_t>(kInfoHeaderSize));
  Put32(h + 18, static_cast<std::uint32_t>(image.width));
  // Positive height: bottom-up rows, the layout every BMP reader understands.
  Put32(h + 22, static_cast<std::uint32_t>(image.height));
  Put16(h + 26, 1);
  Put16(h + 28, 24);
  Put32(h + 34, static_cast<std::uint32_t>(imageSize));
  // Compression, resolution and palette fields stay 0.

  const bool alpha = image.hasAlpha();
  std::uint8_t* dst = out.data() + kPixelOffset;
  for (int y = image.height - 1; y >= 0; --y, dst += rowSize) {
    const Pixel* src = image.row(y);
    for (int x = 0; x < image.width; ++x) {
      const Pixel p = alpha ? FlattenOntoWhite(src[x]) : src[x];
      dst[3 * x + 0] = p.b;
      dst[3 * x + 1] = p.g;
      dst[3 * x + 2] = p.r;
    }
  }
  return out;
}

}  // namespace tsw
