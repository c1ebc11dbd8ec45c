// GIF pictures, still and animated, against small files written in the test
// with giflib's encoder (core/gif_writer.h), and against damaged and hostile
// ones made from them byte by byte.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/gif_writer.h"
#include "core/memory_probe.h"
#include "core/scratch_folder.h"
#include "image/codecs/image_decode.h"

namespace tsw {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::GifFrame;
using test::GifPicture;
using test::WriteGif;

// ---- what a viewer shows ------------------------------------------------------

// Rows of letters as in gif_writer.h; '.' is transparent black.
Image Expected(const std::vector<std::string>& rows) {
  Image image(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 32);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      const char c = rows[y][x];
      image.at(x, y) = c == '.' ? Pixel{0, 0, 0, 0} : test::kLetterColours[std::string(test::kLetters).find(c)];
    }
  return image;
}

std::string Describe(const Image& image) {
  std::string s = std::to_string(image.width) + "x" + std::to_string(image.height) + ":";
  for (int y = 0; y < image.height; ++y) {
    s += "\n  ";
    for (int x = 0; x < image.width; ++x) {
      const Pixel p = image.at(x, y);
      char c = '?';
      if (p == Pixel{0, 0, 0, 0}) c = '.';
      for (int i = 0; i < 8; ++i)
        if (p == test::kLetterColours[i]) c = test::kLetters[i];
      s += c;
    }
  }
  return s;
}

::testing::AssertionResult Shows(const Image& image, const std::vector<std::string>& rows) {
  const Image expected = Expected(rows);
  if (image.depth != 32) return ::testing::AssertionFailure() << "depth " << image.depth;
  if (image.width != expected.width || image.height != expected.height || image.pixels != expected.pixels)
    return ::testing::AssertionFailure() << "shows " << Describe(image) << "\nexpected " << Describe(expected);
  return ::testing::AssertionSuccess();
}

// ---- byte surgery on written files --------------------------------------------

// Where each image descriptor (',') starts, walking the blocks.
std::vector<std::size_t> FrameOffsets(const Bytes& b) {
  std::vector<std::size_t> frames;
  std::size_t pos = 13 + ((b[10] & 0x80) ? 3u << ((b[10] & 7) + 1) : 0);
  auto skipSubBlocks = [&] {
    while (pos < b.size() && b[pos] != 0) pos += 1 + b[pos];
    ++pos;
  };
  while (pos < b.size() && b[pos] != ';') {
    if (b[pos] == '!') {
      pos += 2;
      skipSubBlocks();
    } else {
      frames.push_back(pos);
      const std::uint8_t flags = b[pos + 9];
      pos += 10 + ((flags & 0x80) ? 3u << ((flags & 7) + 1) : 0) + 1;  // descriptor, table, code size
      skipSubBlocks();
    }
  }
  return frames;
}

void PutLe16(Bytes& b, std::size_t pos, int v) {
  b[pos] = static_cast<std::uint8_t>(v & 0xFF);
  b[pos + 1] = static_cast<std::uint8_t>(v >> 8);
}

// Frame `n`'s descriptor fields: left 1, top 3, width 5, height 7.
void SetFrameField(Bytes& b, int n, int field, int value) { PutLe16(b, FrameOffsets(b)[n] + field, value); }

// The first data sub-block of frame `n` (its length byte).
std::size_t FirstDataBlock(const Bytes& b, int n) { return FrameOffsets(b)[n] + 10 + 1; }

GifFrame Frame(std::vector<std::string> rows, int left = 0, int top = 0) {
  GifFrame f;
  f.rows = std::move(rows);
  f.left = left;
  f.top = top;
  return f;
}

GifPicture Still() {
  GifFrame f = Frame({"RG", "BM"}, 1, 1);
  f.transparentIndex = test::kMagentaIndex;
  return GifPicture{4, 3, {f}, {}};
}
const std::vector<std::string> kStillShows = {"....", ".RG.", ".B.."};

// ---- still pictures ------------------------------------------------------------

TEST(GifDecode, FirstFrameOnTheScreenWithTransparency) {
  const test::ScratchFolder folder;
  for (const char* version : {"GIF89a", "GIF87a"}) {
    SCOPED_TRACE(version);
    Bytes bytes = WriteGif(Still());
    std::copy(version, version + 6, bytes.begin());
    // The content decides: a .png name does not matter.
    test::WriteFileBytes(folder / "still.png", std::string(bytes.begin(), bytes.end()));
    const ImageLoadResult r = LoadImageFile(folder / "still.png");
    ASSERT_EQ(r.error, ImageLoadError::None) << r.message;
    EXPECT_TRUE(r.message.empty());
    EXPECT_TRUE(Shows(*r.image, kStillShows));

    const AnimatedImageLoadResult a = LoadAnimatedImageFile(folder / "still.png");
    ASSERT_EQ(a.error, ImageLoadError::None) << a.message;
    ASSERT_EQ(a.frames.size(), 1u);
    EXPECT_TRUE(Shows(a.frames[0], kStillShows));
    EXPECT_EQ(a.delaysMs, std::vector<int>{100});
  }
}

TEST(GifDecode, InterlacedRowsLandInPlace) {
  // Ten rows reach all four passes.
  const std::vector<std::string> rows = {"RGB", "GBW", "BWK", "WKY", "KYC", "YCR", "CRG", "RRR", "GGG", "BBB"};
  for (bool interlaced : {false, true}) {
    GifFrame f = Frame(rows);
    f.interlaced = interlaced;
    const ImageLoadResult r = DecodeImage(WriteGif(GifPicture{3, 10, {f}, {}}));
    ASSERT_TRUE(r.image) << r.message;
    EXPECT_TRUE(Shows(*r.image, rows)) << (interlaced ? "interlaced" : "in order");
  }
}

// Enough noise to fill the code table several times over: the codes grow to
// 12 bits and the encoder starts afresh with a clear code each time.
TEST(GifDecode, NoisyFrameFillingTheCodeTableDecodesExactly) {
  std::mt19937 random(7);
  std::vector<std::string> rows(120, std::string(200, 'R'));
  for (std::string& row : rows)
    for (char& c : row) c = test::kLetters[random() % 8];
  const ImageLoadResult r = DecodeImage(WriteGif(GifPicture{200, 120, {Frame(rows)}, {}}));
  ASSERT_TRUE(r.image) << r.message;
  EXPECT_TRUE(Shows(*r.image, rows));
}

// Some files give a 0 x 0 screen: it grows to hold the first frame, as
// browsers show it; later frames are clipped to it.
TEST(GifDecode, ScreenGrowsToTheFirstFrameAndLaterFramesAreClipped) {
  GifPicture p{1, 1, {Frame({"RG"}, 1, 2), Frame({"BBB", "BBB", "BBB"}, 2, 2)}, {}};
  Bytes bytes = WriteGif(p);
  PutLe16(bytes, 6, 0);
  PutLe16(bytes, 8, 0);
  const AnimatedImageLoadResult a = DecodeAnimatedImage(bytes);
  ASSERT_EQ(a.error, ImageLoadError::None) << a.message;
  ASSERT_EQ(a.frames.size(), 2u);
  EXPECT_TRUE(Shows(a.frames[0], {"...", "...", ".RG"}));
  EXPECT_TRUE(Shows(a.frames[1], {"...", "...", ".RB"}));
}

// A frame whose data ends before its last pixel keeps what it has; the rest
// stays as it was.
TEST(GifDecode, FrameDataEndingEarlyKeepsItsPixels) {
  Bytes bytes = WriteGif(GifPicture{2, 3, {Frame({"RG", "BW"})}, {}});
  SetFrameField(bytes, 0, 7, 3);  // the frame now claims three rows
  const ImageLoadResult r = DecodeImage(bytes);
  ASSERT_TRUE(r.image) << r.message;
  EXPECT_TRUE(Shows(*r.image, {"RG", "BW", ".."}));
}

// A bad code keeps the rows decoded before it, the rest transparent, as
// browsers show the picture; a frame with nothing before its bad code
// counts as no frame (GarbageLzw below).
TEST(GifDecode, ABadCodeKeepsTheRowsBeforeIt) {
  std::vector<std::string> rows;
  for (int y = 0; y < 48; ++y) {
    std::string row;
    for (int x = 0; x < 6; ++x) row += test::kLetters[(x * 3 + y * 5 + x * y) % 8];
    rows.push_back(row);
  }
  Bytes bytes = WriteGif(GifPicture{6, 48, {Frame(rows)}, {}});
  // The last bytes of the picture data become all ones: a code past the table.
  const std::size_t end = bytes.size() - 2;  // the block terminator, then the trailer
  ASSERT_EQ(bytes[end], 0);
  for (std::size_t i = end - 4; i < end; ++i) bytes[i] = 0xFF;
  const ImageLoadResult r = DecodeImage(bytes);
  ASSERT_TRUE(r.image) << r.message;
  const Image& image = *r.image;
  const auto rowShows = [&](int y, const std::string& letters) {
    std::vector<std::string> one = {letters};
    Image row(6, 1, 32);
    for (int x = 0; x < 6; ++x) row.at(x, 0) = image.at(x, y);
    return Shows(row, one);
  };
  EXPECT_TRUE(rowShows(0, rows[0]));
  EXPECT_TRUE(rowShows(20, rows[20]));
  EXPECT_TRUE(rowShows(47, "......"));
  // An animation ends with the damaged frame, which is kept.
  Bytes animation = WriteGif(GifPicture{6, 48, {Frame(rows), Frame(rows), Frame(rows)}, {}});
  std::size_t second = FirstDataBlock(animation, 1);  // walked to frame 1's block terminator
  while (animation[second] != 0) second += animation[second] + 1u;
  for (std::size_t i = second - 4; i < second; ++i) animation[i] = 0xFF;
  const AnimatedImageLoadResult a = DecodeAnimatedImage(animation);
  ASSERT_EQ(a.error, ImageLoadError::None) << a.message;
  EXPECT_EQ(a.frames.size(), 2u);
  EXPECT_EQ(a.delaysMs.size(), 2u);
}

// Comments, application data, unknown extensions and a malformed control
// block are skipped, however many sub-blocks they have.
TEST(GifDecode, ExtensionBlocksAreSkipped) {
  Bytes bytes = WriteGif(Still());
  Bytes extensions = {0x21, 0xFE};
  for (int i = 0; i < 100000; ++i) extensions.insert(extensions.end(), {1, 'x'});
  extensions.push_back(0);
  extensions.insert(extensions.end(), {0x21, 0x99, 255});
  extensions.insert(extensions.end(), 255, 0xAB);
  extensions.insert(extensions.end(), {0, 0x21, 0xFF, 11});
  for (char c : std::string("NETSCAPE2.0")) extensions.push_back(static_cast<std::uint8_t>(c));
  extensions.insert(extensions.end(), {3, 1, 0, 0, 0});
  extensions.insert(extensions.end(), {0x21, 0xF9, 2, 0xFF, 0xFF, 0});  // a control block too short to read
  bytes.insert(bytes.begin() + 13 + 24, extensions.begin(), extensions.end());
  const ImageLoadResult r = DecodeImage(bytes);
  ASSERT_TRUE(r.image) << r.message;
  EXPECT_TRUE(Shows(*r.image, kStillShows));
}

// ---- animations -------------------------------------------------------------------

// Each disposal method, transparency inside a later frame, and the delays.
GifPicture Animation(int restoreDisposal) {
  GifFrame f0 = Frame({"RRRR", "RRRR"});
  f0.disposal = 1;  // stays
  GifFrame f1 = Frame({"GG"}, 1, 0);
  f1.disposal = 2;  // cleared to transparent afterwards
  f1.delayHundredths = 1;
  GifFrame f2 = Frame({"B"}, 0, 1);
  f2.disposal = restoreDisposal;  // what was under it comes back
  f2.delayHundredths = 2;
  GifFrame f3 = Frame({"MWMW"}, 0, 1);
  f3.transparentIndex = test::kMagentaIndex;
  f3.delayHundredths = 50;
  GifFrame f4 = Frame({"Y"}, 3, 0);  // disposal 0: stays
  f4.delayHundredths = 7;
  return GifPicture{4, 2, {f0, f1, f2, f3, f4}, {}};
}

const std::vector<std::vector<std::string>> kAnimationShows = {
    {"RRRR", "RRRR"}, {"RGGR", "RRRR"}, {"R..R", "BRRR"}, {"R..R", "RWRW"}, {"R..Y", "RWRW"}};

TEST(GifDecode, AnimationFramesAreComposedAsViewersShowThem) {
  // Disposal 4 is written by some encoders for 3.
  for (int restore : {3, 4}) {
    SCOPED_TRACE(restore);
    const AnimatedImageLoadResult a = DecodeAnimatedImage(WriteGif(Animation(restore)));
    ASSERT_EQ(a.error, ImageLoadError::None) << a.message;
    ASSERT_EQ(a.frames.size(), kAnimationShows.size());
    for (std::size_t i = 0; i < a.frames.size(); ++i) EXPECT_TRUE(Shows(a.frames[i], kAnimationShows[i])) << i;
    EXPECT_EQ(a.delaysMs, (std::vector<int>{100, 100, 20, 500, 70}));
  }
  // The still picture is the first frame.
  const ImageLoadResult still = DecodeImage(WriteGif(Animation(3)));
  ASSERT_TRUE(still.image) << still.message;
  EXPECT_TRUE(Shows(*still.image, kAnimationShows[0]));
}

// Cut short or damaged after complete frames: those frames stay, as
// browsers show them.
TEST(GifDecode, DamageAfterCompleteFramesKeepsThem) {
  const Bytes whole = WriteGif(Animation(3));
  const std::size_t frame3 = FrameOffsets(whole)[3];
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    std::size_t framesKept;
  };
  const Case cases[] = {
      {"cut in frame 3's data", [&](Bytes& b) { b.resize(FirstDataBlock(b, 3) + 2); }, 3},
      {"cut before frame 3", [&](Bytes& b) { b.resize(frame3); }, 3},
      {"no trailer", [](Bytes& b) { b.pop_back(); }, 5},
      // Frame 4 claims two rows but its data ends after one: complete once its end code came.
      {"cut after frame 4's end code",
       [](Bytes& b) {
         SetFrameField(b, 4, 7, 2);
         b.resize(b.size() - 2);
       },
       5},
      {"bad code in frame 3", [&](Bytes& b) { b[FirstDataBlock(b, 3) + 1] = 0xFF; }, 3},
      {"unknown block after frame 2", [&](Bytes& b) { b[frame3 - 8] = 0x07; }, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes bytes = whole;
    c.damage(bytes);
    const AnimatedImageLoadResult a = DecodeAnimatedImage(bytes);
    ASSERT_EQ(a.error, ImageLoadError::None) << a.message;
    ASSERT_EQ(a.frames.size(), c.framesKept);
    ASSERT_EQ(a.delaysMs.size(), c.framesKept);
    for (std::size_t i = 0; i < a.frames.size(); ++i) EXPECT_TRUE(Shows(a.frames[i], kAnimationShows[i])) << i;
  }
}

// ---- refused files ----------------------------------------------------------------

GifPicture Frames(int width, int height, int count) {
  GifPicture p{width, height, {}, {}};
  for (int i = 0; i < count; ++i) p.frames.push_back(Frame({i % 2 ? "R" : "G"}));
  return p;
}

struct RefusedCase {
  const char* name;
  std::function<Bytes()> make;
  ImageLoadError animated;  // what DecodeAnimatedImage says
  ImageLoadError still;     // and DecodeImage, which reads only the first frame
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class GifRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(GifRefused, WithTheRightReason) {
  const RefusedCase& c = GetParam();
  const Bytes bytes = c.make();
  const AnimatedImageLoadResult a = DecodeAnimatedImage(bytes);
  EXPECT_EQ(a.error, c.animated) << a.message;
  if (a.error != ImageLoadError::None) {
    EXPECT_TRUE(a.frames.empty());
    EXPECT_FALSE(a.message.empty());
  }
  const ImageLoadResult s = DecodeImage(bytes);
  EXPECT_EQ(s.error, c.still) << s.message;
  EXPECT_EQ(s.image.has_value(), c.still == ImageLoadError::None);
}

constexpr auto kNone = ImageLoadError::None;
constexpr auto kCorrupt = ImageLoadError::Corrupt;
constexpr auto kTooLarge = ImageLoadError::TooLarge;

INSTANTIATE_TEST_SUITE_P(
    GifCases, GifRefused,
    ::testing::Values(
        RefusedCase{"ScreenTooWide", [] { return WriteGif(Frames(20000, 1, 1)); }, kTooLarge, kTooLarge},
        RefusedCase{"ScreenTooManyPixels", [] { return WriteGif(Frames(16000, 8000, 1)); }, kTooLarge, kTooLarge},
        // The first frame grows the screen past the limits.
        RefusedCase{"FirstFrameFarOutside",
                    [] {
                      Bytes b = WriteGif(Frames(2, 2, 1));
                      SetFrameField(b, 0, 1, 30000);
                      return b;
                    },
                    kTooLarge, kTooLarge},
        RefusedCase{"TooManyFrames", [] { return WriteGif(Frames(1, 1, 1025)); }, kTooLarge, kNone},
        RefusedCase{"JustEnoughFrames", [] { return WriteGif(Frames(1, 1, 1024)); }, kNone, kNone},
        // 5 frames of 16 M pixels: more than the largest still picture.
        RefusedCase{"FramesTooManyPixels", [] { return WriteGif(Frames(4096, 4096, 5)); }, kTooLarge, kNone},
        // A frame far larger than the screen costs its decoding all the same.
        RefusedCase{"FrameAreasTooLarge",
                    [] {
                      Bytes b = WriteGif(Frames(16, 16, 2));
                      SetFrameField(b, 1, 5, 16000);
                      SetFrameField(b, 1, 7, 16000);
                      return b;
                    },
                    kTooLarge, kNone},
        RefusedCase{"CutInHeader", [] { return Bytes{'G', 'I', 'F', '8', '9', 'a', 1, 0}; }, kCorrupt, kCorrupt},
        RefusedCase{"CutInColourTable",
                    [] {
                      Bytes b = WriteGif(Still());
                      b.resize(20);
                      return b;
                    },
                    kCorrupt, kCorrupt},
        RefusedCase{"CutInFirstFrame",
                    [] {
                      Bytes b = WriteGif(Still());
                      b.resize(FirstDataBlock(b, 0) + 2);
                      return b;
                    },
                    kCorrupt, kCorrupt},
        RefusedCase{"CutInFirstDescriptor",
                    [] {
                      Bytes b = WriteGif(Still());
                      b.resize(FrameOffsets(b)[0] + 5);
                      return b;
                    },
                    kCorrupt, kCorrupt},
        RefusedCase{"GarbageLzw",
                    [] {
                      Bytes b = WriteGif(Still());
                      const std::size_t data = FirstDataBlock(b, 0);
                      std::fill(b.begin() + static_cast<std::ptrdiff_t>(data) + 1,
                                b.begin() + static_cast<std::ptrdiff_t>(data) + 1 + b[data], 0xFF);
                      return b;
                    },
                    kCorrupt, kCorrupt},
        RefusedCase{"MinimumCodeSizeTooLarge",
                    [] {
                      Bytes b = WriteGif(Still());
                      b[FirstDataBlock(b, 0) - 1] = 12;
                      return b;
                    },
                    kCorrupt, kCorrupt},
        RefusedCase{"ZeroFrames",
                    [] {
                      Bytes b = WriteGif(Still());
                      b.resize(13 + 24);
                      b.push_back(';');
                      return b;
                    },
                    kCorrupt, kCorrupt},
        RefusedCase{"ZeroFramesNoTrailer",
                    [] {
                      Bytes b = WriteGif(Still());
                      b.resize(13 + 24);
                      return b;
                    },
                    kCorrupt, kCorrupt},
        RefusedCase{"NoColourTable",
                    [] {
                      Bytes b = WriteGif(Still());
                      b[10] &= 0x7F;
                      b.erase(b.begin() + 13, b.begin() + 13 + 24);
                      return b;
                    },
                    kCorrupt, kCorrupt},
        RefusedCase{"EmptyScreenAndFrame",
                    [] {
                      Bytes b = WriteGif(Still());
                      PutLe16(b, 6, 0);
                      SetFrameField(b, 0, 1, 0);
                      SetFrameField(b, 0, 5, 0);
                      return b;
                    },
                    kCorrupt, kCorrupt}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(GifDecode, OneByteFileNamedGifIsNoPicture) {
  const test::ScratchFolder folder;
  test::WriteFileBytes(folder / "tiny.gif", "G");
  EXPECT_EQ(LoadImageFile(folder / "tiny.gif").error, ImageLoadError::UnknownFormat);
  const AnimatedImageLoadResult a = LoadAnimatedImageFile(folder / "tiny.gif");
  EXPECT_EQ(a.error, ImageLoadError::UnknownFormat);
  EXPECT_FALSE(a.message.empty());
  EXPECT_EQ(LoadAnimatedImageFile(folder / "missing.gif").error, ImageLoadError::CannotOpen);
}

TEST(GifDecode, OtherFormatsGiveOneFrame) {
  const AnimatedImageLoadResult a =
      LoadAnimatedImageFile((std::filesystem::path(TSW_TEST_DATA_DIR) / "images" / "png_rgb.png").string());
  ASSERT_EQ(a.error, ImageLoadError::None) << a.message;
  ASSERT_EQ(a.frames.size(), 1u);
  EXPECT_EQ(a.frames[0].depth, 24) << "as the still decoder gives it";
  EXPECT_EQ(a.frames[0].at(0, 0), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(a.delaysMs, std::vector<int>{0});
}

// ---- cost ---------------------------------------------------------------------------

// 16 MB of nothing but clear codes: a reader that rebuilds its table at every
// clear code is busy here for most of a minute.
TEST(GifDecode, AFloodOfClearCodesStaysCheap) {
  Bytes b = WriteGif(Frames(1, 1, 1));
  const std::size_t data = FirstDataBlock(b, 0);
  b.resize(data);
  b[data - 1] = 0;  // minimum code size 0: every 1 bit is a clear code
  for (int i = 0; i < 16 * 1024 * 1024 / 255; ++i) {
    b.push_back(255);
    b.insert(b.end(), 255, 0xFF);
  }
  b.insert(b.end(), {0, ';'});
  EXPECT_TRUE(test::FinishesWithin(20, [&] {
    const ImageLoadResult r = DecodeImage(b);
    return r.image && r.image->width == 1 && r.image->at(0, 0) == (Pixel{0, 0, 0, 0});
  }));
}

// An animation over the limits is refused before any of its frames is made:
// these five frames would cost 320 MiB before the fifth one was refused.
TEST(GifDecode, AnimationOverTheLimitsCostsNoFrames) {
  const Bytes bytes = WriteGif(Frames(4096, 4096, 5));
  const std::int64_t growth = test::PeakMemoryGrowthKiB([&] {
    return DecodeAnimatedImage(bytes).error == ImageLoadError::TooLarge;
  });
  ASSERT_GE(growth, 0) << "the animation was not refused";
  EXPECT_LT(growth, 32 * 1024) << "KiB";
}

}  // namespace
}  // namespace tsw
