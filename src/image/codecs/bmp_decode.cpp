/*
 * Checks the BMP file header and leaves the rest to DecodeDib. DecodeBmp wraps this for callers
 * who need just the image and drops the reason for a failure.
 */
#include "image/codecs/dib.h"

namespace tsw {
namespace codec {

ImageLoadResult DecodeBmpFile(Bytes bytes) {
  if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M')
    return Failure(ImageLoadError::UnknownFormat, "not a BMP file");
  constexpr std::size_t kFileHeaderSize = 14;
  if (!HasBytes(bytes, 0, kFileHeaderSize)) return Failure(ImageLoadError::Corrupt, "the BMP file header is cut short");
  DibRequest request;
  request.headerPos = kFileHeaderSize;
  // The pixel offset counts from the start of the file, like headerPos.
  request.pixelPos = Le32(bytes, 10);
  return DecodeDib(bytes, request).result;
}

}  // namespace codec

std::optional<Image> DecodeBmp(std::span<const std::uint8_t> bytes) noexcept {
  try {
    return codec::DecodeBmpFile(bytes).image;
  } catch (...) {  // out of memory: nothing may escape into the caller
    return std::nullopt;
  }
}

}  // namespace tsw
