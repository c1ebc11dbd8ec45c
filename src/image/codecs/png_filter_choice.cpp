#include "image/codecs/png_filter_choice.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <new>

namespace tsw::codec {
namespace {

constexpr int kFilterTypes = 5;

// The work the Compressed rule and RefineFilters may each do, in bytes handed
// to zlib; copying a zlib stream's state counts as much as this many bytes.
constexpr std::uint64_t kZlibBudget = std::uint64_t{32} << 20;
constexpr std::uint64_t kStreamCopyCost = 64 * 1024;
// Their zlib level: the choices come out as good as at level 9 (the lazy
// matching matters, the long searches hardly do), at a fraction of the time
// on the long repeats of a userbar's rows.
constexpr int kChoiceLevel = 6;

int PaethPredictor(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Row `y` filtered with `type`, the type byte first, into out[0 .. rowBytes].
void FilterRow(const PngRows& rows, int y, int type, std::uint8_t* out) {
  const std::uint8_t* cur = rows.row(y);
  const std::uint8_t* up = y > 0 ? rows.row(y - 1) : nullptr;
  const std::size_t n = rows.rowBytes;
  const std::size_t bpp = static_cast<std::size_t>(rows.pixelBytes);
  out[0] = static_cast<std::uint8_t>(type);
  std::uint8_t* dst = out + 1;
  for (std::size_t i = 0; i < n; ++i) {
    const int a = i >= bpp ? cur[i - bpp] : 0;
    const int b = up ? up[i] : 0;
    const int c = up && i >= bpp ? up[i - bpp] : 0;
    int predicted = 0;
    switch (type) {
      case 1: predicted = a; break;
      case 2: predicted = b; break;
      case 3: predicted = (a + b) / 2; break;
      case 4: predicted = PaethPredictor(a, b, c); break;
      default: break;
    }
    dst[i] = static_cast<std::uint8_t>(cur[i] - predicted);
  }
}

std::uint64_t SignedSum(const std::uint8_t* bytes, std::size_t n) {
  std::uint64_t sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += static_cast<std::uint64_t>(std::abs(static_cast<std::int8_t>(bytes[i])));
  return sum;
}

double Entropy(const std::uint8_t* bytes, std::size_t n) {
  std::array<std::uint32_t, 256> counts{};
  for (std::size_t i = 0; i < n; ++i) ++counts[bytes[i]];
  double bits = 0;
  for (const std::uint32_t c : counts)
    if (c) bits -= c * std::log2(static_cast<double>(c) / static_cast<double>(n));
  return bits;
}

// Memory for zlib streams copied again and again: blocks given back are kept
// and given out again, since fresh large blocks cost a page fault a page.
class BlockPool {
 public:
  BlockPool() {
    blocks_.reserve(kMaxBlocks);
  }
  ~BlockPool() {
    for (const Block& b : blocks_) std::free(b.memory);
  }
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;

  void Use(z_stream& stream) {
    stream.zalloc = &Alloc;
    stream.zfree = &Free;
    stream.opaque = this;
  }

 private:
  struct Block {
    void* memory;
    std::size_t bytes;
    bool inUse;
  };
  static constexpr std::size_t kMaxBlocks = 32;

  static voidpf Alloc(voidpf opaque, uInt items, uInt size) {
    auto* pool = static_cast<BlockPool*>(opaque);
    const std::size_t bytes = std::size_t{items} * size;
    for (Block& b : pool->blocks_) {
      if (!b.inUse && b.bytes == bytes) {
        b.inUse = true;
        return b.memory;
      }
    }
    void* memory = std::malloc(bytes);
    if (memory && pool->blocks_.size() < kMaxBlocks) pool->blocks_.push_back({memory, bytes, true});  // reserved: no throw
    return memory;
  }

  static void Free(voidpf opaque, voidpf memory) {
    auto* pool = static_cast<BlockPool*>(opaque);
    for (Block& b : pool->blocks_) {
      if (b.memory == memory) {
        b.inUse = false;
        return;
      }
    }
    std::free(memory);
  }

  std::vector<Block> blocks_;
};

// The zlib size of streams that share their first bytes: the shared part is
// compressed once, and each stream goes on from a copy of that state (zlib's
// output does not depend on how its input is handed over).
class SharedStartZlibSizer {
 public:
  explicit SharedStartZlibSizer(int level) : out_(64 * 1024) {
    pool_.Use(start_);
    if (deflateInit(&start_, level) != Z_OK) throw std::bad_alloc();
  }
  ~SharedStartZlibSizer() { deflateEnd(&start_); }
  SharedStartZlibSizer(const SharedStartZlibSizer&) = delete;
  SharedStartZlibSizer& operator=(const SharedStartZlibSizer&) = delete;

  // Nothing shared any more.
  void Restart() { deflateReset(&start_); }

  // Appends to the shared part.
  void Share(const std::uint8_t* data, std::size_t n) { Feed(start_, data, n, Z_NO_FLUSH); }

  // The size of the shared part followed by `rest`.
  std::size_t SizeWith(const std::uint8_t* rest, std::size_t n) {
    z_stream trial{};
    if (deflateCopy(&trial, &start_) != Z_OK) throw std::bad_alloc();
    const bool done = Feed(trial, rest, n, Z_FINISH);
    const std::size_t size = trial.total_out;
    deflateEnd(&trial);
    return done ? size : SIZE_MAX;
  }

 private:
  bool Feed(z_stream& stream, const std::uint8_t* data, std::size_t n, int flush) {
    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = static_cast<uInt>(n);
    for (;;) {
      stream.next_out = out_.data();
      stream.avail_out = static_cast<uInt>(out_.size());
      const int result = deflate(&stream, flush);
      if (result == Z_STREAM_END) return true;
      if (result != Z_OK && result != Z_BUF_ERROR) return false;
      if (stream.avail_in == 0 && stream.avail_out != 0) return flush != Z_FINISH;
    }
  }

  BlockPool pool_;  // before start_, which gives its blocks back to it
  z_stream start_{};
  std::vector<Bytef> out_;  // the compressed bytes are only counted
};

// Each row takes the filter after which the zlib stream of the rows chosen
// so far and this one is shortest.
std::vector<std::uint8_t> FilterByCompression(const PngRows& rows) {
  const std::size_t line = rows.rowBytes + 1;
  std::vector<std::uint8_t> out(line * static_cast<std::size_t>(rows.height));
  SharedStartZlibSizer sizer(kChoiceLevel);
  std::vector<std::uint8_t> best(line);
  for (int y = 0; y < rows.height; ++y) {
    std::uint8_t* slot = out.data() + static_cast<std::size_t>(y) * line;
    std::size_t bestSize = SIZE_MAX;
    for (int type = 0; type < kFilterTypes; ++type) {
      FilterRow(rows, y, type, slot);
      const std::size_t size = sizer.SizeWith(slot, line);
      if (size < bestSize) {
        bestSize = size;
        std::copy(slot, slot + line, best.begin());
      }
    }
    std::copy(best.begin(), best.end(), slot);
    sizer.Share(slot, line);
  }
  return out;
}

}  // namespace

bool CompressedChoiceIsCheap(const PngRows& rows) {
  const std::uint64_t trials = std::uint64_t{kFilterTypes} * static_cast<std::uint64_t>(rows.height);
  return trials * (rows.rowBytes + 1 + kStreamCopyCost) <= kZlibBudget;
}

bool RefiningIsCheap(const PngRows& rows, int passes) {
  // Each trial compresses, on average, half the stream.
  const std::uint64_t stream = (rows.rowBytes + 1) * static_cast<std::uint64_t>(rows.height);
  const std::uint64_t trials = static_cast<std::uint64_t>(passes) * (kFilterTypes - 1) * rows.height;
  return trials * (stream / 2 + kStreamCopyCost) <= kZlibBudget;
}

void RefineFilters(const PngRows& rows, std::vector<std::uint8_t>& filtered, int passes) {
  const std::size_t line = rows.rowBytes + 1;
  SharedStartZlibSizer sizer(kChoiceLevel);
  std::size_t size = sizer.SizeWith(filtered.data(), filtered.size());
  std::vector<std::uint8_t> kept(line);
  for (int pass = 0; pass < passes; ++pass) {
    bool changed = false;
    sizer.Restart();
    for (int y = 0; y < rows.height; ++y) {
      std::uint8_t* slot = filtered.data() + static_cast<std::size_t>(y) * line;
      const std::size_t rest = filtered.size() - static_cast<std::size_t>(y) * line;
      std::copy(slot, slot + line, kept.begin());
      for (int type = 0; type < kFilterTypes; ++type) {
        if (type == kept[0]) continue;
        FilterRow(rows, y, type, slot);
        const std::size_t trial = sizer.SizeWith(slot, rest);
        if (trial < size) {
          size = trial;
          std::copy(slot, slot + line, kept.begin());
          changed = true;
        }
      }
      std::copy(kept.begin(), kept.end(), slot);
      sizer.Share(slot, line);
    }
    if (!changed) break;
  }
}

std::vector<std::uint8_t> FilterRows(const PngRows& rows, FilterRule rule) {
  if (rule == FilterRule::Compressed) return FilterByCompression(rows);
  const std::size_t line = rows.rowBytes + 1;
  std::vector<std::uint8_t> out(line * static_cast<std::size_t>(rows.height));
  std::vector<std::uint8_t> trial(line);
  for (int y = 0; y < rows.height; ++y) {
    std::uint8_t* slot = out.data() + static_cast<std::size_t>(y) * line;
    if (rule <= FilterRule::Paeth) {
      FilterRow(rows, y, static_cast<int>(rule), slot);
      continue;
    }
    double bestCost = 0;
    for (int type = 0; type < kFilterTypes; ++type) {
      FilterRow(rows, y, type, trial.data());
      const double cost = rule == FilterRule::MinimumSum
                              ? static_cast<double>(SignedSum(trial.data() + 1, rows.rowBytes))
                              : Entropy(trial.data() + 1, rows.rowBytes);
      if (type == 0 || cost < bestCost) {
        bestCost = cost;
        std::copy(trial.begin(), trial.end(), slot);
      }
    }
  }
  return out;
}

std::vector<std::uint8_t> ZlibCompress(const std::vector<std::uint8_t>& data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::vector<std::uint8_t> out(size);
  if (compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), level) != Z_OK)
    return {};
  out.resize(size);
  return out;
}

}  // namespace tsw::codec
