// The smallest PNG of each shipped example, as the editor renders it: CPU
// time per encoding, and the bytes beside those of the editor's PNG.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "image/codecs/image_encode.h"
#include "render/compositor.h"
#include "storage/effect_catalogs.h"
#include "storage/project_file.h"

namespace tsw {
namespace {

Image RenderedExample(const std::string& name) {
  const std::filesystem::path examples = TSW_EXAMPLES_DIR;
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(examples.parent_path());  // image layers name "examples/..."
  ProjectReadResult read = ReadProjectFile((examples / name).string(), 96);
  EffectCatalogs catalogs = LoadEffectCatalogs(TSW_SHIPPED_CATALOGS_DIR);
  AlignPendingFlips(read.project, catalogs);
  RenderTargets targets;
  RenderUserbar(read.project, catalogs, targets);
  std::filesystem::current_path(was);
  return targets.userbar;
}

void BM_EncodeSmallestPng(benchmark::State& state, const std::string& example) {
  const Image bar = RenderedExample(example);
  std::size_t bytes = 0;
  for (auto _ : state) bytes = EncodeSmallestPng(bar).size();
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["editor_png_bytes"] = static_cast<double>(EncodePng(bar).size());
}
BENCHMARK_CAPTURE(BM_EncodeSmallestPng, classic, std::string("classic.tsw"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncodeSmallestPng, guild, std::string("guild.tsw"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncodeSmallestPng, night_owl, std::string("night-owl.tsw"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_EncodeSmallestPng, sunset, std::string("sunset.tsw"))->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tsw
