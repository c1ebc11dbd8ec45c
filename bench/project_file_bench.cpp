// Saving and opening a project with many layers: the text files and the
// layer rebuild that Open and Save go through.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "storage/project_file.h"
#include "storage/settings_file.h"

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

// The settings file under a project of many layers, without the layer
// records: a "Layers" list growing while one group per layer is started, as a
// save does, and the same file opened and walked group by group. Doubling the
// layers should double the time.
std::string ManyGroupsPath() { return (std::filesystem::temp_directory_path() / "tsw-bench-groups.tsw").string(); }

void WriteManyGroups(const std::string& path, int count) {
  SettingsFile file;
  file.CreateSettingsFile(path);
  for (int i = 0; i < count; ++i) {
    const std::string id = std::to_string(i);
    file.SelectGroup("Layers");
    file.WriteValue("Layer" + id, id);
    file.SelectGroup(id);
    file.WriteValue("Type", "0");
    file.WriteValue("Name", "Layer " + id);
  }
  file.CloseSettingsFile();
}

void BM_WriteSettingsFileManyGroups(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) WriteManyGroups(ManyGroupsPath(), count);
  std::filesystem::remove(ManyGroupsPath());
}
BENCHMARK(BM_WriteSettingsFileManyGroups)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ReadSettingsFileManyGroups(benchmark::State& state) {
  WriteManyGroups(ManyGroupsPath(), static_cast<int>(state.range(0)));
  for (auto _ : state) {
    SettingsFile file;
    file.OpenSettingsFile(ManyGroupsPath());
    std::vector<std::string> ids;
    file.SelectGroup("Layers");
    if (file.ExamineKeys())
      while (file.NextKey()) ids.push_back(file.KeyValue());
    for (const std::string& id : ids) {
      file.SelectGroup(id);
      benchmark::DoNotOptimize(file.ReadValue("Name", ""));
    }
  }
  std::filesystem::remove(ManyGroupsPath());
}
BENCHMARK(BM_ReadSettingsFileManyGroups)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tsw
