// Saving and opening a project with many layers: the text files and the
// layer rebuild that Open and Save go through.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "storage/project_file.h"

namespace tsw {
namespace {

Project FiftyLayers() {
  Project p;
  LayerIdRegistry ids;
  for (int i = 0; i < 50; ++i) {
    TextLayer t;
    t.Id = ids.NewLayerId();
    t.Name = "Layer " + std::to_string(i);
    t.PosX = i * 7;
    t.TextContent = "SOME USERBAR TEXT " + std::to_string(i);
    t.UseInternalFont = 1;
    p.LayerOrder.push_back(t.Id);
    p.TextLayers.push_back(std::move(t));
  }
  return p;
}

std::string BenchPath() { return (std::filesystem::temp_directory_path() / "tsw-bench-50.tsw").string(); }

void BM_SaveProject50Layers(benchmark::State& state) {
  const Project p = FiftyLayers();
  const std::string path = BenchPath();
  for (auto _ : state) benchmark::DoNotOptimize(WriteProjectFile(path, p));
  std::filesystem::remove(path);
}
BENCHMARK(BM_SaveProject50Layers);

void BM_OpenProject50Layers(benchmark::State& state) {
  const std::string path = BenchPath();
  WriteProjectFile(path, FiftyLayers());
  LayerIdRegistry ids;
  for (auto _ : state) benchmark::DoNotOptimize(ReadProjectFile(path, 96, ids));
  std::filesystem::remove(path);
}
BENCHMARK(BM_OpenProject50Layers);

}  // namespace
}  // namespace tsw
