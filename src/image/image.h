#pragma once

#include <cstdint>
#include <vector>

namespace tsw {

// One pixel in memory: red, green, blue, alpha, straight (not premultiplied).
struct Pixel {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;

  friend bool operator==(const Pixel&, const Pixel&) = default;
};

// An image of 24 bits (no alpha) or 32 bits (straight alpha).
//
// Every pixel is stored as four bytes whatever the depth; for a 24-bit image
// the alpha byte is always 255 and means nothing: the drawing code looks at
// `depth`, never at a 24-bit image's alpha. A default-constructed image is
// empty: it has no pixels and draws nothing.
struct Image {
  int width = 0;
  int height = 0;
  int depth = 32;
  std::vector<Pixel> pixels;

  Image() = default;
  // A new blank image: black for 24 bits, opaque black for 32 bits.
  Image(int w, int h, int bits);

  bool empty() const { return width <= 0 || height <= 0 || pixels.empty(); }
  bool hasAlpha() const { return depth == 32; }

  Pixel& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  const Pixel& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  Pixel* row(int y) { return pixels.data() + static_cast<std::size_t>(y) * width; }
  const Pixel* row(int y) const { return pixels.data() + static_cast<std::size_t>(y) * width; }

  friend bool operator==(const Image&, const Image&) = default;
};

// RgbColor: red in bits 0-7, green 8-15, blue 16-23; a drawing colour may carry
// an alpha in bits 24-31.
using RgbColor = std::uint32_t;

constexpr std::uint8_t RedOf(RgbColor c) { return static_cast<std::uint8_t>(c & 0xFF); }
constexpr std::uint8_t GreenOf(RgbColor c) { return static_cast<std::uint8_t>((c >> 8) & 0xFF); }
constexpr std::uint8_t BlueOf(RgbColor c) { return static_cast<std::uint8_t>((c >> 16) & 0xFF); }
constexpr std::uint8_t AlphaOf(RgbColor c) { return static_cast<std::uint8_t>((c >> 24) & 0xFF); }
constexpr RgbColor MakeRgb(int r, int g, int b, int a = 0) {
  return static_cast<RgbColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16) |
                               (static_cast<std::uint32_t>(a & 0xFF) << 24));
}

// Largest image the program will create or decode: a hostile header must not
// be able to exhaust memory.
inline constexpr int kMaxImageSide = 16384;
inline constexpr std::int64_t kMaxImagePixels = 64LL * 1024 * 1024;
bool ImageSizeAllowed(std::int64_t w, std::int64_t h);

// Mirrors in place: pixel (x, y) takes the value of (width-1-x, y), all four
// channels. False when the image is empty.
bool MirrorLeftRight(Image& image);
// Mirrors in place: pixel (x, y) takes the value of (x, height-1-y).
bool MirrorTopBottom(Image& image);

// A new 32-bit image of the same size: pixels whose red, green and blue equal
// the key's become transparent black; the rest keep their colour and their
// alpha (255 for a 24-bit source). Empty when the source is empty.
Image MakeColorKeyedCopy(const Image& image, RgbColor key);

}  // namespace tsw
