#include <cstring>

#include "image/codecs/dib.h"

namespace tsw::codec {
namespace {

constexpr std::size_t kIconHeaderSize = 6;
constexpr std::size_t kIconEntrySize = 16;

bool StartsWithPng(Bytes b) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  return b.size() >= sizeof kSignature && std::memcmp(b.data(), kSignature, sizeof kSignature) == 0;
}

// The directory's bit count is often left at 0, so look at the image itself
// when it can be found; only used to break ties between equal sizes.
int EntryBits(Bytes b, std::size_t entry) {
  const std::uint32_t size = Le32(b, entry + 8);
  const std::uint32_t offset = Le32(b, entry + 12);
  if (HasBytes(b, offset, size) && size >= 16) {
    const Bytes data = b.subspan(offset, size);
    if (StartsWithPng(data)) return 32;
    return Le16(data, 14);
  }
  return Le16(b, entry + 6);
}

// The AND mask: one bit a pixel, rows padded to 32 bits, in the same row order
// as the colour pixels; a set bit means transparent.
bool ApplyAndMask(Bytes data, std::uint64_t maskPos, bool topDown, Image& image) {
  const int w = image.width;
  const int h = image.height;
  const std::uint64_t stride = (static_cast<std::uint64_t>(w) + 31) / 32 * 4;
  if (!HasBytes(data, maskPos, stride * static_cast<std::uint64_t>(h))) return false;
  for (int r = 0; r < h; ++r) {
    const std::uint8_t* src = data.data() + maskPos + stride * static_cast<std::uint64_t>(r);
    Pixel* dst = image.row(topDown ? r : h - 1 - r);
    for (int x = 0; x < w; ++x) dst[x].a = ((src[x / 8] >> (7 - x % 8)) & 1) ? 0 : 255;
  }
  return true;
}

ImageLoadResult DecodeIconDib(Bytes data) {
  DibRequest request;
  request.iconEntry = true;
  DibResult dib = DecodeDib(data, request);
  if (!dib.result.image) return dib.result;
  Image& image = *dib.result.image;
  image.depth = 32;
  const bool needMask = dib.bitCount < 32 || dib.alphaAllZero;
  // A 32-bit entry without any mask is still usable: it was made opaque above.
  if (needMask && !ApplyAndMask(data, dib.pixelEnd, dib.topDown, image) && dib.bitCount < 32)
    return Failure(ImageLoadError::Corrupt, "the icon's transparency mask is cut short");
  return dib.result;
}

}  // namespace

ImageLoadResult DecodeIcoFile(Bytes b) {
  if (!HasBytes(b, 0, kIconHeaderSize) || Le16(b, 0) != 0 || Le16(b, 2) != 1)
    return Failure(ImageLoadError::UnknownFormat, "not an icon file");
  const std::size_t count = Le16(b, 4);
  if (count == 0) return Failure(ImageLoadError::Corrupt, "the icon file holds no images");
  if (!HasBytes(b, kIconHeaderSize, kIconEntrySize * count))
    return Failure(ImageLoadError::Corrupt, "the icon directory is cut short");

  // The largest picture is the one worth editing; among equal sizes, the deepest.
  std::size_t best = 0;
  int bestArea = -1;
  int bestBits = -1;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = kIconHeaderSize + kIconEntrySize * i;
    const int w = b[entry] == 0 ? 256 : b[entry];
    const int h = b[entry + 1] == 0 ? 256 : b[entry + 1];
    const int bits = EntryBits(b, entry);
    if (w * h > bestArea || (w * h == bestArea && bits > bestBits)) {
      best = entry;
      bestArea = w * h;
      bestBits = bits;
    }
  }

  const std::uint32_t size = Le32(b, best + 8);
  const std::uint32_t offset = Le32(b, best + 12);
  if (!HasBytes(b, offset, size)) return Failure(ImageLoadError::Corrupt, "an icon image lies past the end of the file");
  const Bytes data = b.subspan(offset, size);
  if (!StartsWithPng(data)) return DecodeIconDib(data);

  ImageLoadResult png = DecodePngFile(data);
  if (png.image) png.image->depth = 32;  // a 24-bit result already has alpha 255 everywhere
  return png;
}

}  // namespace tsw::codec
