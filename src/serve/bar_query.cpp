/*
 * Turns the target of an HTTP request into a BarTarget. ParseBarTarget cuts the target at the
 * first '?', matches the path against the bar forms, then decodes and checks either the key or the
 * query's fields. A path of another form leaves `bar` false; once the path fits, `bar` is true and
 * later trouble goes into `fault`, so a caller can tell an unknown path from a bad value.
 * LoggedPath runs the same parse to decide what a log line may hold. The functions share no state,
 * and the result owns copies of its strings.
 */
#include "serve/bar_query.h"

#include <algorithm>
#include <optional>

namespace tsw {
namespace {

constexpr std::size_t kMaxTemplateName = 64;
constexpr std::size_t kMaxLoggedPath = 100;
// A name shown on an error bar is cut here; the bar holds no more anyway.
constexpr std::size_t kMaxShownName = 32;

// The value of a hex digit in either case ('b' and 'B' are both 11), or -1, which PercentDecoded
// tells by its sign.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX decoded, and '+' as a blank when `plusIsBlank`; nothing for a '%' not
// followed by two hex digits.
std::optional<std::string> PercentDecoded(std::string_view text, bool plusIsBlank) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // Both digits must lie inside the text: "%41" has size 3 and passes at i = 0, "%4" has size
      // 2 and fails.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexDigit(text[i + 1]), low = HexDigit(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // This yields a byte, not a character: "%C3%A9" becomes the two bytes of one letter. UTF-8
      // can therefore be checked only after decoding.
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      out.push_back(plusIsBlank && c == '+' ? ' ' : c);
    }
  }
  return out;
}

// The code points of strict UTF-8 (no overlong forms, surrogates or values
// past U+10FFFF), or nothing.
std::optional<std::u32string> StrictUtf8(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    int extra = 0;
    // `least` is the smallest code point that needs a sequence of this length; the check after the
    // loop uses it to refuse overlong forms.
    char32_t c = 0, least = 0;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1, c = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, c = b & 0x0F, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, c = b & 0x07, least = 0x10000;
    } else {
      return std::nullopt;
    }
    if (i + extra >= text.size() && extra > 0) return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      // Each following byte adds six bits: C3 A9 starts with c = 3 and gives 3 * 64 + 0x29 = 0xE9.
      c = (c << 6) | (next & 0x3F);
    }
    // C0 AF comes to 0x2F, below its `least` of 0x80, so a '/' cannot arrive in a second spelling.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    out.push_back(c);
    i += 1 + extra;
  }
  return out;
}

// Takes code points, not bytes: the second byte of a letter such as C3 80 would otherwise fall
// into the range 0x80 to 0x9F.
bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// A field's name as an error bar shows it: printable ASCII, cut short.
std::string Shown(std::string_view name) {
  std::string out;
  for (const char c : name.substr(0, kMaxShownName)) out.push_back(c >= 0x20 && c < 0x7F ? c : '?');
  if (name.size() > kMaxShownName) out += "...";
  return out;
}

// "/NAME.png" or "/NAME.gif": the name and format; nothing for any other.
std::optional<std::pair<std::string_view, BarFormat>> NameAndFormat(std::string_view file) {
  // The last dot counts, so a key may hold dots: "v1.2.png" gives "v1.2".
  const auto dot = file.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view extension = file.substr(dot + 1);
  BarFormat format;
  if (extension == "png")
    format = BarFormat::Png;
  else if (extension == "gif")
    format = BarFormat::Gif;
  else
    return std::nullopt;
  return std::make_pair(file.substr(0, dot), format);
}

// Views into the target passed to Split, valid only as long as that text is.
struct SplitTarget {
  std::string_view path, query;
  bool hasQuery = false;
};

SplitTarget Split(std::string_view target) {
  const auto mark = target.find('?');
  if (mark == std::string_view::npos) return {target, {}, false};
  return {target.substr(0, mark), target.substr(mark + 1), true};
}

// Appends the decoded fields to `out` and stops at the first fault; fields read before it stay in
// `out.fields`.
void ReadQuery(std::string_view query, BarTarget& out) {
  std::size_t count = 0;
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;  // "a=1&&b=2"
    if (++count > kMaxQueryFields) {
      out.fault = "too many fields";
      return;
    }
    const auto equals = pair.find('=');
    const auto name = PercentDecoded(pair.substr(0, equals), true);
    // Only the first '=' divides: "a=b=c" gives the value "b=c", while "a" and "a=" both give an
    // empty one.
    const auto value =
        PercentDecoded(equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1), true);
    if (!name || !value || name->empty()) {
      out.fault = "malformed query";
      return;
    }
    // Names are compared after decoding, so "a=1&%61=2" counts as the same field twice.
    if (std::any_of(out.fields.begin(), out.fields.end(), [&](const auto& f) { return f.first == *name; })) {
      out.fault = "field given twice: " + Shown(*name);
      return;
    }
    if (std::string fault = FieldValueFault(*name, *value); !fault.empty()) {
      out.fault = std::move(fault);
      return;
    }
    out.fields.emplace_back(std::move(*name), std::move(*value));
  }
}

}  // namespace

bool IsTemplateName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxTemplateName && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
}

std::string FieldValueFault(std::string_view field, std::string_view value) {
  const auto text = StrictUtf8(value);
  if (!text) return "not UTF-8: " + Shown(field);
  if (std::any_of(text->begin(), text->end(), IsControl)) return "control character in " + Shown(field);
  // Counts code points, not bytes: 64 two-byte letters are 128 bytes and still fit.
  if (text->size() > kMaxFieldValueChars)
    return "over " + std::to_string(kMaxFieldValueChars) + " characters: " + Shown(field);
  return {};
}

BarTarget ParseBarTarget(std::string_view target) {
  BarTarget out;
  const SplitTarget split = Split(target);
  if (split.path.size() < 2 || split.path[0] != '/') return out;
  const std::string_view rest = split.path.substr(1);
  const auto slash = rest.find('/');
  if (slash == std::string_view::npos) {
    const auto named = NameAndFormat(rest);
    if (!named || !IsTemplateName(named->first)) return out;
    out.bar = true;
    out.name = named->first;
    out.format = named->second;
    ReadQuery(split.query, out);
    return out;
  }
  const std::string_view name = rest.substr(0, slash);
  const auto keyed = NameAndFormat(rest.substr(slash + 1));
  // Looks for a slash before the key is decoded: "/a/b/c.png" is no bar, but "/a/b%2Fc.png" has
  // the key "b/c".
  if (!IsTemplateName(name) || !keyed || keyed->first.empty() || keyed->first.find('/') != std::string_view::npos)
    return out;
  out.bar = true;
  out.keyed = true;
  out.name = name;
  out.format = keyed->second;
  // A '+' in a path stands for itself, so it is not turned into a blank as in a query.
  const auto key = PercentDecoded(keyed->first, false);
  if (!key) {
    out.fault = "malformed key";
  } else if (split.hasQuery) {
    // Even a bare '?' with nothing after it sets hasQuery and ends here.
    out.fault = "a keyed bar takes no query";
  } else if (std::string fault = FieldValueFault("key", *key); !fault.empty()) {
    out.fault = std::move(fault);
  } else {
    out.key = *key;
  }
  return out;
}

std::string LoggedPath(std::string_view target) {
  const BarTarget bar = ParseBarTarget(target);
  const char* extension = bar.format == BarFormat::Gif ? ".gif" : ".png";
  // Also taken when the key or query has a fault, so a malformed value stays out of the log too.
  if (bar.bar) return "/" + bar.name + (bar.keyed ? "/*" : "") + extension;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The cut comes before escaping, so the result can reach 300 characters. '%' is escaped as well:
  // a raw "%41" is logged as "%2541".
  for (const char c : Split(target).path.substr(0, kMaxLoggedPath)) {
    const auto b = static_cast<unsigned char>(c);
    if (b > 0x20 && b < 0x7F && b != '%') {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  return out;
}

}  // namespace tsw
