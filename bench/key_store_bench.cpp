// Loading the key store: a store of 80,000 keys side by side (one parent)
// and one key with 80,000 values, as a store grown over years, or made to be
// slow, holds them. Loading must grow with the file's length, not its square.
#include <benchmark/benchmark.h>

#include <string>

#include "system/key_store.h"

namespace tsw {
namespace {

std::string BigStore(int keys) {
  std::string text = "TSW key store 1\n[HKEY_CURRENT_USER\\Software]\n";
  for (int i = keys - 1; i >= 0; --i) text += "[HKEY_CURRENT_USER\\Software\\key" + std::to_string(i) + "]\n";
  text += "[HKEY_CURRENT_USER\\Values]\n";
  for (int i = 0; i < keys; ++i) text += "v" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  return text + "end\n";
}

void BM_LoadKeyStore(benchmark::State& state) {
  const std::string text = BigStore(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ParseKeyStore(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_LoadKeyStore)->Arg(80000)->Arg(160000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tsw
