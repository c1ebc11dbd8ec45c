#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tsw {

// What the target of a request for a live bar asks for. Nothing in it ever
// names a file: a template is found by name among those loaded.

// The longest value a field takes, in characters.
inline constexpr std::size_t kMaxFieldValueChars = 64;
// The most fields one query may give.
inline constexpr std::size_t kMaxQueryFields = 256;

enum class BarFormat { Png, Gif };

struct BarTarget {
  // False for a path of no bar: anything but /NAME.png, /NAME.gif,
  // /NAME/KEY.png and /NAME/KEY.gif.
  bool bar = false;
  std::string name;  // [A-Za-z0-9_-]{1,64}
  BarFormat format = BarFormat::Png;
  // /NAME/KEY.png: the row of the template's data file whose first field is
  // the key (decoded from the path).
  bool keyed = false;
  std::string key;
  // /NAME.png?...: the fields and their values, decoded, in the query's order.
  std::vector<std::pair<std::string, std::string>> fields;
  // What is wrong with the key or the query, as the error bar says it;
  // empty when nothing is. The fields are not to be used then.
  std::string fault;
};

// Reads a request's target ("/guild.png?name=Al&rank=2"). The name must
// match exactly; the key and the query's names and values are
// percent-decoded ('+' is a blank in the query). A value, or the key, must
// be UTF-8 of at most kMaxFieldValueChars characters without control
// characters; a field may come only once.
BarTarget ParseBarTarget(std::string_view target);

// Whether `name` may name a template: [A-Za-z0-9_-]{1,64}.
bool IsTemplateName(std::string_view name);

// The fault of a value given for `field`, or empty when it is fine.
std::string FieldValueFault(std::string_view field, std::string_view value);

// The target as a log line may show it, holding no value: "/NAME.png" for a
// query, "/NAME/*.png" for a key; any other path with its bytes outside
// printable ASCII written as %XX and cut to 100 bytes.
std::string LoggedPath(std::string_view target);

}  // namespace tsw
