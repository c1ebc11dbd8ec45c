// The animation encoders: every frame of the files they write, decoded again
// (GIF with giflib and a small compositor here, APNG with apngdis), against
// the frames they were given.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "image/codecs/animation_encode.h"
#include "image/codecs/image_decode.h"
#include "scratch_folder.h"

namespace tsw {
namespace {

constexpr int kW = 350, kH = 19;
// The colours that cases pass as exact colours. They have to survive the palette reduction
// unchanged, while the gradient around them may shift.
constexpr RgbColor kInk = MakeRgb(255, 255, 240), kBorder = MakeRgb(10, 20, 30);

// ---- frames made here ----

std::uint8_t Channel(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); }

// A bar like ours: a left-to-right gradient with a lighter top half and
// darker odd rows, a soft white band sweeping across it from frame to frame,
// optionally text-coloured letters and a border in colours that must stay
// exact.
std::vector<Image> ShineBar(int frames, bool lettersAndBorder) {
  std::vector<Image> out;
  for (int f = 0; f < frames; ++f) {
    Image img(kW, kH, 32);
    // The band's centre starts at -30, left of the bar, and moves 410 / frames pixels a frame.
    // With 12 frames that is about 34 pixels, and the last one stands near 346. It would reach 380
    // only in the frame after the last.
    const double centre = -30 + (kW + 60.0) * f / frames;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const double t = x / (kW - 1.0);
        double r = 20 + 160 * t, g = 60 + 120 * t, b = 160 - 100 * t;
        // Rows 0 to 8 are mixed 30 percent towards white: a channel of 55 becomes 55 + 200 * 0.3 =
        // 115.
        if (y < kH / 2) r += (255 - r) * 0.3, g += (255 - g) * 0.3, b += (255 - b) * 0.3;
        if (y % 2) r *= 0.85, g *= 0.85, b *= 0.85;
        // Distance from the band's centre in units of 12 pixels, so the band is 24 pixels wide.
        // The row term slants it: the centre lies 4.5 pixels further right in row 0 and 4.5
        // further left in row 18.
        const double d = (x + 0.5 - centre - 0.5 * (9 - y)) / 12;
        if (d > -1 && d < 1) {
          // The strength falls smoothly from 0.6 in the middle to 0 at both edges. Halfway out, at
          // d = 0.5, it is 0.6 * 0.75 * 0.75 = 0.3375.
          const double a = 0.6 * (1 - d * d) * (1 - d * d);
          r += (255 - r) * a, g += (255 - g) * a, b += (255 - b) * a;
        }
        Pixel p{Channel(r), Channel(g), Channel(b), 255};
        // Letters and border are set after all shading and replace the pixel outright, so they
        // keep exactly the same colour in every frame, under the band too.
        if (lettersAndBorder) {
          if (y >= 5 && y <= 13 && x >= 40 && x < 200 && (x / 2 + y) % 3 == 0)
            p = Pixel{RedOf(kInk), GreenOf(kInk), BlueOf(kInk), 255};
          if (x == 0 || y == 0 || x == kW - 1 || y == kH - 1)
            p = Pixel{RedOf(kBorder), GreenOf(kBorder), BlueOf(kBorder), 255};
        }
        img.at(x, y) = p;
      }
    out.push_back(std::move(img));
  }
  return out;
}

// Letters scrolling left over a still gradient, wrapping round: every frame
// changes across the whole bar, between unchanged gradient pixels.
std::vector<Image> ScrollingLetters(int frames) {
  std::vector<Image> out;
  // In a single frame the band is centred at -30 and ends left of column 0 in every row, so this
  // is the plain gradient.
  const std::vector<Image> bar = ShineBar(1, false);
  for (int f = 0; f < frames; ++f) {
    // Each frame starts from the clean gradient, so no letters of the frame before remain. The
    // pattern depends on x + 9 * f and so moves 9 pixels left a frame, filling 40 of every 60
    // columns.
    Image img = bar.front();
    for (int y = 5; y <= 13; ++y)
      for (int x = 0; x < kW; ++x)
        if (((x + 9 * f) / 3 + y) % 5 == 0 && (x + 9 * f) % 60 < 40)
          img.at(x, y) = Pixel{RedOf(kInk), GreenOf(kInk), BlueOf(kInk), 255};
    out.push_back(std::move(img));
  }
  return out;
}

// Five colours: stripes with a block that moves right, and (when `still`)
// the block standing still from the middle frame on.
std::vector<Image> FewColours(int frames, bool still) {
  const Pixel colours[] = {{200, 0, 0, 255}, {0, 90, 0, 255}, {0, 0, 255, 255}, {250, 250, 250, 255}};
  std::vector<Image> out;
  for (int f = 0; f < frames; ++f) {
    Image img(kW, kH, 32);
    // The block moves 25 pixels a frame. With 10 frames and `still` it stops at 20 + 25 * 5 = 145,
    // so frames 5 to 9 are equal. Moving through 12 frames it ends at 295, still inside the bar.
    const int at = 20 + 25 * (still ? std::min(f, frames / 2) : f);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        img.at(x, y) = (x >= at && x < at + 12 && y > 3 && y < 15) ? Pixel{255, 220, 0, 255} : colours[(x / 7 + y / 5) % 4];
    out.push_back(std::move(img));
  }
  return out;
}

// Black and white: a checker with a white block moving by odd steps.
std::vector<Image> TwoColours(int frames) {
  std::vector<Image> out;
  for (int f = 0; f < frames; ++f) {
    Image img(kW, kH, 32);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        // The block is 11 pixels wide and moves 37 a frame. Only the black squares under it
        // change, so the white ones between them stay the same from frame to frame.
        const bool white = (x / 3 + y) % 2 == 0 || (x >= 5 + 37 * f && x < 16 + 37 * f && y > 2 && y < 12);
        img.at(x, y) = white ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 255};
      }
    out.push_back(std::move(img));
  }
  return out;
}

// Exactly 256 colours: a moving block over a 16 x 16 grid of shades.
std::vector<Image> ExactlyFullPalette(int frames) {
  std::vector<Image> out;
  for (int f = 0; f < frames; ++f) {
    Image img(kW, kH, 32);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        // k runs from 0 to 254, and a row of 350 pixels holds every value, which makes 255 shades.
        // None of them is white, because red and green always add up to 255.
        const int k = (x + 3 * y) % 255;
        img.at(x, y) = Pixel{std::uint8_t(k), std::uint8_t(255 - k), std::uint8_t(k / 2), 255};
      }
    // The white block adds the 256th colour. It starts at 30 * f, so up to 12 frames fit: the
    // twelfth covers columns 330 to 339, and a thirteenth would start beyond the bar.
    for (int y = 2; y < 10; ++y)
      for (int x = 30 * f; x < 30 * f + 10; ++x) img.at(x, y) = Pixel{255, 255, 255, 255};
    out.push_back(std::move(img));
  }
  return out;
}

// `colours` colours in no order at all: the coder's dictionary fills up.
std::vector<Image> Noise(int frames, int colours) {
  std::vector<Image> out;
  // A fixed seed gives the same noise on every run.
  std::uint32_t seed = 12345;
  for (int f = 0; f < frames; ++f) {
    Image img(kW, kH, 32);
    for (Pixel& p : img.pixels) {
      // The unsigned product wraps at 32 bits, which is well defined and part of how this
      // generator works.
      seed = seed * 1664525u + 1013904223u;
      // Drops the low bits, which repeat after short periods in a generator of this kind. The
      // remaining 24 bits fit an int without becoming negative.
      const int k = static_cast<int>(seed >> 8) % colours;
      // Red and green alone tell the colours apart: red gives k modulo 256, and k / 256 then
      // shifts green. Two frames have 13300 pixels, so not all of 16000 colours can occur, but far
      // more than 256 do.
      p = Pixel{std::uint8_t(k), std::uint8_t(k * 7 + k / 256), std::uint8_t(255 - k / 64), 255};
    }
    out.push_back(std::move(img));
  }
  return out;
}

// ---- reading a GIF back ----

struct MemoryReader {
  // Borrowed from the caller, and has to stay alive until the GIF is closed.
  const std::vector<std::uint8_t>* bytes;
  std::size_t at = 0;
};

// giflib calls this for every read and hands back the reader through UserData. Near the end it
// returns fewer bytes than wanted, which giflib takes as a read error, so a truncated file fails
// to decode.
int ReadGifBytes(GifFileType* gif, GifByteType* into, int wanted) {
  auto* r = static_cast<MemoryReader*>(gif->UserData);
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(wanted), r->bytes->size() - r->at);
  std::memcpy(into, r->bytes->data() + r->at, n);
  r->at += n;
  return static_cast<int>(n);
}

struct GifImageInfo {
  int left, top, width, height;
  int delay;        // hundredths of a second
  // The palette index that is not drawn, or giflib's NO_TRANSPARENT_COLOR when the image has none.
  int transparent;
};

struct DecodedGif {
  // Stays false on every early return, so a caller must look at it before using the lists.
  bool ok = false;
  bool loopsForever = false;
  std::vector<GifImageInfo> images;
  std::vector<Image> shown;  // the picture on screen after each image
};

// Composes every image over the one before, honouring each image's disposal
// and transparent index, as a browser shows them.
DecodedGif DecodeGif(const std::vector<std::uint8_t>& bytes) {
  DecodedGif out;
  MemoryReader reader{&bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadGifBytes, &error);
  if (!gif) return out;
  // DGifSlurp reads all images into memory. A file without a global palette is turned down as
  // well, since images without a palette of their own depend on it.
  if (DGifSlurp(gif) != GIF_OK || !gif->SColorMap) {
    DGifCloseFile(gif, &error);
    return out;
  }
  Image canvas(gif->SWidth, gif->SHeight, 32);
  // Alpha 0 means that nothing has been drawn here yet. The tests find holes in a frame by it.
  for (Pixel& p : canvas.pixels) p = Pixel{0, 0, 0, 0};
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& s = gif->SavedImages[i];
    // Looks at pairs of neighbouring blocks: the application name, then its data of three bytes, a
    // 1 and a two-byte loop count. A count of 0 means forever.
    for (int e = 0; e + 1 < s.ExtensionBlockCount; ++e) {
      const ExtensionBlock& b = s.ExtensionBlocks[e];
      const ExtensionBlock& next = s.ExtensionBlocks[e + 1];
      if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 && std::memcmp(b.Bytes, "NETSCAPE2.0", 11) == 0 &&
          next.ByteCount == 3 && next.Bytes[0] == 1 && next.Bytes[1] == 0 && next.Bytes[2] == 0)
        out.loopsForever = true;
    }
    // These values stand for an image that has no graphics control block: no delay and no
    // transparent colour.
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    DGifSavedExtensionToGCB(gif, i, &gcb);
    const GifImageDesc& d = s.ImageDesc;
    // An image's own palette takes precedence over the global one.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    // Kept for the disposal mode that puts back what was there before this image.
    const Image before = canvas;
    for (int y = 0; y < d.Height; ++y)
      for (int x = 0; x < d.Width; ++x) {
        const int index = s.RasterBits[y * d.Width + x];
        // The pixel of the earlier images stays visible. This is how an image can cover a
        // rectangle and change only some of its pixels.
        if (index == gcb.TransparentColor) continue;
        // An index beyond the palette is drawn black, so it appears as a wrong pixel in the
        // comparison and nothing is read out of bounds.
        const GifColorType c = index < map->ColorCount ? map->Colors[index] : GifColorType{0, 0, 0};
        canvas.at(d.Left + x, d.Top + y) = Pixel{c.Red, c.Green, c.Blue, 255};
      }
    out.images.push_back({d.Left, d.Top, d.Width, d.Height, gcb.DelayTime, gcb.TransparentColor});
    // Copied before the disposal, which takes effect only when the image's time is over.
    out.shown.push_back(canvas);
    // The rectangle becomes transparent and does not take the file's background colour, so a later
    // image that fails to cover it leaves a hole the tests can see.
    if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
      for (int y = 0; y < d.Height; ++y)
        for (int x = 0; x < d.Width; ++x) canvas.at(d.Left + x, d.Top + y) = Pixel{0, 0, 0, 0};
    } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
      canvas = before;
    }
  }
  // Frees the images and palettes as well, which is why everything needed has been copied into
  // `out` by now.
  DGifCloseFile(gif, &error);
  out.ok = true;
  return out;
}

// The picture on screen at each multiple of `step` hundredths: what a viewer
// shows for frame k at time k * step.
std::vector<Image> OnTimeline(const DecodedGif& gif, int step) {
  std::vector<Image> frames;
  for (std::size_t i = 0; i < gif.images.size(); ++i) {
    // A delay that is no multiple of the step would shift all later frames. The step must not be
    // 0, here and in the loop below.
    EXPECT_EQ(gif.images[i].delay % step, 0) << "image " << i << " leaves the frames' timeline";
    // An image shown for 60 hundredths at a step of 12 stands for five frames and is added five
    // times. An image without a delay adds none.
    for (int t = 0; t < gif.images[i].delay; t += step) frames.push_back(gif.shown[i]);
  }
  return frames;
}

// Peak signal-to-noise ratio in decibels over red, green and blue, higher being closer. A
// difference of 1 in every channel gives about 48.1. Both images need the same number of pixels,
// since `b` is read with the indices of `a`.
double PsnrRgb(const Image& a, const Image& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    const Pixel p = a.pixels[i], q = b.pixels[i];
    sum += (p.r - q.r) * (p.r - q.r) + (p.g - q.g) * (p.g - q.g) + (p.b - q.b) * (p.b - q.b);
  }
  // Equal images would divide by zero below. Infinity sorts above every real figure, so taking the
  // minimum over frames still works.
  if (sum == 0) return std::numeric_limits<double>::infinity();
  return 10 * std::log10(255.0 * 255.0 * 3.0 * static_cast<double>(a.pixels.size()) / sum);
}

bool SameRgb(Pixel a, Pixel b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// The size is compared as well, since two pictures of different shape can hold the same run of
// pixels. Alpha is left out.
bool SamePicture(const Image& a, const Image& b) {
  return a.width == b.width && a.height == b.height &&
         std::equal(a.pixels.begin(), a.pixels.end(), b.pixels.begin(), b.pixels.end(), SameRgb);
}

// ---- GIF ----

struct GifCase {
  const char* name;
  std::vector<Image> frames;
  int delayMs;
  GifOptions options;
  // Says that the frames fit the palette as they are, so every pixel has to come back unchanged
  // and the report has to say so.
  bool exact;
  bool onlyBandsChange;  // every image after the first narrower than the bar
  double psnrAtLeast = 40;  // every frame, when not exact
};

std::vector<GifCase> GifCases() {
  std::vector<GifCase> cases;
  cases.push_back({"few colours", FewColours(12, false), 80, {}, true, true});
  cases.push_back({"two colours", TwoColours(5), 80, {}, true, true});
  cases.push_back({"few colours, a still end folded into delays", FewColours(10, true), 120, {}, true, true});
  cases.push_back({"exactly 256 colours", ExactlyFullPalette(8), 50, {}, true, true});
  // With 200 colours the palette can hold them all, so the result is exact, but the pixels change
  // across the whole width and no image can be narrower.
  cases.push_back({"noise", Noise(3, 200), 100, {}, true, false});
  // Far more colours than any palette: the sharpness goal cannot be met, so
  // the whole palette is used.
  cases.push_back({"noise of 16000 colours", Noise(2, 16000), 100, {}, false, false, 20});
  cases.push_back({"shine sweep, 12 frames", ShineBar(12, false), 100, {}, false, true});
  // The border colour has its top byte set here, while the row below passes it plain. Both must
  // come back exact, so that byte may not disturb the match.
  cases.push_back({"shine sweep, 24 frames, letters and border exact", ShineBar(24, true), 40,
                   {256, {kInk, kBorder | 0xFF000000u}}, false, true});
  cases.push_back({"shine sweep in 32 colours", ShineBar(6, true), 2000, {32, {kInk, kBorder}}, false, true, 25});
  // The letters change over the full width in every frame, so narrower images are not asked for.
  cases.push_back({"scrolling letters", ScrollingLetters(12), 60, {256, {kInk}}, false, false});
  cases.push_back({"one frame", FewColours(1, false), 20, {}, true, false});
  // 6500 hundredths each: ten would pass the longest delay a GIF holds, so
  // the picture is shown again by a one-pixel image.
  cases.push_back({"twelve equal frames of 65 seconds", std::vector<Image>(12, FewColours(1, false)[0]), 65000, {},
                   true, true});
  return cases;
}

TEST(AnimatedGif, EveryFrameDecodesOnItsTime) {
  for (const GifCase& c : GifCases()) {
    SCOPED_TRACE(c.name);
    GifReport report;
    const std::vector<std::uint8_t> file = EncodeAnimatedGif(c.frames, c.delayMs, c.options, &report);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(std::string(file.begin(), file.begin() + 6), "GIF89a");
    const DecodedGif gif = DecodeGif(file);
    ASSERT_TRUE(gif.ok);
    EXPECT_TRUE(gif.loopsForever);
    // GIF counts in hundredths of a second, so the milliseconds are rounded to the nearest ten: 80
    // gives 8 and 65000 gives 6500.
    const int step = (c.delayMs + 5) / 10;
    const std::vector<Image> shown = OnTimeline(gif, step);
    // However the encoder folds equal frames together, the time shown has to add up to one step
    // for each frame given.
    ASSERT_EQ(shown.size(), c.frames.size());

    EXPECT_EQ(report.exact, c.exact);
    EXPECT_LE(report.paletteColors, c.options.maxColors);
    // The sharpness goal may be missed only when the palette is already as large as the options
    // allow.
    if (report.worstPsnr < c.options.minPsnr) {
      EXPECT_EQ(report.paletteColors, c.options.maxColors);
    }
    double worst = std::numeric_limits<double>::infinity();
    for (std::size_t f = 0; f < shown.size(); ++f) {
      SCOPED_TRACE("frame " + std::to_string(f));
      const Image& in = c.frames[f];
      for (std::size_t i = 0; i < in.pixels.size(); ++i) {
        // A pixel that no image has drawn still has alpha 0 from the decoder's canvas.
        ASSERT_EQ(shown[f].pixels[i].a, 255) << "a hole at pixel " << i;
        if (c.exact) {
          ASSERT_TRUE(SameRgb(shown[f].pixels[i], in.pixels[i])) << "pixel " << i;
          continue;
        }
        // Even where other colours are reduced, a pixel that had one of the listed colours must
        // have it again after decoding.
        for (RgbColor e : c.options.exactColors) {
          if (SameRgb(in.pixels[i], Pixel{RedOf(e), GreenOf(e), BlueOf(e), 255})) {
            ASSERT_TRUE(SameRgb(shown[f].pixels[i], in.pixels[i])) << "exact colour lost at pixel " << i;
          }
        }
      }
      worst = std::min(worst, PsnrRgb(shown[f], in));
    }
    if (!c.exact) {
      EXPECT_GE(worst, c.psnrAtLeast);
      // The encoder's own figure must agree with the one measured here on the decoded file, for
      // the worst of all frames.
      EXPECT_NEAR(report.worstPsnr, worst, 1e-6);
    } else {
      EXPECT_EQ(report.worstPsnr, std::numeric_limits<double>::infinity());
    }
    if (c.onlyBandsChange) {
      // Starts at the second image, because the first has to fill the whole bar.
      for (std::size_t i = 1; i < gif.images.size(); ++i) EXPECT_LT(gif.images[i].width, kW) << "image " << i;
    }
  }
}

TEST(AnimatedGif, UnchangedFramesStretchTheDelayBefore) {
  // Frames 5..9 equal frame 5: one image holds for six frames' time.
  const std::vector<Image> frames = FewColours(10, true);
  const DecodedGif gif = DecodeGif(EncodeAnimatedGif(frames, 120));
  ASSERT_TRUE(gif.ok);
  std::vector<int> delays;
  for (const auto& i : gif.images) delays.push_back(i.delay);
  // Frames 0 to 4 differ and hold 12 hundredths each. The image for frame 5 also stands for frames
  // 6 to 9, which makes 5 * 12 = 60.
  EXPECT_EQ(delays, (std::vector<int>{12, 12, 12, 12, 12, 60}));
}

TEST(AnimatedGif, ReducesColoursOnlyAsFarAsFramesStaySharp) {
  const std::vector<Image> frames = ShineBar(12, false);
  GifReport sharp, full;
  const std::size_t sharpSize = EncodeAnimatedGif(frames, 100, {}, &sharp).size();
  GifOptions every;
  // With a goal of 0 the encoder is expected to use the full palette of 256, not the smallest one
  // that would do.
  every.minPsnr = 0;
  const std::size_t fullSize = EncodeAnimatedGif(frames, 100, every, &full).size();
  // The default options have to reach this figure with fewer colours than the full palette, which
  // is what makes the file smaller.
  EXPECT_GE(sharp.worstPsnr, 42.0);
  EXPECT_LT(sharp.paletteColors, full.paletteColors);
  EXPECT_EQ(full.paletteColors, 256);
  EXPECT_LT(sharpSize, fullSize);
  EXPECT_GT(full.worstPsnr, sharp.worstPsnr);
}

TEST(AnimatedGif, RefusesWhatItCannotWrite) {
  std::vector<Image> mixed = FewColours(3, false);
  // One pixel narrower than its neighbours, at the same height.
  mixed[1] = Image(kW - 1, kH, 32);
  Image broken(kW, kH, 32);
  // Width and height still say 350 x 19 = 6650 pixels, but the buffer holds one less. Going by the
  // size alone would read past its end.
  broken.pixels.pop_back();
  const struct {
    const char* name;
    std::vector<Image> frames;
    int delayMs;
  } cases[] = {
      {"no frames", {}, 100},
      {"frames of different sizes", mixed, 100},
      {"an empty frame", {Image()}, 100},
      {"a frame missing pixels", {broken}, 100},
      {"no delay", FewColours(2, false), 0},
      {"a delay beyond 16 bits of milliseconds", FewColours(2, false), 70000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both encoders report a refusal by returning no bytes, so a caller has to check for an empty
    // result.
    EXPECT_TRUE(EncodeAnimatedGif(c.frames, c.delayMs).empty());
    EXPECT_TRUE(EncodeApng(c.frames, c.delayMs).empty());
  }
}

// ---- APNG ----

struct Disassembled {
  // Set only at the very end, so a failed run or an unreadable frame leaves it false.
  bool ok = false;
  std::vector<Image> frames;
  std::vector<std::string> delays;  // "delay=N/D" as apngdis writes them
};

// Hands the file to the separate program apngdis, which writes each frame as a PNG with a text
// file for its delay, and reads these back. The program has to be on the search path.
Disassembled RunApngdis(const std::vector<std::uint8_t>& file) {
  Disassembled out;
  test::ScratchFolder folder;
  const std::string path = folder / "bar.png";
  test::WriteFileBytes(path, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
  const std::string log = folder / "log.txt";
  // apngdis runs inside the scratch folder so that its frames land there. Its output and errors
  // both go to the log, which is shown when something fails.
  const std::string command = "cd '" + folder.path().string() + "' && apngdis bar.png frame >'" + log + "' 2>&1";
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << test::ReadFileText(log);
    return out;
  }
  const std::string said = test::ReadFileText(log);
  EXPECT_NE(said.find("all done"), std::string::npos) << said;
  // Matches "Error" as well as "error", in case the program reports a problem and still ends with
  // success.
  EXPECT_EQ(said.find("rror"), std::string::npos) << said;
  // frame1.png .. frame9.png, or frame01.png .. with more frames: as many
  // digits as the count has.
  for (int digits = 1; digits <= 3 && out.frames.empty(); ++digits) {
    for (int i = 1;; ++i) {
      std::string number = std::to_string(i);
      // At a width of one digit the count stops after 9. With 12 frames the first file is
      // frame01.png, so that round finds nothing and the round with two digits reads them all.
      if (static_cast<int>(number.size()) > digits) break;
      number.insert(0, static_cast<std::size_t>(digits) - number.size(), '0');
      const std::string png = folder / ("frame" + number + ".png");
      if (!std::filesystem::exists(png)) break;
      ImageLoadResult loaded = LoadImageFile(png);
      if (!loaded.image) return out;
      out.frames.push_back(std::move(*loaded.image));
      std::string delay = test::ReadFileText(folder / ("frame" + number + ".txt"));
      while (!delay.empty() && (delay.back() == '\n' || delay.back() == '\r')) delay.pop_back();
      out.delays.push_back(delay);
    }
  }
  // Also reached when no frame was found, so callers compare the number of frames as well.
  out.ok = true;
  return out;
}

struct PngChunk {
  std::string type;
  std::vector<std::uint8_t> data;
};

std::uint32_t Be32(const std::uint8_t* p) {
  // PNG stores numbers with the highest byte first. Each byte is widened before the shift, since a
  // first byte of 128 or more would not fit a signed int.
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The file's chunks after the signature, each one's CRC checked.
std::vector<PngChunk> ReadChunks(const std::vector<std::uint8_t>& file) {
  std::vector<PngChunk> chunks;
  EXPECT_EQ(std::memcmp(file.data(), "\x89PNG\r\n\x1A\n", 8), 0);
  // A chunk is 4 bytes of length, 4 of type, the data and 4 of CRC: 12 bytes and the length.
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::uint32_t length = Be32(file.data() + at);
    // Checked before the ranges below are formed, since a wrong length would take them past the
    // end of the file.
    if (at + 12 + length > file.size()) {
      ADD_FAILURE() << "a chunk runs past the end";
      break;
    }
    PngChunk c{std::string(file.begin() + at + 4, file.begin() + at + 8),
               std::vector<std::uint8_t>(file.begin() + at + 8, file.begin() + at + 8 + length)};
    // The CRC covers the type and the data but not the length, so it starts 4 bytes in and runs
    // over 4 + length bytes.
    const uLong crc = crc32(0, file.data() + at + 4, 4 + length);
    EXPECT_EQ(crc, Be32(file.data() + at + 8 + length)) << c.type;
    chunks.push_back(std::move(c));
    at += 12 + length;
  }
  return chunks;
}

// The chunk layout an APNG needs: IHDR first, acTL before the image data,
// one sequence for fcTL and fdAT from 0 without gaps, an fcTL before each
// frame's data, IEND last.
void ExpectApngLayout(const std::vector<PngChunk>& chunks, std::size_t frames) {
  // A failed assertion leaves only this function, and the calling test goes on.
  ASSERT_GE(chunks.size(), 4u);
  EXPECT_EQ(chunks.front().type, "IHDR");
  EXPECT_EQ(chunks.back().type, "IEND");
  std::uint32_t sequence = 0;
  std::size_t controls = 0;
  bool seenActl = false, frameOpen = false;
  for (const PngChunk& c : chunks) {
    if (c.type == "acTL") seenActl = true;
    if (c.type == "IDAT" || c.type == "fdAT") {
      EXPECT_TRUE(seenActl && frameOpen) << c.type;
    }
    if (c.type == "fcTL" || c.type == "fdAT") {
      // IDAT carries no sequence number. A second frame stored in one fdAT gives fcTL 0, IDAT,
      // fcTL 1, fdAT 2.
      EXPECT_EQ(Be32(c.data.data()), sequence++) << c.type;
    }
    if (c.type == "fcTL") {
      ++controls;
      frameOpen = true;
    }
  }
  EXPECT_EQ(controls, frames);
}

TEST(Apng, EveryFrameSplitsOutExactly) {
  const struct {
    const char* name;
    std::vector<Image> frames;
    int delayMs;
    std::uint8_t colourType;  // 3 palette, 2 RGB
  } cases[] = {
      {"few colours", FewColours(12, false), 80, 3},
      {"two colours, a bit per pixel", TwoColours(5), 80, 3},
      {"exactly 256 colours", ExactlyFullPalette(8), 50, 3},
      {"shine sweep with letters", ShineBar(12, true), 100, 2},
      {"one frame", ShineBar(1, false), 20, 2},
      // Two would pass the longest delay: every frame stays, one pixel each.
      {"three equal frames of 65 seconds", std::vector<Image>(3, FewColours(1, false)[0]), 65000, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> file = EncodeApng(c.frames, c.delayMs);
    // The signature takes 8 bytes and the IHDR chunk 25, so a file of 33 bytes would hold no
    // picture yet. This also keeps the next read within bounds.
    ASSERT_GT(file.size(), 33u);
    // Offset 25 is 8 for the signature, 8 for length and type, 4 each for width and height and 1
    // for the bit depth.
    EXPECT_EQ(file[25], c.colourType);  // IHDR's colour type
    const std::vector<PngChunk> chunks = ReadChunks(file);
    ExpectApngLayout(chunks, c.frames.size());  // none of these frames is folded into the one before
    const auto actl = std::find_if(chunks.begin(), chunks.end(), [](const PngChunk& k) { return k.type == "acTL"; });
    ASSERT_NE(actl, chunks.end());
    EXPECT_EQ(Be32(actl->data.data()), c.frames.size());  // num_frames
    EXPECT_EQ(Be32(actl->data.data() + 4), 0u);            // num_plays: forever
    // A viewer without animation shows the first frame.
    const std::optional<Image> still = DecodePng(file);
    ASSERT_TRUE(still);
    EXPECT_TRUE(SamePicture(*still, c.frames.front()));
    const Disassembled split = RunApngdis(file);
    ASSERT_TRUE(split.ok);
    ASSERT_EQ(split.frames.size(), c.frames.size());
    for (std::size_t f = 0; f < c.frames.size(); ++f) {
      SCOPED_TRACE("frame " + std::to_string(f));
      // The delay is expected as milliseconds over 1000, so no rounding to hundredths takes place
      // as it does for GIF.
      EXPECT_EQ(split.delays[f], "delay=" + std::to_string(c.delayMs) + "/1000");
      ASSERT_EQ(split.frames[f].width, kW);
      for (std::size_t i = 0; i < c.frames[f].pixels.size(); ++i)
        ASSERT_TRUE(SameRgb(split.frames[f].pixels[i], c.frames[f].pixels[i]) && split.frames[f].pixels[i].a == 255)
            << "pixel " << i;
    }
  }
}

TEST(Apng, LaterFramesStoreTheChangedRectangleAndStillFramesStretchTheDelay) {
  const std::vector<Image> frames = FewColours(10, true);
  const std::vector<std::uint8_t> file = EncodeApng(frames, 120);
  // From each fcTL: width, height, x, delay numerator and denominator.
  std::vector<std::vector<std::uint32_t>> controls;
  const std::vector<PngChunk> chunks = ReadChunks(file);
  ExpectApngLayout(chunks, 6);
  for (const PngChunk& c : chunks) {
    if (c.type != "fcTL") continue;
    const std::uint8_t* d = c.data.data();
    // An fcTL holds sequence, width, height, x and y in 4 bytes each, then two 16-bit numbers for
    // the delay. These are read as one word and split: 120/1000 is 0x007803E8.
    controls.push_back({Be32(d + 4), Be32(d + 8), Be32(d + 12), Be32(d + 20) >> 16, Be32(d + 20) & 0xFFFF});
  }
  ASSERT_EQ(controls.size(), 6u);
  // The first frame fills the whole bar, since it is also the still picture.
  EXPECT_EQ(controls[0], (std::vector<std::uint32_t>{kW, kH, 0, 120, 1000}));
  for (std::size_t i = 1; i < controls.size(); ++i) {
    // The block moves 25 pixels and is 12 wide, so the changed pixels lie within 37 columns, far
    // less than the bar's 350.
    EXPECT_LT(controls[i][0], std::uint32_t{kW}) << i;
    EXPECT_EQ(controls[i][4], 1000u);
  }
  // Frame 5 is stored once and stands for frames 5 to 9, so its delay is 5 * 120 = 600
  // milliseconds.
  EXPECT_EQ(controls.back()[3], 600u);
  const Disassembled split = RunApngdis(file);
  ASSERT_TRUE(split.ok);
  ASSERT_EQ(split.frames.size(), 6u);
  EXPECT_TRUE(SamePicture(split.frames.back(), frames.back()));
}

}  // namespace
}  // namespace tsw
