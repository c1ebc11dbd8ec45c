// One line of system-font text on a bar: Latin as it always was, and the
// lines that need shaping (Arabic, Hebrew with digits, a mix with an emoji)
// at the same length, so that their costs can be set side by side. Also the
// line of a batch row that is centred and fitted to a width.
#include <benchmark/benchmark.h>

#include <string>

#include "model/project.h"
#include "render/compositor.h"

namespace tsw {
namespace {

Project OneLine(const std::string& utf8, int align, int maxWidth) {
  Project p;
  TextLayer t;
  t.Id = 1;
  t.PosX = align == 0 ? 6 : 175;
  t.PosY = 2;
  t.TextColor = MakeRgb(250, 250, 250);
  t.UseCustomFont = 1;
  t.CustomFontName = "DejaVu Sans";
  t.CustomFontSize = 9;
  t.LoadedFont = Font::Load({t.CustomFontName, t.CustomFontSize, 0, 96});
  SetLayerText(t, utf8);
  t.Align = align;
  t.MaxWidth = maxWidth;
  p.LayerOrder.push_back(t.Id);
  p.TextLayers.push_back(std::move(t));
  return p;
}

// 32 characters each.
const char* const kLines[] = {
    "Night Owls of the Silver Coast 7",
    "\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645 \u0641\u064A \u0645\u062C\u0645\u0648\u0639\u0629 "
    "\u0627\u0644\u0644\u064A\u0644 \u0627\u0644\u0647\u0627\u062F\u0626 2026",
    "\u05E9\u05DC\u05D5\u05DD \u05DC\u05DB\u05D5\u05DC\u05DD 123 (\u05E6\u05D5\u05D5\u05EA) "
    "\u05D7\u05D1\u05E8\u05D9\u05DD \u05E9\u05DC",
    "Raid \u05E9\u05DC\u05D5\u05DD \u0645\u0631\u062D\u0628\u0627 \U0001F600 Level 42 ok",
};

void BM_TextLine(benchmark::State& state) {
  const std::string line = kLines[state.range(0)];
  Project p = OneLine(line, 0, 0);
  EffectCatalogs catalogs;
  RenderTargets targets;
  std::size_t i = 0;
  for (auto _ : state) {
    // Another line each time (the last digit changes), so that nothing shaped
    // before is drawn again.
    SetLayerText(p.TextLayers[0], line.substr(0, line.size() - 1) + std::to_string(i++ % 10));
    RenderUserbar(p, catalogs, targets, 0);
    benchmark::DoNotOptimize(targets.userbar.pixels.data());
  }
}
BENCHMARK(BM_TextLine)->ArgName("latin0_arabic1_hebrew2_mixed3")->DenseRange(0, 3);

// A batch row's name, centred on the bar and drawn smaller when it is wider
// than 120 pixels: the name changes every time, as rows do.
void BM_CentredFittedRow(benchmark::State& state) {
  Project p = OneLine("", 1, 120);
  EffectCatalogs catalogs;
  RenderTargets targets;
  const std::string names[] = {"Al", "Maximilian Longname the Third", "Bo", "Ada Lovelace"};
  std::size_t i = 0;
  for (auto _ : state) {
    SetLayerText(p.TextLayers[0], names[i++ % 4]);
    RenderUserbar(p, catalogs, targets, 0);
    benchmark::DoNotOptimize(targets.userbar.pixels.data());
  }
}
BENCHMARK(BM_CentredFittedRow);

// Hostile values, each as a whole bar render: 10,000 combining marks on one
// letter, 5,000 letters alternating between right to left and left to right,
// and 64 KB of Arabic; left-aligned (arg 0) and centred and fitted to 120
// pixels (arg 1).
std::string Hostile(int kind) {
  std::string out;
  if (kind == 0) {
    out = "a";
    for (int i = 0; i < 10000; ++i) out += "\u0301";
  } else if (kind == 1) {
    for (int i = 0; i < 5000; ++i) out += (i % 2) ? "\u05E9" : "a";
  } else {
    while (out.size() < 64 * 1024) out += "\u0628";
  }
  return out;
}

void BM_HostileLine(benchmark::State& state) {
  const bool fitted = state.range(1) == 1;
  const std::string value = Hostile(static_cast<int>(state.range(0)));
  Project p = OneLine(value, fitted ? 1 : 0, fitted ? 120 : 0);
  EffectCatalogs catalogs;
  RenderTargets targets;
  std::size_t i = 0;
  for (auto _ : state) {
    // Another value each time, as batch rows have: nothing shaped before is
    // kept for it.
    SetLayerText(p.TextLayers[0], value + std::to_string(i++ % 2));
    RenderUserbar(p, catalogs, targets, 0);
    benchmark::DoNotOptimize(targets.userbar.pixels.data());
  }
}
BENCHMARK(BM_HostileLine)->ArgNames({"marks0_mixed1_arabic2", "fitted"})->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tsw
