// The smallest PNG: the same pixels as the editor's PNG in the fewest bytes,
// read back by the program's reader and by libpng's own strict reader.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "image/codecs/image_decode.h"
#include "image/codecs/image_encode.h"
#include "render/compositor.h"
#include "storage/effect_catalogs.h"
#include "storage/project_file.h"

namespace tsw {
namespace {

struct PngHeader {
  int bitDepth = 0;
  int colorType = -1;
};

// The header fields and the chunk names in file order.
PngHeader HeaderOf(const std::vector<std::uint8_t>& file, std::vector<std::string>* chunks) {
  PngHeader h;
  if (file.size() < 33) return h;
  h.bitDepth = file[24];
  h.colorType = file[25];
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::size_t length = std::size_t{file[at]} << 24 | std::size_t{file[at + 1]} << 16 |
                               std::size_t{file[at + 2]} << 8 | file[at + 3];
    chunks->emplace_back(file.begin() + static_cast<std::ptrdiff_t>(at + 4),
                         file.begin() + static_cast<std::ptrdiff_t>(at + 8));
    at += 12 + length;
  }
  return h;
}

// libpng's simplified reader, which stops at the first error of any kind
// (CRC, zlib stream, filter type, data too short or too long), as RGBA.
std::optional<std::vector<Pixel>> StrictRead(const std::vector<std::uint8_t>& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return std::nullopt;
  image.format = PNG_FORMAT_RGBA;
  std::vector<Pixel> pixels(static_cast<std::size_t>(image.width) * image.height);
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return std::nullopt;
  if (image.warning_or_error != 0) return std::nullopt;
  return pixels;
}

// The pixels as the encoders see them: a 24-bit image's alpha means nothing.
std::vector<Pixel> Meant(const Image& image) {
  std::vector<Pixel> pixels = image.pixels;
  if (!image.hasAlpha())
    for (Pixel& p : pixels) p.a = 255;
  return pixels;
}

// Encodes and checks what holds for every picture: both readers give the
// same pixels back, nothing but the needed chunks, never larger than the
// editor's PNG. Returns the header.
PngHeader EncodeAndCheck(const Image& image) {
  const std::vector<std::uint8_t> small = EncodeSmallestPng(image);
  EXPECT_FALSE(small.empty());
  EXPECT_LE(small.size(), EncodePng(image).size());
  std::vector<std::string> chunks;
  const PngHeader h = HeaderOf(small, &chunks);
  const std::vector<std::string> expected =
      h.colorType == 3 ? std::vector<std::string>{"IHDR", "PLTE", "IDAT", "IEND"}
                       : std::vector<std::string>{"IHDR", "IDAT", "IEND"};
  EXPECT_EQ(chunks, expected);

  const std::optional<std::vector<Pixel>> strict = StrictRead(small);
  EXPECT_TRUE(strict.has_value()) << "libpng refuses the file";
  if (strict) {
    EXPECT_TRUE(*strict == Meant(image)) << "libpng reads other pixels";
  }

  const std::optional<Image> ours = DecodePng(small);
  EXPECT_TRUE(ours.has_value());
  if (ours) {
    EXPECT_EQ(ours->width, image.width);
    EXPECT_EQ(ours->height, image.height);
    EXPECT_TRUE(Meant(*ours) == Meant(image)) << "the program reads other pixels";
  }
  return h;
}

Image Painted(int w, int h, int depth, const std::function<Pixel(int, int)>& paint) {
  Image image(w, h, depth);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.at(x, y) = paint(x, y);
  return image;
}

// A colour of `count`, well apart from its neighbours and never grey.
Pixel Colour(int i) {
  return Pixel{std::uint8_t(37 * i + 11), std::uint8_t(101 * i + 3), std::uint8_t(i), 255};
}

// `count` colours scattered over the bar without a pattern that RGB rows
// could compress as well: a palette wins.
std::function<Pixel(int, int)> Scattered(int count) {
  return [count](int x, int y) {
    std::uint32_t h = static_cast<std::uint32_t>(y * 4096 + x) * 0x9E3779B9u;  // mixed as in MurmurHash3's finish
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return Colour(static_cast<int>(h % static_cast<std::uint32_t>(count)));
  };
}

TEST(SmallestPng, PicksTheSmallestLosslessForm) {
  struct Case {
    const char* name;
    Image image;
    int colorType, bitDepth;
  };
  const auto gradient = [](int x, int y) {
    return Pixel{std::uint8_t(x * 255 / 349), std::uint8_t(y * 13), std::uint8_t(255 - x / 2), 255};
  };
  const Case cases[] = {
      {"one colour", Painted(350, 19, 32, [](int, int) { return Pixel{200, 30, 60, 255}; }), 3, 1},
      {"two colours", Painted(350, 19, 32, Scattered(2)), 3, 1},
      {"four colours, odd width", Painted(13, 5, 24, Scattered(4)), 3, 2},
      {"sixteen colours", Painted(350, 19, 32, Scattered(16)), 3, 4},
      {"seventeen colours", Painted(350, 19, 32, Scattered(17)), 3, 8},
      {"256 colours", Painted(350, 19, 32, Scattered(256)), 3, 8},
      {"a gradient of more than 256 colours", Painted(350, 19, 32, gradient), 2, 8},
      {"24 bits", Painted(350, 19, 24, gradient), 2, 8},
      {"black and white", Painted(350, 19, 32, [](int x, int y) {
         const std::uint8_t v = (x / 3 + y) % 2 ? 255 : 0;
         return Pixel{v, v, v, 255};
       }), 0, 1},
      {"many greys", Painted(350, 19, 32, [](int x, int y) {
         const std::uint8_t v = std::uint8_t((x * 31 + y * 17) % 251);
         return Pixel{v, v, v, 255};
       }), 0, 8},
      // Few colours, but the palette costs more than it saves: RGB is smaller.
      {"one pixel", Painted(1, 1, 32, [](int, int) { return Pixel{1, 2, 3, 255}; }), 2, 8},
      // Not opaque: alpha is kept, even with few colours; the program's
      // reader shows palette pictures opaque.
      {"few colours, one pixel half transparent", Painted(350, 19, 32, [](int x, int y) {
         Pixel p = Scattered(4)(x, y);
         if (x == 200 && y == 9) p.a = 128;
         return p;
       }), 6, 8},
      {"a gradient over transparency", Painted(350, 19, 32, [&](int x, int y) {
         Pixel p = gradient(x, y);
         p.a = std::uint8_t(x % 256);
         return p;
       }), 6, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PngHeader h = EncodeAndCheck(c.image);
    EXPECT_EQ(h.colorType, c.colorType);
    EXPECT_EQ(h.bitDepth, c.bitDepth);
  }
}

// A picture too large for zopfli and for choosing filters by compressing
// each row is still encoded, with zlib.
TEST(SmallestPng, LargePicturesStayLossless) {
  const Image large = Painted(1400, 600, 24, [](int x, int y) {
    return Pixel{std::uint8_t(x), std::uint8_t(y), std::uint8_t(x ^ y), 255};
  });
  EXPECT_EQ(EncodeAndCheck(large).colorType, 2);
}

TEST(SmallestPng, RefusesWhatCannotBeEncoded) {
  Image short_of_pixels(350, 19, 32);
  short_of_pixels.pixels.pop_back();
  for (const Image& image : {Image(), short_of_pixels, Image(kMaxImageSide + 1, 1, 24)})
    EXPECT_TRUE(EncodeSmallestPng(image).empty());
}

// Every shipped example as the editor renders it: a palette when at most 256
// colours occur, RGB otherwise.
TEST(SmallestPng, ShippedExamples) {
  const std::filesystem::path examples = TSW_EXAMPLES_DIR;
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(examples.parent_path());  // image layers name "examples/..."
  EffectCatalogs catalogs = LoadEffectCatalogs(TSW_SHIPPED_CATALOGS_DIR);
  int projects = 0;
  for (const auto& entry : std::filesystem::directory_iterator(examples)) {
    if (entry.path().extension() != ".tsw") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++projects;
    ProjectReadResult read = ReadProjectFile(entry.path().string(), 96);
    ASSERT_EQ(read.error, ProjectReadError::None);
    AlignPendingFlips(read.project, catalogs);
    RenderTargets targets;
    RenderUserbar(read.project, catalogs, targets);
    std::set<std::uint32_t> colours;
    for (const Pixel& p : targets.userbar.pixels) colours.insert(MakeRgb(p.r, p.g, p.b));
    EXPECT_EQ(EncodeAndCheck(targets.userbar).colorType, colours.size() <= 256 ? 3 : 2) << colours.size();
  }
  std::filesystem::current_path(was);
  EXPECT_GE(projects, 3);
}

}  // namespace
}  // namespace tsw
