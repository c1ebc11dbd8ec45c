/*
 * Answers the questions about characters that must be settled before a line is shaped: whether it
 * needs shaping, where its clusters start, and which direction level, script and language each
 * part has. Character properties come from fixed ranges and HarfBuzz's Unicode functions, levels
 * from FriBidi. The functions keep no state between calls. Levels and scripts have one element per
 * character, so they can be indexed by the cluster starts, provided that all come from the same
 * text; excess marks must therefore be cut before, not between, these calls.
 */
#include "text/text_runs.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <iterator>
#include <climits>

namespace tsw {
namespace {

// Both ends belong to the range.
struct Range {
  char32_t first, last;
};

// Characters drawn as emoji unless a text selector asks otherwise
// (Emoji_Presentation in Unicode's emoji data).
constexpr Range kEmojiPresentation[] = {
    {0x231A, 0x231B},   {0x23E9, 0x23EC},   {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},
    {0x2614, 0x2615},   {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},   {0x26D4, 0x26D4},
    {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},   {0x26FA, 0x26FA},   {0x26FD, 0x26FD},
    {0x2705, 0x2705},   {0x270A, 0x270B},   {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},
    {0x2753, 0x2755},   {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F1E6, 0x1F1FF}, {0x1F201, 0x1F201}, {0x1F21A, 0x1F21A},
    {0x1F22F, 0x1F22F}, {0x1F232, 0x1F236}, {0x1F238, 0x1F23A}, {0x1F250, 0x1F251}, {0x1F300, 0x1F320},
    {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA}, {0x1F3CF, 0x1F3D3},
    {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC},
    {0x1F4FF, 0x1F53D}, {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596},
    {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC}, {0x1F6D0, 0x1F6D2},
    {0x1F6D5, 0x1F6D7}, {0x1F6DC, 0x1F6DF}, {0x1F6EB, 0x1F6EC}, {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB},
    {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A}, {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FA7C},
    {0x1FA80, 0x1FA88}, {0x1FA90, 0x1FABD}, {0x1FABF, 0x1FAC5}, {0x1FACE, 0x1FADB}, {0x1FAE0, 0x1FAF8},
};

// Characters set one after another as they always were: the Latin, Greek and
// Cyrillic alphabets without combining marks, their punctuation and signs.
constexpr Range kPlainCharacters[] = {
    {0x0000, 0x02FF},
    {0x0370, 0x0482},
    {0x048A, 0x052F},
    {0x1E00, 0x1FFF},
    {0x2010, 0x2027},
    {0x2030, 0x205E},
    {0x20A0, 0x20BF},
    {0x2100, 0x214F},
    {0x2150, 0x218B},
};

// The table must be sorted and free of overlaps, since only the last range starting at or before
// the character is tested. For 0x231C in the emoji table that is 0x231A to 0x231B, which ends too
// early, so the answer is no.
template <std::size_t N>
bool InRanges(const Range (&ranges)[N], char32_t c) {
  const auto it = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                                   [](char32_t v, const Range& r) { return v < r.first; });
  return it != std::begin(ranges) && c <= std::prev(it)->last;
}

hb_unicode_funcs_t* Unicode() { return hb_unicode_funcs_get_default(); }

bool IsMark(char32_t c) {
  switch (hb_unicode_general_category(Unicode(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK: return true;
    default: return false;
  }
}

// Below 0x300 the controls are two fixed blocks, so common text is answered without a property
// lookup.
bool IsControl(char32_t c) {
  if (c < 0x300) return c < 0x20 || (c >= 0x7F && c < 0xA0);
  return hb_unicode_general_category(Unicode(), c) == HB_UNICODE_GENERAL_CATEGORY_CONTROL;
}
bool IsRegionalIndicator(char32_t c) { return c >= 0x1F1E6 && c <= 0x1F1FF; }
bool IsSkinTone(char32_t c) { return c >= 0x1F3FB && c <= 0x1F3FF; }
bool IsTag(char32_t c) { return c >= 0xE0020 && c <= 0xE007F; }
bool IsSelector(char32_t c) { return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF); }

// What joins a character to the one before it in the same cluster.
bool Extends(char32_t c) {
  // Combining marks begin at 0x300, so Latin text leaves here early. Beyond it, the two zero-width
  // joining controls count as extending, as do selectors, skin tones and tags.
  if (c < 0x300) return false;
  return c == 0x200C || c == 0x200D || IsSelector(c) || IsSkinTone(c) || IsTag(c) || IsMark(c);
}

enum class Jamo { None, L, V, T, LV, LVT };

// Tells leading consonants, vowels and trailing consonants apart, as well as whole syllables.
// Syllables come in groups of 28, of which the first has no trailing consonant: 0xAC00 is LV,
// 0xAC01 is LVT, and 0xAC1C, 28 further on, is LV again.
Jamo HangulKind(char32_t c) {
  if ((c >= 0x1100 && c <= 0x115F) || (c >= 0xA960 && c <= 0xA97C)) return Jamo::L;
  if ((c >= 0x1160 && c <= 0x11A7) || (c >= 0xD7B0 && c <= 0xD7C6)) return Jamo::V;
  if ((c >= 0x11A8 && c <= 0x11FF) || (c >= 0xD7CB && c <= 0xD7FB)) return Jamo::T;
  if (c >= 0xAC00 && c <= 0xD7A3) return (c - 0xAC00) % 28 == 0 ? Jamo::LV : Jamo::LVT;
  return Jamo::None;
}

// Joins letters as long as they can still build one syllable: 0x1112, 0x1161, 0x11AB are L, V, T
// and stay together. A vowel after a trailing consonant begins a new cluster.
bool HangulJoins(char32_t before, char32_t c) {
  const Jamo a = HangulKind(before), b = HangulKind(c);
  if (a == Jamo::L) return b == Jamo::L || b == Jamo::V || b == Jamo::LV || b == Jamo::LVT;
  if (a == Jamo::LV || a == Jamo::V) return b == Jamo::V || b == Jamo::T;
  if (a == Jamo::LVT || a == Jamo::T) return b == Jamo::T;
  return false;
}

// Such characters have no script of their own to choose a font or language by, so they take a
// neighbour's.
bool IsCommonScript(hb_script_t s) {
  return s == HB_SCRIPT_COMMON || s == HB_SCRIPT_INHERITED || s == HB_SCRIPT_UNKNOWN;
}

}  // namespace

// One character outside the plain ranges is enough to send the whole line to shaping; an empty
// line needs none.
bool NeedsShaping(std::u32string_view text) {
  for (const char32_t c : text)
    if (!InRanges(kPlainCharacters, c)) return true;
  return false;
}

// The result is a view of `text` when nothing is cut and of `storage` otherwise, so both must
// outlive it. Positions after a cut no longer match those in the original text.
std::u32string_view WithoutExcessMarks(std::u32string_view text, std::u32string& storage) {
  std::size_t row = 0;
  bool cut = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Dropped marks are counted too, so the rest of a long row is dropped until another kind of
    // character resets the count.
    row = IsMark(text[i]) ? row + 1 : 0;
    if (row > kMostMarksInARow) {
      // Copying starts at the first mark over the limit, with everything before it, so ordinary
      // text costs no allocation.
      if (!cut) storage.assign(text.substr(0, i));
      cut = true;
    } else if (cut) {
      storage.push_back(text[i]);
    }
  }
  return cut ? std::u32string_view(storage) : text;
}

bool IsDefaultIgnorable(char32_t c) {
  return c == 0x00AD || c == 0x034F || c == 0x061C || (c >= 0x115F && c <= 0x1160) || c == 0x17B4 || c == 0x17B5 ||
         (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || IsSelector(c) || c == 0xFEFF || c == 0xFFA0 ||
         (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0FFF);
}

// The starts ascend from 0, and each cluster ends where the next starts or at the end of the text.
// The order of the tests matters: a carriage return and line feed stay together although both are
// controls, and a mark after a control starts its own cluster because controls are tested before
// marks.
std::vector<std::size_t> ClusterStarts(std::u32string_view text) {
  std::vector<std::size_t> starts;
  if (text.empty()) return starts;
  starts.push_back(0);
  std::size_t indicators = IsRegionalIndicator(text[0]) ? 1 : 0;  // in a row, ending before i
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char32_t before = text[i - 1], c = text[i];
    bool joins = false;
    if (before == U'\r' && c == U'\n') {
      joins = true;
    } else if (IsControl(before) || IsControl(c)) {
      joins = false;
    } else if (Extends(c) || before == 0x200D || HangulJoins(before, c)) {
      joins = true;
    } else if (IsRegionalIndicator(before) && IsRegionalIndicator(c)) {
      // Flags are pairs of indicators. With four in a row, the second finds a count of 1 and
      // joins, the third finds 2 and starts anew, and the fourth finds 3 and joins, giving starts
      // 0 and 2.
      joins = indicators % 2 == 1;  // the second of a pair
    }
    indicators = IsRegionalIndicator(c) ? indicators + 1 : 0;
    if (!joins) starts.push_back(i);
  }
  return starts;
}

bool PrefersEmoji(std::u32string_view cluster) {
  if (cluster.empty()) return false;
  // The first selector or skin tone decides; without one, the cluster's first character does.
  // 0x2764 alone is text, but followed by 0xFE0F it is an emoji, while 0x231A followed by 0xFE0E
  // is text.
  for (const char32_t c : cluster) {
    if (c == 0xFE0E) return false;  // the text form asked for
    if (c == 0xFE0F || IsSkinTone(c)) return true;
  }
  return InRanges(kEmojiPresentation, cluster.front());
}

std::vector<std::uint8_t> BidiLevels(std::u32string_view text) {
  // Zero means left to right, and is also the answer for a text too long to handle and when
  // FriBidi fails.
  std::vector<std::uint8_t> out(text.size(), 0);
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX / 4)) return out;
  // A line without right-to-left letters or directional controls is left to
  // right throughout.
  const bool anyRightToLeft = std::any_of(text.begin(), text.end(), [](char32_t c) {
    return (c >= 0x0590 && c <= 0x08FF) || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF) ||
           (c >= 0x10800 && c <= 0x10FFF) || (c >= 0x1E800 && c <= 0x1EFFF);
  });
  if (!anyRightToLeft) return out;
  const auto n = static_cast<FriBidiStrIndex>(text.size());
  const auto* chars = reinterpret_cast<const FriBidiChar*>(text.data());
  std::vector<FriBidiCharType> types(text.size());
  std::vector<FriBidiBracketType> brackets(text.size());
  std::vector<FriBidiLevel> levels(text.size());
  // The bracket types are worked out from the character types, and the levels from both, so the
  // order of these calls is fixed.
  fribidi_get_bidi_types(chars, n, types.data());
  fribidi_get_bracket_types(chars, n, types.data(), brackets.data());
  // A neutral direction lets the first strong letter set the line's own. A line that starts in
  // Hebrew has level 1, and a Latin word within it level 2; after a Latin start the Hebrew has
  // level 1 and the rest 0.
  FriBidiParType direction = FRIBIDI_PAR_ON;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &direction, levels.data()) == 0)
    return out;
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<std::uint8_t>(levels[i]);
  return out;
}

// Common characters take the script before them, so a space or full stop does not split a run. In
// "1", a Hiragana letter and "!", all three become Hiragana. A line with no other script stays
// common throughout.
std::vector<std::uint32_t> ResolvedScripts(std::u32string_view text) {
  std::vector<std::uint32_t> out(text.size(), HB_SCRIPT_COMMON);
  hb_script_t last = HB_SCRIPT_COMMON;
  std::size_t pending = 0;  // the common characters at the start wait for the first script
  for (std::size_t i = 0; i < text.size(); ++i) {
    const hb_script_t s = hb_unicode_script(Unicode(), text[i]);
    if (IsCommonScript(s)) {
      out[i] = last;
      continue;
    }
    // True only at the first real script, which is then also given to the common characters
    // waiting before it.
    if (IsCommonScript(last))
      for (; pending < i; ++pending) out[pending] = s;
    out[i] = last = s;
    pending = text.size();
  }
  return out;
}

// The other scripts of the line matter only for Han, whose characters several languages share.
// Kana anywhere in the line makes it Japanese, even beside Hangul; Hangul alone makes it Korean,
// and otherwise it is taken as Chinese. The views point to literals, so they can be kept; an empty
// one means no particular language.
std::string_view ScriptLanguage(std::uint32_t script, const std::vector<std::uint32_t>& lineScripts) {
  const auto has = [&lineScripts](hb_script_t s) {
    return std::find(lineScripts.begin(), lineScripts.end(), static_cast<std::uint32_t>(s)) != lineScripts.end();
  };
  switch (static_cast<hb_script_t>(script)) {
    case HB_SCRIPT_HIRAGANA:
    case HB_SCRIPT_KATAKANA: return "ja";
    case HB_SCRIPT_HANGUL: return "ko";
    case HB_SCRIPT_BOPOMOFO: return "zh-tw";
    case HB_SCRIPT_HAN:
      if (has(HB_SCRIPT_HIRAGANA) || has(HB_SCRIPT_KATAKANA)) return "ja";
      if (has(HB_SCRIPT_HANGUL)) return "ko";
      return "zh-cn";
    case HB_SCRIPT_THAI: return "th";
    case HB_SCRIPT_LAO: return "lo";
    case HB_SCRIPT_KHMER: return "km";
    case HB_SCRIPT_DEVANAGARI: return "hi";
    case HB_SCRIPT_BENGALI: return "bn";
    case HB_SCRIPT_TAMIL: return "ta";
    case HB_SCRIPT_ARABIC: return "ar";
    case HB_SCRIPT_HEBREW: return "he";
    case HB_SCRIPT_ARMENIAN: return "hy";
    case HB_SCRIPT_GEORGIAN: return "ka";
    case HB_SCRIPT_ETHIOPIC: return "am";
    default: return {};
  }
}

}  // namespace tsw
