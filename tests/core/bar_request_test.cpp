/*
 * Checks, through direct calls with literal inputs, how a request target becomes a bar name, key
 * and fields, and how the answer is validated, logged, tagged and cached. Parsing separates
 * targets that are no bar at all from bars whose key or query carries a fault text. Error plans
 * and cached bytes are both addressed by string keys. Only the cache test depends on call order,
 * since each lookup there affects what is dropped next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "serve/bar_cache.h"
#include "serve/bar_plan.h"
#include "serve/bar_query.h"

namespace tsw {
namespace {

TEST(BarRequest, ReadsNamesKeysAndQueries) {
  // A false `bar` makes the remaining columns irrelevant; a non-empty `fault` still requires the
  // right `name` and `keyed`.
  struct Case {
    const char* target;
    bool bar;
    const char* name;
    bool keyed;
    const char* key;
    std::vector<std::pair<std::string, std::string>> fields;
    const char* fault;
  };
  // Escapes are decoded in keys and queries but not in the name, so "/%67uild.png" is no bar
  // although %67 is "g". A "+" means a space only in the query. The empty piece in "a=1&&b=" is
  // skipped, while "b=" gives a field with an empty value.
  const std::vector<Case> cases = {
      {"/guild.png?name=Ada+L%C3%B6w&rank=2", true, "guild", false, "", {{"name", "Ada Löw"}, {"rank", "2"}}, ""},
      {"/g-1_x.gif", true, "g-1_x", false, "", {}, ""},
      {"/guild.png?a=1&&b=", true, "guild", false, "", {{"a", "1"}, {"b", ""}}, ""},
      {"/guild/Ada%20L.png", true, "guild", true, "Ada L", {}, ""},
      {"/guild/a+b.png", true, "guild", true, "a+b", {}, ""},  // a path's '+' is itself
      {"/guild/a%2Fb.png", true, "guild", true, "a/b", {}, ""},
      {"/guild.png?a=%C3", true, "guild", false, "", {}, "not UTF-8: a"},
      {"/guild.png?a=%C0%80", true, "guild", false, "", {}, "not UTF-8: a"},  // overlong NUL
      {"/guild.png?a=%C2%85", true, "guild", false, "", {}, "control character in a"},
      {"/guild.png?a=%7F", true, "guild", false, "", {}, "control character in a"},
      {"/guild.png?a=1&a=2", true, "guild", false, "", {}, "field given twice: a"},
      {"/guild.png?a=%4", true, "guild", false, "", {}, "malformed query"},
      {"/guild.png?=1", true, "guild", false, "", {}, "malformed query"},
      {"/guild/%zz.png", true, "guild", true, "", {}, "malformed key"},
      {"/guild/%00.png", true, "guild", true, "", {}, "control character in key"},
      {"/guild.PNG", false, "", false, "", {}, ""},
      {"/guild.tsw", false, "", false, "", {}, ""},
      {"/../guild.png", false, "", false, "", {}, ""},
      {"/a/b/c.png", false, "", false, "", {}, ""},
      {"/guild/.png", false, "", false, "", {}, ""},
      {"guild.png", false, "", false, "", {}, ""},
      {"/.png", false, "", false, "", {}, ""},
      {"/%67uild.png", false, "", false, "", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const BarTarget t = ParseBarTarget(c.target);
    EXPECT_EQ(t.bar, c.bar);
    if (!c.bar) continue;
    EXPECT_EQ(t.name, c.name);
    EXPECT_EQ(t.keyed, c.keyed);
    EXPECT_EQ(t.fault, c.fault);
    // On a fault the key and fields are left unchecked, so their blanks in the table promise
    // nothing.
    if (t.fault.empty()) {
      EXPECT_EQ(t.key, c.key);
      EXPECT_EQ(t.fields, c.fields);
    }
  }
}

TEST(BarRequest, ValuesAreCountedInCharactersAndNamesInBytes) {
  EXPECT_EQ(FieldValueFault("n", std::string(64, 'x')), "");
  EXPECT_EQ(FieldValueFault("n", std::string(65, 'x')), "over 64 characters: n");
  std::string wide;
  for (int i = 0; i < 64; ++i) wide += "\xC5\x81";  // 64 characters, 128 bytes
  EXPECT_EQ(FieldValueFault("n", wide), "");
  EXPECT_TRUE(IsTemplateName(std::string(64, 'a')));
  EXPECT_FALSE(IsTemplateName(std::string(65, 'a')));
  EXPECT_FALSE(IsTemplateName("a.b"));
  EXPECT_FALSE(IsTemplateName(""));
  // The key of a keyed bar and every value stay out of the log.
  EXPECT_EQ(LoggedPath("/guild/Secret%20Name.png"), "/guild/*.png");
  EXPECT_EQ(LoggedPath("/guild.gif?name=Secret"), "/guild.gif");
  // The newline, the control byte and the percent sign itself are escaped, so a target cannot
  // break a log line or imitate an escape.
  EXPECT_EQ(LoggedPath("/x\n\x01%/y?name=Secret"), "/x%0A%01%25/y");
  EXPECT_EQ(LoggedPath("/" + std::string(500, 'a')).size(), 100u);
}

TEST(BarRequest, EntityTagsMatchAsIfNoneMatchAsks) {
  const std::string tag = "\"abc\"";
  // A weak tag's W/ prefix is ignored, "*" matches whatever the tag is, and spaces around an entry
  // do not matter.
  for (const char* header : {"\"abc\"", "W/\"abc\"", "\"x\", \"abc\"", " *", "\"x\",W/\"abc\" "})
    EXPECT_TRUE(EtagMatches(header, tag)) << header;
  for (const char* header : {"", "\"ab\"", "abc", "\"abc\"x", "\"x\""}) EXPECT_FALSE(EtagMatches(header, tag)) << header;
}

TEST(BarRequest, ErrorPlansArePrintableAndShort) {
  const BarPlan plan = ErrorPlan(200, "unknown field: n\xC3\xA9\x01" + std::string(300, 'x'));
  // The two bytes of "é" and the control byte each become one "?"; the 319-byte message then
  // shrinks to 103.
  EXPECT_EQ(plan.error.rfind("unknown field: n???xxx", 0), 0u);
  EXPECT_EQ(plan.error.size(), 103u);
  EXPECT_TRUE(plan.etag.empty());
  // Equal status and text give equal keys; changing the status alone gives another.
  EXPECT_EQ(plan.key, ErrorPlan(200, "unknown field: n\xC3\xA9\x01" + std::string(300, 'x')).key);
  EXPECT_NE(plan.key, ErrorPlan(404, "unknown field: n\xC3\xA9\x01" + std::string(300, 'x')).key);
}

TEST(BarCache, DropsTheLeastRecentlyUsedPastItsBudget) {
  const auto bytes = [](std::size_t n) { return std::make_shared<const std::vector<std::uint8_t>>(n, 1); };
  // Room for exactly three entries, each charged 1000 data bytes, 1 key byte and 128 more: 3 *
  // 1129 = 3387.
  BarCache cache(3 * (1000 + 1 + 128));
  cache.insert("a", bytes(1000));
  cache.insert("b", bytes(1000));
  cache.insert("c", bytes(1000));
  EXPECT_TRUE(cache.find("a"));  // now the most recent
  // A fourth entry would make 4516, so one must go: "b", because the lookup above renewed "a".
  cache.insert("d", bytes(1000));
  EXPECT_TRUE(cache.find("a"));
  EXPECT_FALSE(cache.find("b"));
  EXPECT_TRUE(cache.find("c"));
  EXPECT_TRUE(cache.find("d"));
  EXPECT_LE(cache.bytes(), 3u * 1129);
  cache.insert("huge", bytes(10000));  // larger than the whole budget: not kept
  EXPECT_FALSE(cache.find("huge"));
  EXPECT_TRUE(cache.find("d"));
  // With no budget even a one-byte entry is not kept.
  BarCache none(0);
  none.insert("a", bytes(1));
  EXPECT_FALSE(none.find("a"));
}

}  // namespace
}  // namespace tsw
