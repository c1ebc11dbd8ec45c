/*
 * Writes an animated PNG into memory. EncodeApng turns the frames into palette indices or RGB
 * bytes, folds repeated frames into longer delays, and then writes the chunks in order: header,
 * animation control, palette if there is one, and the frames. For each frame it finds the changed
 * rectangle, and CompressRect packs, filters and deflates that rectangle in several ways and keeps
 * the smallest result. A zlib failure shows up as an empty vector, which is passed up until
 * EncodeApng returns it.
 */
#include <zlib.h>

#include <algorithm>
#include <iterator>
#include <cstdlib>
#include <new>

#include "image/codecs/animation_checks.h"
#include "image/codecs/animation_encode.h"
#include "image/codecs/png_chunks.h"
#include "image/codecs/frame_difference.h"
#include "image/codecs/palette_quantize.h"

namespace tsw {
namespace {

using codec::FrameRect;
using codec::PutBe16;
using codec::PutBe32;
using codec::PutChunk;

constexpr int kDelayDenominator = 1000;  // delays are in milliseconds




// The frames as PNG samples: one index per pixel when a palette holds every
// colour, three bytes per pixel otherwise.
struct Samples {
  bool palette = false;
  int bitDepth = 8;
  std::vector<RgbColor> colors;
  std::vector<std::vector<std::uint8_t>> frames;  // palette indices, or RGB triples
};

// Counts distinct colours over all frames, because one palette serves the whole animation. The
// count stops at the 257th colour, after which the frames are stored as RGB.
Samples ToSamples(const std::vector<Image>& frames) {
  Samples s;
  codec::ColorTable table(1024);
  for (const Image& f : frames) {
    for (const Pixel& p : f.pixels) {
      ++table[codec::ColorOf(p)];
      if (table.size() > 256) break;
    }
    if (table.size() > 256) break;
  }
  s.palette = table.size() <= 256;
  if (s.palette) {
    table.ForEach([&](RgbColor c, std::uint32_t) { s.colors.push_back(c); });
    // Sorting makes the palette independent of the order in which the table lists its colours.
    std::sort(s.colors.begin(), s.colors.end());
    // The table's counts are no longer needed, so each is overwritten with the colour's palette
    // index, which the loop below looks up.
    for (std::size_t i = 0; i < s.colors.size(); ++i) table[s.colors[i]] = static_cast<std::uint32_t>(i);
    const std::size_t n = s.colors.size();
    // PNG allows palette depths of 1, 2, 4 and 8 bits; the smallest that fits is taken, so 5
    // colours need 4 bits.
    s.bitDepth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
  }
  for (const Image& f : frames) {
    std::vector<std::uint8_t> v;
    v.reserve(f.pixels.size() * (s.palette ? 1 : 3));
    for (const Pixel& p : f.pixels) {
      if (s.palette) {
        v.push_back(static_cast<std::uint8_t>(*table.Find(codec::ColorOf(p))));
      } else {
        v.push_back(p.r);
        v.push_back(p.g);
        v.push_back(p.b);
      }
    }
    s.frames.push_back(std::move(v));
  }
  return s;
}

// The rectangle of frame `current` as unfiltered PNG rows, packed to the bit
// depth.
std::vector<std::vector<std::uint8_t>> RawRows(const Samples& s, const std::vector<std::uint8_t>& frame, int width,
                                               const FrameRect& r) {
  const int channels = s.palette ? 1 : 3;
  // Rounds up to whole bytes: 10 pixels at 2 bits are 20 bits, and (20 + 7) / 8 gives 3 bytes.
  // Unused bits at the end stay 0.
  const std::size_t rowBytes = (static_cast<std::size_t>(r.width) * channels * s.bitDepth + 7) / 8;
  std::vector<std::vector<std::uint8_t>> rows(static_cast<std::size_t>(r.height),
                                              std::vector<std::uint8_t>(rowBytes, 0));
  for (int y = 0; y < r.height; ++y) {
    const std::uint8_t* src =
        frame.data() + (static_cast<std::size_t>(r.y + y) * width + static_cast<std::size_t>(r.x)) * channels;
    auto& row = rows[static_cast<std::size_t>(y)];
    if (s.bitDepth == 8) {
      std::copy(src, src + static_cast<std::size_t>(r.width) * channels, row.begin());
      continue;
    }
    const int perByte = 8 / s.bitDepth;
    for (int x = 0; x < r.width; ++x) {
      // The leftmost pixel goes into the highest bits. At 2 bits, x = 0 gives shift 6 and x = 3
      // gives shift 0.
      const int shift = 8 - s.bitDepth * (x % perByte + 1);
      row[static_cast<std::size_t>(x / perByte)] |= static_cast<std::uint8_t>(src[x] << shift);
    }
  }
  return rows;
}

// Picks whichever of left, above and upper left is closest to a + b - c. Ties must go to a, then
// b, as PNG prescribes, or a decoder would predict another value. For a = 10, b = 20, c = 15 the
// estimate is 15, so c wins.
std::uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<std::uint8_t>(a);
  return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

// Row `y` filtered with PNG filter `type` (0..4), the filter byte first.
void FilterRow(const std::vector<std::vector<std::uint8_t>>& rows, std::size_t y, int type, int bpp,
               std::vector<std::uint8_t>& out) {
  const auto& cur = rows[y];
  static const std::vector<std::uint8_t> kNone;
  // PNG treats neighbours above the first row or left of the first pixel as 0. The neighbours come
  // from the unfiltered rows, since those are what a decoder has rebuilt by then.
  const auto& up = y > 0 ? rows[y - 1] : kNone;
  out.push_back(static_cast<std::uint8_t>(type));
  for (std::size_t i = 0; i < cur.size(); ++i) {
    const int a = i >= static_cast<std::size_t>(bpp) ? cur[i - static_cast<std::size_t>(bpp)] : 0;
    const int b = up.empty() ? 0 : up[i];
    const int c = (up.empty() || i < static_cast<std::size_t>(bpp)) ? 0 : up[i - static_cast<std::size_t>(bpp)];
    int v = cur[i];
    switch (type) {
      case 1: v -= a; break;
      case 2: v -= b; break;
      case 3: v -= (a + b) / 2; break;
      case 4: v -= Paeth(a, b, c); break;
      default: break;
    }
    // The difference wraps modulo 256: 5 after 10 gives -5, stored as 251, and the decoder's
    // addition wraps back to 5.
    out.push_back(static_cast<std::uint8_t>(v));
  }
}

// One zlib stream for all the frames' data: setting a stream up costs more
// than compressing a rectangle of a userbar.
class Deflater {
 public:
  // z_ is zero-initialised, so its allocator pointers are null and zlib uses its default
  // allocator.
  Deflater() { ok_ = deflateInit(&z_, Z_BEST_COMPRESSION) == Z_OK; }
  ~Deflater() {
    if (ok_) deflateEnd(&z_);
  }
  // The zlib state belongs to this one stream; a copy would end it twice.
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // The zlib data of `raw`; empty when zlib fails.
  std::vector<std::uint8_t> operator()(std::vector<std::uint8_t>& raw) {
    if (!ok_ || deflateReset(&z_) != Z_OK) return {};
    std::vector<std::uint8_t> out(deflateBound(&z_, static_cast<uLong>(raw.size())));
    z_.next_in = raw.data();
    z_.avail_in = static_cast<uInt>(raw.size());
    z_.next_out = out.data();
    z_.avail_out = static_cast<uInt>(out.size());
    // The output buffer has deflateBound's size, so a single Z_FINISH call can complete the
    // stream; another result counts as failure.
    if (deflate(&z_, Z_FINISH) != Z_STREAM_END) return {};
    out.resize(out.size() - z_.avail_out);
    return out;
  }

 private:
  z_stream z_{};
  bool ok_ = false;
};

// The rectangle's compressed image data under the filter choice that
// compresses best: each fixed filter, and per row the filter whose output has
// the smallest sum of magnitudes.
std::vector<std::uint8_t> CompressRect(Deflater& deflate, const Samples& s, const std::vector<std::uint8_t>& frame,
                                       int width, const FrameRect& r) {
  const auto rows = RawRows(s, frame, width, r);
  // The distance to the left neighbour in whole bytes. PNG uses 1 for depths below 8 bits too.
  const int bpp = s.palette ? 1 : 3;
  std::vector<std::uint8_t> best;
  std::vector<std::uint8_t> raw;
  // Strategies 0 to 4 apply that filter to the whole rectangle; 5 chooses a filter row by row.
  for (int strategy = 0; strategy <= 5; ++strategy) {
    raw.clear();
    for (std::size_t y = 0; y < rows.size(); ++y) {
      if (strategy < 5) {
        FilterRow(rows, y, strategy, bpp, raw);
        continue;
      }
      std::vector<std::uint8_t> pick, trial;
      long pickCost = -1;
      for (int type = 0; type <= 4; ++type) {
        trial.clear();
        FilterRow(rows, y, type, bpp, trial);
        long cost = 0;
        // Starts after the filter byte and reads each byte as signed, so 251 costs 5, not 251.
        // Small differences in either direction count as cheap.
        for (std::size_t i = 1; i < trial.size(); ++i) cost += std::abs(static_cast<std::int8_t>(trial[i]));
        if (pickCost < 0 || cost < pickCost) {
          pickCost = cost;
          pick.swap(trial);
        }
      }
      raw.insert(raw.end(), pick.begin(), pick.end());
    }
    std::vector<std::uint8_t> z = deflate(raw);
    if (z.empty()) return {};
    // On equal size the earlier strategy stays.
    if (best.empty() || z.size() < best.size()) best.swap(z);
  }
  return best;
}

// Builds the fcTL body in the field order PNG fixes. The delay must fit in 16 bits, which the
// folding in EncodeApng ensures.
std::vector<std::uint8_t> FrameControl(std::uint32_t sequence, const FrameRect& r, int delayMs) {
  std::vector<std::uint8_t> d;
  PutBe32(d, sequence);
  PutBe32(d, static_cast<std::uint32_t>(r.width));
  PutBe32(d, static_cast<std::uint32_t>(r.height));
  PutBe32(d, static_cast<std::uint32_t>(r.x));
  PutBe32(d, static_cast<std::uint32_t>(r.y));
  PutBe16(d, static_cast<std::uint32_t>(delayMs));
  PutBe16(d, kDelayDenominator);
  d.push_back(0);  // dispose_op NONE: the next frame draws over this one
  d.push_back(0);  // blend_op SOURCE: the rectangle replaces what was there
  return d;
}

}  // namespace

std::vector<std::uint8_t> EncodeApng(const std::vector<Image>& frames, int delayMs) {
  if (!codec::FramesEncodable(frames, delayMs)) return {};
  const int width = frames.front().width, height = frames.front().height;
  try {
    const Samples s = ToSamples(frames);

    // A frame equal to the one before makes that frame stay longer instead.
    struct Timed {
      std::size_t frame;
      int delay;
    };
    std::vector<Timed> timeline;
    for (std::size_t i = 0; i < s.frames.size(); ++i) {
      // Compares with the last frame kept. At 100 ms, frames A, A, B become A for 200 ms and B for
      // 100 ms. At 40000 ms, two equal frames would add up to 80000, above 65535, so the second
      // gets its own entry.
      if (!timeline.empty() && s.frames[timeline.back().frame] == s.frames[i] &&
          timeline.back().delay + delayMs <= 0xFFFF) {
        timeline.back().delay += delayMs;
        continue;
      }
      timeline.push_back({i, delayMs});
    }

    std::vector<std::uint8_t> out(std::begin(codec::kPngSignature), std::end(codec::kPngSignature));
    std::vector<std::uint8_t> d;
    PutBe32(d, static_cast<std::uint32_t>(width));
    PutBe32(d, static_cast<std::uint32_t>(height));
    d.push_back(static_cast<std::uint8_t>(s.bitDepth));
    d.push_back(s.palette ? 3 : 2);  // colour type: palette or RGB
    d.push_back(0);                  // deflate
    d.push_back(0);                  // adaptive filtering
    d.push_back(0);                  // not interlaced
    PutChunk(out, "IHDR", d);

    d.clear();
    // The count is of timeline entries, not input frames, because it must match the number of fcTL
    // chunks written below.
    PutBe32(d, static_cast<std::uint32_t>(timeline.size()));
    PutBe32(d, 0);  // num_plays 0: forever
    PutChunk(out, "acTL", d);

    if (s.palette) {
      d.clear();
      for (RgbColor c : s.colors) {
        d.push_back(RedOf(c));
        d.push_back(GreenOf(c));
        d.push_back(BlueOf(c));
      }
      PutChunk(out, "PLTE", d);
    }

    Deflater deflater;
    // fcTL and fdAT chunks share one numbering without gaps, while IDAT carries no number: the
    // first fcTL gets 0, the second frame's fcTL and fdAT get 1 and 2.
    std::uint32_t sequence = 0;
    for (std::size_t i = 0; i < timeline.size(); ++i) {
      const auto& frame = s.frames[timeline[i].frame];
      // The first frame must cover the whole canvas, since its data is the IDAT image.
      FrameRect r{0, 0, width, height};
      if (i > 0) {
        // The canvas still shows the previous entry when this frame is drawn, so the difference is
        // taken against that entry.
        const auto& previous = s.frames[timeline[i - 1].frame];
        r = codec::ChangedRect(previous.data(), frame.data(), width, height, s.palette ? 1 : 3);
        // PNG forbids an empty frame rectangle, so one unchanged pixel is redrawn to carry the
        // remaining delay.
        if (r.empty()) r = {0, 0, 1, 1};  // only when a delay would overflow
      }
      PutChunk(out, "fcTL", FrameControl(sequence++, r, timeline[i].delay));
      const std::vector<std::uint8_t> z = CompressRect(deflater, s, frame, width, r);
      if (z.empty()) return {};
      if (i == 0) {
        PutChunk(out, "IDAT", z);
      } else {
        d.clear();
        PutBe32(d, sequence++);
        d.insert(d.end(), z.begin(), z.end());
        PutChunk(out, "fdAT", d);
      }
    }
    PutChunk(out, "IEND", {});
    return out;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace tsw
