// Text layers placed by their alignment and fitted to their MaxWidth, on real
// fonts: the box they paint, the size and cut they are drawn at, and the
// notes a batch prints for them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/text_encoding.h"
#include "model/project.h"
#include "model/template_fields.h"
#include "render/layer_ink_box.h"
#include "render/text_placement.h"
#include "text/text_runs.h"

namespace tsw {
namespace {

// The font is loaded here at 96 dpi, so 10 points give 13 pixels and 12 points give 16. Every
// layer made here has Id 1; a project with several needs new Ids.
TextLayer SystemText(const std::string& utf8, int pointSize = 10) {
  TextLayer t;
  t.Id = 1;
  t.Name = "Name";
  t.UseCustomFont = 1;
  t.CustomFontName = "DejaVu Sans";
  t.CustomFontSize = pointSize;
  t.LoadedFont = Font::Load({t.CustomFontName, pointSize, 0, 96});
  SetLayerText(t, utf8);
  return t;
}

TextLayer BuiltinText(const std::string& text) {
  TextLayer t;
  t.Id = 1;
  t.Name = "Rank";
  t.UseInternalFont = 1;
  SetLayerText(t, text);
  return t;
}

InkBox BoxOf(const TextLayer& layer) { return LayerInkBox(ConstLayerRef(&layer, nullptr)); }

// The box a text paints at its own place, left-aligned and unfitted.
InkBox PlainBox(TextLayer layer) {
  // The layer came by value, so the caller keeps its alignment and limit. A MaxWidth of 0 means no
  // limit.
  layer.Align = kAlignLeft;
  layer.MaxWidth = 0;
  return BoxOf(layer);
}

TEST(TextAlignment, PutsTheCentreOrTheRightEdgeOfTheDrawnTextAtPosX) {
  // Outline and shadow are added to two of these below; the plain box is taken after that, so both
  // boxes carry the same style.
  std::vector<TextLayer> layers = {SystemText("Al"), SystemText("Maximilian Longname"), SystemText("مرحبا 42"),
                                   BuiltinText("IRON WOLVES"), BuiltinText("A")};
  layers[1].Style.OutlineWidth = 2;
  layers[2].Style.Shadow = 1;
  for (TextLayer& layer : layers) {
    SCOPED_TRACE(LayerText(layer));
    layer.PosX = 175;
    layer.PosY = 3;
    const InkBox plain = PlainBox(layer);
    ASSERT_FALSE(plain.empty());
    layer.Align = kAlignCentre;
    InkBox box = BoxOf(layer);
    EXPECT_EQ(box.width, plain.width);
    EXPECT_EQ(box.y, plain.y);
    // An odd width puts its spare pixel on the left: a box 51 wide starts at 175 - 26 = 149, one
    // 50 wide at 150. CentredStart has to round the same way.
    EXPECT_EQ(box.x, 175 - (box.width + 1) / 2);
    // Centred on the bar's middle, as the centring command would put it.
    EXPECT_EQ(box.x, CentredStart(box.width, kUserbarWidth));
    layer.Align = kAlignRight;
    layer.PosX = 345;
    box = BoxOf(layer);
    EXPECT_EQ(box.width, plain.width);
    // PosX is the first column past the text: a box 50 wide starts at 295 and its last column is
    // 344.
    EXPECT_EQ(box.x + box.width, 345);
  }
}

// Every row of a guild's batch centres its own name, not the template's.
TEST(TextAlignment, CentresEveryFilledRowOfATemplate) {
  Project project;
  TextLayer name = SystemText("{name}");
  name.PosX = 175;
  name.Align = kAlignCentre;
  project.LayerOrder.push_back(name.Id);
  project.TextLayers.push_back(name);
  const ProjectTemplate slots = FindProjectFields(project);
  ASSERT_TRUE(slots.error.empty());
  std::vector<int> widths;
  for (const std::string value : {"Al", "Maximilian Longname", "Łukasz"}) {
    // Each row starts from a fresh copy, since filling replaces the marks. The slots found once on
    // the template fit every copy.
    Project row = project;
    ASSERT_FALSE(FillProject(row, slots, [&](const std::string&) { return value; }));
    const InkBox box = LayerInkBox(row, name.Id);
    widths.push_back(box.width);
    EXPECT_EQ(box.x, CentredStart(box.width, kUserbarWidth)) << value;
  }
  // The widths must differ, or one fixed start could pass for centring in all rows.
  EXPECT_LT(widths[0], widths[2]);
  EXPECT_LT(widths[2], widths[1]);
}

TEST(TextFitting, ShrinksASystemFontTextToTheLargestSizeThatFits) {
  TextLayer layer = SystemText("Maximilian Longname", 12);
  const int own = layer.LoadedFont->pixelHeight();
  const InkBox full = PlainBox(layer);
  // Two thirds of the width calls for roughly two thirds of the 16 pixels, well above the smallest
  // size, so shrinking alone is enough and nothing is cut.
  layer.MaxWidth = full.width * 2 / 3;
  const TextPlacement p = PlaceTextLayer(layer);
  EXPECT_TRUE(p.shrunk);
  EXPECT_FALSE(p.cut);
  EXPECT_EQ(p.ownPixelHeight, own);
  EXPECT_LT(p.pixelHeight, own);
  EXPECT_GE(p.pixelHeight, kMinFitPixelHeight);
  EXPECT_EQ(p.text, "Maximilian Longname");
  EXPECT_LE(BoxOf(layer).width, layer.MaxWidth);
  // It stays on its line: the middle of its ink is within a pixel of the
  // middle at its own size.
  const InkBox shrunkBox = BoxOf(layer);
  // Twice the top plus the height is twice the middle, which avoids halves; a difference of 2 is
  // therefore one pixel.
  EXPECT_LE(std::abs((2 * shrunkBox.y + shrunkBox.height) - (2 * full.y + full.height)), 2);
  // One pixel larger no longer fits.
  TextLayer larger = layer;
  // With the limit left in place the larger font would just be shrunk again and the check would
  // prove nothing.
  larger.MaxWidth = 0;
  larger.LoadedFont = layer.LoadedFont->resized(p.pixelHeight + 1);
  EXPECT_GT(BoxOf(larger).width, layer.MaxWidth);
  // A text that fits is left alone.
  layer.MaxWidth = full.width;
  // The limit is inclusive: a text exactly MaxWidth wide keeps its size.
  const TextPlacement fits = PlaceTextLayer(layer);
  EXPECT_FALSE(fits.shrunk || fits.cut);
  EXPECT_EQ(fits.pixelHeight, own);
}

TEST(TextFitting, CutsAtAClusterAndEndsWithAnEllipsis) {
  // Besides plain Latin these hold combining marks, right-to-left text, joined emoji, a flag and a
  // skin tone, where a cut between two code points could split one visible character.
  const std::string texts[] = {"Maximilian Longname of the Silver Coast", "Cafe\u0301 e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301",
                               "\u0645\u0631\u062D\u0628\u0627 \u0628\u0643\u0645 \u0641\u064A \u0627\u0644\u0645\u062C\u0645\u0648\u0639\u0629",
                               "Hi \U0001F468\u200D\U0001F469\u200D\U0001F467\U0001F468\u200D\U0001F469\u200D\U0001F467 \U0001F1EF\U0001F1F5"
                               "\U0001F44D\U0001F3FD\U0001F600\U0001F600"};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    TextLayer layer = SystemText(text, 12);
    layer.MaxWidth = 24;
    const TextPlacement p = PlaceTextLayer(layer);
    EXPECT_TRUE(p.cut);
    EXPECT_TRUE(p.shrunk);
    // Cutting is the last resort: the text goes down to the smallest size first and loses
    // characters only there.
    EXPECT_EQ(p.pixelHeight, kMinFitPixelHeight);
    EXPECT_LE(BoxOf(layer).width, 24);
    const std::u32string whole = Utf8ToUnicode(text), drawn = Utf8ToUnicode(p.text);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back(), U'\u2026');
    const std::u32string kept = drawn.substr(0, drawn.size() - 1);
    // What is kept is the start of the text in reading order, for Arabic too, although that lies
    // on the right when drawn.
    EXPECT_EQ(whole.substr(0, kept.size()), kept);
    const auto starts = ClusterStarts(whole);
    // Both sides count code points. "Café" spelled with a separate accent has starts 0, 1, 2, 3
    // and then 5, so keeping 4 would drop the accent and fail.
    EXPECT_NE(std::find(starts.begin(), starts.end(), kept.size()), starts.end()) << "cut inside a cluster";
    // One more cluster would not fit.
    const std::size_t next = std::upper_bound(starts.begin(), starts.end(), kept.size()) - starts.begin();
    TextLayer longer = layer;
    longer.MaxWidth = 0;
    longer.LoadedFont = layer.LoadedFont->resized(kMinFitPixelHeight);
    SetLayerText(longer, UnicodeToUtf8(whole.substr(0, next < starts.size() ? starts[next] : whole.size()) + U"\u2026"));
    EXPECT_GT(BoxOf(longer).width, 24);
  }
}

TEST(TextFitting, CutsABuiltinFontTextByWholeGlyphs) {
  TextLayer layer = BuiltinText("GUILD LEADER");
  layer.MaxWidth = 40;
  const TextPlacement p = PlaceTextLayer(layer);
  EXPECT_TRUE(p.cut);
  // The built-in font is never shrunk here, and its cut text is a bare beginning of the original
  // with no ellipsis.
  EXPECT_FALSE(p.shrunk);
  EXPECT_EQ(std::string("GUILD LEADER").substr(0, p.text.size()), p.text);
  EXPECT_LE(BoxOf(layer).width, 40);
  TextLayer longer = BuiltinText(std::string("GUILD LEADER").substr(0, p.text.size() + 1));
  EXPECT_GT(BoxOf(longer).width, 40);
}

TEST(TextFitting, NotesSayWhatWasShrunkCutOrLacking) {
  Project project;
  TextLayer shrunk = SystemText("Maximilian Longname", 12);
  shrunk.Name = "Member";
  shrunk.MaxWidth = 90;
  TextLayer cut = SystemText("Maximilian Longname", 12);
  cut.Id = 2;
  cut.Name = "Title";
  cut.MaxWidth = 20;
  TextLayer lacking = BuiltinText("Capitán Łódź");
  lacking.Id = 3;
  TextLayer fine = SystemText("Al");
  fine.Id = 4;
  fine.MaxWidth = 100;
  // The Ids set above must differ, because LayerOrder refers to layers by Id. The notes follow
  // this order, and the layer that fits adds none.
  for (const TextLayer& t : {shrunk, cut, lacking, fine}) {
    project.LayerOrder.push_back(t.Id);
    project.TextLayers.push_back(t);
  }
  const std::vector<std::string> notes = TextLayerNotes(project);
  ASSERT_EQ(notes.size(), 3u);
  // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
  // The size reached depends on the font and is left out.
  EXPECT_EQ(notes[0].rfind("layer \"Member\": the text \"Maximilian Longname\" was drawn at ", 0), 0u) << notes[0];
  EXPECT_NE(notes[0].find(" px instead of 16 px to fit within 90 px"), std::string::npos) << notes[0];
  EXPECT_EQ(notes[1].rfind("layer \"Title\": the text \"Maximilian Longname\" was cut to \"", 0), 0u) << notes[1];
  EXPECT_NE(notes[1].find("\u2026\" at 6 px to fit within 20 px"), std::string::npos) << notes[1];
  // Lacking letters are grouped by what is drawn in their place, not listed in text order: á, Ł,
  // ó, ź becomes á, ó and then Ł, ź.
  EXPECT_EQ(notes[2], "layer \"Rank\": the built-in font lacks \"á\", \"ó\" (drawn as \"Z\") and \"Ł\", \"ź\" "
                      "(drawn as \"?\")");
}

}  // namespace
}  // namespace tsw
