/*
 * Counts colours in an open-addressing hash table, reduces weighted colours to a small palette,
 * and finds the palette entry nearest to a colour. ReducePalette turns the counts into samples,
 * cuts them into boxes with SplitBox and takes each box's mean as a starting entry. It then
 * refines those entries, building a new NearestColor in each round and averaging the samples each
 * entry wins. Moments holds the running sums from which both a box's error and its mean are worked
 * out.
 */
#include "image/codecs/palette_quantize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace tsw::codec {

// ---- ColorTable ----

ColorTable::ColorTable(std::size_t expected) {
  // The capacity stays a power of two because Slot wraps with a mask, and at least twice the
  // expected count: 1024 expected colours get 2048 slots.
  std::size_t capacity = 64;
  while (capacity < expected * 2) capacity *= 2;
  keys_.assign(capacity, kEmpty);
  values_.assign(capacity, 0);
}

// Linear probing from a multiplicative hash: returns the slot holding the colour, or the empty
// slot where it belongs. The loop relies on operator[] keeping at least half of the slots empty. A
// colour equal to kEmpty could not be told from a free slot, which is why the alpha bits must be
// clear.
std::size_t ColorTable::Slot(RgbColor color) const {
  const std::size_t mask = keys_.size() - 1;
  std::size_t i = static_cast<std::size_t>((color * 0x9E3779B97F4A7C15ull) >> 40) & mask;
  while (keys_[i] != kEmpty && keys_[i] != color) i = (i + 1) & mask;
  return i;
}

void ColorTable::Grow() {
  std::vector<std::uint32_t> oldKeys(keys_.size() * 2, kEmpty);
  std::vector<std::uint32_t> oldValues(values_.size() * 2, 0);
  oldKeys.swap(keys_);  // keys_ is now the larger, empty table
  oldValues.swap(values_);
  // Each key is placed anew, since the doubled size changes the mask and with it the slot where
  // probing starts.
  for (std::size_t i = 0; i < oldKeys.size(); ++i) {
    if (oldKeys[i] == kEmpty) continue;
    const std::size_t s = Slot(oldKeys[i]);
    keys_[s] = oldKeys[i];
    values_[s] = oldValues[i];
  }
}

std::uint32_t& ColorTable::operator[](RgbColor color) {
  std::size_t s = Slot(color);
  if (keys_[s] == kEmpty) {
    // Grows before the table would pass half full: 64 slots take 32 colours, and the 33rd doubles
    // them. The slot found earlier belongs to the old layout, so it is looked up again. Growing
    // also invalidates references and pointers handed out before.
    if ((size_ + 1) * 2 > keys_.size()) {
      Grow();
      s = Slot(color);
    }
    keys_[s] = color;
    values_[s] = 0;
    ++size_;
  }
  return values_[s];
}

const std::uint32_t* ColorTable::Find(RgbColor color) const {
  const std::size_t s = Slot(color);
  return keys_[s] == kEmpty ? nullptr : &values_[s];
}

// ---- NearestColor ----

NearestColor::NearestColor(const std::vector<RgbColor>& palette) : palette_(palette) {
  // The search walks the entries in the order of their projection on the
  // palette's main axis (by power iteration on its covariance), where they
  // spread out most; an integer axis keeps the bound below exact.
  double mean[3] = {0, 0, 0};
  for (RgbColor c : palette) {
    mean[0] += RedOf(c);
    mean[1] += GreenOf(c);
    mean[2] += BlueOf(c);
  }
  const double n = std::max<double>(1, static_cast<double>(palette.size()));
  for (double& m : mean) m /= n;
  double cov[3][3] = {};
  for (RgbColor c : palette) {
    const double d[3] = {RedOf(c) - mean[0], GreenOf(c) - mean[1], BlueOf(c) - mean[2]};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) cov[i][j] += d[i] * d[j];
  }
  // Repeated multiplication by the covariance turns u towards the direction of greatest spread.
  // Without any spread, as for a single colour or an empty palette, the first product is zero and
  // u stays (1, 1, 1), which becomes the axis (37, 37, 37).
  double u[3] = {1, 1, 1};
  for (int step = 0; step < 24; ++step) {
    double v[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) v[i] += cov[i][j] * u[j];
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length < 1e-9) break;
    for (int i = 0; i < 3; ++i) u[i] = v[i] / length;
  }
  const double length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  for (int i = 0; i < 3; ++i) axis_[i] = static_cast<int>(std::lround(64 * u[i] / length));
  if (axis_[0] == 0 && axis_[1] == 0 && axis_[2] == 0) axis_[0] = axis_[1] = axis_[2] = 1;
  axisSquared_ = axis_[0] * axis_[0] + axis_[1] * axis_[1] + axis_[2] * axis_[2];

  entries_.reserve(palette.size());
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const RgbColor c = palette[i];
    entries_.push_back({Project(RedOf(c), GreenOf(c), BlueOf(c)), RedOf(c), GreenOf(c), BlueOf(c),
                        static_cast<int>(i)});
  }
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
}

// Takes the hint's distance as the first best, then walks up and down from the colour's key. Equal
// distances go to the lower palette index, so the hint cannot change the answer. An empty palette
// gives -1.
int NearestColor::operator()(RgbColor color, int hint) const {
  const int r = RedOf(color), g = GreenOf(color), b = BlueOf(color);
  const int key = Project(r, g, b);
  // By Cauchy-Schwarz (difference of the keys)^2 never exceeds |axis|^2 times
  // the squared distance, so the walk outwards from the nearest key stops
  // once that bound passes the best.
  const auto start = std::lower_bound(entries_.begin(), entries_.end(), key,
                                      [](const Entry& e, int k) { return e.key < k; });
  int best = std::numeric_limits<int>::max();
  int bestIndex = -1;
  if (hint >= 0 && hint < static_cast<int>(palette_.size())) {
    best = SquaredDistance(color, palette_[static_cast<std::size_t>(hint)]);
    bestIndex = hint;
  }
  const auto consider = [&](const Entry& e) {
    const int dr = e.r - r, dg = e.g - g, db = e.b - b;
    const int d = dr * dr + dg * dg + db * db;
    if (d < best || (d == best && e.index < bestIndex)) {
      best = d;
      bestIndex = e.index;
    }
  };
  for (auto it = start; it != entries_.end(); ++it) {
    const std::int64_t dk = it->key - key;
    // Strictly greater, so that an entry which could still tie is looked at. With the axis (37,
    // 37, 37) the squared length is 4107; a best of 100 then allows a squared gap of 410700, so a
    // key gap of 640 is still considered and 641 ends the walk. The product needs 64 bits because
    // best may still be the int maximum.
    if (dk * dk > axisSquared_ * static_cast<std::int64_t>(best)) break;
    consider(*it);
  }
  for (auto it = start; it != entries_.begin();) {
    --it;
    const std::int64_t dk = key - it->key;
    if (dk * dk > axisSquared_ * static_cast<std::int64_t>(best)) break;
    consider(*it);
  }
  return bestIndex;
}

// ---- ReducePalette ----

namespace {

struct Sample {
  std::array<int, 3> c;
  double w;
};

// These sums add and subtract, so the right half of a cut is the whole minus the left. Sse is the
// weighted squared distance to the mean: reds 0 and 10 of weight 1 give 100 - 10 * 10 / 2 = 50.
struct Moments {
  double w = 0, sq = 0;
  std::array<double, 3> s{};

  void Add(const Sample& x) {
    w += x.w;
    for (int k = 0; k < 3; ++k) {
      s[k] += x.w * x.c[k];
      sq += x.w * x.c[k] * x.c[k];
    }
  }
  double Sse() const { return w > 0 ? sq - (s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) / w : 0; }
};

// A half-open range of the sample vector; together the boxes cover it without overlap.
struct Box {
  std::size_t begin, end;
  double sse;
};

Moments MomentsOf(const std::vector<Sample>& samples, std::size_t begin, std::size_t end) {
  Moments m;
  for (std::size_t i = begin; i < end; ++i) m.Add(samples[i]);
  return m;
}

// Splits [begin, end) where the two halves' summed squared error is least,
// along whichever axis does best, and returns the first index of the right
// half. Channels hold 256 values, so the candidates are counted in bins.
std::size_t SplitBox(std::vector<Sample>& samples, const Box& box) {
  std::array<std::array<Moments, 256>, 3> bins{};
  Moments all;
  for (std::size_t i = box.begin; i < box.end; ++i) {
    const Sample& x = samples[i];
    all.Add(x);
    for (int axis = 0; axis < 3; ++axis) bins[axis][static_cast<std::size_t>(x.c[axis])].Add(x);
  }
  double bestSse = std::numeric_limits<double>::max();
  int bestAxis = 0, bestValue = 0;
  for (int axis = 0; axis < 3; ++axis) {
    Moments left;
    // Ends at 254, since a cut after 255 would leave nothing on the right. For reds 10, 12 and 200
    // of weight 1, equal in the other channels, cutting after 10 leaves an error of 17672 and
    // after 12 only 2, so bestValue becomes 12.
    for (int v = 0; v < 255; ++v) {
      const Moments& bin = bins[axis][static_cast<std::size_t>(v)];
      // An empty bin would only repeat the previous cut.
      if (bin.w == 0) continue;
      left.w += bin.w;
      left.sq += bin.sq;
      for (int k = 0; k < 3; ++k) left.s[k] += bin.s[k];
      Moments right;
      right.w = all.w - left.w;
      if (right.w <= 0) break;
      right.sq = all.sq - left.sq;
      for (int k = 0; k < 3; ++k) right.s[k] = all.s[k] - left.s[k];
      const double sse = left.Sse() + right.Sse();
      if (sse < bestSse) {
        bestSse = sse;
        bestAxis = axis;
        bestValue = v;
      }
    }
  }
  const auto first = samples.begin() + static_cast<std::ptrdiff_t>(box.begin);
  const auto last = samples.begin() + static_cast<std::ptrdiff_t>(box.end);
  // Reorders samples inside this box only, so the ranges of the other boxes stay valid.
  const auto middle =
      std::partition(first, last, [&](const Sample& x) { return x.c[bestAxis] <= bestValue; });
  return static_cast<std::size_t>(middle - samples.begin());
}

// The weight must be above zero, since the sums are divided by it.
RgbColor RoundedMean(const Moments& m) {
  const auto channel = [&](int k) { return std::clamp(static_cast<int>(std::lround(m.s[k] / m.w)), 0, 255); };
  return MakeRgb(channel(0), channel(1), channel(2));
}

}  // namespace

std::vector<RgbColor> ReducePalette(const std::vector<ColorCount>& counts, const std::vector<RgbColor>& fixed,
                                    int maxColors, double enoughError) {
  std::vector<RgbColor> palette(fixed.begin(), fixed.end());
  // When the fixed colours alone fill the palette, the surplus is dropped from the end; a negative
  // maxColors gives an empty result.
  if (static_cast<int>(palette.size()) >= maxColors) {
    palette.resize(static_cast<std::size_t>(std::max(maxColors, 0)));
    return palette;
  }
  std::vector<Sample> samples;
  samples.reserve(counts.size());
  for (const ColorCount& cc : counts) {
    // A fixed entry already matches this colour exactly, so it must not pull a free entry towards
    // it.
    if (std::find(fixed.begin(), fixed.end(), cc.color) != fixed.end()) continue;
    samples.push_back({{RedOf(cc.color), GreenOf(cc.color), BlueOf(cc.color)}, static_cast<double>(cc.count)});
  }
  const std::size_t room = static_cast<std::size_t>(maxColors) - palette.size();
  if (samples.empty()) return palette;
  if (samples.size() <= room) {
    for (const Sample& s : samples) palette.push_back(MakeRgb(s.c[0], s.c[1], s.c[2]));
    return palette;
  }

  // Median cut: always split the box holding the most squared error, until
  // the error left is small enough or the room is used up.
  std::vector<Box> boxes{{0, samples.size(), MomentsOf(samples, 0, samples.size()).Sse()}};
  double error = boxes.front().sse;
  while (boxes.size() < room && error > enoughError) {
    // An index of boxes.size() means that no box has been picked yet; boxes with a single sample
    // cannot be split and are passed over.
    std::size_t pick = boxes.size();
    for (std::size_t i = 0; i < boxes.size(); ++i)
      if (boxes[i].end - boxes[i].begin > 1 && (pick == boxes.size() || boxes[i].sse > boxes[pick].sse)) pick = i;
    if (pick == boxes.size()) break;
    // A copy, because the entry is overwritten below while its old error is still needed for the
    // running total.
    const Box box = boxes[pick];
    const std::size_t split = SplitBox(samples, box);
    boxes[pick] = {box.begin, split, MomentsOf(samples, box.begin, split).Sse()};
    boxes.push_back({split, box.end, MomentsOf(samples, split, box.end).Sse()});
    error += boxes[pick].sse + boxes.back().sse - box.sse;
  }
  const std::size_t fixedCount = palette.size();
  for (const Box& box : boxes) palette.push_back(RoundedMean(MomentsOf(samples, box.begin, box.end)));

  // k-means: move every free entry to the mean of the colours nearest to it.
  // Few rounds suffice after a good cut; the work per round is one nearest
  // search per distinct colour.
  const double work = static_cast<double>(samples.size()) * static_cast<double>(palette.size());
  // For 50000 samples and 256 entries the work is 12.8 million, which gives 3 rounds.
  const int rounds = std::clamp(static_cast<int>(4.0e7 / std::max(work, 1.0)), 2, 8);
  std::vector<int> owner(samples.size(), -1);
  // Fixed entries compete for samples but are not moved, and a free entry that wins nothing keeps
  // its colour. Once no sample changes owner the means would come out the same, so the loop ends.
  // Owners start at -1, so the first round searches without a hint and counts as moved.
  for (int round = 0; round < rounds; ++round) {
    const NearestColor nearest(palette);
    std::vector<Moments> sums(palette.size());
    bool moved = false;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const Sample& s = samples[i];
      const int o = nearest(MakeRgb(s.c[0], s.c[1], s.c[2]), owner[i]);
      if (o != owner[i]) moved = true;
      owner[i] = o;
      sums[static_cast<std::size_t>(o)].Add(s);
    }
    if (!moved) break;
    for (std::size_t k = fixedCount; k < palette.size(); ++k)
      if (sums[k].w > 0) palette[k] = RoundedMean(sums[k]);
  }

  // Entries that met on the same colour would only waste room.
  std::vector<RgbColor> unique;
  // The first of equal colours stays, so distinct fixed colours keep their indexes at the front,
  // and the result may be shorter than maxColors.
  unique.reserve(palette.size());
  for (RgbColor c : palette)
    if (std::find(unique.begin(), unique.end(), c) == unique.end()) unique.push_back(c);
  return unique;
}

}  // namespace tsw::codec
