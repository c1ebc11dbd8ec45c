#include "image/codecs/gif_lzw.h"

namespace tsw::codec {
namespace {

constexpr int kMaxCode = 4095;  // 12-bit codes
constexpr int kSearchBudget = 512;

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

LzwCoder::LzwCoder() : child_(static_cast<std::size_t>(kMaxCode + 1) * 256, 0) {}

void LzwCoder::Reset() {
  for (std::uint32_t slot : used_) child_[slot] = 0;
  used_.clear();
}

// The longest string in the dictionary that the pixels from `pos` on can
// spell. `pending` is the code of the entry the decoder will make of `prev`
// and this match's first pixel before it reads this match (-1 for none): a
// match may use it, as in a run of one repeated index.
LzwCoder::Match LzwCoder::Longest(const LzwPixels& px, std::size_t pos, int prev, int pending) {
  Match best;
  const auto options = [&px](std::size_t p, int out[2]) {
    out[0] = px.indices[p];
    if (px.free && px.free[p] && px.freeIndex != out[0]) {
      out[1] = px.freeIndex;
      return 2;
    }
    return 1;
  };
  int opts[2];
  stack_.clear();
  const int n0 = options(pos, opts);
  for (int k = n0 - 1; k >= 0; --k) stack_.push_back({opts[k], 1, opts[k]});
  int budget = kSearchBudget;
  while (!stack_.empty()) {
    const Step s = stack_.back();
    stack_.pop_back();
    if (s.depth > best.length) best = {s.code, s.depth, s.first};
    if (--budget <= 0) break;
    const std::size_t next = pos + s.depth;
    if (next >= px.count) continue;
    const int n = options(next, opts);
    for (int k = n - 1; k >= 0; --k) {
      int c = child_[static_cast<std::size_t>(s.code) * 256 + static_cast<std::size_t>(opts[k])];
      if (c == 0 && s.code == prev && opts[k] == s.first) c = pending;
      if (c > 0) stack_.push_back({c, s.depth + 1, s.first});
    }
  }
  return best;
}

std::vector<std::uint8_t> LzwCoder::EncodeWith(const LzwPixels& px, bool clearWhenFull, bool* filled) {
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
    const Match m = Longest(px, pos, prev, pending);
    if (pending >= 0) {
      const std::uint32_t slot = static_cast<std::uint32_t>(prev) * 256 + static_cast<std::uint32_t>(m.first);
      if (child_[slot] == 0) {
        child_[slot] = static_cast<std::uint16_t>(pending);
        used_.push_back(slot);
      }
    }
    emit(m.code);
    prev = m.code;
    pos += m.length;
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
  bool filled = false;
  std::vector<std::uint8_t> kept = EncodeWith(px, false, &filled);
  if (filled) {
    std::vector<std::uint8_t> cleared = EncodeWith(px, true, &filled);
    if (cleared.size() < kept.size()) kept.swap(cleared);
  }
  return kept;
}

}  // namespace tsw::codec
