/*
 * Checks that a text layer's text, style, alignment and width limit survive being written to a
 * project file and read back, and that edits to text and style can be undone. OneText builds a
 * project with a single text layer; the file tests write it, look for exact key lines in the
 * bytes, then change or replace those bytes and read the file again. Two tests also render the
 * result, and the undo test works in memory only.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/text_encoding.h"
#include "model/project.h"
#include "model/project_change.h"
#include "render/compositor.h"
#include "scratch_folder.h"
#include "storage/project_file.h"

namespace tsw {
namespace {

using test::ReadFileText;
using test::ScratchFolder;

// The text goes in through SetLayerText and not straight into TextContent, since a layer holds its
// text in two forms, TextContent and TextContentUtf8, and the reader drops the second when it no
// longer fits the first.
Project OneText(const std::string& utf8) {
  Project p;
  TextLayer t;
  t.Id = 3;
  t.UseCustomFont = 1;
  t.CustomFontName = "DejaVu Sans";
  t.CustomFontSize = 9;
  SetLayerText(t, utf8);
  p.TextLayers.push_back(t);
  p.LayerOrder.push_back(3);
  return p;
}

// Removes the first line with this key, its CRLF included: the + 2 takes in the two line-end
// bytes. The " = " in the search keeps "TextContent" from matching "TextContentUtf8". Bytes
// without the key come back unchanged.
std::string Without(std::string bytes, const std::string& key) {
  const auto at = bytes.find(key + " = ");
  if (at != std::string::npos) bytes.erase(at, bytes.find("\r\n", at) + 2 - at);
  return bytes;
}

TEST(TextStyleFile, UnicodeTextRoundTripsAndOlderReadersSeeWindows1252) {
  ScratchFolder folder;
  const std::string path = folder / "unicode.tsw";
  const std::string text = "Łódź Café 日本";
  ASSERT_TRUE(WriteProjectFile(path, OneText(text)));
  const std::string bytes = ReadFileText(path);
  // In Windows-1252 ó is F3 and é is E9; Ł, ź and the two kanji have no place there and become one
  // ? each. The literal is split after \xF3 because the d would otherwise be read as a further hex
  // digit.
  const std::string cp1252 = "?\xF3" "d? Caf\xE9 ??";
  EXPECT_NE(bytes.find("TextContent = " + cp1252 + "\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("CustomFontStyle = 0\r\nTextContentUtf8 = " + text + "\r\n"), std::string::npos);
  const ProjectReadResult read = ReadProjectFile(path, 96);
  ASSERT_EQ(read.error, ProjectReadError::None);
  const TextLayer& layer = read.project.TextLayers.at(0);
  EXPECT_EQ(LayerText(layer), text);
  EXPECT_EQ(layer.TextContent, cp1252);

  // A reader that knows only TextContent sees the Windows-1252 form.
  test::WriteFileBytes(path, Without(bytes, "TextContentUtf8"));
  EXPECT_EQ(LayerText(ReadProjectFile(path, 96).project.TextLayers.at(0)), Cp1252ToUtf8(cp1252));
  // One that changed TextContent and kept our key: its text wins, the key is stale.
  std::string edited = bytes;
  edited.replace(edited.find(cp1252), cp1252.size(), "Edited");
  test::WriteFileBytes(path, edited);
  EXPECT_EQ(LayerText(ReadProjectFile(path, 96).project.TextLayers.at(0)), "Edited");

  // And the whole text is what the bar shows: the kanji are drawn, not as "?".
  Project asked = read.project, lossy = read.project;
  // With the UTF-8 form cleared, lossy is left with TextContent and its question marks, while
  // asked keeps both forms.
  lossy.TextLayers[0].TextContentUtf8.clear();
  EffectCatalogs none;
  RenderTargets a, b;
  for (auto& e : asked.Effects) e.Enabled = 0;
  for (auto& e : lossy.Effects) e.Enabled = 0;
  RenderUserbar(asked, none, a);
  RenderUserbar(lossy, none, b);
  EXPECT_NE(a.userbar.pixels, b.userbar.pixels);
}

TEST(TextStyleFile, AByteOrderMarkKeepsTheUnicodeText) {
  ScratchFolder folder;
  const std::string text = "Caf\u00e9 \u2615";  // "Café ☕"
  const std::string plain = folder / "plain.tsw";
  ASSERT_TRUE(WriteProjectFile(plain, OneText(text)));
  const std::string bytes = ReadFileText(plain);
  const std::string cp1252 = "Caf\xE9 ?";
  ASSERT_NE(bytes.find("TextContent = " + cp1252 + "\r\n"), std::string::npos);
  std::string transcoded = bytes;  // a text editor that saved TextContent as UTF-8
  // In TextContent é grows from the one byte E9 to C3 A9, while the UTF-8 key stays as written.
  // Read as Windows-1252 those bytes would look like an edited text and make the key stale; the
  // mark in front says the file is UTF-8.
  transcoded.replace(transcoded.find(cp1252), cp1252.size(), Cp1252ToUtf8(cp1252));
  const std::string mark = "\xEF\xBB\xBF";
  // Reads and renders one file and returns its text with its pixels. The error is checked with
  // EXPECT_EQ because the ASSERT macros can't be used in a lambda that returns a value.
  const auto drawn = [](const std::string& path) {
    ProjectReadResult read = ReadProjectFile(path, 96);
    EXPECT_EQ(read.error, ProjectReadError::None);
    for (auto& e : read.project.Effects) e.Enabled = 0;
    EffectCatalogs none;
    RenderTargets targets;
    RenderUserbar(read.project, none, targets);
    return std::make_pair(LayerText(read.project.TextLayers.at(0)), targets.userbar.pixels);
  };
  const auto expected = drawn(plain);
  EXPECT_EQ(expected.first, text);
  for (const auto& [name, content] : {std::pair{"marked", mark + bytes}, std::pair{"marked, transcoded", mark + transcoded}}) {
    SCOPED_TRACE(name);
    const std::string path = folder / "marked.tsw";
    test::WriteFileBytes(path, content);
    const auto got = drawn(path);
    EXPECT_EQ(got.first, text);
    EXPECT_TRUE(got.second == expected.second);
  }
}

TEST(TextStyleFile, StyleKeysAreWrittenOnlyWhenSetAndReadBackInRange) {
  ScratchFolder folder;
  const std::string plainPath = folder / "plain.tsw", styledPath = folder / "styled.tsw";
  Project p = OneText("Plain");
  ASSERT_TRUE(WriteProjectFile(plainPath, p));
  const std::string plain = ReadFileText(plainPath);
  for (const char* key : {"TextContentUtf8", "Outline", "Shadow", "Crisp"})
    EXPECT_EQ(plain.find(key), std::string::npos) << key;

  // The values stand in the order in which the keys are written below. A colour is one number with
  // red in the low byte: 10 + 20 * 256 + 30 * 65536 = 1971210.
  p.TextLayers[0].Style = {2, MakeRgb(10, 20, 30), 1, -3, 4, MakeRgb(1, 2, 3), 40, 1};
  ASSERT_TRUE(WriteProjectFile(styledPath, p));
  EXPECT_NE(ReadFileText(styledPath).find("CustomFontStyle = 0\r\nOutlineWidth = 2\r\nOutlineColor = 1971210\r\n"
                                          "Shadow = 1\r\nShadowX = -3\r\nShadowY = 4\r\nShadowColor = 197121\r\n"
                                          "ShadowTransparency = 40\r\nCrisp = 1\r\n"),
            std::string::npos);
  EXPECT_EQ(ReadProjectFile(styledPath, 96).project.TextLayers.at(0).Style, p.TextLayers[0].Style);
  // Back at the defaults, the file is the plain one again, byte for byte.
  p.TextLayers[0].Style = {};
  ASSERT_TRUE(WriteProjectFile(styledPath, p));
  EXPECT_EQ(ReadFileText(styledPath), plain);

  // Values from elsewhere are held to their ranges.
  test::WriteFileBytes(styledPath, "[Header]\r\nFileID = Tandrel Stripewright\r\nFileVersion = 2\r\n[Layers]\r\n"
                                   "Layer0 = 1\r\n[1]\r\nType = 0\r\nOutlineWidth = 9\r\nShadow = 4\r\nShadowX = -80\r\n"
                                   "ShadowY = 12\r\nShadowTransparency = 999\r\nCrisp = 2\r\nOutlineColor = -1\r\n"
                                   "TextContentUtf8 = \xFF\xFE\r\n");
  const TextLayer wild = ReadProjectFile(styledPath, 96).project.TextLayers.at(0);
  // Numbers move to the nearest limit: 9 becomes 3, -80 becomes -5, 12 becomes 5 and 999 becomes
  // 255. The switches don't: Shadow = 4 and Crisp = 2 turn off, not on. The ShadowColor that isn't
  // given is 0.
  EXPECT_EQ(wild.Style, (TextStyle{3, 0xFFFFFF, 0, -5, 5, 0, 255, 0}));
  // FF FE is not valid UTF-8, so the key is ignored, and with no TextContent in the file the text
  // is empty.
  EXPECT_EQ(LayerText(wild), "");
}

TEST(TextStyleFile, AlignAndMaxWidthAreWrittenOnlyWhenSetAndReadBackInRange) {
  ScratchFolder folder;
  const std::string plainPath = folder / "plain.tsw", placedPath = folder / "placed.tsw";
  Project p = OneText("{name}");
  ASSERT_TRUE(WriteProjectFile(plainPath, p));
  const std::string plain = ReadFileText(plainPath);
  for (const char* key : {"Align", "MaxWidth"}) EXPECT_EQ(plain.find(key), std::string::npos) << key;

  p.TextLayers[0].Style.Crisp = 1;
  p.TextLayers[0].Align = kAlignRight;
  p.TextLayers[0].MaxWidth = 120;
  ASSERT_TRUE(WriteProjectFile(placedPath, p));
  const std::string placed = ReadFileText(placedPath);
  EXPECT_NE(placed.find("Crisp = 1\r\nAlign = 2\r\nMaxWidth = 120\r\n"), std::string::npos);
  EXPECT_NE(placed.find("FileVersion = 2\r\n"), std::string::npos);
  const TextLayer read = ReadProjectFile(placedPath, 96).project.TextLayers.at(0);
  EXPECT_EQ(read.Align, kAlignRight);
  EXPECT_EQ(read.MaxWidth, 120);
  p.TextLayers[0].Style.Crisp = 0;
  p.TextLayers[0].Align = kAlignLeft;
  p.TextLayers[0].MaxWidth = 0;
  ASSERT_TRUE(WriteProjectFile(placedPath, p));
  EXPECT_EQ(ReadFileText(placedPath), plain);

  // MaxWidth is held between 0 and kMaxFitWidth, and a value that is no number gives 0. An Align
  // outside the known values falls back to left, not to the nearest one: 3 gives kAlignLeft,
  // though kAlignRight is 2.
  const std::pair<const char*, std::pair<int, int>> wild[] = {
      {"Align = 3\r\nMaxWidth = -4", {kAlignLeft, 0}},
      {"Align = -1\r\nMaxWidth = 99999", {kAlignLeft, kMaxFitWidth}},
      {"Align = 1\r\nMaxWidth = x", {kAlignCentre, 0}},
  };
  for (const auto& [keys, expected] : wild) {
    test::WriteFileBytes(placedPath, std::string("[Header]\r\nFileID = Tandrel Stripewright\r\nFileVersion = 2\r\n"
                                                 "[Layers]\r\nLayer0 = 1\r\n[1]\r\nType = 0\r\n") +
                                         keys + "\r\n");
    const TextLayer layer = ReadProjectFile(placedPath, 96).project.TextLayers.at(0);
    EXPECT_EQ(layer.Align, expected.first) << keys;
    EXPECT_EQ(layer.MaxWidth, expected.second) << keys;
  }
}

TEST(TextStyleFile, StyleAndTextEditsAreUndone) {
  const Project before = OneText("Old");
  Project after = before;
  after.TextLayers[0].Style.OutlineWidth = 1;
  SetLayerText(after.TextLayers[0], "Ωmega");
  const ProjectChange change = CompareProjects(before, after);
  ASSERT_FALSE(change.empty());
  Project undone = after;
  ApplyProjectChange(undone, change, ChangeDirection::Undo);
  // The whole layer is compared, so an outline width that undo missed would show here too.
  EXPECT_EQ(undone.TextLayers.at(0), before.TextLayers.at(0));
  ApplyProjectChange(undone, change, ChangeDirection::Redo);
  EXPECT_EQ(LayerText(undone.TextLayers.at(0)), "Ωmega");
}

}  // namespace
}  // namespace tsw
