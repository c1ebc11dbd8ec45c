#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tsw {

// Whether a line needs more than its characters' glyphs set one after
// another from left to right: joining or reordering scripts, combining marks,
// invisible joiners and selectors, emoji. Text of the Latin, Greek and
// Cyrillic alphabets, with their punctuation, digits and signs, needs none of
// it and is drawn character by character, as it always has been.
bool NeedsShaping(std::u32string_view text);

// The first character of each cluster, in order, starting with 0: a base and
// its marks, a Hangul syllable, an emoji sequence joined by ZWJ, with its
// skin tone, selectors and tags, and a flag (a pair of regional indicators)
// each stay whole. A text is only ever cut, or drawn from another font, at
// these places.
std::vector<std::size_t> ClusterStarts(std::u32string_view text);

// The most marks drawn on one character. Stacked higher, they leave any
// line of a bar long before; shaping them costs more with every one.
inline constexpr std::size_t kMostMarksInARow = 32;
// The text with each row of more than kMostMarksInARow marks cut to that
// many, in `storage` when anything is cut; otherwise the text itself.
std::u32string_view WithoutExcessMarks(std::u32string_view text, std::u32string& storage);

// Invisible characters that format text (joiners, selectors, directional
// marks); no font needs a glyph for them.
bool IsDefaultIgnorable(char32_t c);

// Whether the cluster asks for an emoji's colour picture: its first
// character is drawn as an emoji by default, or a selector or skin tone asks
// for one.
bool PrefersEmoji(std::u32string_view cluster);

// The direction levels of a line by the Unicode bidirectional algorithm:
// even left to right, odd right to left. The line's own direction is that of
// its first strong character (left to right when it has none).
std::vector<std::uint8_t> BidiLevels(std::u32string_view text);

// The script of each character as HarfBuzz names it (an hb_script_t), with
// characters common to scripts (spaces, digits, punctuation) and marks
// taking the script of the character before them (or after, at the start).
std::vector<std::uint32_t> ResolvedScripts(std::u32string_view text);

// The language whose fonts a fallback prefers for characters of the script,
// as fontconfig names it ("ja", "ko", "zh-cn", "th"...), given the scripts of
// the whole line (Han among kana is Japanese); empty when none is preferred.
std::string_view ScriptLanguage(std::uint32_t script, const std::vector<std::uint32_t>& lineScripts);

}  // namespace tsw
