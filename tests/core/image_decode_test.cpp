// The image loader against real files: the small fixtures in tests/data/images
// come from tools/make_test_images.py, which documents what each one holds.

#include "image/codecs/image_decode.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/scratch_folder.h"

namespace tsw {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

const fs::path kImages = fs::path(TSW_TEST_DATA_DIR) / "images";

// A missing file is recorded as a failure but still yields an empty vector: EXPECT is used because
// gtest's ASSERT cannot leave a function that returns a value. The caller therefore runs on with
// no bytes.
Bytes ReadFixture(const std::string& name) {
  std::ifstream in(kImages / name, std::ios::binary);
  Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_FALSE(bytes.empty()) << "missing fixture " << name;
  return bytes;
}

// Opening the stream creates the file even when there is nothing to write, which is how the test
// for empty files gets its zero-byte picture.
void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// gtest accepts only letters, digits and underscores in the name of a parameterised test, so
// "bmp_1bit.bmp" becomes "bmp_1bit_bmp". Two names that differ only in punctuation would end up
// the same, and gtest wants them unique.
std::string SafeTestName(std::string s) {
  for (char& c : s)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return s;
}

// ---- what the fixtures should decode to -----------------------------------

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<Pixel> pixels;  // top row first
};

// Calls `at` along each row from the top, so pixel (x, y) lands at index y * w + x, the order in
// which Matches reads it back.
Picture Build(int w, int h, const std::function<Pixel(int, int)>& at) {
  Picture p{w, h, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.pixels.push_back(at(x, y));
  return p;
}

// The three-value colours leave alpha to Pixel's default. That default has to be opaque, because
// Matches compares alpha exactly against pictures without transparency.
constexpr Pixel kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0};
constexpr Pixel kYellow{255, 255, 0}, kCyan{0, 255, 255}, kMagenta{255, 0, 255}, kGrey{128, 128, 128};
constexpr Pixel kOrange{255, 128, 0}, kNavy{0, 0, 128}, kDarkGreen{0, 128, 0}, kMaroon{128, 0, 0};
constexpr Pixel kSilver{192, 192, 192}, kPurple{128, 0, 128};

// Indexed as [y][x]. The 15 colours all differ, so a flipped, mirrored or shifted row shows up at
// once, and they still fit a 16-entry palette. Their channels hold only 0, 128, 192 and 255;
// Via5Bits and Via6Bits rely on that.
constexpr Pixel kReference[3][5] = {
    {kRed, kGreen, kBlue, kWhite, kBlack},
    {kYellow, kCyan, kMagenta, kGrey, kOrange},
    {kNavy, kDarkGreen, kMaroon, kSilver, kPurple},
};
// The last column is fully transparent, yet Matches still compares its red, green and blue, so a
// decoder has to keep the colour under zero alpha.
constexpr std::uint8_t kAlphaByColumn[5] = {255, 200, 128, 50, 0};
constexpr const char* kMono[3] = {"#..#.", ".##..", "#...#"};
constexpr std::uint8_t kGreys[3][5] = {{0, 30, 60, 90, 120}, {130, 160, 190, 220, 250}, {255, 5, 77, 200, 128}};

Pixel Opaque(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return Pixel{r, g, b, 255}; }
Pixel GreyPixel(std::uint8_t v, std::uint8_t a = 255) { return Pixel{v, v, v, a}; }
bool MonoSet(int x, int y) { return kMono[y][x] == '#'; }

Picture Reference() {
  return Build(5, 3, [](int x, int y) { return kReference[y][x]; });
}
Picture ReferenceWithAlpha() {
  return Build(5, 3, [](int x, int y) {
    Pixel p = kReference[y][x];
    p.a = kAlphaByColumn[x];
    return p;
  });
}
// Icons whose AND mask is the mono pattern: a set bit is transparent.
Picture ReferenceMasked() {
  return Build(5, 3, [](int x, int y) {
    Pixel p = kReference[y][x];
    // The colour under a masked pixel still counts: (0, 0) is set in the mono pattern, so it must
    // come back as red with alpha 0, not as black.
    p.a = MonoSet(x, y) ? 0 : 255;
    return p;
  });
}
// Through 5 bits, 128 is stored as 16 and comes back as 132, 192 as 197; six
// bits bring 128 back as 130 and 192 as 194. 0 and 255 must stay exact.
std::uint8_t Via5Bits(std::uint8_t v) { return v == 128 ? 132 : v == 192 ? 197 : v; }
// The expected value is v * 255 / 63 rounded, not the top bits repeated: 192 is stored as 48, and
// 48 * 255 / 63 = 194.3 gives 194, where repeating bits would give 195. Any input other than 128
// and 192 passes through unchanged, so this holds only for the channels in kReference.
std::uint8_t Via6Bits(std::uint8_t v) { return v == 128 ? 130 : v == 192 ? 194 : v; }
Picture Reference555() {
  return Build(5, 3, [](int x, int y) {
    const Pixel p = kReference[y][x];
    return Opaque(Via5Bits(p.r), Via5Bits(p.g), Via5Bits(p.b));
  });
}
Picture Reference565() {
  return Build(5, 3, [](int x, int y) {
    const Pixel p = kReference[y][x];
    // Green alone takes the six-bit path, so a grey of 128 comes back slightly tinted, as 132,
    // 130, 132.
    return Opaque(Via5Bits(p.r), Via6Bits(p.g), Via5Bits(p.b));
  });
}
// The RLE4 file ends its top row with a run alternating green and blue, then
// ends the bitmap.
Picture RleFourReference() {
  Picture p = Reference();
  // Indices 3 and 4 are the last two columns of the top row, which then reads red, green, blue,
  // green, blue instead of ending in white and black.
  p.pixels[3] = kGreen;
  p.pixels[4] = kBlue;
  return p;
}
Picture MonoBmp() {
  // Neither colour is black or white, so a decoder that ignored the file's two-entry colour table
  // would fail here.
  return Build(5, 3, [](int x, int y) { return MonoSet(x, y) ? Opaque(240, 200, 160) : Opaque(10, 20, 30); });
}
Picture MonoGrey() {
  return Build(5, 3, [](int x, int y) { return MonoSet(x, y) ? kWhite : kBlack; });
}
Picture Greys() {
  return Build(5, 3, [](int x, int y) { return GreyPixel(kGreys[y][x]); });
}
Picture GreysWithAlpha() {
  return Build(5, 3, [](int x, int y) { return GreyPixel(kGreys[y][x], kAlphaByColumn[x]); });
}
Picture TwoBitGreys() {
  // Two bits give four levels, 255 / 3 = 85 apart, so each row reads 0, 85, 170, 255 and then 0
  // again.
  return Build(5, 3, [](int x, int) { return GreyPixel(static_cast<std::uint8_t>((x % 4) * 85)); });
}
Picture FourBitGreys() {
  // Four bits scale by 255 / 15 = 17. The largest level used is 4 * 3 + 2 = 14, giving 238, so the
  // cast loses nothing.
  return Build(5, 3, [](int x, int y) { return GreyPixel(static_cast<std::uint8_t>((x * 3 + y) * 17)); });
}
// Signed 12-bit -2048, -1024, 0, 1024, 2047 in every row.
Picture Signed12Greys() {
  // The samples are moved up by 2048 and scaled by 255 / 4095 with rounding: -1024 becomes 1024,
  // then 63.8, so 64; 1024 becomes 3072, then 191.3, so 191.
  constexpr std::uint8_t kRow[5] = {0, 64, 128, 191, 255};
  return Build(5, 3, [&](int x, int) { return GreyPixel(kRow[x]); });
}
// 4-bit 0, 5, 10, 15, 1 in every row.
Picture FourBitJ2kGreys() {
  // Each 4-bit sample is multiplied by 17, so 5 gives 85 and the final 1 gives 17.
  constexpr std::uint8_t kRow[5] = {0, 85, 170, 255, 17};
  return Build(5, 3, [&](int x, int) { return GreyPixel(kRow[x]); });
}
// Luma 10 50 90 130 / 170 210 250 30; chroma at half resolution, neutral on the
// left, Cr 200 on the right (R = Y + 100.9, G = Y - 51.4, B = Y, clamped).
Picture Ycc420() {
  Picture p{4, 2, {}};
  // Each chroma sample covers a 2 x 2 block without blending, so column 1 stays pure grey right
  // beside the coloured half. Luma 90 gives 190.9, 38.6, 90, rounded to 191, 39, 90; luma 250
  // clamps red to 255, and luma 30 clamps green to 0.
  p.pixels = {GreyPixel(10),  GreyPixel(50),  Opaque(191, 39, 90),  Opaque(231, 79, 130),
              GreyPixel(170), GreyPixel(210), Opaque(255, 199, 250), Opaque(131, 0, 30)};
  return p;
}

::testing::AssertionResult Matches(const Image& image, const Picture& expected, int tolerance = 0) {
  // The sizes are compared first because the loops below use the image's width and height to index
  // the expected picture too.
  if (image.width != expected.width || image.height != expected.height)
    return ::testing::AssertionFailure() << "size " << image.width << "x" << image.height << ", expected "
                                         << expected.width << "x" << expected.height;
  // Guards the reads through image.at: an image whose buffer does not fit its stated size is
  // reported here.
  if (image.pixels.size() != expected.pixels.size())
    return ::testing::AssertionFailure() << "pixel count " << image.pixels.size();
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const Pixel got = image.at(x, y);
      const Pixel want = expected.pixels[static_cast<std::size_t>(y) * expected.width + x];
      // The tolerance applies to the colour channels only. Alpha must be equal even for a lossy
      // format, so a JPEG pixel with alpha 254 fails.
      const bool close = std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
                         std::abs(got.b - want.b) <= tolerance && got.a == want.a;
      if (!close)
        return ::testing::AssertionFailure()
               << "pixel (" << x << "," << y << ") is " << int{got.r} << "," << int{got.g} << "," << int{got.b}
               << "," << int{got.a} << ", expected " << int{want.r} << "," << int{want.g} << "," << int{want.b}
               << "," << int{want.a};
    }
  }
  return ::testing::AssertionSuccess();
}

// ---- every fixture decodes to exactly the expected pixels ---------------------

struct ExactCase {
  const char* file;
  int depth;
  // A function rather than a finished picture, so the table holds only pointers and the expected
  // pixels are built when the case runs.
  Picture (*expected)();
};

// gtest finds this by argument lookup and prints the file name for a failing case instead of the
// raw bytes of the struct.
void PrintTo(const ExactCase& c, std::ostream* os) { *os << c.file; }

class ImageDecodeExact : public ::testing::TestWithParam<ExactCase> {};

TEST_P(ImageDecodeExact, DecodesPixelsDepthAndAlpha) {
  const ExactCase& c = GetParam();
  const ImageLoadResult result = LoadImageFile((kImages / c.file).string());
  // Stops the case here on a refusal, with the loader's message, since everything after it
  // dereferences the image.
  ASSERT_EQ(result.error, ImageLoadError::None) << result.message;
  ASSERT_TRUE(result.image.has_value());
  EXPECT_TRUE(result.message.empty());
  EXPECT_EQ(result.image->depth, c.depth);
  EXPECT_TRUE(Matches(*result.image, c.expected()));
}

// Depth tells whether the loaded picture counts as having an alpha channel, not whether a pixel is
// transparent: bmp_32bit_zero_alpha.bmp and bmp_32bit_bitfields_xrgb.bmp are expected at depth 32
// with every pixel opaque. For 24, every pixel must be opaque.
INSTANTIATE_TEST_SUITE_P(
    ImageDecodeFixtures, ImageDecodeExact,
    ::testing::Values(
        // BMP: every bit count, both row orders, bit fields, the old core header, RLE.
        ExactCase{"bmp_1bit.bmp", 24, MonoBmp}, ExactCase{"bmp_4bit.bmp", 24, Reference},
        ExactCase{"bmp_8bit.bmp", 24, Reference}, ExactCase{"bmp_16bit_555.bmp", 24, Reference555},
        ExactCase{"bmp_16bit_565_bitfields.bmp", 24, Reference565}, ExactCase{"bmp_24bit.bmp", 24, Reference},
        ExactCase{"bmp_24bit_topdown.bmp", 24, Reference},
        ExactCase{"bmp_32bit_alpha.bmp", 32, ReferenceWithAlpha},
        ExactCase{"bmp_32bit_zero_alpha.bmp", 32, Reference},
        ExactCase{"bmp_32bit_v5_rgba.bmp", 32, ReferenceWithAlpha},
        ExactCase{"bmp_32bit_bitfields_xrgb.bmp", 32, Reference}, ExactCase{"bmp_core_8bit.bmp", 24, Reference},
        ExactCase{"bmp_rle8.bmp", 24, Reference}, ExactCase{"bmp_rle4.bmp", 24, RleFourReference},
        // ICO: the largest entry (a PNG here), the deepest of equal sizes, AND masks.
        ExactCase{"ico_png_largest.ico", 32, ReferenceWithAlpha},
        ExactCase{"ico_tie_deepest.ico", 32, ReferenceWithAlpha},
        ExactCase{"ico_4bit_mask.ico", 32, ReferenceMasked}, ExactCase{"ico_24bit_mask.ico", 32, ReferenceMasked},
        ExactCase{"ico_32bit_zero_alpha.ico", 32, ReferenceMasked},
        // PNG: alpha only for grey+alpha and RGBA; tRNS on a palette is ignored.
        ExactCase{"png_grey.png", 24, Greys}, ExactCase{"png_grey_alpha.png", 32, GreysWithAlpha},
        ExactCase{"png_rgb.png", 24, Reference}, ExactCase{"png_rgba.png", 32, ReferenceWithAlpha},
        ExactCase{"png_palette.png", 24, Reference}, ExactCase{"png_palette_4bit.png", 24, Reference},
        ExactCase{"png_grey_1bit.png", 24, MonoGrey}, ExactCase{"png_grey_2bit.png", 24, TwoBitGreys},
        ExactCase{"png_grey_4bit.png", 24, FourBitGreys}, ExactCase{"png_rgb16.png", 24, Reference},
        ExactCase{"png_rgba_interlaced.png", 32, ReferenceWithAlpha},
        // JPEG 2000, lossless: container and bare codestream, alpha, odd precisions, subsampling.
        ExactCase{"jp2_rgb.jp2", 24, Reference}, ExactCase{"j2k_grey.j2k", 24, Greys},
        ExactCase{"jp2_rgba.jp2", 32, ReferenceWithAlpha}, ExactCase{"jp2_grey_alpha.jp2", 32, GreysWithAlpha},
        ExactCase{"j2k_signed12.j2k", 24, Signed12Greys}, ExactCase{"j2k_4bit.j2k", 24, FourBitJ2kGreys},
        ExactCase{"j2k_ycc420.j2k", 24, Ycc420}),
    [](const auto& p) { return SafeTestName(p.param.file); });

TEST(ImageDecodeIcon, SizeByteZeroMeans256) {
  // A 5 x 3 entry first, then one whose directory says 0 x 0: the 256 x 256 one wins.
  const ImageLoadResult result = LoadImageFile((kImages / "ico_256_png.ico").string());
  ASSERT_TRUE(result.image.has_value()) << result.message;
  // The directory stores each side in one byte, which cannot hold 256, so 0 stands for it. Taken
  // literally, the 0 x 0 entry would lose to the 5 x 3 one and the size check below would fail.
  EXPECT_EQ(result.image->depth, 32);
  EXPECT_TRUE(Matches(*result.image, Build(256, 256, [](int, int) { return Opaque(10, 120, 230); })));
}

// ---- JPEG is lossy: flat 8 x 8 quadrants, compared with a tolerance -----------

struct JpegCase {
  const char* file;
  std::array<Pixel, 4> quadrants;  // top left, top right, bottom left, bottom right
};

void PrintTo(const JpegCase& c, std::ostream* os) { *os << c.file; }

class ImageDecodeJpeg : public ::testing::TestWithParam<JpegCase> {};

TEST_P(ImageDecodeJpeg, DecodesQuadrantsAsOpaque24Bit) {
  const JpegCase& c = GetParam();
  const ImageLoadResult result = DecodeImage(ReadFixture(c.file));
  ASSERT_TRUE(result.image.has_value()) << result.message;
  EXPECT_EQ(result.image->depth, 24);
  // Integer division picks the quadrant: (10, 3) gives 0 * 2 + 1, the top right, and (3, 12) gives
  // 1 * 2 + 0, the bottom left.
  const Picture expected = Build(16, 16, [&](int x, int y) { return c.quadrants[(y / 8) * 2 + x / 8]; });
  // Each colour channel may be off by up to 8 for the lossy coding; alpha must still be exactly
  // 255.
  EXPECT_TRUE(Matches(*result.image, expected, 8));
}

const std::array<Pixel, 4> kJpegColours = {Opaque(200, 40, 40), Opaque(40, 200, 40), Opaque(40, 40, 200),
                                           Opaque(230, 230, 230)};

INSTANTIATE_TEST_SUITE_P(
    ImageDecodeFixtures, ImageDecodeJpeg,
    ::testing::Values(JpegCase{"jpeg_colour.jpg", kJpegColours}, JpegCase{"jpeg_progressive.jpg", kJpegColours},
                      // Adobe-style inverted CMYK, as ImageMagick writes it.
                      JpegCase{"jpeg_cmyk.jpg", kJpegColours},
                      JpegCase{"jpeg_grey.jpg", {GreyPixel(20), GreyPixel(100), GreyPixel(170), GreyPixel(240)}}),
    [](const auto& p) { return SafeTestName(p.param.file); });

// ---- the single-format entry points used for embedded assets ------------------

TEST(ImageDecodeSingleFormat, AcceptOwnFormatOnly) {
  const Bytes png = ReadFixture("png_rgba.png");
  const Bytes bmp = ReadFixture("bmp_32bit_alpha.bmp");
  const std::optional<Image> fromPng = DecodePng(png);
  const std::optional<Image> fromBmp = DecodeBmp(bmp);
  ASSERT_TRUE(fromPng.has_value());
  ASSERT_TRUE(fromBmp.has_value());
  EXPECT_TRUE(Matches(*fromPng, ReferenceWithAlpha()));
  EXPECT_TRUE(Matches(*fromBmp, ReferenceWithAlpha()));
  EXPECT_FALSE(DecodePng(bmp).has_value());
  EXPECT_FALSE(DecodeBmp(png).has_value());
  // The signature and the IHDR chunk take 33 bytes, so 40 leave a valid header and 7 bytes of the
  // next chunk: the refusal has to come from the missing rest, not from a bad start.
  EXPECT_FALSE(DecodePng(Bytes(png.begin(), png.begin() + 40)).has_value());
}

// ---- the content decides, not the name ----------------------------------------

TEST(ImageDecodeFiles, FormatComesFromContentNotName) {
  const test::ScratchFolder folder;
  struct Renamed {
    const char* fixture;
    const char* misleadingName;
  };
  for (const Renamed& r : {Renamed{"png_rgb.png", "photo.jpg"}, Renamed{"jp2_rgb.jp2", "picture.png"},
                           Renamed{"bmp_24bit.bmp", "no_extension"}, Renamed{"jpeg_colour.jpg", "image.bmp"}}) {
    SCOPED_TRACE(r.misleadingName);
    const fs::path path = folder.path() / r.misleadingName;
    fs::copy_file(kImages / r.fixture, path);
    const ImageLoadResult renamed = LoadImageFile(path.string());
    const ImageLoadResult original = LoadImageFile((kImages / r.fixture).string());
    ASSERT_TRUE(renamed.image.has_value()) << renamed.message;
    ASSERT_TRUE(original.image.has_value());
    // Both loads decode the same bytes, so the images must be identical, even for the JPEG, and no
    // tolerance is needed.
    EXPECT_EQ(*renamed.image, *original.image);
  }
}

TEST(ImageDecodeFiles, UnreadableAndEmptyFilesAreReported) {
  const test::ScratchFolder folder;
  const fs::path& dir = folder.path();
  WriteFile(dir / "empty.png", {});
  // On Linux a directory can be opened for reading and only the read fails, so a successful open
  // alone is not enough to tell this case from a real file.
  fs::create_directory(dir / "folder.png");
  struct Case {
    fs::path path;
    ImageLoadError error;
  };
  for (const Case& c : {Case{dir / "missing.png", ImageLoadError::CannotOpen},
                        Case{dir / "folder.png", ImageLoadError::CannotOpen},
                        Case{dir / "empty.png", ImageLoadError::EmptyFile}}) {
    SCOPED_TRACE(c.path.filename().string());
    const ImageLoadResult result = LoadImageFile(c.path.string());
    EXPECT_EQ(result.error, c.error);
    EXPECT_FALSE(result.image.has_value());
    EXPECT_FALSE(result.message.empty());
  }
}

// ---- damaged and hostile input -------------------------------------------------

using Damage = std::function<void(Bytes&)>;

// The minimum keeps resize from growing a shorter file with zero bytes.
Damage KeepFirst(std::size_t n) {
  return [n](Bytes& b) { b.resize(std::min(n, b.size())); };
}
// The minimum keeps the unsigned subtraction from wrapping; asking for more than the file holds
// leaves it empty.
Damage DropLast(std::size_t n) {
  return [n](Bytes& b) { b.resize(b.size() - std::min(n, b.size())); };
}
// Overwrites four bytes in place, lowest first, as BMP and ICO store their numbers. The whole
// field must lie inside the vector.
void PutLe32(Bytes& b, std::size_t pos, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[pos + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
// The same for big-endian fields of `count` bytes, as PNG, JPEG and JPEG 2000 use: 60000 with a
// count of 2 writes EA 60.
void PutBe(Bytes& b, std::size_t pos, std::uint32_t v, int count) {
  for (int i = 0; i < count; ++i) b[pos + i] = static_cast<std::uint8_t>(v >> (8 * (count - 1 - i)));
}
Damage SetLe32(std::size_t pos, std::uint32_t v) {
  // Captures by value because the returned function is stored in the case table and runs long
  // after this call has ended.
  return [=](Bytes& b) { PutLe32(b, pos, v); };
}
// Gives the position of the marker's first byte, so callers count their field offsets from there.
// The marker must be present; its absence is recorded as a failure but does not stop the caller.
std::size_t Find(const Bytes& b, std::initializer_list<std::uint8_t> marker) {
  const auto it = std::search(b.begin(), b.end(), marker.begin(), marker.end());
  EXPECT_NE(it, b.end()) << "marker not found";
  return static_cast<std::size_t>(it - b.begin());
}
// Rewrites the IHDR size and its checksum, so only the size is wrong.
Damage PngSize(std::uint32_t w, std::uint32_t h) {
  return [=](Bytes& b) {
    PutBe(b, 16, w, 4);
    PutBe(b, 20, h, 4);
    // The checksum covers the chunk type at 12 and the 13 data bytes after it, 17 in all, and is
    // stored at 29. It must be computed after both sizes are in place; a stale one would make the
    // file corrupt rather than too large.
    PutBe(b, 29, static_cast<std::uint32_t>(crc32(0, b.data() + 12, 17)), 4);
  };
}
// Walks the marker segments to the frame header, whose size fields follow
// the segment length and the sample precision.
std::size_t FindJpegFrameHeader(const Bytes& b) {
  // Starts past the two-byte start-of-image marker.
  std::size_t pos = 2;
  while (pos + 4 <= b.size() && b[pos] == 0xFF) {
    // These are the baseline, extended and progressive frame headers.
    if (b[pos + 1] >= 0xC0 && b[pos + 1] <= 0xC2) return pos;
    // The segment length counts its own two bytes but not the marker's, hence the extra 2: a
    // segment of length 16 moves the position by 18.
    pos += 2 + ((b[pos + 2] << 8) | b[pos + 3]);
  }
  ADD_FAILURE() << "no frame header";
  return 0;
}
Damage JpegSize(std::uint16_t w, std::uint16_t h) {
  return [=](Bytes& b) {
    const std::size_t sof = FindJpegFrameHeader(b);
    // JPEG stores the height before the width, after two marker bytes, two length bytes and one
    // precision byte.
    PutBe(b, sof + 5, h, 2);
    PutBe(b, sof + 7, w, 2);
  };
}
// Sets the picture size and the tile size together; a huge picture cut into
// billions of tiles would be refused for a different reason.
Damage J2kSize(std::uint32_t w, std::uint32_t h) {
  return [=](Bytes& b) {
    // Looks for the start-of-codestream and size markers together, because in a JP2 file the
    // codestream begins only after the container's boxes. From there the picture size is at 8 and
    // 12 and the tile size at 24 and 28, with the picture's origin between them.
    const std::size_t siz = Find(b, {0xFF, 0x4F, 0xFF, 0x51});
    PutBe(b, siz + 8, w, 4);
    PutBe(b, siz + 12, h, 4);
    PutBe(b, siz + 24, w, 4);
    PutBe(b, siz + 28, h, 4);
  };
}
// The JP2 container repeats the size in its image header box.
Damage Jp2Size(std::uint32_t w, std::uint32_t h) {
  return [=](Bytes& b) {
    // Both copies of the size are changed, so the container and the codestream still agree and the
    // size itself is what gets refused.
    J2kSize(w, h)(b);
    const std::size_t ihdr = Find(b, {'i', 'h', 'd', 'r'});
    // The box type takes four bytes, and the height comes before the width, the reverse of the
    // codestream.
    PutBe(b, ihdr + 4, h, 4);
    PutBe(b, ihdr + 8, w, 4);
  };
}
Damage Replace(Bytes content) {
  // Throws away the fixture's bytes, so a case using this may name any existing fixture.
  return [content](Bytes& b) { b = content; };
}
// The standard fixes the sequence of mt19937, so a seed gives the same bytes on every platform and
// a failing case can be repeated.
Bytes Garbage(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes b(size);
  for (auto& v : b) v = static_cast<std::uint8_t>(random());
  return b;
}

struct BrokenCase {
  const char* name;
  const char* fixture;
  Damage damage;
  ImageLoadError error;
};

void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class ImageDecodeBroken : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(ImageDecodeBroken, IsRefusedWithTheRightReason) {
  const BrokenCase& c = GetParam();
  Bytes bytes = ReadFixture(c.fixture);
  // Damages a copy read for this case alone, so the cases do not affect each other.
  c.damage(bytes);
  const ImageLoadResult result = DecodeImage(bytes);
  EXPECT_EQ(result.error, c.error) << result.message;
  EXPECT_FALSE(result.image.has_value());
  EXPECT_FALSE(result.message.empty());
}

constexpr auto kCorrupt = ImageLoadError::Corrupt;
constexpr auto kTooLarge = ImageLoadError::TooLarge;
constexpr auto kUnknown = ImageLoadError::UnknownFormat;

// The offsets follow the formats. A BMP has 14 bytes of file header, then its info header: pixel
// offset at 10, header size at 14, width at 18, height at 22, bit count at 28. An icon has a
// 6-byte directory and 16-byte entries, so with one entry its picture starts at 22. A height of
// 0x80000000 has no positive counterpart in 32 bits. The 20000 x 1 PNG is refused for its side
// alone. The 13-byte GIF has a complete signature, hence Corrupt rather than UnknownFormat.
INSTANTIATE_TEST_SUITE_P(
    ImageDecodeCases, ImageDecodeBroken,
    ::testing::Values(
        // Cut in the header.
        BrokenCase{"BmpCutInHeader", "bmp_24bit.bmp", KeepFirst(20), kCorrupt},
        BrokenCase{"BmpCutInColourTable", "bmp_8bit.bmp", KeepFirst(14 + 40 + 100), kCorrupt},
        BrokenCase{"IcoCutInDirectory", "ico_tie_deepest.ico", KeepFirst(30), kCorrupt},
        BrokenCase{"PngCutInHeader", "png_rgb.png", KeepFirst(20), kCorrupt},
        BrokenCase{"JpegCutInHeader", "jpeg_colour.jpg", KeepFirst(40), kCorrupt},
        BrokenCase{"Jp2CutInHeader", "jp2_rgb.jp2", KeepFirst(40), kCorrupt},
        BrokenCase{"J2kCutInHeader", "j2k_grey.j2k", KeepFirst(20), kCorrupt},
        // Cut in the pixel data.
        BrokenCase{"BmpCutInPixels", "bmp_24bit.bmp", DropLast(5), kCorrupt},
        BrokenCase{"BmpRleCutInPixels", "bmp_rle8.bmp", DropLast(6), kCorrupt},
        BrokenCase{"IcoCutInColourPixels", "ico_24bit_mask.ico", DropLast(20), kCorrupt},
        BrokenCase{"IcoCutInAndMask", "ico_4bit_mask.ico", DropLast(4), kCorrupt},
        BrokenCase{"IcoPngEntryCut", "ico_256_png.ico", DropLast(100), kCorrupt},
        BrokenCase{"PngCutInPixels", "png_rgb.png", DropLast(20), kCorrupt},
        BrokenCase{"PngInterlacedCutInPixels", "png_rgba_interlaced.png", DropLast(30), kCorrupt},
        BrokenCase{"JpegCutInPixels", "jpeg_colour.jpg", DropLast(60), kCorrupt},
        BrokenCase{"JpegProgressiveCutInPixels", "jpeg_progressive.jpg", DropLast(60), kCorrupt},
        BrokenCase{"Jp2CutInPixels", "jp2_rgb.jp2", DropLast(30), kCorrupt},
        BrokenCase{"J2kCutInPixels", "j2k_grey.j2k", DropLast(30), kCorrupt},
        // Headers claiming a huge picture are refused before any pixel buffer exists.
        BrokenCase{"BmpHuge", "bmp_24bit.bmp",
                   [](Bytes& b) {
                     // 100000 x 100000 is ten thousand million pixels, more than 32 bits can
                     // count, so a size check that multiplied in 32 bits could let it through.
                     PutLe32(b, 18, 100000);
                     PutLe32(b, 22, 100000);
                   },
                   kTooLarge},
        BrokenCase{"BmpMostNegativeHeight", "bmp_24bit.bmp", SetLe32(22, 0x80000000u), kTooLarge},
        BrokenCase{"IcoEntryHuge", "ico_24bit_mask.ico", SetLe32(22 + 4, 100000), kTooLarge},
        BrokenCase{"PngHuge", "png_rgb.png", PngSize(100000, 100000), kTooLarge},
        BrokenCase{"PngTooWide", "png_rgb.png", PngSize(20000, 1), kTooLarge},
        BrokenCase{"JpegHuge", "jpeg_colour.jpg", JpegSize(60000, 60000), kTooLarge},
        BrokenCase{"J2kHuge", "j2k_grey.j2k", J2kSize(100000, 100000), kTooLarge},
        BrokenCase{"Jp2Huge", "jp2_rgb.jp2", Jp2Size(100000, 100000), kTooLarge},
        // Offsets and counts pointing outside the file.
        // A header size that puts the colour table far past the end.
        BrokenCase{"BmpColourTablePastEnd", "bmp_4bit.bmp", SetLe32(14, 0x7FFFFF00), kCorrupt},
        BrokenCase{"BmpPixelOffsetPastEnd", "bmp_24bit.bmp", SetLe32(10, 0xFFFFFF00u), kCorrupt},
        BrokenCase{"BmpUnsupportedBitCount", "bmp_24bit.bmp", [](Bytes& b) { b[28] = 2; }, kCorrupt},
        BrokenCase{"BmpZeroWidth", "bmp_24bit.bmp", SetLe32(18, 0), kCorrupt},
        BrokenCase{"IcoEntryOffsetPastEnd", "ico_24bit_mask.ico", SetLe32(6 + 12, 0xFFFFFFF0u), kCorrupt},
        BrokenCase{"PngChecksumWrong", "png_rgb.png", [](Bytes& b) { b[29] ^= 0xFF; }, kCorrupt},
        // Not a picture at all.
        BrokenCase{"RandomBytes", "png_rgb.png", Replace(Garbage(1000, 7)), kUnknown},
        BrokenCase{"Text", "png_rgb.png", Replace(Bytes{'h', 'e', 'l', 'l', 'o', '\n'}), kUnknown},
        BrokenCase{"GifCutAfterScreen", "png_rgb.png",
                   Replace(Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0}), kCorrupt},
        BrokenCase{"IconWithoutImages", "png_rgb.png", Replace(Bytes{0, 0, 1, 0, 0, 0}), kUnknown},
        BrokenCase{"Empty", "png_rgb.png", Replace(Bytes{}), ImageLoadError::EmptyFile}),
    [](const auto& p) { return std::string(p.param.name); });

// A recognised signature followed by noise goes to the real decoders, which
// must refuse it for a reason, never crash or claim success.
TEST(ImageDecodeGarbage, SignatureFollowedByNoiseIsRefused) {
  // The icon signature includes an image count of 1, because an icon with a count of 0 is refused
  // as an unknown format, which this test does not accept.
  const std::vector<Bytes> signatures = {
      {'B', 'M'},
      {0x00, 0x00, 0x01, 0x00, 0x01, 0x00},
      {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A},
      {0xFF, 0xD8, 0xFF},
      {0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A},
      {0xFF, 0x4F, 0xFF, 0x51},
      {'G', 'I', 'F', '8', '9', 'a'}};
  for (std::size_t i = 0; i < signatures.size(); ++i) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
      Bytes bytes = signatures[i];
      // The noise grows with the seed, from 37 to 740 bytes, so the decoders run out of data at
      // different depths.
      const Bytes noise = Garbage(seed * 37, seed);
      bytes.insert(bytes.end(), noise.begin(), noise.end());
      const ImageLoadResult result = DecodeImage(bytes);
      EXPECT_FALSE(result.image.has_value()) << "signature " << i << " seed " << seed;
      // TooLarge is as good as Corrupt, since noise read as a size can be enormous. UnknownFormat
      // would mean that the signature was not recognised.
      EXPECT_TRUE(result.error == ImageLoadError::Corrupt || result.error == ImageLoadError::TooLarge)
          << "signature " << i << " seed " << seed << ": " << result.message;
    }
  }
}

// Random damage to every fixture: whatever comes out must be a well-formed
// image or a refusal. Mostly useful under the address sanitizer.
TEST(ImageDecodeGarbage, DamagedFixturesGiveValidImageOrError) {
  // One generator runs through all the fixtures, so the damage a file gets depends on its place in
  // the directory listing as well as on the seed. Adding a fixture can change the damage done to
  // those listed after it.
  std::mt19937 random(12345);
  for (const auto& entry : fs::directory_iterator(kImages)) {
    const Bytes original = ReadFixture(entry.path().filename().string());
    for (int round = 0; round < 150; ++round) {
      Bytes bytes = original;
      const int flips = 1 + static_cast<int>(random() % 4);
      // The new byte may equal the old one or hit a harmless spot, so some rounds still decode,
      // and a valid image is accepted as well as a refusal.
      for (int f = 0; f < flips; ++f) bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
      // Every fifth round, 30 of the 150, also cuts the file to between 1 byte and its full
      // length, never to nothing.
      if (round % 5 == 0) bytes.resize(random() % bytes.size() + 1);

      const ImageLoadResult result = DecodeImage(bytes);
      const std::string where = entry.path().filename().string() + " round " + std::to_string(round);
      // An image and an error exclude each other, and one of them must be there.
      ASSERT_EQ(result.image.has_value(), result.error == ImageLoadError::None) << where;
      if (!result.image) {
        EXPECT_FALSE(result.message.empty()) << where;
        continue;
      }
      const Image& image = *result.image;
      ASSERT_TRUE(ImageSizeAllowed(image.width, image.height)) << where;
      // Widened before multiplying, so the expected count cannot wrap in int.
      ASSERT_EQ(image.pixels.size(), static_cast<std::size_t>(image.width) * image.height) << where;
      ASSERT_TRUE(image.depth == 24 || image.depth == 32) << where;
      // A depth of 24 promises that there is no transparency, so even damaged data must not leave
      // a pixel with another alpha.
      if (image.depth == 24) {
        ASSERT_TRUE(std::all_of(image.pixels.begin(), image.pixels.end(), [](const Pixel& p) { return p.a == 255; }))
            << where;
      }
    }
  }
}

}  // namespace
}  // namespace tsw
