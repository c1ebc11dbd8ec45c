// Runs the fuzz target without libFuzzer: over every seed file of a folder,
// then over deterministic mutations of each (bytes flipped, set, cut, copied
// and removed), so that the normal build keeps the target compiling and the
// seeds green. A broken promise ends the program with a trap.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Mutate(Bytes b, std::mt19937& random) {
  if (b.size() < 8) return b;
  auto at = [&] { return static_cast<std::size_t>(random() % b.size()); };
  switch (random() % 5) {
    case 0:
      for (unsigned n = 1 + random() % 4; n > 0; --n) b[at()] ^= static_cast<std::uint8_t>(1u << (random() % 8));
      break;
    case 1:
      for (unsigned n = 1 + random() % 4; n > 0; --n) b[at()] = static_cast<std::uint8_t>(random());
      break;
    case 2: b.resize(6 + random() % (b.size() - 6)); break;
    case 3: {
      const std::size_t from = at(), to = at(), count = std::min<std::size_t>(b.size() - from, 1 + random() % 64);
      const Bytes copy(b.begin() + static_cast<std::ptrdiff_t>(from),
                       b.begin() + static_cast<std::ptrdiff_t>(from + count));
      b.insert(b.begin() + static_cast<std::ptrdiff_t>(to), copy.begin(), copy.end());
      break;
    }
    default: {
      const std::size_t from = 6 + random() % (b.size() - 6);
      const std::size_t count = std::min<std::size_t>(b.size() - from, 1 + random() % 16);
      b.erase(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + count));
      break;
    }
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SEED-FOLDER\n", argv[0]);
    return 2;
  }
  constexpr int kMutationsPerSeed = 300;
  std::mt19937 random(20240611);
  int runs = 0, seeds = 0;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());  // the same order, so the same mutations, every run
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    const Bytes seed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ++seeds;
    LLVMFuzzerTestOneInput(seed.data(), seed.size());
    ++runs;
    Bytes current = seed;
    for (int i = 0; i < kMutationsPerSeed; ++i) {
      // Mostly one change to the seed, sometimes a change on top of the last.
      current = Mutate(i % 3 == 2 ? current : seed, random);
      LLVMFuzzerTestOneInput(current.data(), current.size());
      ++runs;
    }
  }
  if (seeds == 0) {
    std::fprintf(stderr, "no seed files in %s\n", argv[1]);
    return 1;
  }
  std::printf("%d seeds, %d inputs: %d passed, 0 failed\n", seeds, runs, runs);
  return 0;
}
