#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "image/codecs/animation_encode.h"
#include "image/codecs/animation_checks.h"
#include "image/codecs/frame_difference.h"
#include "image/codecs/gif_lzw.h"
#include "image/codecs/gif_palette_order.h"
#include "image/codecs/palette_quantize.h"

namespace tsw {
namespace {

using codec::ColorTable;
using codec::FrameRect;

constexpr int kMaxDelayCentiseconds = 0xFFFF;

// The frames as palette indices, with what the palette costs in accuracy.
struct IndexedFrames {
  std::vector<RgbColor> palette;
  std::vector<std::vector<std::uint8_t>> frames;
  bool exact = true;
  double worstPsnr = std::numeric_limits<double>::infinity();
};

// A frame as it goes into the file: its picture and how long it stays.
struct TimedFrame {
  const std::vector<std::uint8_t>* indices;
  int centiseconds;
};

int BitsFor(int values) {
  int bits = 1;
  while ((1 << bits) < values) ++bits;
  return bits;
}

double Psnr(double squaredError, std::size_t samples) {
  if (squaredError <= 0) return std::numeric_limits<double>::infinity();
  return 10.0 * std::log10(255.0 * 255.0 * static_cast<double>(samples) / squaredError);
}

// The frames through the palette: every distinct colour learns its nearest
// entry once, the frames then only look it up.
void MapFrames(const std::vector<Image>& frames, ColorTable& table, const std::vector<RgbColor>& palette,
               IndexedFrames& out) {
  const codec::NearestColor nearest(palette);
  std::vector<RgbColor> colors;
  colors.reserve(table.size());
  table.ForEach([&](RgbColor c, std::uint32_t) { colors.push_back(c); });
  for (RgbColor c : colors) table[c] = static_cast<std::uint32_t>(nearest(c));

  out.palette = palette;
  out.frames.clear();
  out.exact = true;
  out.worstPsnr = std::numeric_limits<double>::infinity();
  for (const Image& f : frames) {
    std::vector<std::uint8_t> idx(f.pixels.size());
    std::int64_t error = 0;
    for (std::size_t i = 0; i < f.pixels.size(); ++i) {
      const RgbColor c = codec::ColorOf(f.pixels[i]);
      const std::uint32_t k = *table.Find(c);
      idx[i] = static_cast<std::uint8_t>(k);
      error += codec::SquaredDistance(c, palette[k]);
    }
    out.worstPsnr = std::min(out.worstPsnr, Psnr(static_cast<double>(error), f.pixels.size() * 3));
    if (error > 0) out.exact = false;
    out.frames.push_back(std::move(idx));
  }
}

// The frames as palette indices: the frames' own colours when they fit,
// otherwise a reduced palette in which the exact colours keep entries of
// their own, with as few entries as keep every frame at options.minPsnr.
IndexedFrames IndexFrames(const std::vector<Image>& frames, const GifOptions& options) {
  ColorTable table(4096);
  for (const Image& f : frames)
    for (const Pixel& p : f.pixels) ++table[codec::ColorOf(p)];
  std::vector<codec::ColorCount> list;
  list.reserve(table.size());
  table.ForEach([&](RgbColor c, std::uint32_t n) { list.push_back({c, n}); });
  // Most frequent first: ties and the order of the exact entries then do not
  // depend on the table's layout.
  std::sort(list.begin(), list.end(), [](const codec::ColorCount& a, const codec::ColorCount& b) {
    return a.count != b.count ? a.count > b.count : a.color < b.color;
  });

  IndexedFrames out;
  const int limit = std::clamp(options.maxColors, 2, 256);
  if (static_cast<int>(list.size()) <= limit) {
    std::vector<RgbColor> all;
    for (const auto& cc : list) all.push_back(cc.color);
    MapFrames(frames, table, all, out);
  } else {
    std::vector<RgbColor> fixed;
    for (const auto& cc : list) {
      const RgbColor c = cc.color;
      const bool wanted = std::find_if(options.exactColors.begin(), options.exactColors.end(), [c](RgbColor e) {
                            return MakeRgb(RedOf(e), GreenOf(e), BlueOf(e)) == c;
                          }) != options.exactColors.end();
      // At least one entry stays for the colours that are not exact.
      if (wanted && static_cast<int>(fixed.size()) < limit - 1) fixed.push_back(c);
    }
    // The cut aims a little above the goal, since single frames fare a little
    // worse than all of them together; more entries follow until every frame
    // reaches the goal or the room is used up.
    double samples = 0;
    for (const auto& cc : list) samples += 3.0 * cc.count;
    double enough = options.minPsnr > 0 ? samples * 255.0 * 255.0 / std::pow(10.0, (options.minPsnr + 1) / 10) : 0;
    for (int attempt = 1;; ++attempt) {
      const std::vector<RgbColor> palette = codec::ReducePalette(list, fixed, limit, enough);
      MapFrames(frames, table, palette, out);
      if (enough <= 0 || static_cast<int>(palette.size()) >= limit || out.worstPsnr >= options.minPsnr) break;
      // About 2 dB more each time; the last attempt fills the room.
      enough = attempt < 6 ? enough / 1.6 : 0;
    }
    // The colour table holds a power of two entries: when the palette just
    // passes one, the power below may still be sharp enough, and then the
    // table shrinks by half.
    const int entries = static_cast<int>(out.palette.size());
    const int lower = 1 << (BitsFor(entries) - 1);
    if (options.minPsnr > 0 && out.worstPsnr >= options.minPsnr && lower < entries && lower >= 2 &&
        lower > static_cast<int>(fixed.size())) {
      IndexedFrames smaller;
      MapFrames(frames, table, codec::ReducePalette(list, fixed, lower, 0), smaller);
      if (smaller.worstPsnr >= options.minPsnr) out = std::move(smaller);
    }
  }
  return out;
}

// Renumbers the palette so that many later frames draw with low indices only.
void OrderPalette(IndexedFrames& f, int width, int height) {
  const std::vector<int> order = codec::OrderForSmallCodes(f.frames, f.palette.size(), width, height);
  const std::size_t n = f.palette.size();
  std::vector<std::uint8_t> newIndex(n);
  std::vector<RgbColor> palette(n);
  for (std::size_t k = 0; k < n; ++k) {
    newIndex[static_cast<std::size_t>(order[k])] = static_cast<std::uint8_t>(k);
    palette[k] = f.palette[static_cast<std::size_t>(order[k])];
  }
  for (auto& frame : f.frames)
    for (auto& v : frame) v = newIndex[v];
  f.palette = std::move(palette);
}

// One frame's image: where it goes, its code size and its LZW data.
struct CodedFrame {
  FrameRect rect;
  int transparent = -1;
  int minCodeSize = 2;
  std::vector<std::uint8_t> data;
};

CodedFrame CodeFrame(codec::LzwCoder& coder, const std::vector<std::uint8_t>* previous,
                     const std::vector<std::uint8_t>& current, int width, int height, int tableSize) {
  FrameRect rect{0, 0, width, height};
  if (previous) {
    rect = codec::ChangedRect(previous->data(), current.data(), width, height, 1);
    // An unchanged frame still needs a frame for its time: one pixel, drawn
    // transparent or as it is.
    if (rect.empty()) rect = {0, 0, 1, 1};
  }
  const std::size_t count = static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(rect.height);
  std::vector<std::uint8_t> pixels(count), free(count, 0);
  std::array<bool, 256> drawn{};  // indices the changed pixels need
  int maxIndex = 0, freeCount = 0, maxChanged = 0;
  for (int y = 0; y < rect.height; ++y)
    for (int x = 0; x < rect.width; ++x) {
      const std::size_t src = static_cast<std::size_t>(rect.y + y) * width + static_cast<std::size_t>(rect.x + x);
      const std::size_t dst = static_cast<std::size_t>(y) * rect.width + x;
      pixels[dst] = current[src];
      maxIndex = std::max<int>(maxIndex, current[src]);
      if (previous && (*previous)[src] == current[src]) {
        free[dst] = 1;
        ++freeCount;
      } else {
        maxChanged = std::max<int>(maxChanged, current[src]);
        drawn[current[src]] = true;
      }
    }
  // Transparency needs an index no changed pixel draws: the lowest of the
  // colour table that this frame leaves unused, so that no palette entry is
  // spent on it.
  int transparent = -1;
  for (int k = 0; transparent < 0 && k < tableSize; ++k)
    if (!drawn[static_cast<std::size_t>(k)]) transparent = k;

  CodedFrame best;
  best.rect = rect;
  best.minCodeSize = std::max(2, BitsFor(maxIndex + 1));
  codec::LzwPixels plain{pixels.data(), nullptr, count, -1, best.minCodeSize};
  best.data = coder.Encode(plain);
  if (transparent < 0 || freeCount == 0) return best;

  const auto consider = [&](CodedFrame candidate) {
    if (candidate.data.size() < best.data.size()) best = std::move(candidate);
  };
  // Unchanged pixels either way, whichever extends the current string. With
  // a code size too small for an unchanged pixel's index, that pixel must be
  // transparent; smaller code sizes pay off when few pixels are forced.
  const int fewest = std::max(2, BitsFor(std::max(maxChanged, transparent) + 1));
  const int most = std::max(2, BitsFor(std::max(maxIndex, transparent) + 1));
  std::vector<std::uint8_t> limited(count), limitedFree(count);
  for (int bits = fewest; bits <= most; ++bits) {
    for (std::size_t i = 0; i < count; ++i) {
      const bool fits = pixels[i] < (1 << bits);
      limited[i] = free[i] && !fits ? static_cast<std::uint8_t>(transparent) : pixels[i];
      limitedFree[i] = free[i] && fits;
    }
    CodedFrame either{rect, transparent, bits, {}};
    either.data = coder.Encode({limited.data(), limitedFree.data(), count, transparent, bits});
    consider(std::move(either));
  }
  // Unchanged pixels all transparent: long runs of one index.
  for (std::size_t i = 0; i < count; ++i) limited[i] = free[i] ? static_cast<std::uint8_t>(transparent) : pixels[i];
  CodedFrame all{rect, transparent, fewest, {}};
  all.data = coder.Encode({limited.data(), nullptr, count, -1, fewest});
  consider(std::move(all));
  return best;
}

struct GifSink {
  std::vector<std::uint8_t>* out;
  bool failed = false;
};

int GifWrite(GifFileType* gif, const GifByteType* data, int length) {
  auto* sink = static_cast<GifSink*>(gif->UserData);
  try {
    sink->out->insert(sink->out->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    sink->failed = true;
    return 0;
  }
  return length;
}

bool PutGraphicsControl(GifFileType* gif, int centiseconds, int transparent) {
  GraphicsControlBlock gcb{};
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.UserInputFlag = false;
  gcb.DelayTime = centiseconds;
  gcb.TransparentColor = transparent >= 0 ? transparent : NO_TRANSPARENT_COLOR;
  GifByteType bytes[4];
  EGifGCBToExtension(&gcb, bytes);
  return EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, bytes) == GIF_OK;
}

bool PutLoopForever(GifFileType* gif) {
  static const GifByteType kApplication[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  static const GifByteType kLoop[] = {1, 0, 0};  // sub-block 1: loop count 0, forever
  return EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof kApplication, kApplication) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof kLoop, kLoop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
}

bool PutImage(GifFileType* gif, const CodedFrame& f) {
  // giflib writes the code size byte from the global palette's depth; the
  // frame's own, possibly smaller, code size goes there for this one frame.
  gif->SColorMap->BitsPerPixel = f.minCodeSize;
  if (EGifPutImageDesc(gif, f.rect.x, f.rect.y, f.rect.width, f.rect.height, false, nullptr) != GIF_OK)
    return false;
  GifByteType block[256];
  for (std::size_t at = 0; at < f.data.size(); at += 255) {
    const std::size_t n = std::min<std::size_t>(255, f.data.size() - at);
    block[0] = static_cast<GifByteType>(n);
    std::memcpy(block + 1, f.data.data() + at, n);
    const int rc = at == 0 ? EGifPutCode(gif, f.minCodeSize, block) : EGifPutCodeNext(gif, block);
    if (rc != GIF_OK) return false;
  }
  return EGifPutCodeNext(gif, nullptr) == GIF_OK;
}

bool WriteGif(GifFileType* gif, const IndexedFrames& indexed, const std::vector<CodedFrame>& coded,
              const std::vector<TimedFrame>& timeline, int width, int height) {
  EGifSetGifVersion(gif, true);
  const int tableBits = BitsFor(static_cast<int>(indexed.palette.size()));
  std::vector<GifColorType> colors(static_cast<std::size_t>(1) << tableBits, GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < indexed.palette.size(); ++i)
    colors[i] = {RedOf(indexed.palette[i]), GreenOf(indexed.palette[i]), BlueOf(indexed.palette[i])};
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(colors.size()), colors.data());
  if (!map) return false;
  const bool screen = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
  GifFreeMapObject(map);
  if (!screen || !PutLoopForever(gif)) return false;
  for (std::size_t i = 0; i < coded.size(); ++i) {
    if (!PutGraphicsControl(gif, timeline[i].centiseconds, coded[i].transparent)) return false;
    if (!PutImage(gif, coded[i])) return false;
  }
  return true;
}

// The whole file for frames already turned into palette indices.
std::vector<std::uint8_t> EncodeIndexed(IndexedFrames& indexed, int width, int height, int delayMs) {
  OrderPalette(indexed, width, height);

  const int delay = std::max(1, (delayMs + 5) / 10);
  std::vector<TimedFrame> timeline;
  for (const auto& f : indexed.frames) {
    if (!timeline.empty() && *timeline.back().indices == f &&
        timeline.back().centiseconds + delay <= kMaxDelayCentiseconds) {
      timeline.back().centiseconds += delay;  // the same picture simply stays longer
      continue;
    }
    timeline.push_back({&f, delay});
  }

  codec::LzwCoder coder;
  std::vector<CodedFrame> coded;
  for (std::size_t i = 0; i < timeline.size(); ++i)
    coded.push_back(CodeFrame(coder, i ? timeline[i - 1].indices : nullptr, *timeline[i].indices, width, height,
                              1 << BitsFor(static_cast<int>(indexed.palette.size()))));

  std::vector<std::uint8_t> out;
  GifSink sink{&out};
  int error = 0;
  GifFileType* gif = EGifOpen(&sink, GifWrite, &error);
  if (!gif) return {};
  const bool ok = WriteGif(gif, indexed, coded, timeline, width, height);
  const bool closed = EGifCloseFile(gif, &error) == GIF_OK;
  if (!ok || !closed || sink.failed) return {};
  return out;
}

}  // namespace

std::vector<std::uint8_t> EncodeAnimatedGif(const std::vector<Image>& frames, int delayMs, const GifOptions& options,
                                            GifReport* report) {
  if (!codec::FramesEncodable(frames, delayMs)) return {};
  const int width = frames.front().width, height = frames.front().height;
  try {
    IndexedFrames indexed = IndexFrames(frames, options);
    std::vector<std::uint8_t> out = EncodeIndexed(indexed, width, height, delayMs);
    if (out.empty()) return {};
    if (report) {
      report->paletteColors = static_cast<int>(indexed.palette.size());
      report->exact = indexed.exact;
      report->worstPsnr = indexed.worstPsnr;
    }
    return out;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace tsw
