// The fuzz target of the GIF reader: any bytes in, and whatever comes out
// must be a well-formed answer. A broken promise traps, so libFuzzer (and the
// seed run of the normal build) reports it like a crash.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "image/codecs/image_decode.h"

namespace {

void Require(bool promise) {
  if (!promise) __builtin_trap();
}

bool IsGif(const std::uint8_t* data, std::size_t size) {
  return size >= 6 && (std::memcmp(data, "GIF87a", 6) == 0 || std::memcmp(data, "GIF89a", 6) == 0);
}

std::uint64_t Checksum(const tsw::Image& image) {
  std::uint64_t h = 14695981039346656037u ^ static_cast<std::uint64_t>(image.width) << 32 ^
                    static_cast<std::uint64_t>(image.height);
  for (const tsw::Pixel& p : image.pixels) {
    h = (h ^ (static_cast<std::uint64_t>(p.r) | p.g << 8 | p.b << 16 | static_cast<std::uint64_t>(p.a) << 24)) *
        1099511628211u;
  }
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!IsGif(data, size)) return 0;  // the other formats have readers of their own
  const std::span<const std::uint8_t> bytes(data, size);
  tsw::AnimatedImageLoadResult animated = tsw::DecodeAnimatedImage(bytes);
  const bool ok = animated.error == tsw::ImageLoadError::None;
  const bool tooLarge = animated.error == tsw::ImageLoadError::TooLarge;
  Require(ok == !animated.frames.empty());
  Require(ok == animated.message.empty());
  Require(animated.frames.size() == animated.delaysMs.size());
  Require(animated.frames.size() <= tsw::kMaxPictureFrames);
  std::int64_t total = 0;
  for (std::size_t i = 0; i < animated.frames.size(); ++i) {
    const tsw::Image& frame = animated.frames[i];
    Require(frame.depth == 32);
    Require(tsw::ImageSizeAllowed(frame.width, frame.height));
    Require(frame.width == animated.frames[0].width && frame.height == animated.frames[0].height);
    Require(frame.pixels.size() == static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height));
    Require(animated.delaysMs[i] >= 10 && animated.delaysMs[i] <= 655350);
    total += static_cast<std::int64_t>(frame.pixels.size());
  }
  Require(total <= tsw::kMaxImagePixels);

  // The still picture is the first frame, whenever both are given. Only a
  // checksum of it is kept meanwhile: the largest animation and the largest
  // still picture together would pass the fuzzer's memory limit.
  const std::uint64_t first = ok ? Checksum(animated.frames[0]) : 0;
  animated = {};
  const tsw::ImageLoadResult still = tsw::DecodeImage(bytes);
  Require(still.image.has_value() == (still.error == tsw::ImageLoadError::None));
  if (ok) Require(still.image.has_value() && Checksum(*still.image) == first);
  if (still.image && !tooLarge) Require(ok);
  return 0;
}
