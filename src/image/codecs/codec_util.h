#pragma once

// Shared by the format decoders; not part of the public interface.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "image/codecs/image_decode.h"

namespace tsw::codec {

using Bytes = std::span<const std::uint8_t>;

// True when [pos, pos + count) lies inside the buffer. Positions come from
// file headers, so they are 64-bit and may be anything.
inline bool HasBytes(Bytes b, std::uint64_t pos, std::uint64_t count) {
  return pos <= b.size() && count <= b.size() - pos;
}

// The readers below trust the caller to have checked HasBytes first.
inline std::uint16_t Le16(Bytes b, std::size_t pos) {
  return static_cast<std::uint16_t>(b[pos] | (b[pos + 1] << 8));
}
inline std::uint32_t Le32(Bytes b, std::size_t pos) {
  return static_cast<std::uint32_t>(b[pos]) | (static_cast<std::uint32_t>(b[pos + 1]) << 8) |
         (static_cast<std::uint32_t>(b[pos + 2]) << 16) | (static_cast<std::uint32_t>(b[pos + 3]) << 24);
}
inline std::int32_t Le32Signed(Bytes b, std::size_t pos) { return static_cast<std::int32_t>(Le32(b, pos)); }
inline std::uint32_t Be32(Bytes b, std::size_t pos) {
  return (static_cast<std::uint32_t>(b[pos]) << 24) | (static_cast<std::uint32_t>(b[pos + 1]) << 16) |
         (static_cast<std::uint32_t>(b[pos + 2]) << 8) | static_cast<std::uint32_t>(b[pos + 3]);
}

inline ImageLoadResult Failure(ImageLoadError error, std::string message) {
  ImageLoadResult r;
  r.error = error;
  r.message = std::move(message);
  return r;
}
inline ImageLoadResult Success(Image&& image) {
  ImageLoadResult r;
  r.image = std::move(image);
  return r;
}
ImageLoadResult TooLargeFailure(std::int64_t width, std::int64_t height);
ImageLoadResult OutOfMemoryFailure();

// Scales a sample of `bits` bits (1..31) to 0..255 so that full scale stays full
// scale: 5-bit 31 must become 255, not 248.
inline std::uint8_t ScaleToByte(std::uint32_t value, int bits) {
  if (bits == 8) return static_cast<std::uint8_t>(value);
  const std::uint64_t max = (std::uint64_t{1} << bits) - 1;
  if (value > max) value = static_cast<std::uint32_t>(max);
  return static_cast<std::uint8_t>((value * std::uint64_t{255} + max / 2) / max);
}

// Each returns an image, or the reason it could not; none throws.
ImageLoadResult DecodeBmpFile(Bytes bytes);
ImageLoadResult DecodeIcoFile(Bytes bytes);
ImageLoadResult DecodePngFile(Bytes bytes);
ImageLoadResult DecodeJpegFile(Bytes bytes);
ImageLoadResult DecodeJpeg2000File(Bytes bytes, bool jp2Container);
// Every frame, or with `firstFrameOnly` just the first (a still picture).
AnimatedImageLoadResult DecodeGifFile(Bytes bytes, bool firstFrameOnly);

}  // namespace tsw::codec
