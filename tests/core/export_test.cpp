/*
 * Encodes small generated images as PNG, JPEG and BMP and takes the bytes apart again, so the
 * encoders are held to the formats and not to stored sample files. BMP fields are read directly,
 * PNG data is split into chunks and inflated with zlib as well as read back by libpng, and JPEG
 * data goes through a libjpeg decoder that also records header details. Tests common to the three
 * formats go through one dispatcher, whose output later serves as the expected content of saved
 * files. The tests share constants and helpers but no changing state, so they can run in any
 * order.
 */
#include "image/codecs/image_encode.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <jpeglib.h>

#include "core/scratch_folder.h"

namespace tsw {
namespace {

using test::Bytes;
using test::ReadFileBytes;
using test::ScratchFolder;
using test::WriteFileBytes;

// Literal sizes in the tests below follow from these two: a BMP row takes 350 * 3 = 1050 bytes,
// padded to 1052, and 54 + 19 * 1052 = 20042 is the file size. Changing either constant means
// changing those literals.
constexpr int kW = 350;
constexpr int kH = 19;

// Every pixel differs from its neighbours in every channel, so a swapped
// channel, a mirrored row or a row out of order changes the output.
Image PatternImage(int depth = 32) {
  Image image(kW, kH, depth);
  // Red and blue both repeat after 256 columns, so green gets 100 added from there on: in row 0,
  // columns 0 and 256 differ only as green 0 and 100. A 24 bit image gets alpha 0, which the
  // encoders are expected to ignore.
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      image.at(x, y) = Pixel{static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y * 13 + x / 256 * 100),
                             static_cast<std::uint8_t>(x * 7 + y * 29),
                             static_cast<std::uint8_t>(depth == 32 ? 255 : 0)};
  return image;
}

// Calls the encoders with their default settings. A value outside the enumeration falls through
// the switch and gives an empty result, the same sign of failure the encoders use.
std::vector<std::uint8_t> Encode(const Image& image, ExportFormat f) {
  switch (f) {
    case ExportFormat::Png: return EncodePng(image);
    case ExportFormat::Jpeg: return EncodeJpeg(image);
    case ExportFormat::Bmp: return EncodeBmp(image);
  }
  return {};
}

constexpr ExportFormat kFormats[] = {ExportFormat::Png, ExportFormat::Jpeg, ExportFormat::Bmp};

// Reads a little-endian number of up to four bytes, starting from its highest byte: 4A 4E 00 00
// gives 0x4E4A, which is 20042. Short data makes at() throw, which fails the test instead of
// reading past the end.
std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i) v = v << 8 | b.at(at + static_cast<std::size_t>(i));
  return v;
}

// PNG stores its numbers high byte first. The bytes are widened before shifting because a plain
// byte would become a signed int, which a high bit shifted by 24 overflows.
std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return std::uint32_t{b.at(at)} << 24 | std::uint32_t{b.at(at + 1)} << 16 | std::uint32_t{b.at(at + 2)} << 8 |
         b.at(at + 3);
}

// --- extension and flattening ------------------------------------------------

TEST(ExportExtension, AppendedUnlessLastFourCharactersMatch) {
  struct Case {
    const char* path;
    ExportFormat format;
    const char* expected;
  };
  // The comparison ignores case and includes the dot, so "barpng" still gets an extension.
  // "bar.jpeg" becomes "bar.jpeg.jpg" because its last four characters are "jpeg", and names
  // shorter than four characters cannot match.
  const Case cases[] = {
      {"bar", ExportFormat::Png, "bar.png"},
      {"bar.PNG", ExportFormat::Png, "bar.PNG"},
      {"bar.Png", ExportFormat::Png, "bar.Png"},
      {"bar.png", ExportFormat::Png, "bar.png"},
      {"bar.jpeg", ExportFormat::Jpeg, "bar.jpeg.jpg"},
      {"bar.JPG", ExportFormat::Jpeg, "bar.JPG"},
      {"bar.png", ExportFormat::Bmp, "bar.png.bmp"},
      {"bar.bmp", ExportFormat::Bmp, "bar.bmp"},
      {"bar.PNG", ExportFormat::Jpeg, "bar.PNG.jpg"},
      {"barpng", ExportFormat::Png, "barpng.png"},
      {"bar.png ", ExportFormat::Png, "bar.png .png"},
      {".png", ExportFormat::Png, ".png"},
      {"png", ExportFormat::Png, "png.png"},
      {"", ExportFormat::Bmp, ".bmp"},
      {"/home/me/bars.png/bar", ExportFormat::Png, "/home/me/bars.png/bar.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ApplyExportExtension(c.path, c.format), c.expected);
  }
}

TEST(ExportFlatten, CompositesOverWhite) {
  struct Case {
    Pixel in;
    Pixel out;
  };
  // Expected channels are (C*a + 255*(255-a)) / 255 in whole numbers, and the resulting alpha is
  // 255. Green 100 at alpha 128 gives 45185 / 255 = 177.
  const Case cases[] = {
      {{12, 34, 56, 255}, {12, 34, 56, 255}},      // opaque: unchanged
      {{12, 34, 56, 0}, {255, 255, 255, 255}},     // transparent: white
      {{0, 100, 255, 128}, {127, 177, 255, 255}},  // (128*C + 255*127) / 255
      {{0, 0, 0, 254}, {1, 1, 1, 255}},            // 255*1/255
      {{200, 10, 90, 1}, {254, 254, 254, 255}},    // 64970/255 = 254.8: truncated, not rounded
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.in.r} << "," << int{c.in.g} << "," << int{c.in.b} << "," << int{c.in.a});
    EXPECT_EQ(FlattenOntoWhite(c.in), c.out);
  }
}

// --- behaviour shared by all three encoders -------------------------------------

TEST(ExportEncoders, RejectEmptyAndInconsistentImages) {
  // Leaves 15 pixels for a 4 by 4 image; an encoder trusting the dimensions would read past the
  // end of the vector.
  Image mismatched(4, 4, 32);
  mismatched.pixels.pop_back();
  for (ExportFormat f : kFormats) {
    SCOPED_TRACE(ExportExtension(f));
    EXPECT_TRUE(Encode(Image{}, f).empty());
    EXPECT_TRUE(Encode(Image(0, 19, 32), f).empty());
    EXPECT_TRUE(Encode(mismatched, f).empty());
    EXPECT_FALSE(Encode(Image(1, 1, 24), f).empty());
  }
}

TEST(ExportEncoders, IgnoreAlphaBytesOfA24BitImage) {
  const Image withZeroAlpha = PatternImage(24);
  Image withFullAlpha = withZeroAlpha;
  for (Pixel& p : withFullAlpha.pixels) p.a = 255;
  for (ExportFormat f : kFormats) {
    SCOPED_TRACE(ExportExtension(f));
    const auto bytes = Encode(withZeroAlpha, f);
    // Without this check, two failed encodings would compare as equal.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes, Encode(withFullAlpha, f));
  }
}

// --- BMP -----------------------------------------------------------------------

TEST(ExportBmp, HeaderFieldsAtTheirOffsets) {
  const std::vector<std::uint8_t> bmp = EncodeBmp(PatternImage());
  ASSERT_EQ(bmp.size(), 20042u);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  struct Field {
    const char* name;
    std::size_t offset;
    int size;
    std::uint32_t value;
  };
  // The image size is 19 rows of 1052 bytes, padding included. A positive height means that the
  // rows are stored from the bottom up.
  const Field fields[] = {
      {"file size", 2, 4, 20042}, {"reserved 1", 6, 2, 0},    {"reserved 2", 8, 2, 0},
      {"pixel offset", 10, 4, 54}, {"header size", 14, 4, 40}, {"width", 18, 4, 350},
      {"height", 22, 4, 19},       {"planes", 26, 2, 1},       {"bit count", 28, 2, 24},
      {"compression", 30, 4, 0},   {"image size", 34, 4, 19988}, {"x resolution", 38, 4, 0},
      {"y resolution", 42, 4, 0},  {"colours used", 46, 4, 0}, {"colours important", 50, 4, 0},
  };
  for (const Field& f : fields) EXPECT_EQ(Le(bmp, f.offset, f.size), f.value) << f.name;
}

TEST(ExportBmp, RowsBottomUpInBgrWithZeroPadding) {
  Image image = PatternImage();
  image.at(0, kH - 1) = Pixel{1, 2, 3, 255};
  image.at(5, 0) = Pixel{0, 100, 255, 128};  // half transparent, top row
  const std::vector<std::uint8_t> bmp = EncodeBmp(image);
  ASSERT_EQ(bmp.size(), 20042u);
  constexpr std::size_t kRow = 1052;

  // The bottom image row comes first.
  EXPECT_EQ(bmp[54], 3);
  EXPECT_EQ(bmp[55], 2);
  EXPECT_EQ(bmp[56], 1);
  // The half transparent pixel is stored over white: worked out by hand.
  const std::size_t top = 54 + kRow * (kH - 1);
  EXPECT_EQ(bmp[top + 15], 255);
  EXPECT_EQ(bmp[top + 16], 177);
  EXPECT_EQ(bmp[top + 17], 127);

  // Replaces the half transparent pixel by its flattened value, so that the loop can compare the
  // stored bytes with the image directly.
  image.at(5, 0) = Pixel{127, 177, 255, 255};
  for (int stored = 0; stored < kH; ++stored) {
    const int y = kH - 1 - stored;
    const std::size_t base = 54 + kRow * static_cast<std::size_t>(stored);
    for (int x = 0; x < kW; ++x) {
      const Pixel p = image.at(x, y);
      const std::size_t at = base + 3 * static_cast<std::size_t>(x);
      ASSERT_TRUE(bmp[at] == p.b && bmp[at + 1] == p.g && bmp[at + 2] == p.r) << "x " << x << " y " << y;
    }
    EXPECT_EQ(bmp[base + 1050], 0) << "row " << stored;
    EXPECT_EQ(bmp[base + 1051], 0) << "row " << stored;
  }
}

TEST(ExportBmp, RowSizeRoundsUpToFourBytes) {
  struct Case {
    int width;
    std::size_t rowSize;
  };
  // Widths 1 to 5 need 3, 6, 9, 12 and 15 bytes of colour, so the padding is 1, 2, 3, 0 and 1
  // bytes: each possible amount occurs.
  for (const Case c : {Case{1, 4}, Case{2, 8}, Case{3, 12}, Case{4, 12}, Case{5, 16}}) {
    SCOPED_TRACE(c.width);
    Image image(c.width, 2, 24);
    for (Pixel& p : image.pixels) p = Pixel{0xAA, 0xBB, 0xCC, 255};
    const auto bmp = EncodeBmp(image);
    ASSERT_EQ(bmp.size(), 54 + 2 * c.rowSize);
    EXPECT_EQ(Le(bmp, 2, 4), bmp.size());
    EXPECT_EQ(Le(bmp, 34, 4), 2 * c.rowSize);
    constexpr std::uint8_t kBgr[3] = {0xCC, 0xBB, 0xAA};
    for (std::size_t row = 0; row < 2; ++row) {
      for (std::size_t i = 0; i < c.rowSize; ++i) {
        const std::uint8_t want = i < 3u * c.width ? kBgr[i % 3] : 0;
        EXPECT_EQ(bmp[54 + row * c.rowSize + i], want) << "row " << row << " byte " << i;
      }
    }
  }
}

// --- PNG -----------------------------------------------------------------------

struct PngChunk {
  std::string type;
  std::vector<std::uint8_t> data;
};

// Splits a PNG into chunks, checking the signature and every CRC.
std::vector<PngChunk> PngChunks(const std::vector<std::uint8_t>& png) {
  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<PngChunk> chunks;
  if (png.size() < 8 || !std::equal(kSignature, kSignature + 8, png.begin())) {
    ADD_FAILURE() << "no PNG signature";
    return chunks;
  }
  std::size_t at = 8;
  // A chunk has 12 bytes besides its data: four each for length, type and CRC.
  while (at + 12 <= png.size()) {
    const std::uint32_t length = Be32(png, at);
    // A length reaching past the end stops the loop with `at` short of the file size, which the
    // check after the loop reports.
    if (at + 12 + length > png.size()) break;
    const std::uint8_t* typeAndData = png.data() + at + 4;
    PngChunk chunk{std::string(typeAndData, typeAndData + 4), {typeAndData + 4, typeAndData + 4 + length}};
    // The CRC covers the type and the data but not the length field.
    EXPECT_EQ(Be32(png, at + 8 + length), crc32(0, typeAndData, 4 + length)) << chunk.type;
    chunks.push_back(std::move(chunk));
    at += 12 + length;
  }
  EXPECT_EQ(at, png.size()) << "bytes after the last chunk";
  return chunks;
}

TEST(ExportPng, ChunksHeaderAndRawRows) {
  Image image = PatternImage();
  // Straight alpha must survive, including colour under alpha 0.
  for (int x = 0; x < kW; ++x) image.at(x, 3).a = static_cast<std::uint8_t>(x * 3);
  image.at(7, 3) = Pixel{200, 10, 90, 0};
  const std::vector<std::uint8_t> png = EncodePng(image);
  const std::vector<PngChunk> chunks = PngChunks(png);
  ASSERT_GE(chunks.size(), 3u);

  EXPECT_EQ(chunks.front().type, "IHDR");
  EXPECT_EQ(chunks.back().type, "IEND");
  EXPECT_TRUE(chunks.back().data.empty());
  // The IDAT chunks together carry one zlib stream that may be split anywhere, so their data is
  // joined before it is inflated.
  std::vector<std::uint8_t> idat;
  for (std::size_t i = 1; i + 1 < chunks.size(); ++i) {
    EXPECT_EQ(chunks[i].type, "IDAT") << "chunk " << i;
    idat.insert(idat.end(), chunks[i].data.begin(), chunks[i].data.end());
  }

  const std::vector<std::uint8_t>& ihdr = chunks.front().data;
  ASSERT_EQ(ihdr.size(), 13u);
  EXPECT_EQ(Be32(ihdr, 0), 350u);
  EXPECT_EQ(Be32(ihdr, 4), 19u);
  EXPECT_EQ(ihdr[8], 8) << "bit depth";
  EXPECT_EQ(ihdr[9], 6) << "colour type RGBA";
  EXPECT_EQ(ihdr[10], 0) << "compression method";
  EXPECT_EQ(ihdr[11], 0) << "filter method";
  EXPECT_EQ(ihdr[12], 0) << "interlace";

  ASSERT_GE(idat.size(), 2u);
  // The top two bits of the second zlib header byte hold the level hint; 0xDA, for example, gives
  // 3.
  EXPECT_EQ(idat[1] >> 6, 3) << "zlib FLEVEL: maximum compression";

  constexpr std::size_t kStride = 1 + 4 * kW;
  // One spare byte lets a stream that is one byte too long inflate and then fail the size check. A
  // longer one makes uncompress return an error.
  std::vector<std::uint8_t> raw(kStride * kH + 1);
  uLongf rawSize = static_cast<uLongf>(raw.size());
  ASSERT_EQ(uncompress(raw.data(), &rawSize, idat.data(), static_cast<uLong>(idat.size())), Z_OK);
  ASSERT_EQ(rawSize, kStride * kH);
  for (int y = 0; y < kH; ++y) {
    const std::uint8_t* row = raw.data() + kStride * static_cast<std::size_t>(y);
    // Filter type 0 stores the row as it is, which is why the bytes after it can be compared with
    // the pixels without undoing a filter.
    EXPECT_EQ(row[0], 0) << "filter type of row " << y;
    for (int x = 0; x < kW; ++x) {
      const Pixel p = image.at(x, y);
      const std::uint8_t* q = row + 1 + 4 * x;
      ASSERT_TRUE(q[0] == p.r && q[1] == p.g && q[2] == p.b && q[3] == p.a) << "x " << x << " y " << y;
    }
  }
}

TEST(ExportPng, LibpngReadsBackTheSamePixels) {
  Image image = PatternImage();
  for (int x = 0; x < kW; ++x) image.at(x, 11).a = static_cast<std::uint8_t>(255 - x);
  const std::vector<std::uint8_t> png = EncodePng(image);

  png_image reader{};
  reader.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&reader, png.data(), png.size())) << reader.message;
  EXPECT_EQ(reader.width, 350u);
  EXPECT_EQ(reader.height, 19u);
  // The format has to be set between the two read calls: PNG_IMAGE_SIZE and the final read both
  // depend on it.
  reader.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(reader));
  ASSERT_TRUE(png_image_finish_read(&reader, nullptr, rgba.data(), 0, nullptr)) << reader.message;

  ASSERT_EQ(rgba.size(), image.pixels.size() * 4);
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const Pixel p = image.pixels[i];
    ASSERT_TRUE(rgba[4 * i] == p.r && rgba[4 * i + 1] == p.g && rgba[4 * i + 2] == p.b && rgba[4 * i + 3] == p.a)
        << "pixel " << i;
  }
}

// --- JPEG ----------------------------------------------------------------------

struct DecodedJpeg {
  bool ok = false;
  int width = 0, height = 0, components = 0;
  // These start as true so that a header that was not read cannot pass the checks expecting false.
  bool progressive = true, arithmetic = true;
  J_COLOR_SPACE colorSpace = JCS_UNKNOWN;
  std::array<int, 3> hSample{}, vSample{};
  std::vector<std::vector<int>> quantTables;
  std::vector<std::uint8_t> rgb;
};

struct TestJpegError {
  // Has to stay the first member: libjpeg holds a pointer to it, and the error handler casts that
  // pointer back to the whole struct.
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, so control jumps back to the setjmp in
// DecodeJpegInto.
[[noreturn]] void TestJpegFail(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<TestJpegError*>(cinfo->err)->jump, 1); }

// All C++ state lives in `out`, owned by the caller, so the longjmp skips no
// destructor.
void DecodeJpegInto(const std::vector<std::uint8_t>& bytes, DecodedJpeg* out) {
  jpeg_decompress_struct cinfo{};
  TestJpegError err{};
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = TestJpegFail;
  // The jump target is set before the first call that uses the error handler. setjmp gives 0 on
  // the direct pass and 1 after an error, when the decoder is released and the result marked as
  // failed.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    out->ok = false;
    return;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);
  out->width = static_cast<int>(cinfo.image_width);
  out->height = static_cast<int>(cinfo.image_height);
  out->components = cinfo.num_components;
  out->progressive = cinfo.progressive_mode;
  out->arithmetic = cinfo.arith_code;
  out->colorSpace = cinfo.jpeg_color_space;
  for (int c = 0; c < cinfo.num_components && c < 3; ++c) {
    out->hSample[c] = cinfo.comp_info[c].h_samp_factor;
    out->vSample[c] = cinfo.comp_info[c].v_samp_factor;
  }
  // Unused table slots are null. The values are copied because destroying the decoder frees the
  // tables.
  for (const JQUANT_TBL* table : cinfo.quant_tbl_ptrs)
    if (table) out->quantTables.emplace_back(table->quantval, table->quantval + DCTSIZE2);

  // Reading the header sets a default output colour space, so the choice of RGB has to come after
  // it and before decompression starts.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  out->rgb.resize(static_cast<std::size_t>(out->width) * out->height * 3);
  // jpeg_read_scanlines advances output_scanline, which moves the row pointer on and ends the
  // loop.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out->rgb.data() + static_cast<std::size_t>(cinfo.output_scanline) * out->width * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  out->ok = true;
}

DecodedJpeg DecodeJpeg(const std::vector<std::uint8_t>& bytes) {
  DecodedJpeg out;
  DecodeJpegInto(bytes, &out);
  return out;
}

// The start-of-frame marker that tells which JPEG process was used.
int FrameMarker(const std::vector<std::uint8_t>& jpeg) {
  std::size_t at = 2;  // after SOI
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    const int marker = jpeg[at + 1];
    // C4, C8 and CC lie in the same range but do not start a frame, so the walk continues past
    // them.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) return marker;
    // A segment's length counts its own two bytes but not the marker: a stored 67 moves the
    // position on by 69.
    at += 2 + (std::size_t{jpeg[at + 2]} << 8 | jpeg[at + 3]);
  }
  return -1;
}

// Indexes the decoded pixels without a bounds check, so callers first assert that decoding
// succeeded. The alpha of `want` plays no part.
void ExpectNear(const DecodedJpeg& d, int x, int y, Pixel want, int tolerance) {
  const std::uint8_t* p = d.rgb.data() + (static_cast<std::size_t>(y) * d.width + x) * 3;
  EXPECT_NEAR(p[0], want.r, tolerance) << "x " << x << " y " << y;
  EXPECT_NEAR(p[1], want.g, tolerance) << "x " << x << " y " << y;
  EXPECT_NEAR(p[2], want.b, tolerance) << "x " << x << " y " << y;
}

TEST(ExportJpeg, BestQualityIsBaselineYCbCrWithUnitTables) {
  const std::vector<std::uint8_t> jpeg = EncodeJpeg(PatternImage());
  ASSERT_GE(jpeg.size(), 4u);
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);
  EXPECT_EQ(FrameMarker(jpeg), 0xC0) << "baseline sequential frame";

  const DecodedJpeg d = DecodeJpeg(jpeg);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.width, 350);
  EXPECT_EQ(d.height, 19);
  EXPECT_EQ(d.components, 3);
  EXPECT_FALSE(d.progressive);
  EXPECT_FALSE(d.arithmetic);
  EXPECT_EQ(d.colorSpace, JCS_YCbCr);
  // Luminance is sampled twice as densely as the two colour channels in both directions, so one
  // chroma sample covers 2 by 2 pixels.
  EXPECT_EQ(d.hSample, (std::array<int, 3>{2, 1, 1}));
  EXPECT_EQ(d.vSample, (std::array<int, 3>{2, 1, 1}));
  ASSERT_EQ(d.quantTables.size(), 2u);
  // Dividing by 1 means that quantisation drops nothing beyond the rounding to whole numbers.
  for (const auto& table : d.quantTables) EXPECT_EQ(table, std::vector<int>(DCTSIZE2, 1));
}

TEST(ExportJpeg, QualityStepsMapToLibjpegScale) {
  // First luminance entry: libjpeg's base table starts at 16 and is scaled
  // by 5000/q percent below 50, 200-2q percent above.
  struct Case {
    int quality;
    int dc;
  };
  // The results match a step of ten on libjpeg's scale. Quality 8 acts as 80: 200 - 160 = 40
  // percent of 16 is 6.4, stored as 6. Quality 42 is held at 100, where the entry would be 0 and
  // is raised to 1. Quality 0 and below act as 1, giving 5000 percent, or 800, which also shows
  // that entries are not capped at 255.
  for (const Case c : {Case{10, 1}, Case{42, 1}, Case{8, 6}, Case{5, 16}, Case{1, 80}, Case{0, 800}, Case{-3, 800}}) {
    SCOPED_TRACE(c.quality);
    const DecodedJpeg d = DecodeJpeg(EncodeJpeg(PatternImage(), c.quality));
    ASSERT_TRUE(d.ok);
    ASSERT_FALSE(d.quantTables.empty());
    EXPECT_EQ(d.quantTables[0][0], c.dc);
  }
}

// The quality of the export window and tsw-render --quality is libjpeg's
// own, 1 .. 100, clamped; the default is the best, EncodeJpeg's top setting.
TEST(ExportJpeg, QualityFromOneToAHundredIsLibjpegsOwn) {
  struct Case {
    int quality;
    int dc;
  };
  // Here the number is used as it stands, so quality 1 gives 800 where EncodeJpeg's own scale
  // gives 80. At 37 the factor is 5000 / 37 = 135 percent, and 16 * 1.35 = 21.6 rounds to 22; at
  // 95 it is 10 percent, and 1.6 rounds to 2.
  for (const Case c : {Case{100, 1}, Case{95, 2}, Case{50, 16}, Case{37, 22}, Case{1, 800}, Case{0, 800},
                       Case{101, 1}, Case{-7, 800}}) {
    SCOPED_TRACE(c.quality);
    const DecodedJpeg d = DecodeJpeg(EncodeJpegAtQuality(PatternImage(), c.quality));
    ASSERT_TRUE(d.ok);
    ASSERT_FALSE(d.quantTables.empty());
    EXPECT_EQ(d.quantTables[0][0], c.dc);
  }
  EXPECT_EQ(EncodeImage(PatternImage(), ExportFormat::Jpeg), EncodeJpeg(PatternImage()));
  EXPECT_EQ(EncodeImage(PatternImage(), ExportFormat::Jpeg, 37), EncodeJpegAtQuality(PatternImage(), 37));
  EXPECT_LT(EncodeJpegAtQuality(PatternImage(), 37).size(), EncodeJpeg(PatternImage()).size());
  EXPECT_TRUE(EncodeJpegAtQuality(Image(), 50).empty());
}

TEST(ExportJpeg, FlatAndHalfTransparentColoursSurvive) {
  Image image(kW, kH, 32);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) image.at(x, y) = x < kW / 2 ? Pixel{200, 30, 60, 255} : Pixel{0, 100, 255, 128};
  const DecodedJpeg d = DecodeJpeg(EncodeJpeg(image));
  ASSERT_TRUE(d.ok);
  // Away from the seam, where 2x2 chroma blocks mix both halves.
  for (int y = 0; y < kH; ++y) {
    // With halved chroma a coding block spans 16 columns. The colours meet at column 175, inside
    // the block from 160 to 175, so the left check stops before 160 and the right one starts at
    // 192, a further block away. The tolerance of 3 allows for rounding in the colour conversion.
    for (int x = 0; x < 160; ++x) ExpectNear(d, x, y, Pixel{200, 30, 60, 255}, 3);
    for (int x = 192; x < kW; ++x) ExpectNear(d, x, y, Pixel{127, 177, 255, 255}, 3);
  }
}

// --- saving ----------------------------------------------------------------------

TEST(ExportWriteImageFile, WritesAndReplacesEachFormat) {
  ScratchFolder dir;
  // Inverting red makes the second picture differ from the first, so a save that left the old file
  // in place would be noticed.
  Image second = PatternImage();
  for (Pixel& p : second.pixels) p.r = static_cast<std::uint8_t>(255 - p.r);
  for (ExportFormat f : kFormats) {
    SCOPED_TRACE(ExportExtension(f));
    const std::string path = ApplyExportExtension(dir / "bar", f);
    ASSERT_TRUE(WriteImageFile(PatternImage(), path, f));
    EXPECT_EQ(ReadFileBytes(path), Encode(PatternImage(), f));
    ASSERT_TRUE(WriteImageFile(second, path, f));
    EXPECT_EQ(ReadFileBytes(path), Encode(second, f));
  }
  // The exact listing also shows that saving leaves no temporary file behind.
  EXPECT_EQ(dir.Listing(), (std::vector<std::string>{"bar.bmp", "bar.jpg", "bar.png"}));
}

TEST(ExportWriteImageFile, FailureKeepsExistingFile) {
  ScratchFolder dir;
  const std::string existing = dir / "bar.png";
  WriteFileBytes(existing, "older picture");
  std::filesystem::create_directory(dir.path() / "folder.png");
  // Taken after the set-up, so the later comparison reveals leftover temporary files as well as a
  // "missing" folder created on the way.
  const std::vector<std::string> before = dir.Listing();

  struct Case {
    const char* what;
    Image image;
    std::string path;
    ExportFormat format;
  };
  // The first two cases aim at the existing file with a picture or format that cannot be encoded;
  // the other two have a good picture but a path that cannot be written. In each case the older
  // file must keep its bytes.
  const Case cases[] = {
      {"empty image", Image{}, existing, ExportFormat::Png},
      {"unknown format", PatternImage(), existing, static_cast<ExportFormat>(7)},
      {"missing folder", PatternImage(), dir / "missing/bar.png", ExportFormat::Png},
      {"target is a folder", PatternImage(), dir / "folder.png", ExportFormat::Png},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(WriteImageFile(c.image, c.path, c.format));
    EXPECT_EQ(ReadFileBytes(existing), Bytes("older picture"));
    EXPECT_EQ(dir.Listing(), before);
  }
}

}  // namespace
}  // namespace tsw
