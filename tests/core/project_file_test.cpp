/*
 * Checks the project file format from both sides: the exact bytes that WriteProjectFile produces
 * and what ReadProjectFile makes of good, odd and damaged text. Each test that touches the disk
 * works in a ScratchFolder of its own. Writing is compared with literal text, so a changed key,
 * order or line end fails here; reading is checked value by value, because ids, outer blanks and
 * pending flips differ after loading. The last tests cover failed saves and the names shown to the
 * user.
 */
#include <gtest/gtest.h>

#include "image/codecs/image_encode.h"
#include "scratch_folder.h"
#include "storage/project_file.h"

namespace tsw {
namespace {

using test::ReadFileText;
using test::ScratchFolder;
using test::WriteFileBytes;

// The whole file of a new project, and the beginning of the layer test's file as well. Lines end
// in CR LF and the order of the keys counts. Colours are decimal: 16777215 is 0xFFFFFF, and 25600
// is 100 * 256, a green of 100. A changed default in Project has to be changed here too.
constexpr std::string_view kHeaderAndDefaults =
    "; Please do not modify this file by hand\r\n"
    "[Header]\r\nFileID = Tandrel Stripewright\r\nFileVersion = 2\r\n"
    "[General]\r\n"
    "AddGlowEffect = 1\r\nGlowEffect = 0\r\nGlowColor = 16777215\r\nGlowFlippedVert = 0\r\nGlowFlippedHoriz = 0\r\n"
    "GlowTransparency = 100\r\n"
    "AddScanlineEffect = 1\r\nScanlineEffect = 0\r\nScanlineColor = 16777215\r\nScanlineFlippedVert = 0\r\n"
    "ScanlineFlippedHoriz = 0\r\nScanlineTransparency = 150\r\n"
    "AddHighlightEffect = 1\r\nHighlightEffect = 0\r\nHighlightColor = 16777215\r\nHighlightFlippedVert = 0\r\n"
    "HighlightFlippedHoriz = 0\r\nHighlightTransparency = 100\r\n"
    "AddBorders = 1\r\nBordersColor = 25600\r\n"
    "[Background]\r\nGradientType = 0\r\nFirstColorR = 0\r\nFirstColorG = 140\r\nFirstColorB = 0\r\n"
    "SecondColorR = 200\r\nSecondColorG = 250\r\nSecondColorB = 20\r\n";

TEST(ProjectFile, NewProjectIsWrittenByteForByte) {
  ScratchFolder folder;
  const std::string path = folder / "new.tsw";
  ASSERT_TRUE(WriteProjectFile(path, Project()));
  EXPECT_EQ(ReadFileText(path), kHeaderAndDefaults);  // no "Layers" group without layers
}

TEST(ProjectFile, LayersAreWrittenInOrderAfterTheirList) {
  ScratchFolder folder;
  Project p;
  ImageLayer image;
  image.Id = 80231;
  image.Name = "Logo";
  image.PosX = 300;
  image.PosY = 0;
  image.ImagePath = "/pictures/logo.png";
  image.UseTransparency = 1;
  image.TransparencyColor = 16711935;
  TextLayer text;
  text.Id = 4711;
  text.Name = "Title";
  text.TextContent = "HELLO";
  text.TextColor = 16777215;
  text.UseInternalFont = 1;
  p.ImageLayers.push_back(std::move(image));
  p.TextLayers.push_back(std::move(text));
  // The order list decides how the groups follow each other, text 4711 before image 80231,
  // although the two layers sit in separate collections.
  p.LayerOrder = {4711, 80231};
  const std::string path = folder / "layers.tsw";
  ASSERT_TRUE(WriteProjectFile(path, p));
  // Each group is named by its layer's id, with Type 0 for text and 1 for an image. Fields not set
  // above appear with their defaults, such as Scale 100 and the text's position 5, 3.
  EXPECT_EQ(ReadFileText(path), std::string(kHeaderAndDefaults) +
                                "[Layers]\r\nLayer0 = 4711\r\nLayer1 = 80231\r\n"
                                "[4711]\r\nType = 0\r\nName = Title\r\nTransparency = 0\r\nScale = 100\r\nPosX = 5\r\n"
                                "PosY = 3\r\nTextContent = HELLO\r\nTextColor = 16777215\r\nUseInternalFont = 1\r\n"
                                "UseCustomFont = 0\r\nCustomFontName = Arial\r\nCustomFontSize = 8\r\n"
                                "CustomFontStyle = 0\r\n"
                                "[80231]\r\nType = 1\r\nName = Logo\r\nTransparency = 0\r\nScale = 100\r\nPosX = 300\r\n"
                                "PosY = 0\r\nImagePath = /pictures/logo.png\r\nUseTransparency = 1\r\n"
                                "TransparencyColor = 16711935\r\nFlipX = 0\r\nFlipY = 0\r\n");
}

// "Hidden" ends a hidden layer's keys, text or image, and is left out for a
// shown one: a project without hidden layers keeps its bytes.
TEST(ProjectFile, HiddenIsWrittenOnlyForAHiddenLayerOfEitherKind) {
  ScratchFolder folder;
  Project p;
  TextLayer text;
  text.Id = 4711;
  text.Name = "Title";
  text.UseInternalFont = 1;
  ImageLayer image;
  image.Id = 80231;
  image.Name = "Logo";
  // A motion setting on the image makes sure that Hidden comes after whatever keys that setting
  // adds.
  image.Motion.Marquee = 1;
  p.TextLayers.push_back(text);
  p.ImageLayers.push_back(image);
  p.LayerOrder = {4711, 80231};
  const std::string plainPath = folder / "plain.tsw", hiddenPath = folder / "hidden.tsw";
  ASSERT_TRUE(WriteProjectFile(plainPath, p));
  const std::string plain = ReadFileText(plainPath);
  EXPECT_EQ(plain.find("Hidden"), std::string::npos);

  p.TextLayers[0].Hidden = 1;
  p.ImageLayers[0].Hidden = 1;
  ASSERT_TRUE(WriteProjectFile(hiddenPath, p));
  std::string expected = plain;
  // The text layer's group ends where the header "[80231]" begins. The list entry "Layer1 = 80231"
  // has no brackets, so find cannot stop there. The image's group is the last one, so its key goes
  // to the end of the file.
  expected.insert(expected.find("[80231]"), "Hidden = 1\r\n");
  expected += "Hidden = 1\r\n";
  EXPECT_EQ(ReadFileText(hiddenPath), expected);
  const Project read = ReadProjectFile(hiddenPath, 96).project;
  ASSERT_EQ(read.LayerOrder.size(), 2u);
  for (const LayerId id : read.LayerOrder) EXPECT_EQ(FindLayer(read, id).base()->Hidden, 1);

  p.TextLayers[0].Hidden = 0;
  p.ImageLayers[0].Hidden = 0;
  // Showing the layers again must bring back the same bytes, not a line "Hidden = 0".
  ASSERT_TRUE(WriteProjectFile(hiddenPath, p));
  EXPECT_EQ(ReadFileText(hiddenPath), plain);

  // Only the value 1 hides a layer. Other numbers and words read as shown, so a damaged key cannot
  // make a layer vanish. Each value is tried for both layer types.
  for (const auto& [value, hidden] : {std::pair{"1", 1}, std::pair{"2", 0}, std::pair{"-1", 0}, std::pair{"yes", 0}}) {
    for (const char* type : {"0", "1"}) {
      SCOPED_TRACE(std::string("Type ") + type + ", Hidden " + value);
      WriteFileBytes(hiddenPath, std::string("[Header]\r\nFileID = Tandrel Stripewright\r\nFileVersion = 2\r\n"
                                             "[Layers]\r\nLayer0 = 1\r\n[1]\r\nType = ") +
                                     type + "\r\nHidden = " + value + "\r\n");
      const Project damaged = ReadProjectFile(hiddenPath, 96).project;
      ASSERT_EQ(damaged.LayerOrder.size(), 1u);
      EXPECT_EQ(FindLayer(damaged, damaged.LayerOrder[0]).base()->Hidden, hidden);
    }
  }
}

TEST(ProjectFile, RoundTripKeepsEverythingButIdsAndOuterBlanks) {
  ScratchFolder folder;
  // A 3 x 1 picture to load back: red, pure green (the key), blue.
  Image picture(3, 1, 24);
  picture.at(0, 0) = {255, 0, 0, 255};
  picture.at(1, 0) = {0, 255, 0, 255};
  picture.at(2, 0) = {0, 0, 255, 255};
  const std::string picturePath = folder / "pic.png";
  ASSERT_TRUE(WriteImageFile(picture, picturePath, ExportFormat::Png));

  LayerIdRegistry ids;
  Project p;
  p.effect(EffectKind::InnerGlow) = EffectSlot{0, 2, 123456, 0, 0, 1, 0, 77};
  // A negative index has to survive the trip with its sign.
  p.effect(EffectKind::Highlight).EntryIndex = -1;
  p.effect(EffectKind::Scanlines).FlippedHoriz = 1;
  p.AddBorders = 0;
  p.BordersColor = 255;
  p.GradientType = 1;
  p.FirstColorR = 1, p.FirstColorG = 2, p.FirstColorB = 3, p.SecondColorR = 4, p.SecondColorG = 5,
  p.SecondColorB = 6;
  TextLayer t;
  t.Id = ids.NewLayerId();
  // The outer blanks are lost on reading, the one difference expected in the layer's text values.
  t.Name = "  padded ";
  t.Transparency = 20;
  t.Scale = 50;
  t.PosX = -7;
  t.PosY = 1024;
  // The text holds the format's own separators, "=" and ";", and the single byte E9, which is not
  // valid UTF-8. It must come back byte for byte, neither cut at a separator nor converted.
  t.TextContent = "Caf\xE9 = ok ; yes";
  t.TextColor = MakeRgb(1, 2, 3);
  t.UseCustomFont = 1;
  t.CustomFontName = "DejaVu Sans";
  t.CustomFontSize = 11;
  t.CustomFontStyle = kFontStyleBold | kFontStyleItalic;
  ImageLayer l;
  l.Id = ids.NewLayerId();
  l.Name = "pic";
  l.ImagePath = picturePath;
  // TransparencyColor is not set, so the test also relies on its default being pure green.
  l.UseTransparency = 1;
  l.FlipX = 1;
  const LayerId textId = t.Id, imageId = l.Id;
  p.TextLayers.push_back(std::move(t));
  p.ImageLayers.push_back(std::move(l));
  p.LayerOrder = {imageId, textId};
  const std::string path = folder / "round.tsw";
  ASSERT_TRUE(WriteProjectFile(path, p));

  // Reading with the same registry is what makes the later check of the ids meaningful: the
  // registry has already given out the two old ids, so the loaded layers must get others.
  ProjectReadResult r = ReadProjectFile(path, 96, ids);
  ASSERT_EQ(r.error, ProjectReadError::None);
  Project& q = r.project;
  EXPECT_EQ(q.ProjectPath, path);
  for (EffectKind kind : kEffectKinds) {
    const EffectSlot &a = p.effect(kind), &b = q.effect(kind);
    EXPECT_EQ(b.Enabled, a.Enabled);
    EXPECT_EQ(b.EntryIndex, a.EntryIndex);
    EXPECT_EQ(b.Color, a.Color);
    EXPECT_EQ(b.Transparency, a.Transparency);
    EXPECT_EQ(b.FlippedVert, a.FlippedVert);
    EXPECT_EQ(b.FlippedHoriz, a.FlippedHoriz);
    EXPECT_EQ(b.PendingFlipVert, a.FlippedVert);  // the next render mirrors once more
    EXPECT_EQ(b.PendingFlipHoriz, a.FlippedHoriz);
  }
  EXPECT_EQ(q.AddBorders, 0);
  EXPECT_EQ(q.BordersColor, 255u);
  EXPECT_EQ(q.GradientType, 1);
  EXPECT_EQ(q.firstColor(), MakeRgb(1, 2, 3));
  EXPECT_EQ(q.secondColor(), MakeRgb(4, 5, 6));
  ASSERT_EQ(q.LayerOrder.size(), 2u);
  // The order list holds the image first and the text second; the new ids must keep that order.
  const LayerRef first = FindLayer(q, q.LayerOrder[0]), second = FindLayer(q, q.LayerOrder[1]);
  ASSERT_TRUE(first.image && second.text);
  EXPECT_NE(q.LayerOrder[0], imageId);
  EXPECT_NE(q.LayerOrder[1], textId);
  const TextLayer& rt = *second.text;
  EXPECT_EQ(rt.Name, "padded");
  EXPECT_EQ(rt.Transparency, 20);
  EXPECT_EQ(rt.Scale, 50);
  EXPECT_EQ(rt.PosX, -7);
  EXPECT_EQ(rt.PosY, 1024);
  EXPECT_EQ(rt.TextContent, "Caf\xE9 = ok ; yes");
  EXPECT_EQ(rt.TextColor, MakeRgb(1, 2, 3));
  EXPECT_EQ(rt.CustomFontStyle, kFontStyleBold | kFontStyleItalic);
  ASSERT_TRUE(rt.LoadedFont);
  // 11 points at 96 dpi are 11 * 96 / 72 = 14.67 pixels, rounded to 15.
  EXPECT_EQ(rt.LoadedFont->pixelHeight(), 15);
  const ImageLayer& ri = *first.image;
  ASSERT_TRUE(ri.LoadedImage);
  // The loaded image keeps the file's pixels, while LayerPicture gives the version to draw.
  // Mirroring turns red, green, blue into blue, green, red, so green stays in the middle and
  // becomes transparent.
  EXPECT_EQ(ri.LoadedImage->pixels, picture.pixels);  // as in the file
  EXPECT_EQ(LayerPicture(ri).at(0, 0), picture.at(2, 0));  // mirrored left to right
  EXPECT_EQ(LayerPicture(ri).at(1, 0).a, 0);               // keyed
}

TEST(ProjectFile, FailuresAndDamage) {
  ScratchFolder folder;
  // Each call overwrites the same file, so a result depends on the text passed in and not on
  // earlier calls.
  const auto readText = [&](std::string_view content) {
    const std::string path = folder / "p.tsw";
    WriteFileBytes(path, content);
    return ReadProjectFile(path, 96);
  };
  EXPECT_EQ(readText("").error, ProjectReadError::EmptyFile);
  EXPECT_EQ(ReadProjectFile(folder / "missing.tsw", 96).error, ProjectReadError::CannotRead);
  // A folder exists but cannot be read as a file, and gives the same error as a missing one.
  EXPECT_EQ(ReadProjectFile(folder.path().string(), 96).error, ProjectReadError::CannotRead);
  EXPECT_EQ(readText("[Header]\r\nFileID = Somebody Else\r\nFileVersion = 2\r\n").error,
            ProjectReadError::NotAProjectFile);
  // "2.0" equals 2 as a number, yet the version is refused.
  EXPECT_EQ(readText("[Header]\r\nFileID = Tandrel Stripewright\r\nFileVersion = 2.0\r\n").error,
            ProjectReadError::WrongVersion);
  EXPECT_EQ(ProjectReadMessage(ProjectReadError::WrongVersion),
            "This is a valid Tandrel Stripewright file, but the version seems to be different and cannot be loaded.");

  // Odd but valid: padded product name, missing keys, unknown and missing layer groups.
  ProjectReadResult r = readText(
      "[header]\nFileID =   TANDREL STRIPEWRIGHT \nFileVersion = 2\n[Layers]\nA = 1\nB = 2\nC = 3\nD = 4\n"
      "[1]\nType = 2\nName = skipped\n[2]\nType = 1\nName = broken\nImagePath = /no/such/file.png\nUseTransparency = 1\n"
      "[3]\nType = 0\nName = kept\nTextContent = HI\n");
  // The file is accepted despite a lower-case group name, bare LF line ends, a product name in
  // other case with blanks around it, and list keys A to D instead of Layer0 onwards.
  ASSERT_EQ(r.error, ProjectReadError::None);
  const Project& p = r.project;
  // A new project has this effect on, so a missing key does not fall back to the defaults of a new
  // project.
  EXPECT_EQ(p.effect(EffectKind::InnerGlow).Enabled, 0);  // missing keys read as 0
  EXPECT_EQ(p.effect(EffectKind::Scanlines).Transparency, 0);
  EXPECT_EQ(p.SecondColorG, 0);
  ASSERT_EQ(p.LayerOrder.size(), 3u);  // type 2 skipped; "4" names no group: an empty text layer
  ASSERT_EQ(p.ImageLayers.size(), 1u);
  EXPECT_EQ(p.ImageLayers[0].Name, "broken");
  // A picture that cannot be loaded leaves its layer without an image instead of failing the whole
  // read, so code using LoadedImage has to expect null.
  EXPECT_FALSE(p.ImageLayers[0].LoadedImage);
  ASSERT_EQ(p.TextLayers.size(), 2u);
  EXPECT_EQ(p.TextLayers[0].TextContent, "HI");
  EXPECT_EQ(p.TextLayers[1].Name, "");
  // Empty, not the "Arial" that a new text layer starts with.
  EXPECT_EQ(p.TextLayers[1].CustomFontName, "");
}

TEST(ProjectFile, FailedSaveKeepsTheOldFile) {
  ScratchFolder folder;
  // The parent folders are not created on the way; the save reports failure.
  EXPECT_FALSE(WriteProjectFile(folder / "no/such/folder/x.tsw", Project()));
  const std::string path = folder / "keep.tsw";
  // A folder cannot be replaced by a file, which forces the save to fail at its target. What stood
  // there must still be there afterwards.
  std::filesystem::create_directory(path);  // a folder where the file should go
  EXPECT_FALSE(WriteProjectFile(path, Project()));
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(ProjectFile, NamesAndTitles) {
  // The ending is compared without regard to case and kept as typed. Only the last one counts, so
  // "banner.tsw.txt" gets another, and "tsw" without a dot is a plain name.
  const std::pair<const char*, const char*> ext[] = {
      {"banner", "banner.tsw"}, {"banner.TSW", "banner.TSW"}, {"banner.tsw.txt", "banner.tsw.txt.tsw"},
      {"tsw", "tsw.tsw"},       {".tsw", ".tsw"}};
  for (auto [in, out] : ext) EXPECT_EQ(WithProjectExtension(in), out);
  EXPECT_EQ(ProjectWindowTitle("/home/me/demo.tsw"), "demo.tsw - Tandrel Stripewright v2.1");
  // Backslashes separate folders here too, whatever the platform, so a Windows path is also cut
  // down to its file name.
  EXPECT_EQ(ProjectWindowTitle("C:\\bars\\demo.tsw"), "demo.tsw - Tandrel Stripewright v2.1");
  EXPECT_EQ(ProgramTitle(), "Tandrel Stripewright v2.1");
}

}  // namespace
}  // namespace tsw
