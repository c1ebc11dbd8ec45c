#include "image/codecs/png_zopfli.h"

#include <zlib.h>
// Only deflate.h of zopfli's headers declares itself C for C++.
extern "C" {
#include <zopfli/hash.h>
#include <zopfli/lz77.h>
}
#include <zopfli/deflate.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace tsw::codec {
namespace {

// At most this many places where a block may start: the search for the best
// ones tries every pair.
constexpr std::size_t kMaxBlockStarts = 32;

// The row starts where a block may start, the end of the data last. Rows
// are taken evenly when there are too many.
std::vector<std::size_t> BlockBoundaries(std::size_t size, std::size_t lineBytes) {
  const std::size_t rows = size / lineBytes;
  const std::size_t step = (rows + kMaxBlockStarts - 1) / kMaxBlockStarts;
  std::vector<std::size_t> bounds;
  for (std::size_t row = step; row < rows; row += step) bounds.push_back(row * lineBytes);
  bounds.push_back(size);
  return bounds;
}

// A greedy parse of `data`, as zopfli makes it.
class GreedyParse {
 public:
  GreedyParse(const ZopfliOptions& options, const std::vector<std::uint8_t>& data) {
    ZopfliInitBlockState(&options, 0, data.size(), 0, &state_);
    ZopfliAllocHash(ZOPFLI_WINDOW_SIZE, &hash_);
    ZopfliInitLZ77Store(data.data(), &store);
    ZopfliLZ77Greedy(&state_, data.data(), 0, data.size(), &store, &hash_);
  }
  ~GreedyParse() {
    ZopfliCleanLZ77Store(&store);
    ZopfliCleanHash(&hash_);
    ZopfliCleanBlockState(&state_);
  }
  GreedyParse(const GreedyParse&) = delete;
  GreedyParse& operator=(const GreedyParse&) = delete;

  ZopfliLZ77Store store;

 private:
  ZopfliBlockState state_;
  ZopfliHash hash_;
};

// Where the blocks end: the boundaries that make the blocks of a greedy
// parse cost the fewest bits, trees included.
std::vector<std::size_t> BlockEnds(const ZopfliOptions& options, const std::vector<std::uint8_t>& data,
                                   const std::vector<std::size_t>& bounds) {
  const GreedyParse parse(options, data);
  const ZopfliLZ77Store& store = parse.store;

  // symbol[i]: the first parse symbol at or after boundary i - 1 (0 for the start).
  const std::size_t n = bounds.size();
  std::vector<std::size_t> symbol(n + 1, 0);
  std::size_t k = 0;
  for (std::size_t i = 0; i < n; ++i) {
    while (k < store.size && store.pos[k] < bounds[i]) ++k;
    symbol[i + 1] = i + 1 == n ? store.size : k;
  }
  // cost[j]: the fewest bits for the data up to boundary j - 1; from[j]: where its last block starts.
  std::vector<double> cost(n + 1, 0);
  std::vector<std::size_t> from(n + 1, 0);
  for (std::size_t j = 1; j <= n; ++j) {
    for (std::size_t i = 0; i < j; ++i) {
      const double c = cost[i] + ZopfliCalculateBlockSizeAutoType(&store, symbol[i], symbol[j]);
      if (i == 0 || c < cost[j]) {
        cost[j] = c;
        from[j] = i;
      }
    }
  }
  std::vector<std::size_t> ends;
  for (std::size_t j = n; j > 0; j = from[j]) ends.push_back(bounds[j - 1]);
  std::reverse(ends.begin(), ends.end());
  return ends;
}

}  // namespace

double GreedyDeflateBits(const std::vector<std::uint8_t>& data) {
  ZopfliOptions options;
  ZopfliInitOptions(&options);
  const GreedyParse parse(options, data);
  return ZopfliCalculateBlockSizeAutoType(&parse.store, 0, parse.store.size);
}

std::vector<std::uint8_t> ZopfliCompressRows(const std::vector<std::uint8_t>& filtered, std::size_t lineBytes,
                                             int iterations) {
  if (filtered.empty() || lineBytes == 0) return {};
  ZopfliOptions options;
  ZopfliInitOptions(&options);
  options.numiterations = iterations;
  options.blocksplitting = 0;  // each part below is one block
  const std::vector<std::size_t> ends = BlockEnds(options, filtered, BlockBoundaries(filtered.size(), lineBytes));

  unsigned char bit = 0;
  unsigned char* deflated = nullptr;
  std::size_t size = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    ZopfliDeflatePart(&options, 2, i + 1 == ends.size(), filtered.data(), start, ends[i], &bit, &deflated, &size);
    start = ends[i];
  }
  // The zlib wrapper as zopfli writes it: deflate with a 32 KiB window,
  // "maximum compression", then the Adler-32 of the data.
  std::vector<std::uint8_t> out;
  try {
    out.reserve(size + 6);
    out.insert(out.end(), {0x78, 0xDA});
    out.insert(out.end(), deflated, deflated + size);
  } catch (const std::bad_alloc&) {
    std::free(deflated);
    throw;
  }
  std::free(deflated);
  const uLong check = adler32(adler32(0, nullptr, 0), filtered.data(), static_cast<uInt>(filtered.size()));
  out.insert(out.end(), {static_cast<std::uint8_t>(check >> 24), static_cast<std::uint8_t>(check >> 16),
                         static_cast<std::uint8_t>(check >> 8), static_cast<std::uint8_t>(check)});
  return out;
}

}  // namespace tsw::codec
