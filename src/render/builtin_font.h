#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "render/drawing.h"

namespace tsw {

struct GlyphEntry {
  std::uint8_t Character = 0;
  std::int32_t StripX = 0;
  std::uint8_t Width = 0;  // pen advance after the glyph
};

inline constexpr int kGlyphCellWidth = 8;
inline constexpr int kGlyphCellHeight = 13;
inline constexpr int kGlyphStripWidth = 573;

// The 96 rows, in their fixed order: space, A-Z, 0-9, the special
// characters, a-z (small letters share their capital's cell).
const std::array<GlyphEntry, 96>& GlyphTable();
// The first row whose character equals `code`, or the last row (small z,
// drawn with the cell of capital Z) when the table lacks the character.
const GlyphEntry& LookupGlyph(std::uint8_t code);

// A character of a text that the built-in font does not draw as itself, and
// what it draws instead: 'Z' for a character of Windows-1252 without a cell,
// '?' for one outside Windows-1252.
struct BuiltinFontGap {
  char32_t character = 0;
  char drawnAs = 'Z';
  friend bool operator==(const BuiltinFontGap&, const BuiltinFontGap&) = default;
};
// The characters of the UTF-8 text the built-in font lacks, each once, in
// the order they first appear. Small letters are drawn with their capital's
// cell and are not gaps.
std::vector<BuiltinFontGap> BuiltinFontGaps(std::string_view utf8);

// Draws `text` with the top-left of the first cell at (x, y): each glyph's
// whole 8 x 13 cell tinted with (red, green, blue) at opacity
// 255 - transparency, the pen advancing by the glyph's width. Returns the pen
// position after the last glyph, held to the range of int.
int DrawBuiltinText(DrawingContext& dc, int x, int y, std::string_view text, int transparency, int red, int green,
                    int blue);

}  // namespace tsw
