// The smallest PNG of a picture: every lossless colour type that fits it,
// palettes in several orders, every way of choosing the row filters, judged
// by zopfli's cost model on a quick parse; the best two have their filters
// improved row by row, and the better of them is compressed with zopfli.
#include <zlib.h>

#include <algorithm>
#include <iterator>
#include <cstdint>
#include <new>
#include <optional>

#include "image/codecs/image_encode.h"
#include "image/codecs/palette_quantize.h"
#include "image/codecs/png_chunks.h"
#include "image/codecs/png_filter_choice.h"
#include "image/codecs/png_zopfli.h"

namespace tsw {
namespace {

using codec::FilterRule;
using codec::PutBe32;
using codec::PutChunk;
using codec::PngRows;

enum ColorType : std::uint8_t { kGray = 0, kRgb = 2, kPalette = 3, kRgba = 6 };

// The streams whose filters are improved row by row, and how many times over.
constexpr std::size_t kRefinedCandidates = 2;
constexpr int kRefinePasses = 2;
// How hard zopfli works: its iterations, fewer for larger pictures so that
// the time stays in bounds (a userbar gets the most). Beyond kZopfliLimit
// bytes of image data zlib alone compresses.
constexpr std::size_t kZopfliWork = std::size_t{320} << 10;  // bytes x iterations
constexpr int kZopfliMaxIterations = 100;
constexpr std::size_t kZopfliLimit = std::size_t{256} << 10;

// The picture in one PNG colour type and bit depth, before filtering.
struct PngForm {
  ColorType colorType = kRgb;
  int bitDepth = 8;
  std::vector<std::uint8_t> palette;  // PLTE: red, green, blue per entry
  PngRows rows;
};

PngRows EmptyRows(const Image& image, int bitsPerPixel) {
  PngRows rows;
  rows.rowBytes = (static_cast<std::size_t>(image.width) * static_cast<std::size_t>(bitsPerPixel) + 7) / 8;
  rows.height = image.height;
  rows.pixelBytes = std::max(1, bitsPerPixel / 8);
  rows.bytes.assign(rows.rowBytes * static_cast<std::size_t>(image.height), 0);
  return rows;
}

// Samples below 8 bits packed into the rows, leftmost pixel in the high bits.
template <typename SampleOf>
PngRows PackedRows(const Image& image, int bitDepth, SampleOf sampleOf) {
  PngRows rows = EmptyRows(image, bitDepth);
  const int perByte = 8 / bitDepth;
  for (int y = 0; y < image.height; ++y) {
    const Pixel* src = image.row(y);
    std::uint8_t* dst = rows.bytes.data() + static_cast<std::size_t>(y) * rows.rowBytes;
    for (int x = 0; x < image.width; ++x) {
      const int shift = 8 - bitDepth * (x % perByte + 1);
      dst[x / perByte] |= static_cast<std::uint8_t>(sampleOf(src[x]) << shift);
    }
  }
  return rows;
}

PngForm ChannelForm(const Image& image, bool alpha) {
  PngForm form;
  form.colorType = alpha ? kRgba : kRgb;
  const int channels = alpha ? 4 : 3;
  form.rows = EmptyRows(image, 8 * channels);
  std::uint8_t* dst = form.rows.bytes.data();
  for (const Pixel& p : image.pixels) {
    *dst++ = p.r;
    *dst++ = p.g;
    *dst++ = p.b;
    if (alpha) *dst++ = p.a;
  }
  return form;
}

// A grey picture (red = green = blue everywhere) at the smallest depth whose
// levels hold every value: 1 bit for black and white, 2 bits for multiples of
// 85, 4 bits for multiples of 17.
std::optional<PngForm> GrayForm(const Image& image) {
  int depth = 1;
  for (const Pixel& p : image.pixels) {
    if (p.r != p.g || p.r != p.b) return std::nullopt;
    while (depth < 8 && p.r % (255 / ((1 << depth) - 1)) != 0) depth *= 2;
  }
  const int step = 255 / ((1 << depth) - 1);
  PngForm form;
  form.colorType = kGray;
  form.bitDepth = depth;
  form.rows = PackedRows(image, depth, [step](const Pixel& p) { return p.r / step; });
  return form;
}

// The colours of a picture with at most 256 of them, in the order first met
// row by row, with how often each occurs.
struct Colors {
  std::vector<RgbColor> metOrder;
  std::vector<std::uint32_t> counts;  // parallel to metOrder
};

std::optional<Colors> FewColors(const Image& image) {
  codec::ColorTable table(512);
  Colors colors;
  for (const Pixel& p : image.pixels) {
    std::uint32_t& slot = table[codec::ColorOf(p)];
    if (slot == 0) {
      if (colors.metOrder.size() == 256) return std::nullopt;
      colors.metOrder.push_back(codec::ColorOf(p));
      colors.counts.push_back(0);
      slot = static_cast<std::uint32_t>(colors.metOrder.size());
    }
    ++colors.counts[slot - 1];
  }
  return colors;
}

int Luma(RgbColor c) { return 299 * RedOf(c) + 587 * GreenOf(c) + 114 * BlueOf(c); }

// A chain through the colours: from the commonest, each next colour is the
// one that most often touches the last (left, right, above or below), so
// neighbouring pixels tend to get near indices.
std::vector<std::size_t> NeighbourChain(const Image& image, const Colors& colors, const codec::ColorTable& index) {
  const std::size_t n = colors.metOrder.size();
  std::vector<std::uint32_t> touches(n * n, 0);
  const auto at = [&](int x, int y) { return *index.Find(codec::ColorOf(image.at(x, y))); };
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t here = at(x, y);
      if (x + 1 < image.width) {
        const std::uint32_t right = at(x + 1, y);
        ++touches[here * n + right];
        ++touches[right * n + here];
      }
      if (y + 1 < image.height) {
        const std::uint32_t below = at(x, y + 1);
        ++touches[here * n + below];
        ++touches[below * n + here];
      }
    }
  }
  std::vector<bool> placed(n, false);
  std::vector<std::size_t> chain;
  std::size_t last = static_cast<std::size_t>(
      std::max_element(colors.counts.begin(), colors.counts.end()) - colors.counts.begin());
  for (;;) {
    chain.push_back(last);
    placed[last] = true;
    if (chain.size() == n) break;
    std::size_t next = n;
    for (std::size_t c = 0; c < n; ++c) {
      if (placed[c]) continue;
      if (next == n || touches[last * n + c] > touches[last * n + next] ||
          (touches[last * n + c] == touches[last * n + next] && colors.counts[c] > colors.counts[next]))
        next = c;
    }
    last = next;
  }
  return chain;
}

// The palette orders worth trying: as met, commonest first, darkest first,
// and the neighbour chain; each at most once.
std::vector<std::vector<std::size_t>> PaletteOrders(const Image& image, const Colors& colors,
                                                    const codec::ColorTable& index) {
  const std::size_t n = colors.metOrder.size();
  std::vector<std::size_t> met(n);
  for (std::size_t i = 0; i < n; ++i) met[i] = i;
  std::vector<std::size_t> common = met;
  std::stable_sort(common.begin(), common.end(),
                   [&](std::size_t a, std::size_t b) { return colors.counts[a] > colors.counts[b]; });
  std::vector<std::size_t> dark = met;
  std::stable_sort(dark.begin(), dark.end(), [&](std::size_t a, std::size_t b) {
    return Luma(colors.metOrder[a]) < Luma(colors.metOrder[b]);
  });
  std::vector<std::vector<std::size_t>> orders;
  for (auto* order : {&met, &common, &dark}) {
    if (std::find(orders.begin(), orders.end(), *order) == orders.end()) orders.push_back(std::move(*order));
  }
  std::vector<std::size_t> chain = NeighbourChain(image, colors, index);
  if (std::find(orders.begin(), orders.end(), chain) == orders.end()) orders.push_back(std::move(chain));
  return orders;
}

std::vector<PngForm> PaletteForms(const Image& image, const Colors& colors) {
  const std::size_t n = colors.metOrder.size();
  const int depth = n <= 2 ? 1 : n <= 4 ? 2 : n <= 16 ? 4 : 8;
  codec::ColorTable index(512);  // colour -> its place in metOrder
  for (std::size_t i = 0; i < n; ++i) index[colors.metOrder[i]] = static_cast<std::uint32_t>(i);
  std::vector<PngForm> forms;
  for (const std::vector<std::size_t>& order : PaletteOrders(image, colors, index)) {
    std::vector<std::uint8_t> entryOf(n);  // metOrder place -> palette entry
    PngForm form;
    form.colorType = kPalette;
    form.bitDepth = depth;
    for (std::size_t entry = 0; entry < n; ++entry) {
      const RgbColor c = colors.metOrder[order[entry]];
      form.palette.insert(form.palette.end(), {RedOf(c), GreenOf(c), BlueOf(c)});
      entryOf[order[entry]] = static_cast<std::uint8_t>(entry);
    }
    form.rows = PackedRows(image, depth, [&](const Pixel& p) { return entryOf[*index.Find(codec::ColorOf(p))]; });
    forms.push_back(std::move(form));
  }
  return forms;
}

bool IsOpaque(const Image& image) {
  return !image.hasAlpha() ||
         std::all_of(image.pixels.begin(), image.pixels.end(), [](const Pixel& p) { return p.a == 255; });
}

// Every lossless form worth trying. Transparent pictures keep RGBA: a palette
// with tRNS would often be smaller, but the program's own reader shows
// palette pictures opaque.
std::vector<PngForm> CandidateForms(const Image& image) {
  std::vector<PngForm> forms;
  if (!IsOpaque(image)) {
    forms.push_back(ChannelForm(image, true));
    return forms;
  }
  if (std::optional<Colors> colors = FewColors(image)) forms = PaletteForms(image, *colors);
  if (std::optional<PngForm> gray = GrayForm(image)) forms.push_back(std::move(*gray));
  forms.push_back(ChannelForm(image, false));
  return forms;
}



std::vector<std::uint8_t> PngFile(const Image& image, const PngForm& form, const std::vector<std::uint8_t>& idat) {
  std::vector<std::uint8_t> out(std::begin(codec::kPngSignature), std::end(codec::kPngSignature));
  std::vector<std::uint8_t> header;
  PutBe32(header, static_cast<std::uint32_t>(image.width));
  PutBe32(header, static_cast<std::uint32_t>(image.height));
  // Bit depth, colour type, deflate compression, adaptive filtering, no interlace.
  header.insert(header.end(), {static_cast<std::uint8_t>(form.bitDepth), form.colorType, 0, 0, 0});
  PutChunk(out, "IHDR", header);
  if (form.colorType == kPalette) PutChunk(out, "PLTE", form.palette);
  PutChunk(out, "IDAT", idat);
  PutChunk(out, "IEND", {});
  return out;
}

// A filtered stream of one form, and a guess at the file's size once zopfli
// has compressed it.
struct Candidate {
  std::size_t form = 0;
  std::vector<std::uint8_t> filtered;
  std::size_t guess = 0;
};

// The file's chunks around the compressed data, the zlib wrapper's 6 bytes,
// and zopfli's estimate for a greedy parse of the stream. zlib's size at any
// level misjudges too often: it prefers the rows refined for zlib, where
// zopfli does far better with one filter on every row.
std::size_t FileSizeGuess(const Image& image, const PngForm& form, const std::vector<std::uint8_t>& filtered) {
  const double bits = codec::GreedyDeflateBits(filtered);
  return PngFile(image, form, {}).size() + 6 + static_cast<std::size_t>(bits / 8);
}

// The zlib size at a quick level: close enough to pick the streams worth
// the estimate above, at a tenth of its time.
constexpr int kShortlistLevel = 6;
constexpr std::size_t kShortlist = 6;

// Keeps `c` among the best `count` of `ranked` (smallest guess first).
void Rank(std::vector<Candidate>& ranked, Candidate c, std::size_t count) {
  const auto place = std::upper_bound(ranked.begin(), ranked.end(), c.guess,
                                      [](std::size_t size, const Candidate& l) { return size < l.guess; });
  if (place - ranked.begin() >= static_cast<std::ptrdiff_t>(count)) return;
  ranked.insert(place, std::move(c));
  if (ranked.size() > count) ranked.pop_back();
}

// The best `count` streams by FileSizeGuess, smallest first, from the ones
// zlib finds best.
std::vector<Candidate> Leaders(const Image& image, const std::vector<PngForm>& forms, std::size_t count) {
  std::vector<Candidate> shortlist;
  for (std::size_t f = 0; f < forms.size(); ++f) {
    for (const FilterRule rule : codec::kFilterRules) {
      if (rule == FilterRule::Compressed && !codec::CompressedChoiceIsCheap(forms[f].rows)) continue;
      Candidate c;
      c.form = f;
      c.filtered = codec::FilterRows(forms[f].rows, rule);
      c.guess = codec::ZlibCompress(c.filtered, kShortlistLevel).size();
      if (c.guess == 0) continue;
      c.guess += PngFile(image, forms[f], {}).size();
      Rank(shortlist, std::move(c), kShortlist);
    }
  }
  std::vector<Candidate> leaders;
  for (Candidate& c : shortlist) {
    c.guess = FileSizeGuess(image, forms[c.form], c.filtered);
    Rank(leaders, std::move(c), count);
  }
  return leaders;
}

}  // namespace

std::vector<std::uint8_t> EncodeSmallestPng(const Image& image) {
  if (!CanEncode(image)) return {};
  std::vector<std::uint8_t> best = EncodePng(image);
  if (best.empty()) return {};
  try {
    const std::vector<PngForm> forms = CandidateForms(image);
    std::vector<Candidate> leaders = Leaders(image, forms, kRefinedCandidates);
    for (Candidate& c : leaders) {
      const PngForm& form = forms[c.form];
      if (!codec::RefiningIsCheap(form.rows, kRefinePasses)) continue;
      std::vector<std::uint8_t> refined = c.filtered;
      codec::RefineFilters(form.rows, refined, kRefinePasses);
      const std::size_t guess = FileSizeGuess(image, form, refined);
      if (guess <= c.guess) {
        c.filtered.swap(refined);
        c.guess = guess;
      }
    }
    const auto leader = std::min_element(leaders.begin(), leaders.end(),
                                         [](const Candidate& a, const Candidate& b) { return a.guess < b.guess; });
    if (leader == leaders.end()) return best;
    const PngForm& form = forms[leader->form];
    const std::size_t streamBytes = leader->filtered.size();
    std::vector<std::uint8_t> z = codec::ZlibCompress(leader->filtered);
    if (streamBytes <= kZopfliLimit) {
      const int iterations =
          static_cast<int>(std::clamp<std::size_t>(kZopfliWork / streamBytes, 1, kZopfliMaxIterations));
      std::vector<std::uint8_t> zopfli = codec::ZopfliCompressRows(leader->filtered, form.rows.rowBytes + 1, iterations);
      if (!zopfli.empty() && (z.empty() || zopfli.size() < z.size())) z.swap(zopfli);
    }
    if (z.empty()) return best;
    std::vector<std::uint8_t> smallest = PngFile(image, form, z);
    if (smallest.size() < best.size()) best.swap(smallest);
    return best;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

}  // namespace tsw
