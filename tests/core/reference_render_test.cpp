// Renders the example projects and a heavy project and compares the userbar
// and the preview, byte for byte, with the pictures committed under
// tests/data/reference/; an animated example at a few of its frames. Any
// change to the drawing code that alters a single pixel fails here.
//
// The pictures are made by this test: run it with
// TSW_WRITE_REFERENCE_PICTURES=1 in the environment and it writes them instead
// of comparing. Do that only when a change of pixels is meant, and look at the
// pictures before committing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "image/codecs/image_decode.h"
#include "image/codecs/image_encode.h"
#include "model/project.h"
#include "render/compositor.h"
#include "scratch_folder.h"
#include "storage/effect_catalogs.h"
#include "storage/project_file.h"

namespace tsw {
namespace {

const std::string kReferenceDir = std::string(TSW_TEST_DATA_DIR) + "/reference/";

bool Rewriting() {
  const char* v = std::getenv("TSW_WRITE_REFERENCE_PICTURES");
  return v != nullptr && std::string(v) == "1";
}

// Pictures with every channel varying, some pixels of pure green for the key
// and, at 32 bits, alphas from clear to opaque.
Image Pattern(int w, int h, int depth, int seed) {
  Image img(w, h, depth);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if ((x + 2 * y + seed) % 7 == 0) {
        img.at(x, y) = Pixel{0, 255, 0, depth == 32 ? std::uint8_t(90 + x % 100) : std::uint8_t(255)};
        continue;
      }
      img.at(x, y) = Pixel{std::uint8_t(x * 7 + seed), std::uint8_t(y * 13 + seed * 3), std::uint8_t((x ^ y) * 5),
                           depth == 32 ? std::uint8_t((x * y + seed * 40) & 255) : std::uint8_t(255)};
    }
  return img;
}

void AddText(Project& p, LayerId id, int x, int y, std::string text, int transparency, RgbColor color) {
  TextLayer t;
  t.Id = id;
  t.PosX = x;
  t.PosY = y;
  t.TextContent = std::move(text);
  t.Transparency = transparency;
  t.TextColor = color;
  t.UseInternalFont = 1;
  p.LayerOrder.push_back(id);
  p.TextLayers.push_back(std::move(t));
}

void AddSystemText(Project& p, LayerId id, int x, int y, int size, int style, int transparency, RgbColor color) {
  TextLayer t;
  t.Id = id;
  t.PosX = x;
  t.PosY = y;
  t.TextContent = "Stripe bar 42";
  t.Transparency = transparency;
  t.TextColor = color;
  t.UseCustomFont = 1;
  t.CustomFontName = "DejaVu Sans";
  t.CustomFontSize = size;
  t.CustomFontStyle = style;
  t.LoadedFont = Font::Load({t.CustomFontName, size, style, 96});
  p.LayerOrder.push_back(id);
  p.TextLayers.push_back(std::move(t));
}

struct PictureLayer {
  int x, y, scale, transparency, useKey, flipX, flipY;
};

void AddPicture(Project& p, LayerId id, const PictureLayer& s, std::shared_ptr<const Image> picture) {
  ImageLayer l;
  l.Id = id;
  l.PosX = s.x;
  l.PosY = s.y;
  l.Scale = s.scale;
  l.Transparency = s.transparency;
  l.UseTransparency = s.useKey;
  l.FlipX = s.flipX;
  l.FlipY = s.flipY;
  SetLayerImage(l, std::move(picture));
  p.LayerOrder.push_back(id);
  p.ImageLayers.push_back(std::move(l));
}

// Every kind of element the compositor draws, each in the ways that take
// different paths: clipped on every side, mirrored, keyed, enlarged and
// shrunk, at 24 and 32 bits, transparent and opaque, and the overlays with
// pending flips.
Project HeavyProject() {
  Project p;
  p.GradientType = 1;
  p.FirstColorR = 250;
  p.FirstColorG = 30;
  p.FirstColorB = 90;
  p.SecondColorR = 20;
  p.SecondColorG = 60;
  p.SecondColorB = 240;
  p.BordersColor = MakeRgb(200, 10, 160);
  const int entries[3] = {2, 6, 3};
  for (int k = 0; k < 3; ++k) {
    EffectSlot& slot = p.Effects[static_cast<std::size_t>(k)];
    slot.EntryIndex = entries[k];
    slot.Color = MakeRgb(40 * k + 30, 200 - 50 * k, 90);
    slot.Transparency = 60 + 50 * k;
  }
  p.effect(EffectKind::InnerGlow).PendingFlipVert = 1;
  p.effect(EffectKind::Scanlines).PendingFlipHoriz = 1;
  p.effect(EffectKind::Highlight).PendingFlipVert = 1;
  p.effect(EffectKind::Highlight).PendingFlipHoriz = 1;

  LayerId id = 100;
  const std::string text = "THE QUICK BROWN FOX JUMPS OVER 12 LAZY DOGS!? {a-z} ~\xFF\x80|;:'";
  for (int i = 0; i < 12; ++i)
    AddText(p, id++, (i * 37) % 360 - 30, i % 9 - 3, text.substr(static_cast<std::size_t>(i) * 3), (i * 29) % 256,
            MakeRgb(i * 20, 255 - i * 15, (i * 70) % 256));
  AddText(p, id++, 5, 3, "A", 0, 0);
  AddText(p, id++, 340, 16, "WW", 0, MakeRgb(255, 255, 0));
  AddText(p, id++, -2147483647, 0, "FAR LEFT", 0, 0);
  AddSystemText(p, id++, 2, 0, 8, 0, 0, MakeRgb(255, 255, 255));
  AddSystemText(p, id++, 120, 1, 12, kFontStyleBold, 80, MakeRgb(10, 20, 30));
  AddSystemText(p, id++, 250, -4, 14, kFontStyleItalic, 0, MakeRgb(250, 200, 0));
  AddSystemText(p, id++, -20, 8, 9, kFontStyleBold | kFontStyleItalic, 200, MakeRgb(0, 0, 255));

  const auto small24 = std::make_shared<const Image>(Pattern(24, 16, 24, 1));
  const auto small32 = std::make_shared<const Image>(Pattern(21, 23, 32, 2));
  const auto large24 = std::make_shared<const Image>(Pattern(620, 140, 24, 3));
  const auto large32 = std::make_shared<const Image>(Pattern(300, 90, 32, 4));
  const PictureLayer pictures[] = {
      {10, -3, 150, 30, 0, 0, 0},    {60, 2, 150, 0, 1, 1, 0},   {100, -6, 250, 90, 0, 0, 1},
      {150, 4, 50, 0, 1, 1, 1},      {200, 0, 100, 40, 1, 0, 1}, {-5, -5, 100, 0, 0, 1, 0},
      {-900, -70, 160, 20, 0, 1, 1}, {180, -20, 33, 0, 1, 0, 0}, {300, 10, 75, 120, 0, 0, 0},
      {240, -121, 100, 0, 1, 1, 0},  {320, -2, 150, 0, 2, 0, 0}, {90, 8, 1, 0, 0, 0, 0},
  };
  const std::shared_ptr<const Image> sources[] = {small24, small32, small32, small24, small32, small24,
                                                  large24, large32, large32, large24, small32, small24};
  for (std::size_t i = 0; i < std::size(pictures); ++i) AddPicture(p, id++, pictures[i], sources[i]);
  p.LayerOrder.insert(p.LayerOrder.begin() + 5, 9999);  // names no layer
  // A text layer drawn again on top of the pictures.
  p.LayerOrder.push_back(100);
  return p;
}

struct ReferenceCase {
  std::string name;
  std::function<Project()> make;
  // The frames compared; the pictures of a frame other than 0 are named
  // "<name>-frame<K>-userbar.png" and so on.
  std::vector<int> frames = {0};
};

Project Example(const std::string& file) {
  // Copies of the examples as they were when the pictures were made: the
  // shipped examples may change, the references stay. Their image layers
  // name pictures beside them.
  const std::filesystem::path was = std::filesystem::current_path();
  std::filesystem::current_path(kReferenceDir);
  ProjectReadResult read = ReadProjectFile(kReferenceDir + file, 96);
  std::filesystem::current_path(was);
  EXPECT_EQ(read.error, ProjectReadError::None) << file;
  return std::move(read.project);
}

void CheckAgainstReference(const Image& rendered, const std::string& file) {
  const std::string path = kReferenceDir + file;
  if (Rewriting()) {
    const std::vector<std::uint8_t> png = EncodePng(rendered);
    test::WriteFileBytes(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
    return;
  }
  const std::vector<std::uint8_t> bytes = test::ReadFileBytes(path);
  ASSERT_FALSE(bytes.empty()) << "missing " << path;
  const std::optional<Image> reference = DecodePng(bytes);
  ASSERT_TRUE(reference) << path;
  ASSERT_EQ(reference->width, rendered.width) << file;
  ASSERT_EQ(reference->height, rendered.height) << file;
  std::size_t differing = 0, first = 0;
  for (std::size_t i = rendered.pixels.size(); i-- > 0;)
    if (!(rendered.pixels[i] == reference->pixels[i])) {
      ++differing;
      first = i;
    }
  EXPECT_EQ(differing, 0u) << file << ": the first differing pixel is (" << first % rendered.width << ", "
                           << first / rendered.width << ")";
}

void PrintTo(const ReferenceCase& c, std::ostream* os) { *os << c.name; }

class ReferenceRender : public ::testing::TestWithParam<ReferenceCase> {};

// The second render into the same targets, with the flips carried out and
// whatever the first render kept, must give the same pixels again; so must
// a frame rendered after another.
TEST_P(ReferenceRender, MatchesTheCommittedPictures) {
  const ReferenceCase& c = GetParam();
  EffectCatalogs catalogs = LoadEffectCatalogs(TSW_SHIPPED_CATALOGS_DIR);
  Project project = c.make();
  RenderTargets targets;
  for (int pass = 0; pass < 2; ++pass)
    for (const int frame : c.frames) {
      SCOPED_TRACE("render " + std::to_string(pass + 1) + ", frame " + std::to_string(frame));
      const std::string name = frame == 0 ? c.name : c.name + "-frame" + std::to_string(frame);
      RenderUserbar(project, catalogs, targets, frame);
      CheckAgainstReference(targets.userbar, name + "-userbar.png");
      CheckAgainstReference(targets.preview, name + "-preview.png");
    }
}

// White background and no border under the same layers as the heavy project.
Project HeavyProjectWithoutGradient() {
  Project p = HeavyProject();
  p.GradientType = 2;
  p.AddBorders = 0;
  p.effect(EffectKind::Scanlines).Enabled = 0;
  return p;
}

std::string CaseName(const ::testing::TestParamInfo<ReferenceCase>& test) {
  std::string n = test.param.name;
  for (char& ch : n)
    if (ch == '-') ch = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(, ReferenceRender,
                         ::testing::Values(ReferenceCase{"classic", [] { return Example("classic.tsw"); }},
                                           ReferenceCase{"night-owl", [] { return Example("night-owl.tsw"); }},
                                           ReferenceCase{"sunset", [] { return Example("sunset.tsw"); }},
                                           // Frame 5: the shine over the middle, the star
                                           // at its third picture; frame 7: the blinking
                                           // text gone, the star at its largest.
                                           ReferenceCase{"arcade", [] { return Example("arcade.tsw"); }, {0, 5, 7}},
                                           ReferenceCase{"heavy", HeavyProject},
                                           // Latin, Greek and Cyrillic system-font text in
                                           // many fonts, sizes and styles, as it was drawn
                                           // before lines were shaped.
                                           ReferenceCase{"plain-text-0", [] { return Example("plain-text-0.tsw"); }},
                                           ReferenceCase{"plain-text-1", [] { return Example("plain-text-1.tsw"); }},
                                           ReferenceCase{"plain-text-2", [] { return Example("plain-text-2.tsw"); }},
                                           ReferenceCase{"plain-text-3", [] { return Example("plain-text-3.tsw"); }},
                                           ReferenceCase{"plain-text-4", [] { return Example("plain-text-4.tsw"); }},
                                           ReferenceCase{"plain-text-5", [] { return Example("plain-text-5.tsw"); }},
                                           ReferenceCase{"plain-text-6", [] { return Example("plain-text-6.tsw"); }},
                                           ReferenceCase{"plain-text-7", [] { return Example("plain-text-7.tsw"); }},
                                           ReferenceCase{"heavy-no-gradient", HeavyProjectWithoutGradient}),
                         CaseName);

}  // namespace
}  // namespace tsw
