#include <gtest/gtest.h>

#include <filesystem>

#include "render/codecs/image_encode.h"
#include "scratch_folder.h"
#include "storage/effect_catalogs.h"

namespace tsw {
namespace {

using test::ScratchFolder;
using test::WriteFileBytes;

class CatalogFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* kind : {"Glows", "Scanlines", "Highlights"}) std::filesystem::create_directory(folder / kind);
    Image img(4, 2, 32);
    ASSERT_TRUE(WriteImageFile(img, folder / "Glows/ok.png", ExportFormat::Png));
  }
  void Definition(const std::string& relative, std::string_view effectGroup, std::string_view dataGroup,
                  std::string_view version, std::string_view name, std::string_view image,
                  std::string_view extra = "") {
    WriteFileBytes(folder / relative, "[" + std::string(effectGroup) + "]\r\nVersion = " + std::string(version) +
                                          "\r\n[" + std::string(dataGroup) + "]\r\nName = " + std::string(name) +
                                          "\r\nImageFile = " + std::string(image) + "\r\n" + std::string(extra));
  }
  void Glow(const std::string& file, std::string_view name, std::string_view image = "ok.png",
            std::string_view version = "2") {
    Definition("Glows/" + file, "TSWGlowEffect", "TSWGlowData", version, name, image);
  }
  std::vector<std::string> Names(const EffectCatalog& c) {
    std::vector<std::string> names;
    for (const EffectDefinition& e : c) names.push_back(e.Name);
    return names;
  }
  ScratchFolder folder;
  LayerIdRegistry ids;
};

TEST_F(CatalogFolder, ReadsInNameOrderIgnoringCaseAndSkipsBadDefinitions) {
  Glow("b.ini", "Bee");
  Glow("A.ini", "Ay");
  Glow("c.INI", "Sea");
  Glow("d.ini", "Twin");
  Glow("e.ini", "Twin");
  Glow("f.ini", "");                               // empty name
  Glow("g.ini", "Decimal version", "ok.png", "2.0");
  Glow("h.ini", "No image", "missing.png");
  Glow("i.ini", "Folder image", "");
  Definition("Glows/j.ini", "TSWGlowData", "TSWGlowData", "2", "Version in the wrong group", "ok.png");
  WriteFileBytes(folder / "Glows/empty.png", "");
  Glow("k.ini", "Empty image", "empty.png");
  WriteFileBytes(folder / "Glows/text.png", "not a picture at all");
  Glow("l.ini", "Undecodable", "text.png");
  Glow("readme.txt", "Not a definition");
  std::filesystem::create_directory(folder / "Glows/x.ini");
  std::filesystem::create_directory(folder / "Glows/sub");
  std::filesystem::copy_file(folder / "Glows/ok.png", folder / "Glows/sub/img.png");
  Glow("m.ini", "In a subfolder", "sub\\img.png");

  const EffectCatalog glows = LoadEffectCatalog(EffectKind::InnerGlow, folder.path().string(), ids);
  EXPECT_EQ(Names(glows), (std::vector<std::string>{"Ay", "Bee", "Sea", "Twin", "Twin", "In a subfolder"}));
  EXPECT_NE(glows[3].EntryId, glows[4].EntryId);
  for (const EffectDefinition& e : glows) {
    EXPECT_TRUE(ids.IsLayerIdUsed(e.EntryId));
    EXPECT_EQ(e.image.width, 4);
  }
  // The glow list shows the catalog reversed; a new project picks its first row.
  EffectCatalogs all;
  all.of(EffectKind::InnerGlow) = glows;
  EXPECT_EQ(FindEffectEntry(all, EffectKind::InnerGlow, 0)->Name, "In a subfolder");
  EXPECT_EQ(FindEffectEntry(all, EffectKind::InnerGlow, 5)->Name, "Ay");
  EXPECT_EQ(FindEffectEntry(all, EffectKind::InnerGlow, 6), nullptr);
  EXPECT_EQ(FindEffectEntry(all, EffectKind::InnerGlow, -1), nullptr);
}

TEST_F(CatalogFolder, ScanlineStepsAndMissingFolders) {
  std::filesystem::copy_file(folder / "Glows/ok.png", folder / "Scanlines/ok.png");
  Definition("Scanlines/fine.ini", "TSWScanlineEffect", "TSWScanlineData", "2", "Fine", "ok.png",
             "StepX = 350\r\nStepY = $2\r\n");
  Definition("Scanlines/nosteps.ini", "TSWScanlineEffect", "TSWScanlineData", "2", "No steps", "ok.png");
  const EffectCatalogs c = LoadEffectCatalogs(folder.path().string(), ids);
  ASSERT_EQ(c.of(EffectKind::Scanlines).size(), 2u);
  EXPECT_EQ(c.of(EffectKind::Scanlines)[0].StepX, 350);
  EXPECT_EQ(c.of(EffectKind::Scanlines)[0].StepY, 2);
  EXPECT_EQ(c.of(EffectKind::Scanlines)[1].StepX, 0);  // tiled as densely as a step of 1
  EXPECT_TRUE(c.of(EffectKind::Highlight).empty());
  EXPECT_TRUE(LoadEffectCatalogs((folder / "nowhere"), ids).of(EffectKind::InnerGlow).empty());
}

TEST(ShippedCatalogs, LoadWithTheIntendedDefaultsFirst) {
  LayerIdRegistry ids;
  EffectCatalogs c = LoadEffectCatalogs(TSW_SHIPPED_CATALOGS_DIR, ids);
  EXPECT_GE(c.of(EffectKind::InnerGlow).size(), 4u);
  EXPECT_GE(c.of(EffectKind::Scanlines).size(), 6u);
  EXPECT_GE(c.of(EffectKind::Highlight).size(), 4u);
  EXPECT_EQ(FindEffectEntry(c, EffectKind::InnerGlow, 0)->Name, "Soft edge glow");
  EXPECT_EQ(FindEffectEntry(c, EffectKind::Scanlines, 0)->Name, "Fine lines");
  EXPECT_EQ(FindEffectEntry(c, EffectKind::Highlight, 0)->Name, "Classic shine");
  for (const EffectDefinition& e : c.of(EffectKind::Scanlines)) {
    EXPECT_GE(e.StepX, 1) << e.Name;
    EXPECT_GE(e.StepY, 1) << e.Name;
  }
}

}  // namespace
}  // namespace tsw
