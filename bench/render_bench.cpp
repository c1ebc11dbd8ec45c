// The render runs after every change, so it is the hot path. These measure a
// new project, a heavy one and the pieces that dominate them.
#include <benchmark/benchmark.h>

#include "image/codecs/image_encode.h"
#include "model/project.h"
#include "render/compositor.h"
#include "render/resize.h"

namespace tsw {
namespace {

Image Pattern(int w, int h, int depth, int seed) {
  Image img(w, h, depth);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.at(x, y) = Pixel{std::uint8_t(x * 7 + seed), std::uint8_t(y * 13 + seed), std::uint8_t(x ^ y),
                           depth == 32 ? std::uint8_t((x * y + seed) & 255) : std::uint8_t(255)};
  return img;
}

// Overlays shaped like the shipped ones: full-size glow and highlight, a
// full-width scanline strip.
EffectCatalogs BenchCatalogs(int scanStepX, int scanStepY) {
  EffectCatalogs c;
  LayerIdRegistry ids;
  c.of(EffectKind::InnerGlow).push_back({"glow", Pattern(350, 19, 32, 1), ids.NewLayerId(), 0, 0});
  c.of(EffectKind::Scanlines).push_back({"lines", Pattern(350, 2, 32, 2), ids.NewLayerId(), scanStepX, scanStepY});
  c.of(EffectKind::Highlight).push_back({"shine", Pattern(350, 10, 32, 3), ids.NewLayerId(), 0, 0});
  return c;
}

Project HeavyProject() {
  Project p;
  LayerId next = 1;
  for (int i = 0; i < 20; ++i) {
    TextLayer t;
    t.Id = next++;
    t.PosX = (i * 17) % 300 - 20;
    t.PosY = i % 8;
    t.Transparency = (i * 11) % 100;
    t.TextColor = MakeRgb(i * 12, 40, 200 - i * 5);
    t.UseInternalFont = 1;
    t.TextContent = "THE QUICK BROWN FOX JUMPS OVER 12 DOGS!?";
    p.LayerOrder.push_back(t.Id);
    p.TextLayers.push_back(std::move(t));
  }
  for (int i = 0; i < 5; ++i) {
    TextLayer t;
    t.Id = next++;
    t.PosX = 40 * i;
    t.PosY = 2;
    t.TextColor = MakeRgb(250, 250, 250);
    t.UseCustomFont = 1;
    t.CustomFontName = "DejaVu Sans";
    t.CustomFontSize = 8 + i;
    t.CustomFontStyle = (i % 2) ? kFontStyleBold : 0;
    t.LoadedFont = Font::Load({t.CustomFontName, t.CustomFontSize, t.CustomFontStyle, 96});
    t.TextContent = "Userbar text";
    p.LayerOrder.push_back(t.Id);
    p.TextLayers.push_back(std::move(t));
  }
  for (int i = 0; i < 5; ++i) {
    ImageLayer l;
    l.Id = next++;
    l.PosX = 60 * i;
    l.PosY = -3;
    l.Scale = 150;
    l.Transparency = 30;
    l.UseTransparency = 1;
    SetLayerImage(l, Pattern(24, 16, i % 2 ? 32 : 24, i));
    p.LayerOrder.push_back(l.Id);
    p.ImageLayers.push_back(std::move(l));
  }
  return p;
}

void BM_RenderNewProject(benchmark::State& state) {
  EffectCatalogs catalogs = BenchCatalogs(350, 2);
  Project project;
  RenderTargets targets;
  for (auto _ : state) {
    RenderUserbar(project, catalogs, targets);
    benchmark::DoNotOptimize(targets.preview.pixels.data());
  }
}
BENCHMARK(BM_RenderNewProject);

// Every effect on, scanlines at every row, 30 layers.
void BM_RenderHeavyProject(benchmark::State& state) {
  EffectCatalogs catalogs = BenchCatalogs(350, 1);
  Project project = HeavyProject();
  RenderTargets targets;
  for (auto _ : state) {
    RenderUserbar(project, catalogs, targets);
    benchmark::DoNotOptimize(targets.preview.pixels.data());
  }
}
BENCHMARK(BM_RenderHeavyProject);

// The worst a scanline definition can ask for: a full-width strip tiled at
// every pixel in both directions.
void BM_RenderScanlinesStepOneByOne(benchmark::State& state) {
  EffectCatalogs catalogs = BenchCatalogs(1, 1);
  Project project;
  RenderTargets targets;
  for (auto _ : state) {
    RenderUserbar(project, catalogs, targets);
    benchmark::DoNotOptimize(targets.userbar.pixels.data());
  }
}
BENCHMARK(BM_RenderScanlinesStepOneByOne)->Unit(benchmark::kMillisecond);

void BM_ResizeSmooth150(benchmark::State& state) {
  const Image source = Pattern(200, 60, 32, 5);
  for (auto _ : state) {
    Image copy = source;
    ResizeSmooth(copy, 300, 90);
    benchmark::DoNotOptimize(copy.pixels.data());
  }
}
BENCHMARK(BM_ResizeSmooth150);

// Large pictures and large text cost what reaches the bar: a 4000 x 3000
// keyed, mirrored picture shrunk to a third and another enlarged 15 times,
// and a 60-character line at 200 points.
void BM_RenderLargeLayers(benchmark::State& state) {
  EffectCatalogs catalogs = BenchCatalogs(350, 2);
  Project project;
  for (int i = 0; i < 2; ++i) {
    ImageLayer l;
    l.Id = 500 + i;
    l.Scale = i == 0 ? 33 : 1500;
    l.PosX = i == 0 ? -200 : -20000;
    l.PosY = i == 0 ? -300 : -9000;
    l.UseTransparency = 1;
    l.FlipX = 1;
    SetLayerImage(l, Pattern(4000, 3000, 24, 3));
    project.LayerOrder.push_back(l.Id);
    project.ImageLayers.push_back(std::move(l));
  }
  TextLayer t;
  t.Id = 600;
  t.PosX = -3000;
  t.PosY = -100;
  t.UseCustomFont = 1;
  t.LoadedFont = Font::Load({"DejaVu Sans", 200, 0, 96});
  t.TextContent = std::string(60, 'W');
  project.LayerOrder.push_back(t.Id);
  project.TextLayers.push_back(std::move(t));
  RenderTargets targets;
  for (auto _ : state) {
    RenderUserbar(project, catalogs, targets);
    benchmark::DoNotOptimize(targets.userbar.pixels.data());
  }
}
BENCHMARK(BM_RenderLargeLayers)->Unit(benchmark::kMillisecond);

// The editor re-renders after every change. A 2000 x 2000 picture enlarged
// to 150 % while only its transparency changes: every render after the
// first costs what the bar shows, not what the picture holds.
void BM_RenderBigPictureTransparency(benchmark::State& state) {
  EffectCatalogs catalogs = BenchCatalogs(350, 2);
  Project project;
  ImageLayer l;
  l.Id = 700;
  l.Scale = 150;
  l.PosX = -1200;
  l.PosY = -1400;
  SetLayerImage(l, Pattern(2000, 2000, static_cast<int>(state.range(0)), 6));
  project.LayerOrder.push_back(l.Id);
  project.ImageLayers.push_back(std::move(l));
  RenderTargets targets;
  RenderUserbar(project, catalogs, targets);
  int step = 0;
  for (auto _ : state) {
    project.ImageLayers.front().Transparency = ++step % 200;
    RenderUserbar(project, catalogs, targets);
    benchmark::DoNotOptimize(targets.userbar.pixels.data());
  }
}
BENCHMARK(BM_RenderBigPictureTransparency)->ArgName("depth")->Arg(24)->Arg(32)->Unit(benchmark::kMicrosecond);

// Renders of 1 to 1000 layers, half of them built-in-font text and half a
// square picture of `side` pixels enlarged to 150 % and covering the bar,
// with one layer's transparency changed before each render as an edit
// would. The time grows with the layers, not with the pictures' size.
void BM_RenderLayerCount(benchmark::State& state) {
  const int layers = static_cast<int>(state.range(0)), side = static_cast<int>(state.range(1));
  EffectCatalogs catalogs = BenchCatalogs(350, 2);
  Project project;
  const std::shared_ptr<const Image> pictures[] = {std::make_shared<const Image>(Pattern(side, side, 24, 7)),
                                                   std::make_shared<const Image>(Pattern(side, side, 32, 8))};
  for (int i = 0; i < layers; ++i) {
    const LayerId id = 1000 + i;
    project.LayerOrder.push_back(id);
    if (i % 2 == 0) {
      TextLayer t;
      t.Id = id;
      t.PosX = (i * 37) % 380 - 30;
      t.PosY = i % 9 - 2;
      t.TextColor = MakeRgb(i % 256, 90, 200);
      t.Transparency = i % 120;
      t.UseInternalFont = 1;
      t.TextContent = "LAYER 42 SCALES";
      project.TextLayers.push_back(std::move(t));
      continue;
    }
    ImageLayer l;
    l.Id = id;
    l.Scale = 150;
    l.PosX = -5 - (i * 7) % 5 - (side - 240) / 2;
    l.PosY = -((i * 13) % (side - 20));
    l.Transparency = 40 + i % 150;
    l.UseTransparency = i % 3 == 0 ? 1 : 0;
    l.FlipX = i % 4 == 1 ? 1 : 0;
    SetLayerImage(l, pictures[(i / 2) % 2]);
    project.ImageLayers.push_back(std::move(l));
  }
  RenderTargets targets;
  RenderUserbar(project, catalogs, targets);
  std::vector<int*> transparencies;
  for (TextLayer& t : project.TextLayers) transparencies.push_back(&t.Transparency);
  for (ImageLayer& l : project.ImageLayers) transparencies.push_back(&l.Transparency);
  std::size_t edited = 0;
  for (auto _ : state) {
    int& transparency = *transparencies[edited++ % transparencies.size()];
    transparency = (transparency + 1) % 200;
    RenderUserbar(project, catalogs, targets);
    benchmark::DoNotOptimize(targets.userbar.pixels.data());
  }
}
BENCHMARK(BM_RenderLayerCount)
    ->ArgNames({"layers", "side"})
    ->ArgsProduct({{1, 10, 100, 1000}, {240, 2000}})
    ->Unit(benchmark::kMicrosecond);

template <std::vector<std::uint8_t> (*Encode)(const Image&)>
void BM_Encode(benchmark::State& state) {
  EffectCatalogs catalogs = BenchCatalogs(350, 2);
  Project project;
  RenderTargets targets;
  RenderUserbar(project, catalogs, targets);
  for (auto _ : state) benchmark::DoNotOptimize(Encode(targets.userbar));
}
std::vector<std::uint8_t> Jpeg(const Image& image) { return EncodeJpeg(image); }
BENCHMARK(BM_Encode<EncodePng>)->Name("BM_EncodePng");
BENCHMARK(BM_Encode<Jpeg>)->Name("BM_EncodeJpeg");
BENCHMARK(BM_Encode<EncodeBmp>)->Name("BM_EncodeBmp");

}  // namespace
}  // namespace tsw
