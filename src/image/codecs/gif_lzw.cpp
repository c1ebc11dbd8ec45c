#include "image/codecs/gif_lzw.h"

namespace tsw::codec {
namespace {

constexpr int kMaxCode = 4095;  // 12-bit codes
constexpr int kSearchBudget = 128;
// How many shorter strings the look-ahead tries in place of the longest.
constexpr std::size_t kLookAheadSpan = 4;

// The dictionary is a small open-addressing table keyed by (code, index):
// at most 4096 entries in 16384 slots stay in the processor's caches, where a
// [code][index] array of 4096 x 256 would not. A slot holds the key in its
// upper 20 bits and the longer string's code in its lower 12.
constexpr int kSlotBits = 14;
constexpr std::uint32_t kEmptySlot = 0xFFFFFFFFu;  // code 4095 never has a longer string
std::size_t SlotOf(std::uint32_t key) { return (key * 0x9E3779B1u) >> (32 - kSlotBits); }

class BitWriter {
 public:
  void Put(int code, int width) {
    acc_ |= static_cast<std::uint64_t>(code) << bits_;
    bits_ += width;
    while (bits_ >= 8) {
      out_.push_back(static_cast<std::uint8_t>(acc_));
      acc_ >>= 8;
      bits_ -= 8;
    }
  }
  std::vector<std::uint8_t> Finish() {
    if (bits_ > 0) out_.push_back(static_cast<std::uint8_t>(acc_));
    acc_ = 0;
    bits_ = 0;
    return std::move(out_);
  }

 private:
  std::vector<std::uint8_t> out_;
  std::uint64_t acc_ = 0;
  int bits_ = 0;
};

}  // namespace

LzwCoder::LzwCoder() : slots_(std::size_t{1} << kSlotBits, kEmptySlot) {}

void LzwCoder::Reset() {
  for (std::uint32_t slot : used_) slots_[slot] = kEmptySlot;
  used_.clear();
}

int LzwCoder::Child(int code, int index) const {
  const std::uint32_t key = static_cast<std::uint32_t>(code) << 8 | static_cast<std::uint32_t>(index);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = SlotOf(key);; i = (i + 1) & mask) {
    const std::uint32_t v = slots_[i];
    if (v == kEmptySlot) return 0;
    if (v >> 12 == key) return static_cast<int>(v & 0xFFF);
  }
}

void LzwCoder::AddChild(int code, int index, int child) {
  const std::uint32_t key = static_cast<std::uint32_t>(code) << 8 | static_cast<std::uint32_t>(index);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = SlotOf(key);
  while (slots_[i] != kEmptySlot) {
    if (slots_[i] >> 12 == key) return;  // already there: either code spells the string
    i = (i + 1) & mask;
  }
  slots_[i] = key << 12 | static_cast<std::uint32_t>(child);
  used_.push_back(static_cast<std::uint32_t>(i));
}

// The longest string in the dictionary that the pixels from `pos` on can
// spell. `pending` is the code of the entry the decoder will make of `prev`
// and this match's first pixel before it reads this match (-1 for none): a
// match may use it, as in a run of one repeated index. With `path`, also the
// codes of the match's shorter beginnings, path[k] spelling k + 1 pixels.
LzwCoder::Match LzwCoder::Longest(const LzwPixels& px, std::size_t pos, int prev, int pending,
                                  std::vector<int>* path) {
  const auto options = [&px](std::size_t p, int out[2]) {
    out[0] = px.indices[p];
    if (px.free && px.free[p] && px.freeIndex != out[0]) {
      out[1] = out[0];
      out[0] = px.freeIndex;
      return 2;
    }
    return 1;
  };
  int opts[2];
  nodes_.clear();
  stack_.clear();
  const int n0 = options(pos, opts);
  for (int k = n0 - 1; k >= 0; --k) {
    nodes_.push_back({opts[k], 1, opts[k], -1});
    stack_.push_back(static_cast<int>(nodes_.size()) - 1);
  }
  int best = -1;
  int budget = kSearchBudget;
  while (!stack_.empty()) {
    const int at = stack_.back();
    stack_.pop_back();
    const Node s = nodes_[static_cast<std::size_t>(at)];
    if (best < 0 || s.depth > nodes_[static_cast<std::size_t>(best)].depth) best = at;
    if (--budget <= 0) break;
    const std::size_t next = pos + s.depth;
    if (next >= px.count) continue;
    const int n = options(next, opts);
    for (int k = n - 1; k >= 0; --k) {
      int c = Child(s.code, opts[k]);
      if (c == 0 && s.code == prev && opts[k] == s.first) c = pending;
      if (c <= 0) continue;
      nodes_.push_back({c, s.depth + 1, s.first, at});
      stack_.push_back(static_cast<int>(nodes_.size()) - 1);
    }
  }
  const Node& b = nodes_[static_cast<std::size_t>(best)];
  if (path) {
    path->assign(b.depth, 0);
    for (int k = best; k >= 0; k = nodes_[static_cast<std::size_t>(k)].parent)
      (*path)[nodes_[static_cast<std::size_t>(k)].depth - 1] = nodes_[static_cast<std::size_t>(k)].code;
  }
  return {b.code, b.depth, b.first};
}

std::vector<std::uint8_t> LzwCoder::EncodeWith(const LzwPixels& px, bool clearWhenFull, bool lookAhead,
                                               bool* filled) {
  const int clear = 1 << px.minCodeSize;
  const int eoi = clear + 1;
  BitWriter out;
  int width = px.minCodeSize + 1;
  int emitted = 0;  // codes since the last clear
  int prev = -1;
  Reset();
  out.Put(clear, width);
  const auto emit = [&](int code) {
    out.Put(code, width);
    ++emitted;
    // The decoder widens its codes once the entry it is about to make no
    // longer fits.
    if (eoi + emitted >= (1 << width) && width < 12) ++width;
  };
  std::size_t pos = 0;
  while (pos < px.count) {
    const int pending = (prev >= 0 && eoi + emitted <= kMaxCode) ? eoi + emitted : -1;
    const Match m = Longest(px, pos, prev, pending, &path_);
    if (pending >= 0) AddChild(prev, m.first, pending);
    int code = m.code;
    std::size_t length = m.length;
    if (lookAhead && length > 1 && pos + length < px.count) {
      // A shorter string now may allow a much longer one next: take the
      // length that covers the most pixels in two steps.
      const int nextPending = eoi + emitted + 1 <= kMaxCode ? eoi + emitted + 1 : -1;
      std::size_t bestReach = 0;
      const std::size_t shortest = m.length > kLookAheadSpan ? m.length - kLookAheadSpan : 1;
      for (std::size_t l = m.length; l >= shortest; --l) {
        const int c = path_[l - 1];
        const std::size_t reach = l + (pos + l < px.count ? Longest(px, pos + l, c, nextPending, nullptr).length : 0);
        if (reach > bestReach) {
          bestReach = reach;
          code = c;
          length = l;
        }
      }
    }
    emit(code);
    prev = code;
    pos += length;
    if (eoi + emitted > kMaxCode) {
      *filled = true;
      if (clearWhenFull && pos < px.count) {
        out.Put(clear, width);
        Reset();
        width = px.minCodeSize + 1;
        emitted = 0;
        prev = -1;
      }
    }
  }
  out.Put(eoi, width);
  return out.Finish();
}

std::vector<std::uint8_t> LzwCoder::Encode(const LzwPixels& px) {
  std::vector<std::uint8_t> best;
  // Plain greedy matching now and then does better than looking ahead; it
  // is tried where it costs little, on pixels without a choice of index.
  for (bool lookAhead : {true, false}) {
    if (!lookAhead && px.free) break;
    bool filled = false;
    std::vector<std::uint8_t> kept = EncodeWith(px, false, lookAhead, &filled);
    if (filled) {
      std::vector<std::uint8_t> cleared = EncodeWith(px, true, lookAhead, &filled);
      if (cleared.size() < kept.size()) kept.swap(cleared);
    }
    if (best.empty() || kept.size() < best.size()) best.swap(kept);
  }
  return best;
}

}  // namespace tsw::codec
