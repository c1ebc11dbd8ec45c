/*
 * Converts text between Windows-1252 bytes, UTF-8 and Unicode characters, with single characters
 * as the common ground. The Windows-1252 side goes through one table for 0x80 to 0x9F, read
 * forwards by index and backwards by search. The UTF-8 side is written by AppendUtf8 and read by
 * NextUtf8, whose callers step by the length it returns.
 */
#include "base/text_encoding.h"

#include <array>

namespace tsw {
namespace {

// 0x80..0x9F of Windows-1252; 0 marks the five codes the page leaves undefined,
// which map to the C1 control of the same number as Windows does.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Does no checking of its own: surrogates and values above 0x10FFFF must be replaced by the
// caller, as UnicodeToUtf8 does.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Searches the table backwards: 0x20AC is found at index 0 and gives byte 0x80. An undefined slot
// compares as its own code, so 0x81 comes back as 0x81.
char UnicodeToCp1252(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    const char32_t mapped = kHighControls[i] ? kHighControls[i] : static_cast<char32_t>(0x80 + i);
    if (mapped == c) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

char32_t Cp1252ToUnicode(std::uint8_t byte) {
  if (byte >= 0x80 && byte <= 0x9F) {
    const char32_t mapped = kHighControls[byte - 0x80];
    return mapped ? mapped : static_cast<char32_t>(byte);
  }
  return byte;
}

std::string Cp1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) AppendUtf8(out, Cp1252ToUnicode(static_cast<std::uint8_t>(ch)));
  return out;
}

namespace {

// The character starting at utf8[i], and how many bytes it takes; a bad lead
// byte, a sequence cut short or a bad continuation byte is one byte that
// decodes to U+FFFD.
struct Utf8Step {
  char32_t c;
  std::size_t length;
  bool valid;
};
Utf8Step NextUtf8(std::string_view utf8, std::size_t i) {
  const auto lead = static_cast<std::uint8_t>(utf8[i]);
  // The lead byte's top bits tell how many bytes follow; -1 covers stray continuation bytes and
  // leads of 0xF8 and above.
  const int extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : -1;
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= utf8.size()) return {0xFFFD, 1, false};
  // The mask strips the length bits from the lead. For E2 82 AC it leaves 2, and the two
  // continuation bytes make it 0x82, then 0x20AC.
  char32_t c = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const auto cont = static_cast<std::uint8_t>(utf8[i + static_cast<std::size_t>(k)]);
    // Stepping over one byte only lets a good character right after the break survive: E2 82 41
    // reads as two bad bytes and then "A".
    if ((cont & 0xC0) != 0x80) return {0xFFFD, 1, false};
    c = (c << 6) | (cont & 0x3F);
  }
  return {c, static_cast<std::size_t>(extra) + 1, true};
}

}  // namespace

std::string Utf8ToCp1252(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Step step = NextUtf8(utf8, i);
    out += step.valid ? UnicodeToCp1252(step.c) : '?';
    i += step.length;
  }
  return out;
}

std::u32string Utf8ToUnicode(std::string_view utf8) {
  std::u32string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Step step = NextUtf8(utf8, i);
    out += step.c;
    i += step.length;
  }
  return out;
}

std::string UnicodeToUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) AppendUtf8(out, c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF) ? c : 0xFFFD);
  return out;
}

}  // namespace tsw
