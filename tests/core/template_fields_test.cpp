/*
 * Checks how {field} marks in layer texts and picture paths are parsed, collected over a project
 * and filled from a row of values. ParseTemplate splits one string, FindProjectFields gathers the
 * slots and field names of all layers, and FillProject writes the values the lookup gives into
 * those slots. Slots are found before filling, on the project that still holds its marks.
 */
#include "model/template_fields.h"

#include <gtest/gtest.h>

#include <map>

namespace tsw {
namespace {

TEST(TemplateFields, SplitsTextIntoLiteralsAndFields) {
  struct Case {
    std::string text;
    TemplatePieces pieces;
  };
  // Doubled braces stand for one literal brace and merge with the text around them. "{{{name}}}"
  // reads from the left as "{{", "{name}", "}}", so it gives a literal "{", the field and a
  // literal "}".
  const Case cases[] = {
      {"", {}},
      {"plain text", {{"plain text", false}}},
      {"Hi {name}!", {{"Hi ", false}, {"name", true}, {"!", false}}},
      {"{a}{b c}", {{"a", true}, {"b c", true}}},
      {"{{name}} is {{{name}}}", {{"{name} is {", false}, {"name", true}, {"}", false}}},
      {"avatars/{guild}/{name}.png", {{"avatars/", false}, {"guild", true}, {"/", false}, {"name", true}, {".png", false}}},
  };
  for (const Case& c : cases) {
    const TemplateParse parse = ParseTemplate(c.text);
    EXPECT_EQ(parse.error, "") << c.text;
    EXPECT_EQ(parse.pieces, c.pieces) << c.text;
  }
  // One bad brace rejects the whole string, and no pieces are returned. "{a}}" fails because a
  // single "}" is left over after the field.
  for (const char* bad : {"}", "a } b", "{", "{name", "name}", "{}", "{a{b}", "{a}}"}) {
    const TemplateParse parse = ParseTemplate(bad);
    EXPECT_NE(parse.error, "") << bad;
    EXPECT_TRUE(parse.pieces.empty()) << bad;
  }
}

Project TwoLayerProject(const std::string& text, const std::string& path) {
  Project project;
  TextLayer t;
  t.Name = "Member";
  t.Id = 7;
  SetLayerText(t, text);
  ImageLayer i;
  i.Name = "Avatar";
  i.Id = 3;
  i.ImagePath = path;
  project.TextLayers.push_back(t);
  project.ImageLayers.push_back(i);
  project.LayerOrder = {3, 7};  // the picture lies below the text
  return project;
}

TEST(TemplateFields, FindsAProjectsFieldsAndFillsACopy) {
  Project project = TwoLayerProject("{name} ({rank}) {{x}}", "avatars/{name}.png");
  const ProjectTemplate slots = FindProjectFields(project);
  ASSERT_EQ(slots.error, "");
  // "name" stands in both layers but is listed once, and the escaped {{x}} is no field.
  EXPECT_EQ(slots.fields, (std::vector<std::string>{"name", "rank"}));  // the picture comes first

  const std::map<std::string, std::string> row = {{"name", "Łukasz"}, {"rank", "Zoë's"}};
  const FieldLookup lookup = [&row](const std::string& field) -> std::optional<std::string> {
    const auto found = row.find(field);
    return found == row.end() ? std::nullopt : std::optional(found->second);
  };
  EXPECT_EQ(FillProject(project, slots, lookup), std::nullopt);
  EXPECT_EQ(LayerText(project.TextLayers[0]), "Łukasz (Zoë's) {x}");
  // TextContent holds one byte per character: "ë" becomes 0xEB, while "Ł" has no such byte and
  // turns into "?". LayerText still gives back the full text, so the two must be kept in step.
  EXPECT_EQ(project.TextLayers[0].TextContent, "?ukasz (Zo\xEB's) {x}");
  EXPECT_EQ(project.ImageLayers[0].ImagePath, "avatars/Łukasz.png");

  // A row without a field the project names changes nothing.
  Project other = TwoLayerProject("{name} {guild}", "{name}.png");
  const ProjectTemplate otherSlots = FindProjectFields(other);
  // The result names the missing field. The picture needs only "name", which the row has, yet its
  // path stays as well, so no layer may be written before every lookup has succeeded.
  EXPECT_EQ(FillProject(other, otherSlots, lookup), std::optional<std::string>("guild"));
  EXPECT_EQ(LayerText(other.TextLayers[0]), "{name} {guild}");
  EXPECT_EQ(other.ImageLayers[0].ImagePath, "{name}.png");
}

TEST(TemplateFields, MalformedFieldNamesItsLayer) {
  const ProjectTemplate text = FindProjectFields(TwoLayerProject("{name", "a.png"));
  EXPECT_NE(text.error.find("text of layer \"Member\""), std::string::npos) << text.error;
  const ProjectTemplate path = FindProjectFields(TwoLayerProject("ok", "a}.png"));
  EXPECT_NE(path.error.find("picture path of layer \"Avatar\""), std::string::npos) << path.error;
  // Without fields nothing is a slot: such a project renders as it always has.
  const ProjectTemplate plain = FindProjectFields(TwoLayerProject("plain", "a.png"));
  EXPECT_TRUE(plain.slots.empty());
  EXPECT_EQ(plain.error, "");
}

}  // namespace
}  // namespace tsw
