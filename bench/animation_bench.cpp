// The animation encoders: CPU time for 12 and 24 frames of a bar with a
// shine sweep, and, once, the file sizes on every example project and a new
// project, next to what `gifsicle -O3` makes of our GIF.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/codecs/animation_encode.h"
#include "render/animation_export.h"
#include "render/animation_frames.h"
#include "render/compositor.h"
#include "storage/effect_catalogs.h"
#include "storage/project_file.h"

namespace tsw {
namespace {

constexpr int kDelayMs = 100;
// The goals: a shine sweep of 12 frames in 10 KB, of 24 frames in 15 KB,
// every frame at 40 dB or better, and a GIF of 24 frames (or fewer) in 50 ms
// of CPU time; one measurement each, so the time is rough.
constexpr std::size_t kGifLimit12 = 10 * 1024, kGifLimit24 = 15 * 1024;
constexpr double kCpuLimitMs = 50;

// A new project with its default effects and a line of text.
Project NewProjectBar() {
  Project p;
  TextLayer t;
  t.Id = 1;
  t.PosX = 120;
  t.PosY = 4;
  t.TextColor = kWhite;
  t.UseInternalFont = 1;
  t.TextContent = "TANDREL STRIPEWRIGHT";
  p.LayerOrder.push_back(t.Id);
  p.TextLayers.push_back(std::move(t));
  return p;
}

void WithShine(Project& p, int frames) {
  p.Animation.Frames = frames;
  p.Animation.FrameDelay = kDelayMs;
  p.Animation.Shine = 1;
}

struct NamedProject {
  std::string name;
  Project project;
};

// The example projects open relative to the source tree's root, where their
// pictures are found as in the program's folder.
std::vector<NamedProject> BenchProjects() {
  std::vector<NamedProject> all{{"new project", NewProjectBar()}};
  const std::filesystem::path examples = TSW_EXAMPLES_DIR;
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(examples.parent_path());
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(examples))
    if (entry.path().extension() == ".tsw") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    ProjectReadResult read = ReadProjectFile(f.string(), 96);
    if (read.error == ProjectReadError::None) all.push_back({f.stem().string(), std::move(read.project)});
  }
  std::filesystem::current_path(was);
  return all;
}

EffectCatalogs& Catalogs() {
  static EffectCatalogs catalogs = LoadEffectCatalogs(TSW_SHIPPED_CATALOGS_DIR);
  return catalogs;
}

std::vector<Image> Frames(Project project, int frames) {
  WithShine(project, frames);
  return RenderAnimationFrames(project, Catalogs());
}

void BM_EncodeAnimatedGif(benchmark::State& state) {
  const std::vector<Image> frames = Frames(NewProjectBar(), static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(EncodeAnimatedGif(frames, kDelayMs).data());
}
BENCHMARK(BM_EncodeAnimatedGif)->ArgName("frames")->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond);

void BM_EncodeApng(benchmark::State& state) {
  const std::vector<Image> frames = Frames(NewProjectBar(), static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(EncodeApng(frames, kDelayMs).data());
}
BENCHMARK(BM_EncodeApng)->ArgName("frames")->Arg(12)->Arg(24)->Unit(benchmark::kMillisecond);

// What gifsicle -O3 makes of the file, in bytes; 0 when it cannot run.
std::size_t GifsicleO3Size(const std::vector<std::uint8_t>& gif) {
  char folder[] = "/tmp/tsw-bench-XXXXXX";
  if (!::mkdtemp(folder)) return 0;
  const std::string in = std::string(folder) + "/in.gif", out = std::string(folder) + "/out.gif";
  std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(gif.data()),
                                            static_cast<std::streamsize>(gif.size()));
  std::size_t size = 0;
  if (std::system(("gifsicle -O3 '" + in + "' -o '" + out + "' 2>/dev/null").c_str()) == 0)
    size = static_cast<std::size_t>(std::filesystem::file_size(out));
  std::filesystem::remove_all(folder);
  return size;
}

// One pass over the projects, printing a table; the time it reports means
// nothing.
void BM_AnimationSizes(benchmark::State& state) {
  for (auto _ : state) {
    std::printf("\n%-14s %6s %8s %8s %7s %7s %8s %6s %s\n", "project", "frames", "gif", "O3", "psnr", "gif ms",
                "apng", "colors", "goals");
    for (const NamedProject& p : BenchProjects()) {
      for (int frames : {12, 24}) {
        const std::vector<Image> images = Frames(p.project, frames);
        GifReport report;
        const std::clock_t start = std::clock();
        GifOptions options;
        options.exactColors = ExactColors(p.project);  // as the editor saves it
        const auto gif = EncodeAnimatedGif(images, kDelayMs, options, &report);
        const double cpuMs = 1000.0 * static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        const auto apng = EncodeApng(images, kDelayMs);
        const std::size_t o3 = GifsicleO3Size(gif);
        const std::size_t limit = frames == 12 ? kGifLimit12 : kGifLimit24;
        const bool small = gif.size() <= limit, sharp = report.worstPsnr >= 40, quick = cpuMs <= kCpuLimitMs;
        const char* versusO3 = o3 == 0 ? ", no gifsicle" : gif.size() <= o3 ? ", <= O3" : ", LARGER THAN O3";
        std::printf("%-14s %6d %8zu %8zu %7.2f %7.1f %8zu %6d %s%s%s%s\n", p.name.c_str(), frames, gif.size(), o3,
                    report.worstPsnr, cpuMs, apng.size(), report.paletteColors, small ? "size ok" : "TOO LARGE",
                    versusO3, sharp ? "" : ", PSNR < 40", quick ? "" : ", SLOW");
      }
    }
    std::fflush(stdout);
  }
}
BENCHMARK(BM_AnimationSizes)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tsw
