// The example projects that ship with the program: each opens, every picture
// an image layer names comes with it, and every text stands out from the bar
// under it, on every frame of an animated bar that shows it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "render/animation_frames.h"
#include "render/compositor.h"
#include "storage/effect_catalogs.h"
#include "storage/project_file.h"

namespace tsw {
namespace {

double Luminance(const Pixel& p) {
  const auto linear = [](int channel) {
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(p.r) + 0.7152 * linear(p.g) + 0.0722 * linear(p.b);
}

double Contrast(const Pixel& a, const Pixel& b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// How a layer's pixels stand out: of the contrasts, pixel by pixel, between
// the bar with the layer and the bar without it, the one that the best tenth
// of the pixels the layer changes reach. Outlined pixel letters count by
// their fill or their outline, whichever stands out; smooth letters in a
// colour close to the bar's reach little anywhere.
double LayerContrast(const Project& project, LayerId layer, int frame, EffectCatalogs& catalogs) {
  Project with = project, without = project;
  std::erase(without.LayerOrder, layer);
  RenderTargets a, b;
  RenderUserbar(with, catalogs, a, frame);
  RenderUserbar(without, catalogs, b, frame);
  std::vector<double> contrasts;
  for (int y = 0; y < kUserbarHeight; ++y)
    for (int x = 0; x < kUserbarWidth; ++x)
      if (const Pixel p = a.userbar.at(x, y), q = b.userbar.at(x, y); p.r != q.r || p.g != q.g || p.b != q.b)
        contrasts.push_back(Contrast(p, q));
  if (contrasts.empty()) return 0;
  const auto at = contrasts.begin() + static_cast<std::ptrdiff_t>(contrasts.size() * 9 / 10);
  std::nth_element(contrasts.begin(), at, contrasts.end());
  return *at;
}

TEST(Examples, OpenWithTheirPicturesAndReadableText) {
  // Image layers name their pictures relative to the program's folder, where
  // the build copies the examples folder; the source tree has the same shape.
  const std::filesystem::path examples = TSW_EXAMPLES_DIR;
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(examples.parent_path());
  EffectCatalogs catalogs = LoadEffectCatalogs(TSW_SHIPPED_CATALOGS_DIR);
  int projects = 0, imageLayers = 0, animated = 0, playingPictures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(examples)) {
    if (entry.path().extension() != ".tsw") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++projects;
    ProjectReadResult read = ReadProjectFile(entry.path().string(), 96);
    ASSERT_EQ(read.error, ProjectReadError::None);
    for (const ImageLayer& layer : read.project.ImageLayers) {
      ++imageLayers;
      EXPECT_FALSE(layer.ImagePath.starts_with("/")) << "a path only this machine has: " << layer.ImagePath;
      EXPECT_TRUE(layer.LoadedImage) << layer.ImagePath;
      if (layer.LoadedFrames) ++playingPictures;
    }
    const int frames = AnimationFrameCount(read.project);
    if (frames > 1) ++animated;
    // 3:1, the least contrast for large text that is still called readable,
    // also where the shine sweeps over it.
    for (const TextLayer& layer : read.project.TextLayers)
      for (int frame = 0; frame < frames; ++frame) {
        if (!LayerShowsOnFrame(layer.Motion, frame, frames)) continue;
        EXPECT_GE(LayerContrast(read.project, layer.Id, frame, catalogs), 3.0)
            << layer.Name << ": " << layer.TextContent << ", frame " << frame;
      }
  }
  std::filesystem::current_path(was);
  EXPECT_GE(projects, 3);
  EXPECT_GE(imageLayers, 1);
  // An animated bar among them, with a picture that plays.
  EXPECT_GE(animated, 1);
  EXPECT_GE(playingPictures, 1);
}

}  // namespace
}  // namespace tsw
