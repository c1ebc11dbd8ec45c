#include "image/codecs/gif_palette_order.h"

#include <algorithm>

#include "image/codecs/frame_difference.h"

namespace tsw::codec {
namespace {

int BitsFor(int values) {
  int bits = 1;
  while ((1 << bits) < values) ++bits;
  return bits;
}

// Bits of `codes` LZW codes after a clear at code size `minCodeSize`: the
// codes widen as the dictionary grows.
std::int64_t CodeBits(int minCodeSize, std::int64_t codes) {
  const int eoi = (1 << minCodeSize) + 1;
  int width = minCodeSize + 1;
  std::int64_t bits = 0;
  for (std::int64_t j = 1; j <= codes; ++j) {
    bits += width;
    if (eoi + j >= (1 << width) && width < 12) ++width;
  }
  return bits;
}

// A palette order being built: entries placed so far, lowest index first.
struct PaletteOrder {
  std::vector<int> order;
  std::vector<std::uint8_t> placed;

  explicit PaletteOrder(std::size_t n) : placed(n, 0) {}
  void Place(std::size_t k) {
    if (placed[k]) return;
    placed[k] = 1;
    order.push_back(static_cast<int>(k));
  }
};

}  // namespace

std::vector<int> OrderForSmallCodes(const std::vector<std::vector<std::uint8_t>>& frames, std::size_t n,
                                    int width, int height) {
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<std::uint64_t> pixelUses(n, 0);
  std::vector<std::vector<std::uint8_t>> uses;  // per later frame: which entries its changed pixels draw
  std::vector<std::vector<std::uint8_t>> firstUse;  // per later frame: its entries in the order it draws them
  std::vector<std::int64_t> codes;  // per later frame: a guess at its number of codes
  for (std::size_t i = 1; i < frames.size(); ++i) {
    std::vector<std::uint8_t> used(n, 0), sequence;
    const auto& a = frames[i - 1];
    const auto& b = frames[i];
    const FrameRect r = ChangedRect(a.data(), b.data(), width, height, 1);
    for (std::size_t p = 0; p < pixels; ++p) {
      if (a[p] == b[p]) continue;
      if (!used[b[p]]) sequence.push_back(b[p]);
      used[b[p]] = 1;
      ++pixelUses[b[p]];
    }
    uses.push_back(std::move(used));
    firstUse.push_back(std::move(sequence));
    codes.push_back(static_cast<std::int64_t>(r.width) * r.height / 3);
  }
  const auto byUse = [&](std::size_t a, std::size_t b) { return pixelUses[a] > pixelUses[b]; };

  // Frames join the low part greedily, fewest new colours first, while the
  // part fits 4, then 8, ... entries.
  const auto greedy = [&](PaletteOrder& o, std::size_t upTo) {
    std::vector<std::uint8_t> joined(uses.size(), 0);
    std::vector<std::size_t> fresh;
    for (std::size_t limit = 4; limit <= upTo && limit < n; limit *= 2) {
      for (;;) {
        std::size_t pick = uses.size(), pickNew = 0;
        for (std::size_t i = 0; i < uses.size(); ++i) {
          if (joined[i]) continue;
          std::size_t added = 0;
          for (std::size_t k = 0; k < n; ++k) added += uses[i][k] && !o.placed[k];
          if (o.order.size() + added <= limit && (pick == uses.size() || added < pickNew)) {
            pick = i;
            pickNew = added;
          }
        }
        if (pick == uses.size()) break;
        joined[pick] = 1;
        fresh.clear();
        for (std::size_t k = 0; k < n; ++k)
          if (uses[pick][k] && !o.placed[k]) fresh.push_back(k);
        std::stable_sort(fresh.begin(), fresh.end(), byUse);
        for (std::size_t k : fresh) o.Place(k);
      }
    }
  };
  // Frames join in the order they play (or the reverse), each adding its new
  // colours in the order it draws them.
  const auto inTurn = [&](PaletteOrder& o, bool forward) {
    for (std::size_t j = 0; j < firstUse.size(); ++j)
      for (std::uint8_t k : firstUse[forward ? j : firstUse.size() - 1 - j]) o.Place(k);
  };
  const auto finish = [&](PaletteOrder& o) {
    std::vector<std::size_t> rest;
    for (std::size_t k = 0; k < n; ++k)
      if (!o.placed[k]) rest.push_back(k);
    std::stable_sort(rest.begin(), rest.end(), byUse);
    for (std::size_t k : rest) o.Place(k);
  };
  const auto cost = [&](const PaletteOrder& o) {
    std::vector<int> position(n);
    for (std::size_t k = 0; k < n; ++k) position[static_cast<std::size_t>(o.order[k])] = static_cast<int>(k);
    std::int64_t bits = 0;
    for (std::size_t i = 0; i < uses.size(); ++i) {
      // The frame's indices, and its transparent one: the lowest it leaves
      // free, one above its top when it draws every index up to there.
      int top = 0, drawn = 0;
      for (std::size_t k = 0; k < n; ++k)
        if (uses[i][k]) {
          top = std::max(top, position[k]);
          ++drawn;
        }
      if (drawn == top + 1) ++top;
      bits += CodeBits(std::max(2, BitsFor(top + 1)), codes[i]);
    }
    return bits;
  };

  PaletteOrder best(n);
  std::int64_t bestCost = -1;
  for (int plan = 0; plan < 5; ++plan) {
    PaletteOrder o(n);
    if (plan == 0) greedy(o, 128);
    if (plan >= 3) greedy(o, 32);
    if (plan == 1 || plan == 3) inTurn(o, true);
    if (plan == 2 || plan == 4) inTurn(o, false);
    finish(o);
    const std::int64_t c = cost(o);
    if (bestCost < 0 || c < bestCost) {
      bestCost = c;
      best = std::move(o);
    }
  }

  // Then improve it: move one frame's colours to the front whenever that
  // lowers the estimate.
  for (int pass = 0; pass < 4; ++pass) {
    bool improved = false;
    for (std::size_t i = 0; i < uses.size(); ++i) {
      PaletteOrder o(n);
      for (int k : best.order)
        if (uses[i][static_cast<std::size_t>(k)]) o.Place(static_cast<std::size_t>(k));
      for (int k : best.order) o.Place(static_cast<std::size_t>(k));
      const std::int64_t c = cost(o);
      if (c < bestCost) {
        bestCost = c;
        best = std::move(o);
        improved = true;
      }
    }
    if (!improved) break;
  }
  return best.order;
}

}  // namespace tsw::codec
