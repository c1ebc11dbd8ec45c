/*
 * Tests how effect definitions are read from INI files with their pictures, how a row number picks
 * an entry, and how the entries draw. A fixture gives each of its tests a scratch folder, which
 * helpers fill with good definitions and damaged ones that loading must skip without upsetting the
 * order of the rest. Several tests compare two routes: reading only through a chosen row, or only
 * what a project has enabled, must find the same entry or draw the same pixels as reading
 * everything. The last test loads the shipped catalogs instead.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "image/codecs/image_encode.h"
#include "render/compositor.h"
#include "scratch_folder.h"
#include "storage/effect_catalogs.h"

namespace tsw {
namespace {

using test::ScratchFolder;
using test::WriteFileBytes;

// GoogleTest builds a new fixture for each test, so files and ids never carry over from one to the
// next. Within a test the loads share one id registry.
class CatalogFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* kind : {"Glows", "Scanlines", "Highlights"}) std::filesystem::create_directory(folder / kind);
    Image img(4, 2, 32);
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without this
    // picture. Its width of 4 is checked later to show that it was really decoded.
    ASSERT_TRUE(WriteImageFile(img, folder / "Glows/ok.png", ExportFormat::Png));
  }
  // Writes the version into the first group and the name and picture into the second. The extra
  // lines come last and so belong to the second group, which is where the step values go. Both
  // group names are parameters so that a test can put the version where it does not count.
  void Definition(const std::string& relative, std::string_view effectGroup, std::string_view dataGroup,
                  std::string_view version, std::string_view name, std::string_view image,
                  std::string_view extra = "") {
    WriteFileBytes(folder / relative, "[" + std::string(effectGroup) + "]\r\nVersion = " + std::string(version) +
                                          "\r\n[" + std::string(dataGroup) + "]\r\nName = " + std::string(name) +
                                          "\r\nImageFile = " + std::string(image) + "\r\n" + std::string(extra));
  }
  // The defaults make a definition that loads; a test overrides just the part it wants to be
  // wrong.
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
  // Sharing a name with another entry is no reason to skip a definition: both load, and the ids
  // tell them apart.
  Glow("e.ini", "Twin");
  Glow("f.ini", "");                               // empty name
  Glow("g.ini", "Decimal version", "ok.png", "2.0");
  Glow("h.ini", "No image", "missing.png");
  // Joined to its folder, an empty picture name gives the folder itself, which exists, so checking
  // for existence alone would not reject it.
  Glow("i.ini", "Folder image", "");
  // The data group stands here twice and the effect group not at all, so the version is present in
  // the file but not found.
  Definition("Glows/j.ini", "TSWGlowData", "TSWGlowData", "2", "Version in the wrong group", "ok.png");
  WriteFileBytes(folder / "Glows/empty.png", "");
  Glow("k.ini", "Empty image", "empty.png");
  WriteFileBytes(folder / "Glows/text.png", "not a picture at all");
  Glow("l.ini", "Undecodable", "text.png");
  Glow("readme.txt", "Not a definition");
  // A folder with the extension of a definition must not be taken for one.
  std::filesystem::create_directory(folder / "Glows/x.ini");
  std::filesystem::create_directory(folder / "Glows/sub");
  std::filesystem::copy_file(folder / "Glows/ok.png", folder / "Glows/sub/img.png");
  // The backslash in the definition has to work as a folder separator here too.
  Glow("m.ini", "In a subfolder", "sub\\img.png");

  const EffectCatalog glows = LoadEffectCatalog(EffectKind::InnerGlow, folder.path().string(), ids);
  // The order is that of the file names, not of the entries' names: m.ini puts "In a subfolder"
  // after "Twin". c.INI is accepted although its extension is in capitals.
  EXPECT_EQ(Names(glows), (std::vector<std::string>{"Ay", "Bee", "Sea", "Twin", "Twin", "In a subfolder"}));
  EXPECT_NE(glows[3].EntryId, glows[4].EntryId);
  for (const EffectDefinition& e : glows) {
    EXPECT_TRUE(ids.IsLayerIdUsed(e.EntryId));
    EXPECT_EQ(e.image.width, 4);
  }
  // The glow list shows the catalog reversed; a new project picks its first row.
  EffectCatalogs all;
  all.of(EffectKind::InnerGlow) = glows;
  // With six entries, glow row r is catalog index 5 - r, so row 0 is the last entry and row 5 the
  // first. Rows 6 and -1 lie outside and give null.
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
  // The definition writes this step as $2, a notation that has to be read as a number too.
  EXPECT_EQ(c.of(EffectKind::Scanlines)[0].StepY, 2);
  EXPECT_EQ(c.of(EffectKind::Scanlines)[1].StepX, 0);  // tiled as densely as a step of 1
  // This folder exists but holds no definitions; on the next line even the parent folder is
  // missing. Both give an empty catalog rather than a failure.
  EXPECT_TRUE(c.of(EffectKind::Highlight).empty());
  EXPECT_TRUE(LoadEffectCatalogs((folder / "nowhere"), ids).of(EffectKind::InnerGlow).empty());
}

// A program that draws one project reads a kind only as far as the chosen
// row: that row's entry is the one of the whole catalog, files skipped before
// it included, and no entry beyond it is read.
TEST_F(CatalogFolder, ReadingThroughARowFindsWhatTheWholeCatalogFinds) {
  WriteFileBytes(folder / "Glows/text.png", "not a picture at all");
  for (const char* kind : {"Glows", "Scanlines"}) {
    const std::string k = kind;
    const auto data =
        k == "Glows" ? std::pair{"TSWGlowEffect", "TSWGlowData"} : std::pair{"TSWScanlineEffect", "TSWScanlineData"};
    // Each picture has its own width, so comparing images is enough to tell the entries apart.
    for (int width = 1; width <= 4; ++width)
      ASSERT_TRUE(
          WriteImageFile(Image(width, 2, 32), folder / (k + "/w" + std::to_string(width) + ".png"), ExportFormat::Png));
    std::filesystem::copy_file(folder / "Glows/text.png", folder / (k + "/bad.png"),
                               std::filesystem::copy_options::overwrite_existing);
    // Good entries with bad ones between them and at both ends.
    Definition(k + "/a.ini", data.first, data.second, "2", "Undecodable first", "bad.png");
    Definition(k + "/b.ini", data.first, data.second, "2", "One", "w1.png");
    Definition(k + "/c.ini", data.first, data.second, "2", "No image", "missing.png");
    Definition(k + "/d.ini", data.first, data.second, "2", "Two", "w2.png", "StepX = 7\r\nStepY = 3\r\n");
    Definition(k + "/e.ini", data.first, data.second, "2", "Undecodable", "bad.png");
    Definition(k + "/f.ini", data.first, data.second, "2", "Three", "w3.png");
    // The picture is good, but the empty name gets the definition skipped, which leaves three
    // entries: One, Two and Three.
    Definition(k + "/g.ini", data.first, data.second, "2", "", "w4.png");
  }
  for (const EffectKind kind : {EffectKind::InnerGlow, EffectKind::Scanlines}) {
    EffectCatalogs whole;
    whole.of(kind) = LoadEffectCatalog(kind, folder.path().string(), ids);
    ASSERT_EQ(whole.of(kind).size(), 3u);
    // Rows -1, 3 and 4 lie outside the three entries, so both ways of reading must agree on
    // finding nothing as well.
    for (int row = -1; row <= 4; ++row) {
      SCOPED_TRACE("kind " + std::to_string(static_cast<int>(kind)) + " row " + std::to_string(row));
      EffectCatalogs part;
      // Glow rows count from the catalog's end, so row 1 needs Three and Two and leaves One out;
      // scanline row 1 needs One and Two.
      part.of(kind) = LoadEffectCatalogThroughRow(kind, folder.path().string(), row, ids);
      const EffectDefinition* want = FindEffectEntry(whole, kind, row);
      const EffectDefinition* got = FindEffectEntry(part, kind, row);
      // Must be fatal: the checks below dereference got whenever want is set.
      ASSERT_EQ(got == nullptr, want == nullptr);
      if (want) {
        EXPECT_EQ(got->Name, want->Name);
        EXPECT_EQ(got->image, want->image);
        EXPECT_EQ(got->StepX, want->StepX);
        EXPECT_EQ(got->StepY, want->StepY);
        EXPECT_TRUE(ids.IsLayerIdUsed(got->EntryId));
      }
      // Row 1 takes two entries and a negative row none. A row past the end takes all three,
      // because only reading everything shows that it does not exist.
      const std::size_t rowsRead = row < 0 ? 0u : want ? static_cast<std::size_t>(row) + 1 : 3u;
      EXPECT_EQ(part.of(kind).size(), rowsRead);
    }
  }
}

// The user's own catalogs come after the shipped entries in every choice
// list (the glow list shows its catalog last entry first), so the rows a
// project chose keep their entries; a damaged definition of theirs is
// skipped like a shipped one.
TEST_F(CatalogFolder, TheUsersOwnEntriesFollowTheShippedOnes) {
  Glow("a.ini", "Glow A");
  Glow("b.ini", "Glow B");
  // Picture paths start from the definition's own folder, so a scanline can use a picture of the
  // glows.
  Definition("Scanlines/s.ini", "TSWScanlineEffect", "TSWScanlineData", "2", "Shipped lines", "../Glows/ok.png");
  const std::string user = folder / "user";
  for (const char* kind : {"Glows", "Scanlines"}) std::filesystem::create_directories(user + "/" + kind);
  ASSERT_TRUE(WriteImageFile(Image(2, 2, 32), user + "/Glows/mine.png", ExportFormat::Png));
  // Glow puts Glows/ in front of the name, so the path steps back out of it. The user folder lies
  // inside the scratch folder under a name that is no effect kind, so loading the shipped entries
  // alone does not pick it up.
  Glow("../user/Glows/y.ini", "Mine Y", "mine.png");
  Glow("../user/Glows/x.ini", "Mine X", "mine.png");
  Glow("../user/Glows/broken.ini", "Broken", "mine.png", "1");
  Definition("user/Scanlines/u.ini", "TSWScanlineEffect", "TSWScanlineData", "2", "My lines", "../Glows/mine.png");
  const CatalogFolders both{folder.path().string(), user};
  const auto choices = [](EffectKind kind, const EffectCatalog& catalog) {
    std::vector<std::string> names;
    for (const EffectDefinition* e : EffectChoiceOrder(kind, catalog)) names.push_back(e->Name);
    return names;
  };
  struct Case {
    EffectKind kind;
    std::vector<std::string> shipped, all;
  };
  // The shipped glows come last file first, while the user's follow in file order, x.ini before
  // y.ini. Glow B therefore stays row 0 and Glow A row 1 whether or not the user has glows.
  const Case cases[] = {
      {EffectKind::InnerGlow, {"Glow B", "Glow A"}, {"Glow B", "Glow A", "Mine X", "Mine Y"}},
      {EffectKind::Scanlines, {"Shipped lines"}, {"Shipped lines", "My lines"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_EQ(choices(c.kind, LoadEffectCatalog(c.kind, folder.path().string(), ids)), c.shipped);
    EffectCatalogs whole;
    whole.of(c.kind) = LoadEffectCatalog(c.kind, both, ids);
    EXPECT_EQ(choices(c.kind, whole.of(c.kind)), c.all);
    // tsw-render reads only through the chosen row, and finds the same entry.
    for (int row = 0; row < static_cast<int>(c.all.size()); ++row) {
      EffectCatalogs part;
      part.of(c.kind) = LoadEffectCatalogThroughRow(c.kind, both, row, ids);
      const EffectDefinition* got = FindEffectEntry(part, c.kind, row);
      // Fatal, since the next line reads the entry's name.
      ASSERT_NE(got, nullptr) << row;
      EXPECT_EQ(got->Name, c.all[static_cast<std::size_t>(row)]);
    }
  }
}

TEST_F(CatalogFolder, OnlyTheEnabledEffectsOfAProjectAreRead) {
  Glow("a.ini", "Ay");
  Glow("b.ini", "Bee");
  std::filesystem::copy_file(folder / "Glows/ok.png", folder / "Highlights/ok.png");
  Definition("Highlights/h.ini", "TSWHighlightEffect", "TSWHighlightData", "2", "Shine", "ok.png");
  Project project;
  project.effect(EffectKind::InnerGlow) = EffectSlot{.Enabled = 1, .EntryIndex = 0};
  // The row is valid and the folder holds a good definition, so only the switched-off slot can
  // explain an empty highlight catalog.
  project.effect(EffectKind::Highlight) = EffectSlot{.Enabled = 0, .EntryIndex = 0};
  EffectCatalogs chosen = LoadChosenEffects(project, folder.path().string(), ids);
  ASSERT_NE(FindEffectEntry(chosen, EffectKind::InnerGlow, 0), nullptr);
  // Glow row 0 is the last file, b.ini. The size of 1 below shows that a.ini was left out.
  EXPECT_EQ(FindEffectEntry(chosen, EffectKind::InnerGlow, 0)->Name, "Bee");
  EXPECT_EQ(chosen.of(EffectKind::InnerGlow).size(), 1u);
  EXPECT_TRUE(chosen.of(EffectKind::Highlight).empty());
}

// What a project draws with only its chosen entries read is what it draws
// with the whole catalogs: every kind, every row, mirrored or not, with files
// the catalog skips (a picture that cannot be decoded, another version, a
// FIFO, a missing picture) before, between and after the good ones.
TEST_F(CatalogFolder, ChosenEffectsDrawWhatTheWholeCatalogsDraw) {
  const struct {
    const char* folder;
    const char* effectGroup;
    const char* dataGroup;
  } kinds[] = {{"Glows", "TSWGlowEffect", "TSWGlowData"},
               {"Scanlines", "TSWScanlineEffect", "TSWScanlineData"},
               {"Highlights", "TSWHighlightEffect", "TSWHighlightData"}};
  for (const auto& kind : kinds) {
    const std::string k = kind.folder;
    // Every entry a picture of its own size and colours, so that another
    // entry or another mirroring shows in the userbar.
    for (int n = 1; n <= 3; ++n) {
      // The sizes are 4 x 3, 5 x 4 and 6 x 5. Colour and alpha change along both axes, so either
      // flip alters the picture, and the values stay within a byte: the largest alpha is 100 + 20
      // * 5 + 9 * 4 = 236.
      Image picture(3 + n, 2 + n, 32);
      for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
          picture.at(x, y) = Pixel{static_cast<std::uint8_t>(40 * x + 9 * n), static_cast<std::uint8_t>(50 * y),
                                   static_cast<std::uint8_t>(70 * n), static_cast<std::uint8_t>(100 + 20 * x + 9 * y)};
      ASSERT_TRUE(WriteImageFile(picture, folder / (k + "/p" + std::to_string(n) + ".png"), ExportFormat::Png));
    }
    WriteFileBytes(folder / (k + "/bad.png"), "not a picture at all");
    // The file name serves as the entry's name too. Only scanlines get steps.
    const auto define = [&](const char* file, const char* version, const char* picture) {
      Definition(k + "/" + file, kind.effectGroup, kind.dataGroup, version, file, picture,
                 k == "Scanlines" ? "StepX = 9\r\nStepY = 5\r\n" : "");
    };
    // Of these eight files b, e and g load, so the good rows are 0 to 2.
    define("a.ini", "2", "bad.png");
    define("b.ini", "2", "p1.png");
    define("c.ini", "1", "p2.png");
    // Nothing writes to this pipe, so a loader that opened it like an ordinary file would wait for
    // ever.
    ASSERT_EQ(::mkfifo((folder / (k + "/d.ini")).c_str(), 0600), 0);
    define("e.ini", "2", "p2.png");
    define("f.ini", "2", "missing.png");
    define("g.ini", "2", "p3.png");
    define("h.ini", "2", "bad.png");
  }

  const auto render = [&](int row, int flippedVert, int flippedHoriz, bool wholeCatalogs) {
    Project project;
    // Every slot gets the same row and flips, so one userbar exercises all the kinds together.
    for (EffectSlot& slot : project.Effects)
      slot = EffectSlot{
          .Enabled = 1, .EntryIndex = row, .Color = 0, .FlippedVert = flippedVert, .FlippedHoriz = flippedHoriz};
    EffectCatalogs catalogs = wholeCatalogs ? LoadEffectCatalogs(folder.path().string(), ids)
                                            : LoadChosenEffects(project, folder.path().string(), ids);
    // Done on both routes, after loading and before drawing, so the two userbars can differ only
    // through the way the catalogs were read.
    AlignPendingFlips(project, catalogs);
    RenderTargets targets;
    RenderUserbar(project, catalogs, targets);
    return targets.userbar;
  };
  std::vector<Image> seen;
  for (int row = -1; row <= 3; ++row) {
    for (const auto& [vert, horiz] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
      SCOPED_TRACE("row " + std::to_string(row) + " flips " + std::to_string(vert) + std::to_string(horiz));
      const Image chosen = render(row, vert, horiz, false);
      EXPECT_EQ(chosen, render(row, vert, horiz, true));
      // Three rows with four flips each give twelve userbars, each of which must differ from those
      // before it. Without this the comparison above would also pass if the row or the flips had
      // no effect. Rows -1 and 3 choose no entry, so they are only compared between the two
      // routes.
      if (row >= 0 && row <= 2) {
        EXPECT_EQ(std::count(seen.begin(), seen.end(), chosen), 0) << "another entry or mirroring looks the same";
        seen.push_back(chosen);
      }
    }
  }
}

TEST(ShippedCatalogs, LoadWithTheIntendedDefaultsFirst) {
  LayerIdRegistry ids;
  EffectCatalogs c = LoadEffectCatalogs(TSW_SHIPPED_CATALOGS_DIR, ids);
  // Lower bounds, so adding shipped entries does not break the test; the names below pin only the
  // first row of each list.
  EXPECT_GE(c.of(EffectKind::InnerGlow).size(), 4u);
  EXPECT_GE(c.of(EffectKind::Scanlines).size(), 6u);
  EXPECT_GE(c.of(EffectKind::Highlight).size(), 4u);
  EXPECT_EQ(FindEffectEntry(c, EffectKind::InnerGlow, 0)->Name, "Soft edge glow");
  EXPECT_EQ(FindEffectEntry(c, EffectKind::Scanlines, 0)->Name, "Fine lines");
  EXPECT_EQ(FindEffectEntry(c, EffectKind::Highlight, 0)->Name, "Classic shine");
  for (const EffectDefinition& e : c.of(EffectKind::Scanlines)) {
    // A definition without steps would load with 0, so this makes every shipped scanline state its
    // own.
    EXPECT_GE(e.StepX, 1) << e.Name;
    EXPECT_GE(e.StepY, 1) << e.Name;
  }
}

}  // namespace
}  // namespace tsw
